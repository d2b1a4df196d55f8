// The Add Data path: data files made in the test run by R, R/qtl, LibreOffice and the program
// itself, each chosen through the real file chooser, converted into a temporary book and handed
// to a recording stand-in for the data-selection dialogs; the column guess of field trials; the
// chooser's start folder; dialog 812; and the list and combo routines of the data dialogs.

#include "app/add_data.h"
#include "app/add_data_dialog.h"
#include "app/add_data_lists.h"
#include "app/app_state.h"
#include "app/data_file_choice.h"
#include "app/field_trial_data_dialog.h"
#include "app/marker_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/temp_names.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/hierarchical_memory.h"
#include "platform/server_temp_names.h"
#include "project_files/add_data_guess.h"
#include "project_files/project_files.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/app/app_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// What a data-selection dialog saw when the Add Data path handed it the choice.
struct HandedChoice
{
    // Which of the two dialog entry points was called; the other fields are filled the same way
    // for both.
    std::string dialog; // "field trial" or "phenotypic"
    std::string fileToRead;
    std::string chosenFile;
    int32_t code = 0;
    // Taken while the dialog is supposedly open, because a temporary book is gone by the time the
    // test looks at the record.
    bool fileThere = false;
    // Stays empty when the book cannot be read or has no page, which is how a failed conversion
    // shows up here.
    std::vector<std::string> columns; // "name:kind" of the first page
    bool guessed = false;
    std::string genotype, replicates, blocks;
    std::vector<std::string> traits; // "name" or "name*" for an active trait
};

// Takes the place of the program's data-selection dialogs for as long as it lives. It registers
// itself on construction, so a test that wants the real dialogs has to pass null to
// SetDataSelectionDialogs and put the recorder back afterwards.
class RecordingDataDialogs : public CDataSelectionDialogs
{
public:
    RecordingDataDialogs() { SetDataSelectionDialogs(this); }
    ~RecordingDataDialogs() override { SetDataSelectionDialogs(nullptr); }

    void RunFieldTrialDataDialog(DataFileChoice& choice, CProject& project) override
    {
        Record("field trial", choice, project);
    }
    void RunPhenotypicDataDialog(DataFileChoice& choice, CProject& project, toolkit::Window*) override
    {
        Record("phenotypic", choice, project);
    }

    std::vector<HandedChoice> handed;
    bool importAnswer = false; // what the dialog says it did

private:
    // Copies everything worth checking into a HandedChoice by value, since neither the choice nor
    // its temporary book can be relied on once the command has returned.
    void Record(const std::string& dialog, DataFileChoice& choice, CProject& project)
    {
        HandedChoice seen;
        seen.dialog = dialog;
        seen.fileToRead = choice.fileToRead;
        seen.chosenFile = choice.chosenFile;
        seen.code = choice.fileKindCode;
        seen.fileThere = fs::exists(choice.fileToRead);
        Book_Sheet_List* list = nullptr;
        // The page count is tested before pages[0] is touched. A read that does not answer 1 is no
        // test failure here: it leaves `columns` empty for the test to judge.
        if (Read_Book_Sheet_List(choice.fileToRead.c_str(), &list, 0) == 1 && list->page_count > 0)
            for (int32_t i = 0; i < list->pages[0].column_count; ++i)
                seen.columns.push_back(std::string(list->pages[0].columns[i].name) + ":" +
                                       std::to_string(list->pages[0].columns[i].column_type));
        // The list is a raw pointer at this place, so it is released by hand, and also when the
        // read failed but still handed back a list.
        if (list != nullptr)
            platform::MemFree(list);
        seen.guessed = choice.columnGuess != nullptr;
        // Only a project with an SEA pipeline has genotypes, a design and traits to record; for
        // another kind these fields stay empty.
        if (const CSEAPipeline* sea = project.GetSEAPipeline())
        {
            seen.genotype = sea->genotypes.GetName();
            seen.replicates = sea->design.GetReplicates();
            seen.blocks = sea->design.GetBlocks();
            for (const CTrait* trait = sea->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
                seen.traits.push_back(trait->GetName() + (trait->IsActive() ? "*" : ""));
        }
        handed.push_back(seen);
        // This is the only answer the dialog gives: with importAnswer true, AddTraitMeansData
        // returns true and AddFieldTrialData goes on to rebuild the traits.
        choice.changed = importAnswer;
    }
};

class AddDataTest : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so the program environment and the
    // working folder exist before the spreadsheet code and the application state use them.
    AddDataTest()
    {
        Spreadsheet_Root();
        Reset_Spreadsheet_Options();
        Apply_Spreadsheet_Options();
        Set_Windowless_Build(1);
        // The chooser remembers the folder of the last choice. Without the reset here and in the
        // destructor, a test could start in a folder that an earlier test has deleted.
        ResetDataFileChooser();
        CreateAppState()->workingFolder = working.Path();
    }
    ~AddDataTest() override
    {
        DeleteCurrentProject();
        StorePipelineStage(0);
        ReleaseAppState();
        ResetDataFileChooser();
        // Asks for the same position again after each release, so the loop ends once no open sheet
        // is left.
        while (Sheet* sheet = Get_Open_Sheet(1))
            Deallocate_Sheet(sheet, 1, 0);
    }

    // Replaces the current project, so a reference kept from an earlier call is dead afterwards.
    // The design is set only where the project has an SEA pipeline; for other kinds the argument
    // has no effect.
    CProject& NewProject(std::int32_t kind, CDesign::EType design = CDesign::eRandomizedBlock)
    {
        DeleteCurrentProject();
        CProject* project = CreateCurrentProject(kind);
        if (CSEAPipeline* sea = project->GetSEAPipeline())
            sea->design.SetType(design);
        return *project;
    }

    // The next chooser picks the file (or is cancelled for an empty path) and records where it
    // opened.
    void Choose(const std::string& path)
    {
        // Only queues the answer, so it has to come before the command that opens the chooser. The
        // path is captured by value because the handler runs after this function has returned.
        host.QueueFileDialog(
            [this, path](QFileDialog& chooser, const toolkit::FileDialogRequest&)
            {
                // False stands for the Cancel button.
                if (path.empty())
                    return false;
                chooser.selectFile(QString::fromStdString(path));
                return true;
            });
    }

    // Replaces a file of the same name, which the guess cases use to write guess.csv again and
    // again. The stream is a temporary, closed at the end of its statement, so the text is on disk
    // before the path is returned.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = data.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The temporary books the path left in the program's temporary folder.
    std::vector<std::string> LeftBooks() const
    {
        // The comparison is case-sensitive: converted books end in ".QWB", while the books the
        // tests write themselves end in ".qwb" and lie in the `data` folder.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(environment.ProgramTempFolder()))
            if (entry.path().extension() == ".QWB")
                left.push_back(entry.path().string());
        return left;
    }

    // A failed ASSERT ends only this function, not the test that called it; the check that each
    // data file exists is what stops the test when a command produced nothing.
    void Run(const std::string& command)
    {
        int status = std::system(command.c_str());
        ASSERT_EQ(status, 0) << command;
    }

    // The order matters: members are destroyed from the last to the first, so the recorders go
    // before the temporary folders, and the program environment goes last of all.
    testsupport::ProgramEnvironment environment;
    testsupport::TemporaryFolder working;
    testsupport::TemporaryFolder data;
    testsupport::RecordingModalHost host;
    testsupport::RecordingCommandParts parts;
    RecordingDataDialogs dialogs;
};

// A book file of one page or two, written by the program.
void Write_Program_Book(const std::string& path, int32_t kind, int pages)
{
    // With no target book the first sheet starts a book of its own.
    Set_Target_Book(nullptr);
    Sheet* first = nullptr;
    for (int page = 0; page < pages; ++page)
    {
        Sheet* sheet = Create_Spreadsheet_Window();
        ASSERT_NE(sheet, nullptr);
        if (first == nullptr)
        {
            first = sheet;
            // From here on new sheets join the first one's book, which is what makes a second page
            // rather than a second book.
            Set_Target_Book(sheet->book);
        }
        sheet->row_count = 2;
        Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2);
        // Its two values are never set, so the column counts as empty.
        Column* empty = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Empty", 2);
        ASSERT_TRUE(yield && empty);
        // The values form a linked list, one per row: 2.5 in the first row and 3.5 in the second.
        yield->value_first->value.number = 2.5;
        yield->value_first->next->value.number = 3.5;
    }
    // The user's file keeps its empty column.
    const int16_t drop = Get_Spreadsheet_Options()->auto_ignore_empty;
    // With the option on, saving could leave out the Empty column that the callers expect to find
    // in the file.
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
    const int16_t saved = Save_Spreadsheet_As(first, path.c_str(), kind, 0);
    // Put back before the result is asserted, since a failing ASSERT returns at once and would
    // leave the option changed.
    Get_Spreadsheet_Options()->auto_ignore_empty = drop;
    ASSERT_NE(saved, 0);
    // The sheets are closed so that the file is later read from disk with no open copy around, and
    // the target book is cleared because its book goes with them.
    while (Sheet* sheet = Get_Open_Sheet(1))
        Deallocate_Sheet(sheet, 1, 0);
    Set_Target_Book(nullptr);
}

} // namespace

// Sends seven files through AddTraitMeansData on a GxE project and compares what the recorder was
// handed: the book's columns, the file code, and whether the file to read is the chosen one or a
// temporary book. One of the files then goes through the field-trial command, which does not take
// its kind.
TEST_F(AddDataTest, EachKindOfDataFileReachesTheDialogAsABookThatListsItsColumns)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveProgram("/usr/bin/soffice", "libreoffice-calc-nogui"));
    const std::string folder = data.Path();
    // R writes the CSV (an empty column kept as empty items), the tab-delimited file and, through
    // R/qtl, a quantitative file; LibreOffice turns the CSV into an xls and an xlsx workbook.
    const std::string script = Write(
        "make.R", "setwd('" + folder +
                      "')\n"
                      "d <- data.frame(Rep = c(1, 2, 1), Genotype = c('G1', 'G2', 'G3'),\n"
                      "                Empty = c(NA, NA, NA), Yield = c(2.5, 3.5, 4))\n"
                      "write.csv(d, 'trial.csv', row.names = FALSE, na = '')\n"
                      "write.table(d, 'means.txt', sep = '\\t', row.names = FALSE, quote = FALSE, na = '')\n"
                      "suppressMessages(library(qtl))\n"
                      "data(fake.4way)\n"
                      "write.cross(fake.4way, 'mapqtl', 'cross')\n");
    // The output goes to a log in the test's folder, so R's messages do not mix with those of the
    // test.
    Run("/usr/bin/Rscript '" + script + "' >'" + folder + "/r.log' 2>&1");
    // HOME and the user installation point into the test's folder, so LibreOffice makes its
    // profile there and neither reads nor locks that of the user running the tests.
    Run("cd '" + folder + "' && HOME='" + folder + "' /usr/bin/soffice -env:UserInstallation=file://" +
        folder + "/profile --headless --convert-to xls --outdir '" + folder + "' trial.csv >/dev/null 2>&1");
    // Uses the same profile as the run before; this works because Run waits for each command to
    // finish.
    Run("cd '" + folder + "' && HOME='" + folder + "' /usr/bin/soffice -env:UserInstallation=file://" +
        folder + "/profile --headless --convert-to xlsx --outdir '" + folder + "' trial.csv >/dev/null 2>&1");
    Write_Program_Book(data.File("book.qwb"), FILE_BOOK, 1);
    Write_Program_Book(data.File("sheet.qsh"), FILE_SHEET, 1);

    // Kind 3 is given to the column of texts, Genotype, and kind 4 to the numeric ones. The column
    // without any value also comes out as 4.
    const std::vector<std::string> trialColumns = {"Rep:4", "Genotype:3", "Empty:4", "Yield:4"};
    // The Excel readers make no column of a column without any value unless their worksheet
    // dialog asked to keep such columns; a conversion runs without the dialog.
    const std::vector<std::string> excelColumns = {"Rep:4", "Genotype:3", "Yield:4"};
    // Both columns are there because Write_Program_Book saved the empty one too, and a book is
    // handed over without conversion.
    const std::vector<std::string> programColumns = {"Yield:4", "Empty:4"};
    struct Case
    {
        std::string file;
        int32_t code;
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        {"trial.csv", kDataFileCsv, trialColumns},
        {"trial.xls", kDataFileExcel, excelColumns},
        {"trial.xlsx", kDataFileExcel, excelColumns},
        {"means.txt", kDataFileTabText, trialColumns},
        {"book.qwb", kDataFileBook, programColumns},
        {"sheet.qsh", kDataFileBook, programColumns},
        {"cross.qua", kDataFileQuantitative, {"phenotype:4", "sex:4"}},
    };
    // What the name of every temporary book of this run has to start with: the program's temporary
    // folder followed by the generated prefix.
    const std::string prefix = environment.ProgramTempFolder() + platform::MakeTempPrefix('Q', "A");
    // Both options are set to 1 on purpose. The Empty column in trialColumns shows that a
    // conversion keeps empty columns all the same, and the checks at the end of each round show
    // that the user's settings are 1 again afterwards.
    Get_Spreadsheet_Options()->clipboard_drop_empty_columns = 1;
    Get_Spreadsheet_Options()->auto_ignore_empty = 1;
    NewProject(CProject::eGxE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        dialogs.handed.clear();
        const std::string path = data.File(c.file);
        ASSERT_TRUE(fs::exists(path));
        Choose(path);
        // False because the recorder's importAnswer is still false: nothing was imported.
        EXPECT_FALSE(AddTraitMeansData(nullptr));
        ASSERT_EQ(dialogs.handed.size(), 1u);
        const HandedChoice& seen = dialogs.handed[0];
        EXPECT_EQ(seen.dialog, "phenotypic");
        EXPECT_EQ(seen.chosenFile, path);
        EXPECT_EQ(seen.code, c.code);
        EXPECT_TRUE(seen.fileThere);
        EXPECT_EQ(seen.columns, c.columns);
        // The program's own books are read in place. Every other kind has to arrive as a temporary
        // book, so here the path handed over must be the chosen one itself.
        if (c.code == kDataFileBook)
            EXPECT_EQ(seen.fileToRead, path);
        else
        {
            // rfind with position 0 matches only at the start of the string, so this is a test for
            // the prefix.
            EXPECT_EQ(seen.fileToRead.rfind(prefix, 0), 0u) << seen.fileToRead;
            EXPECT_EQ(fs::path(seen.fileToRead).extension(), ".QWB");
            EXPECT_FALSE(fs::exists(seen.fileToRead)) << "the temporary book goes with the dialog";
        }
        EXPECT_TRUE(fs::exists(path)) << "the chosen file stays";
        EXPECT_EQ(Get_Spreadsheet_Options()->clipboard_drop_empty_columns, 1) << "the options come back";
        EXPECT_EQ(Get_Spreadsheet_Options()->auto_ignore_empty, 1);
    }
    EXPECT_TRUE(LeftBooks().empty());

    // A tab-delimited file is no field-trial data: the command ends without dialog or message.
    NewProject(CProject::eSEA);
    // Cleared so that the empty list below speaks for this command alone. The same means.txt was
    // accepted as trait means in the loop above.
    dialogs.handed.clear();
    Choose(data.File("means.txt"));
    AddFieldTrialData();
    EXPECT_TRUE(dialogs.handed.empty());
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_TRUE(LeftBooks().empty());
}

// Follows the dialog's answer back through both commands. A conversion that fails still opens the
// dialog, one that imports makes AddTraitMeansData return true, and the field-trial command then
// rebuilds the traits and sets the pipeline stage back.
TEST_F(AddDataTest, AFailedConversionLeavesNoTemporaryBookAndAnImportIsReported)
{
    NewProject(CProject::eGxE);
    // A quantitative file whose header announces no trait, so no book can be made of it.
    Choose(Write("broken.qua", "ntrt = 0\nnind = 3\nmiss = -\n"));
    EXPECT_FALSE(AddTraitMeansData(nullptr));
    ASSERT_EQ(dialogs.handed.size(), 1u) << "the dialog reports the unreadable file";
    EXPECT_TRUE(dialogs.handed[0].columns.empty());
    EXPECT_TRUE(LeftBooks().empty());

    // The dialog's answer comes back, and the field-trial path rebuilds the traits after an import.
    dialogs.importAnswer = true;
    Choose(Write("plots.csv", "Plot,Yield\n1,2\n"));
    EXPECT_TRUE(AddTraitMeansData(nullptr));
    NewProject(CProject::eSEA);
    // A stage other than 0, so that the fall to 0 after the import can be seen.
    SetPipelineStage(120);
    // Cleared after the stage is set, so that only calls made by the command itself are compared.
    parts.calls.clear();
    Choose(data.File("plots.csv"));
    AddFieldTrialData();
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Traits"});
    EXPECT_EQ(GetPipelineStage(), 0);
    EXPECT_TRUE(LeftBooks().empty());

    // Cancel ends the command.
    dialogs.handed.clear();
    Choose("");
    AddFieldTrialData();
    EXPECT_TRUE(dialogs.handed.empty());
}

// Checks the guess twice: through the whole command, where the recorder sees the configuration as
// the dialog would, and then by calling GuessDesignFromColumns on small books. An incomplete guess
// must leave the project as it was and hand back no list.
TEST_F(AddDataTest, TheColumnGuessFillsTheConfigurationBeforeTheDialogOnlyWhenComplete)
{
    const std::string trial = Write("trial.csv", "Rep,Genotype,Yield,Height\n1,G1,2.5,80\n2,G2,3.5,90\n");
    CProject& project = NewProject(CProject::eSEA, CDesign::eRandomizedBlock);
    // Not something the columns can tell, so it has to survive a guess that replaces the names and
    // traits around it.
    project.GetSEAPipeline()->environments.SetEnvironmentFactor("Site");
    Choose(trial);
    AddFieldTrialData();
    ASSERT_EQ(dialogs.handed.size(), 1u);
    // A reference into the recorder's vector, good only until `handed` is cleared further down.
    const HandedChoice& seen = dialogs.handed[0];
    EXPECT_TRUE(seen.guessed);
    EXPECT_EQ(seen.replicates, "Rep");
    EXPECT_EQ(seen.genotype, "Genotype");
    // No star after the names: guessed traits come in as inactive, unlike "Old*" below, which was
    // appended as active.
    EXPECT_EQ(seen.traits, (std::vector<std::string>{"Yield", "Height"}));
    EXPECT_EQ(GetCurrentProject()->GetSEAPipeline()->environments.GetEnvironmentFactor(), "Site");

    // The same file for an incomplete-block project: no blocks, nothing changes.
    NewProject(CProject::eSEA, CDesign::eIncompleteBlock).GetSEAPipeline()->traits.Append("Old", true);
    dialogs.handed.clear();
    Choose(trial);
    AddFieldTrialData();
    ASSERT_EQ(dialogs.handed.size(), 1u);
    EXPECT_FALSE(dialogs.handed[0].guessed);
    EXPECT_EQ(dialogs.handed[0].replicates, "");
    EXPECT_EQ(dialogs.handed[0].traits, std::vector<std::string>{"Old*"});

    // Directly on books: the names as the table has them, and a book of two pages.
    struct Case
    {
        const char* what;
        std::string header;
        CDesign::EType design;
        bool guessed;
        std::string genotype, blocks, replicates;
        std::vector<std::string> traits;
    };
    // Each case gives a header, the design of the project and the names expected after the guess.
    // For example, "Genotypes!,REPS,Yield" in a randomized block gives genotype "Genotypes"
    // without its mark, replicates "REPS" and the trait "Yield". "Block,Genotype,Yield" has no
    // replicates column for that design, so nothing is filled in, not even the genotype.
    const std::vector<Case> cases = {
        {"marked factor",
         "Genotypes!,REPS,Yield",
         CDesign::eRandomizedBlock,
         true,
         "Genotypes",
         "",
         "REPS",
         {"Yield"}},
        {"design name of another design",
         "Block,Genotype,Yield",
         CDesign::eRandomizedBlock,
         false,
         "",
         "",
         "",
         {}},
        {"resolvable blocks",
         "Blocks,Replicates,Genotype,Yield",
         CDesign::eResolvableIncompleteBlock,
         true,
         "Genotype",
         "Blocks",
         "Replicates",
         {"Yield"}},
        {"positions alone",
         "fieldRow,fieldColumn,Genotype,Yield",
         CDesign::eIncompleteBlock,
         true,
         "Genotype",
         "",
         "",
         {"Yield"}},
        {"no design yet", "Genotype,Yield", CDesign::eNotChosen, true, "Genotype", "", "", {"Yield"}},
        {"no design, no trait", "Genotype,Rep", CDesign::eNotChosen, false, "", "", "", {}},
        {"singular names in lower case, as the example has them",
         "genotype,replicate,block,row,yield",
         CDesign::eResolvableIncompleteBlock,
         true,
         "genotype",
         "block",
         "replicate",
         {"yield"}},
        {"plurals in any case",
         "GENOTYPES,RepLicateS,bLocKs,Yield",
         CDesign::eResolvableIncompleteBlock,
         true,
         "GENOTYPES",
         "bLocKs",
         "RepLicateS",
         {"Yield"}},
        {"a plural of a plural is no design name",
         "Genotype,Repss,Blockss,Yield",
         CDesign::eResolvableIncompleteBlock,
         false,
         "",
         "",
         "",
         {}},
        {"positions in the singular and plural",
         "fieldrows,FIELDCOLUMN,genotype,Yield",
         CDesign::eIncompleteBlock,
         true,
         "genotype",
         "",
         "",
         {"Yield"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Builds one data row as wide as the header: two commas in "Genotypes!,REPS,Yield" give
        // "1,1,1". The values do not matter, as the names are what is being tested.
        std::string values = "1";
        for (const char ch : c.header)
            if (ch == ',')
                values += ",1";
        const std::string csv = Write("guess.csv", c.header + "\n" + values + "\n");
        const std::string book = data.File("guess.qwb");
        // All other options are zero; the comma has to be set by hand because the converter is
        // called directly here, without the Add Data path.
        CSV_Import_Options options{};
        options.Separators[0] = ',';
        ASSERT_EQ(Convert_CSV_To_Book(csv.c_str(), book.c_str(), &options), 1);
        // A new project for each case, so that names filled in by one case cannot pass for the
        // guess of the next.
        CProject& guessed = NewProject(CProject::eSEA, c.design);
        BookSheetListPtr list;
        EXPECT_EQ(GuessDesignFromColumns(book, guessed, list), c.guessed);
        EXPECT_EQ(list != nullptr, c.guessed);
        // The list is null when the guess failed, hence the test in the loop condition. After a
        // successful guess every column is marked as chosen.
        for (int32_t i = 0; list && i < list->pages[0].column_count; ++i)
            EXPECT_EQ(list->pages[0].columns[i].chosen, 1);
        const CSEAPipeline& sea = *guessed.GetSEAPipeline();
        // The guess works for the design it finds and does not change it, not even when none has
        // been chosen yet.
        EXPECT_EQ(sea.design.GetType(), c.design);
        EXPECT_EQ(sea.genotypes.GetName(), c.genotype);
        EXPECT_EQ(sea.design.GetBlocks(), c.blocks);
        EXPECT_EQ(sea.design.GetReplicates(), c.replicates);
        std::vector<std::string> traits;
        for (const CTrait* trait = sea.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
            traits.push_back(trait->GetName());
        EXPECT_EQ(traits, c.traits);
    }

    // Each page alone has a usable variate, but a book of two pages is not guessed from: no list
    // comes back and no trait is added.
    const std::string twoPages = data.File("two.qwb");
    Write_Program_Book(twoPages, FILE_BOOK, 2);
    CProject& twoPageProject = NewProject(CProject::eSEA, CDesign::eNotChosen);
    BookSheetListPtr list;
    EXPECT_FALSE(GuessDesignFromColumns(twoPages, twoPageProject, list));
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(twoPageProject.GetSEAPipeline()->traits.IsEmpty());
}

// Calls ChooseDataFile directly and then reads the requests the host recorded. The last argument
// selects the chooser: 1 and 2 open a data file, 0 saves a project file, and 3 opens nothing and
// returns 0.
TEST_F(AddDataTest, TheChooserStartsInTheWorkingFolderThenWhereTheLastChoiceWas)
{
    const std::string first = Write("first.csv", "a\n1\n");
    std::string path;
    Choose(first);
    ASSERT_EQ(ChooseDataFile(1, path, 1), 1);
    EXPECT_EQ(path, first);
    Choose("");
    // Starts from the "no file" text, to show that a cancelled chooser returns 0 and leaves the
    // caller's string alone.
    std::string unchanged = kNoFileSelected;
    EXPECT_EQ(ChooseDataFile(1, unchanged, 2), 0);
    EXPECT_EQ(unchanged, kNoFileSelected);
    std::string project;
    // The file does not exist, which is fine for a chooser in save mode.
    Choose(working.File("p.xml"));
    EXPECT_EQ(ChooseDataFile(0, project, 0), 1);
    EXPECT_EQ(ChooseDataFile(1, path, 3), 0) << "no chooser for another selector";

    const std::vector<toolkit::FileDialogRequest>& requests = host.FileDialogs();
    // Three requests for four calls, because the call with selector 3 opened no chooser.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].folder, working.Path() + "/");
    // The folder of first.csv, chosen just before, has taken the place of the working folder.
    EXPECT_EQ(requests[1].folder, data.Path() + "/");
    EXPECT_EQ(requests[0].mode, toolkit::FileDialogMode::Open);
    EXPECT_EQ(requests[2].mode, toolkit::FileDialogMode::Save);
    for (const toolkit::FileDialogRequest& request : requests)
        EXPECT_EQ(request.title, "Select file:");
    ASSERT_EQ(requests[0].filters.size(), 4u);
    EXPECT_EQ(requests[0].filters[0].description, "Comma-separated values file (*.csv)");
    EXPECT_EQ(requests[0].filters[1].patterns, "*.txt");
    EXPECT_EQ(requests[0].filters[2].patterns, "*.xls;*.xlsx");
    EXPECT_EQ(requests[0].filters[3].description, "Quarnel spreadsheet file (*.qsh,*.qwb)");
    EXPECT_EQ(requests[0].filterIndex, 0u);
    ASSERT_EQ(requests[2].filters.size(), 1u);
    EXPECT_EQ(requests[2].filters[0].patterns, "*.xml");
}

// Presses each of the three buttons in turn and tells the paths apart by the dialog titles, the
// pipeline stage and the number of choosers opened.
TEST_F(AddDataTest, AddToProjectOpensTheMarkerDialogOrTheTraitMeansPath)
{
    NewProject(CProject::eSEQTL);
    std::vector<std::string> titles;
    for (const int button : {kAddToProjectMarkerButton, kAddToProjectTraitButton, kAddToProjectCloseButton})
    {
        SCOPED_TRACE(button);
        titles.clear();
        // Set anew in every round, because the marker round brings the stage down to 0.
        SetPipelineStage(120);
        // The host keeps its requests over all rounds, so only the difference belongs to this one.
        const std::size_t choosers = host.FileDialogs().size();
        // Queued dialogs are answered in order, so this handler has to be queued before the one
        // for the marker dialog that opens from it.
        host.QueueDialog(
            [&, button](toolkit::Dialog& dialog)
            {
                titles.push_back(dialog.Box()->windowTitle().toStdString());
                testsupport::Press(dialog, button);
                return dialog.Result();
            });
        if (button == kAddToProjectMarkerButton) // the marker dialog is closed as it opens
            host.QueueDialog(
                [&](toolkit::Dialog& dialog)
                {
                    titles.push_back(dialog.Box()->windowTitle().toStdString());
                    // The result of Cancel; no button of the marker dialog is pressed.
                    return 2;
                });
        if (button == kAddToProjectTraitButton) // the trait-means chooser is cancelled
            Choose("");
        // The result is 1 whichever button ended the dialog, so it does not tell whether data came
        // in.
        EXPECT_EQ(RunAddToProjectDialog(), 1);
        if (button == kAddToProjectMarkerButton)
        {
            EXPECT_EQ(titles, (std::vector<std::string>{"Add to Project", "Open Marker and Map Data"}));
            // The stage goes back to 0 once the marker dialog has been opened, even though it was
            // closed straight away.
            EXPECT_EQ(GetPipelineStage(), 0);
        }
        else
        {
            EXPECT_EQ(titles, std::vector<std::string>{"Add to Project"});
            EXPECT_EQ(GetPipelineStage(), 120) << "nothing came in";
        }
        EXPECT_EQ(host.FileDialogs().size() - choosers, button == kAddToProjectTraitButton ? 1u : 0u);
    }
}

// Works on a column list made by hand and bare Qt controls attached to an empty dialog, so no data
// file takes part. The steps build on each other: what is selected or left in a list by one call
// is the starting point of the next.
TEST_F(AddDataTest, ListAndComboRoutinesOfTheDataDialogs)
{
    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    ASSERT_NE(list, nullptr);
    // Takes ownership at once, so the list is also freed when a later ASSERT leaves the test.
    BookSheetListPtr owned(list);
    ASSERT_EQ(Allocate_Page_Columns(list, 0, 5), 1);
    // Kind 2 is a factor, 3 a text and 4 a variate. Kind 33 and the "_UnitErrors" name are there
    // to be filtered out by some of the calls below.
    const struct
    {
        const char* name;
        int32_t kind;
    } columns[] = {{"Geno", 2}, {"Note", 3}, {"Yield", 4}, {"Yield_UnitErrors", 4}, {"Remark", 33}};
    for (int i = 0; i < 5; ++i)
    {
        // Bounded by the size of the name field, so a longer name would be cut off and still be
        // terminated.
        std::snprintf(list->pages[0].columns[i].name, sizeof list->pages[0].columns[i].name, "%s",
                      columns[i].name);
        list->pages[0].columns[i].column_type = columns[i].kind;
    }

    toolkit::Dialog dialog("lists", [](toolkit::Window*, const toolkit::Event&) -> long { return 0; });
    auto* combo = new QComboBox;
    auto* from = new QListWidget;
    auto* to = new QListWidget;
    // Several lines can be selected here, while `to` keeps Qt's default of a single selection; the
    // two deletions below depend on that difference.
    from->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(dialog.Box());
    for (const auto& [id, control] : {std::pair<int, QWidget*>{10, combo}, {11, from}, {12, to}})
        layout->addWidget(dialog.AttachControl(id, control));
    const auto texts = [](QComboBox* box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i).toStdString());
        return out;
    };
    const auto lines = [](QListWidget* widget)
    {
        std::vector<std::string> out;
        for (int i = 0; i < widget->count(); ++i)
            out.push_back(widget->item(i)->text().toStdString());
        return out;
    };

    // The none entry comes first, and "Yield_UnitErrors" is not offered although it is a variate
    // like "Yield".
    FillFactorCombo(dialog, 10, list, 0, false, "None");
    EXPECT_EQ(texts(combo), (std::vector<std::string>{"None", "Geno", "Note", "Yield", "Remark"}));
    // Filling replaces the earlier entries. With only numeric columns asked for and no none text,
    // "Yield" alone is left.
    FillFactorCombo(dialog, 10, list, 0, true, nullptr);
    EXPECT_EQ(texts(combo), std::vector<std::string>{"Yield"});
    // Unlike the combo, the list offers "Yield_UnitErrors" too when only numeric columns are
    // wanted.
    FillColumnList(dialog, 11, list, 0, true, false);
    EXPECT_EQ(lines(from), (std::vector<std::string>{"Yield", "Yield_UnitErrors"}));
    FillColumnList(dialog, 11, list, 0, false, true);
    // Without numericOnly every variate is offered, "_UnitErrors" or not.
    EXPECT_EQ(lines(from), (std::vector<std::string>{"Geno", "Note", "Yield", "Yield_UnitErrors"}));

    EXPECT_FALSE(CopySelectedListItems(dialog, 11, 12)) << "nothing selected";
    // Rows 0 and 2 are "Geno" and "Yield".
    from->item(0)->setSelected(true);
    from->item(2)->setSelected(true);
    EXPECT_TRUE(CopySelectedListItems(dialog, 11, 12));
    // The two rows are still selected, so this would copy them again; both texts are already in
    // the target list, which therefore stays at two lines.
    CopyOnDoubleClick(dialog, 11, 12, toolkit::ControlNotification::Activated); // no duplicates
    EXPECT_EQ(lines(to), (std::vector<std::string>{"Geno", "Yield"}));
    // Returns the number of lines deleted. Rows 0 and 2 go together, and the row numbers shifting
    // after the first deletion must not make it hit a wrong line.
    EXPECT_EQ(DeleteSelectedListItems(dialog, 11), 2);
    EXPECT_EQ(lines(from), (std::vector<std::string>{"Note", "Yield_UnitErrors"}));
    to->setCurrentRow(1);
    EXPECT_EQ(DeleteSelectedListItems(dialog, 12), 1) << "a single-selection list deletes its current item";
    EXPECT_EQ(lines(to), std::vector<std::string>{"Geno"});

    // Filled again because the entries from here on have to be None, Geno, Note, Yield and Remark
    // at positions 0 to 4.
    FillFactorCombo(dialog, 10, list, 0, false, "None");
    SelectComboText(dialog, 10, "Yield", 0);
    EXPECT_EQ(GetComboSelection(dialog, 10, "None"), "Yield");
    // The last argument is the position to fall back on when the text is not found; -1 means none.
    SelectComboText(dialog, 10, "Absent", -1);
    EXPECT_EQ(GetComboSelection(dialog, 10, "None"), "Yield") << "no fallback keeps the selection";
    // Position 2 is "Note", counting the none entry as 0.
    SelectComboText(dialog, 10, "Absent", 2);
    EXPECT_EQ(GetComboSelection(dialog, 10, "None"), "Note");
    SelectComboText(dialog, 10, "", -1);
    EXPECT_EQ(GetComboSelection(dialog, 10, "None"), "Note");
    // An empty text selects the none entry rather than position 3, "Yield", and the none entry is
    // reported as an empty string.
    SelectComboText(dialog, 10, "", 3);
    EXPECT_EQ(GetComboSelection(dialog, 10, "None"), "") << "position 0 is the none entry";

    Book_Sheet_Column& geno = list->pages[0].columns[0];
    EXPECT_FALSE(MarkColumnByName(geno, ""));
    // Names are compared with their case, so "geno" does not mark "Geno" and the column stays
    // unchosen.
    EXPECT_FALSE(MarkColumnByName(geno, "geno"));
    EXPECT_EQ(geno.chosen, 0);
    EXPECT_TRUE(MarkColumnByName(geno, "Geno"));
    EXPECT_EQ(geno.chosen, 1);
    const int32_t factors[] = {2, 2};
    const int32_t mixed[] = {2, 3};
    EXPECT_FALSE(HasNonFactorColumn(factors, 2));
    EXPECT_TRUE(HasNonFactorColumn(mixed, 2));
    // Only the first entry is looked at, a factor; the 3 behind it lies outside the given count.
    EXPECT_FALSE(HasNonFactorColumn(mixed, 1));
}

// Uses fixed geometry without a layout, so every move can be worked out. The flag at the end picks
// the direction: true is up or left, false is down or right. For GetControlEdge, true is the top
// edge and false the bottom one.
TEST_F(AddDataTest, LayoutHelpersMoveControlsTheDialogPlacesItself)
{
    toolkit::Dialog dialog("layout", [](toolkit::Window*, const toolkit::Event&) -> long { return 0; });
    dialog.Box()->resize(300, 200);
    auto* label = new QLabel("Heading", dialog.Box());
    auto* button = new QPushButton("Go", dialog.Box());
    dialog.AttachControl(20, label);
    dialog.AttachControl(21, button);
    label->setGeometry(10, 40, 120, 20);
    button->setGeometry(50, 100, 60, 25);

    EXPECT_EQ(GetControlEdge(dialog, 21, true), 100);
    // Top 100 plus height 25.
    EXPECT_EQ(GetControlEdge(dialog, 21, false), 125);
    // No control has the number 99; the answer is then 0.
    EXPECT_EQ(GetControlEdge(dialog, 99, true), 0);
    // Up by 30 from 100 gives 70, and the next call moves right by 15 from 50 to 65.
    MoveControlVertically(dialog, 21, 30, true);
    MoveControlHorizontally(dialog, 21, 15, false);
    EXPECT_EQ(button->geometry(), QRect(65, 70, 60, 25));
    // Left by 5 from 65 gives 60, and the next call moves down by 10 from 70 to 80.
    MoveControlHorizontally(dialog, 21, 5, true);
    MoveControlVertically(dialog, 21, 10, false);
    EXPECT_EQ(button->pos(), QPoint(60, 80));
    ShrinkWindowHeight(dialog, 50);
    EXPECT_EQ(dialog.Box()->size(), QSize(300, 150));
    // Turns the label into a horizontal line two pixels high at the same position and width, and
    // takes away its text.
    MakeSeparatorLine(dialog, 20);
    EXPECT_EQ(label->geometry(), QRect(10, 40, 120, 2));
    EXPECT_EQ(label->frameShape(), QFrame::HLine);
    EXPECT_TRUE(label->text().isEmpty());
}

// Reloads a converted CSV with "Rep" named as a factor and reads the new book back, then tries the
// same on one of the program's own books, which must be refused and left as it is byte for byte.
TEST_F(AddDataTest, AReloadMakesTheNamedColumnsFactorsAndNeverRewritesABook)
{
    const std::string csv = Write("trial.csv", "Rep,Genotype,Yield\n1,G1,2.5\n2,G2,3.5\n");
    DataFileChoice choice;
    ASSERT_TRUE(PrepareDataFileChoice(csv, FILE_CSV_TEXT, kDataFileCsv, choice));
    // Removes the temporary book at the end of the test; it is made right after the conversion so
    // that a failing ASSERT below does not leave the book behind.
    const TemporaryBookGuard guard(choice);
    const char* const names[] = {"Rep"};
    // "Rep" holds only numbers, so without being named it would come in as a variate, as "Yield"
    // does below.
    ASSERT_NE(ReloadDataFileWithFactors(choice, names, 1), 0);
    Book_Sheet_List* list = nullptr;
    ASSERT_EQ(Read_Book_Sheet_List(choice.fileToRead.c_str(), &list, 0), 1);
    BookSheetListPtr owned(list);
    EXPECT_EQ(list->pages[0].columns[0].column_type, COLUMN_FACTOR);
    EXPECT_EQ(list->pages[0].columns[2].column_type, COLUMN_VARIATE);

    const std::string book = data.File("own.qwb");
    Write_Program_Book(book, FILE_BOOK, 1);
    // The whole file is read in binary before the reload, so that even a rewrite with equal
    // content in another layout would be noticed.
    const std::string before = [&]
    {
        std::ifstream in(book, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    DataFileChoice own;
    ASSERT_TRUE(PrepareDataFileChoice(book, FILE_BOOK, kDataFileBook, own));
    // The file to read is here the user's own file, not a temporary copy, so 0 is returned and
    // nothing is written.
    EXPECT_EQ(ReloadDataFileWithFactors(own, names, 1), 0);
    std::ifstream in(book, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// Without a recorder the program's own dialogs open on the converted book, and the temporary
// book is gone once they are closed.
TEST_F(AddDataTest, TheProgramsOwnDialogsOpenOnTheConvertedFile)
{
    SetDataSelectionDialogs(nullptr);
    std::vector<std::string> titles;
    // Notes the title and ends the dialog without pressing a button, so nothing is imported.
    const auto close = [&titles](toolkit::Dialog& dialog)
    {
        titles.push_back(dialog.Box()->windowTitle().toStdString());
        return 0;
    };

    NewProject(CProject::eSEA);
    Choose(Write("plots.csv", "Rep,Genotype,Yield\n1,G1,2.5\n2,G2,3.5\n"));
    host.QueueDialog(close);
    AddFieldTrialData();

    NewProject(CProject::eGxE);
    Choose(data.File("plots.csv"));
    host.QueueDialog(close);
    EXPECT_FALSE(AddTraitMeansData(nullptr));

    EXPECT_EQ(titles, (std::vector<std::string>{"Select Field Trial Data For Analysis",
                                                "Select Phenotypic Data For Analysis"}));
    EXPECT_TRUE(LeftBooks().empty());
    // The recorder is put back as the fixture installed it.
    SetDataSelectionDialogs(&dialogs);
}

// A field trial whose columns complete the design's guess but name no genotype factor: the guess
// fills the dialog without one. A dialog that imports nothing leaves the configuration from
// before whole, and the project saved afterwards opens again.
TEST_F(AddDataTest, ADialogThatImportsNothingLeavesTheConfigurationFromBeforeTheGuess)
{
    // The real dialog is needed here, because the recorder neither presses buttons nor refuses an
    // OK.
    SetDataSelectionDialogs(nullptr);
    // The module settings that saving a project writes.
    ProgramShellParts shellParts;
    // The parts object is local to this test, so it is uninstalled again at the end, before it
    // goes out of scope.
    InstallShellParts(&shellParts);
    shellParts.InitAnalysisOptions();
    constexpr int kOk = 1;
    constexpr int kCancel = 2;
    struct Case
    {
        const char* what;
        std::vector<int> presses; // none: the dialog is closed without a button
        std::vector<std::string> boxes;
    };
    // A refused OK shows its message and leaves the dialog open, which is why Cancel has to follow
    // it. In the other two cases no message may appear.
    const std::vector<Case> cases = {
        {"Cancel", {kCancel}, {}},
        {"closed", {}, {}},
        {"a refused OK, then Cancel",
         {kOk, kCancel},
         {"No traits have been selected to import.\nPlease select the data."}},
    };
    // "Rep" and "Yield" are enough for a randomized block; "Variety" is not recognised as the
    // genotype column, so the guess is accepted with an empty genotype name.
    const std::string trial = Write("no_genotype.csv", "Rep,Variety,Yield\n1,G1,2.5\n2,G2,3.5\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the message boxes of the case before, as the texts are compared as a whole below.
        host.Clear();
        CProject& project = NewProject(CProject::eSEA, CDesign::eRandomizedBlock);
        project.SetName("Trial");
        project.SetProjectFile(data.File("trial.xml"));
        project.SetOutputFolder(data.Path());
        CSEAPipeline& configured = *project.GetSEAPipeline();
        // Differs from the "Rep" of the file, so the configuration from before and the guess
        // cannot be mistaken for each other.
        configured.design.SetReplicates("Block");
        configured.genotypes.SetName("Variety");
        configured.traits.Append("Weight", true);
        configured.covariates.Add(CCovariate("Height", false));
        configured.environments.SetEnvironmentFactor("Site");
        configured.environments.Add(CEnvironment("Ede", "", true));
        // A copy taken before the command, for comparing the whole configuration and not only the
        // fields checked one by one.
        const CSEAPipeline before(configured);

        // The guess is expected to give an empty name, so an empty start value would also pass if
        // the dialog never opened.
        std::string guessedGenotype = "not seen";
        std::string guessedReplicates;
        Choose(trial);
        host.QueueDialog(
            [&](toolkit::Dialog& dialog)
            {
                const CSEAPipeline& shown = *GetCurrentProject()->GetSEAPipeline();
                guessedGenotype = shown.genotypes.GetName();
                guessedReplicates = shown.design.GetReplicates();
                // No further button is pressed once the dialog has ended; with no presses at all
                // the handler's return closes it.
                for (const int id : c.presses)
                    if (!dialog.HasEnded())
                        testsupport::Press(dialog, id);
                return 0;
            });
        AddFieldTrialData();
        // The guess did take the place of the configuration while the dialog was open.
        EXPECT_EQ(guessedGenotype, "");
        EXPECT_EQ(guessedReplicates, "Rep");
        EXPECT_EQ(host.BoxTexts(), c.boxes);

        // Fetched anew from the current project, so the check does not depend on the reference
        // taken before the command.
        const CSEAPipeline& after = *GetCurrentProject()->GetSEAPipeline();
        EXPECT_TRUE(after == before);
        EXPECT_EQ(after.genotypes.GetName(), "Variety");
        EXPECT_EQ(after.design.GetReplicates(), "Block");
        EXPECT_EQ(after.environments.GetEnvironmentFactor(), "Site");

        ASSERT_TRUE(WriteProjectFile(project.GetProjectFile()));
        // Copied before the project is deleted, because `project` refers to the object that goes
        // away on the next line.
        const std::string saved = project.GetProjectFile();
        DeleteCurrentProject();
        // Cleared so that the empty list of texts below covers the reading of the file and nothing
        // earlier.
        host.Clear();
        EXPECT_EQ(ParseProjectFile(saved), eProjectFileRead);
        EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{});
        ASSERT_NE(GetCurrentProject(), nullptr);
        // The configuration has now gone through the command, the project file and back, and still
        // equals the copy.
        EXPECT_TRUE(*GetCurrentProject()->GetSEAPipeline() == before);
    }
    EXPECT_TRUE(LeftBooks().empty());
    InstallShellParts(nullptr);
    SetDataSelectionDialogs(&dialogs);
}

// The data-selection dialogs against the engines: the stand-in engine server QUARNSERVER, started
// by the program's own code, lists every statement it receives; real Rscript with the ZIRAD
// stand-in logs every call. The data files are written by R's write.csv and converted into
// books as the Add Data path converts them.

#include "app/add_data_dialog.h"
#include "app/app_state.h"
#include "app/field_trial_data_dialog.h"
#include "app/marker_data_dialog.h"
#include "app/phenotypic_data_dialog.h"
#include "app/program_data_services.h"
#include "app/program_spreadsheet_shell.h"
#include "app/project_dialogs.h"
#include "engine/engine_requests.h"
#include "engine/engine_run.h"
#include "engine/r_job_queue.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_files.h"
#include "runs/flapjack_export.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/qtl_steps.h"
#include "runs/run_commands.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/row_insertion.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"
#include "tests/toolkit/gui_test_support.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace data_selection_test;
using namespace std::chrono_literals;
using testsupport::Press;
using toolkit::Dialog;
using Strings = std::vector<std::string>;

// Control id that Press takes to accept a dialog in these tests. The failed-import test presses 2
// instead, to leave a dialog that stayed open.
constexpr int kOk = 1;

// Writes the data frame (an R expression) with R's own write.csv, without row names.
testing::AssertionResult WriteCsvWithR(const std::string& frame, const std::string& path)
{
    // The result of HaveProgram is handed on as it is, so the caller's ASSERT_TRUE prints the
    // reason for the missing program and not just a missing file.
    if (testing::AssertionResult have = HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"); !have)
        return have;
    // The R code stands between single quotes for the shell, so neither the frame nor the path may
    // hold a single quote. Double quotes and backslashes pass through the shell unchanged and are
    // read by R, which lets a frame use R escapes inside its strings.
    const std::string command = std::string(MIRELTA_R_FOLDER "/Rscript") + " -e 'write.csv(" + frame +
                                ", \"" + path + "\", row.names=FALSE)' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(path))
        return testing::AssertionFailure() << "Rscript could not write " << path;
    return testing::AssertionSuccess();
}

// Everything the dialogs' engine texts show up in: the server answers each statement into the
// Output window, which the recording shell keeps.
void WaitForTheServer(engine_test::CRecordingShell& shell, platform::EndpointServer& client)
{
    // The 77 is a marker: once it turns up in stagesSet, the server has got as far as this
    // request, and the statements sent before it have been answered. Callers therefore read
    // shell.output after this function and not before. Another test code using 77 as a stage of
    // its own would end the wait too early.
    SendStatusRequest("qxp", "77");
    FlushPendingScript();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The loop ends on the marker or after 20 seconds, and the search is repeated below to tell
    // the two apart. ASSERT_NE leaves just this helper when it fails, so the caller goes on and
    // its own checks run against whatever output has arrived.
    while (std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77) == shell.stagesSet.end() &&
           std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77), shell.stagesSet.end())
        << shell.output;
}

// The column list of the import of the file that reached the server: the values of the text
// structure the IMPORT statement names its columns by, by place (COLUMNS, a CSV file's columns
// under the program's names) or by selection (COLSELECTION).
std::string ImportedColumns(const std::string& output, const std::string& file, const std::string& by)
{
    // The file name and the keyword are searched for as one text, so an import of the same file in
    // the other manner does not match. The texts returned on failure cannot equal an expected
    // list, which begins with a quote, so they show up in the caller's EXPECT_EQ as the reason.
    const std::size_t import = output.find("FILE='" + file + "'; " + by + "=_tcolnames");
    if (import == std::string::npos)
        return "no import of " + file;
    const std::string start = "TEXT IDENTIFIER=_tcolnames; VALUES=!T(";
    // The name _tcolnames can be used again by a later import, so the search goes backwards from
    // the IMPORT statement to the definition nearest before it. For "VALUES=!T('Geno!','Yield')"
    // followed by a line end, the result is 'Geno!','Yield' with its quotes and factor marks.
    const std::size_t list = output.rfind(start, import);
    if (list == std::string::npos)
        return "no column list";
    // The list ends at a closing bracket followed directly by a line end. The output has to go
    // through JoinContinuations first, as the callers do, because a long statement broken over
    // several lines would not be found in one piece.
    const std::size_t end = output.find(")\n", list);
    return output.substr(list + start.size(), end - list - start.size());
}

// The link with the stand-in engine server that the dialogs' imports go to, with the program's
// analysis options and node runs in place.
struct ServerLinkWithNodeRuns : engine_test::ServerClient
{
    // The base class is built before this body runs, so the link object exists when the options
    // and node runs are put in place. Listening is left to the test, which calls Listen() under
    // ASSERT_TRUE and stops if it fails.
    ServerLinkWithNodeRuns()
    {
        InitAnalysisOptions();
        InstallNodeRuns();
    }
};

// Runs the dialog once with the steps.
void QueueSteps(testsupport::RecordingModalHost& host, const std::function<void(Dialog&)>& steps)
{
    // The steps are copied into the queued handler, so a temporary lambda may be passed. What that
    // lambda captures by reference is not copied and must live until the dialog has run. Queue the
    // steps before the call that opens the dialog. A dialog that has already ended skips them, and
    // with them the checks they hold.
    host.QueueDialog(
        [steps](Dialog& dialog)
        {
            if (!dialog.HasEnded())
                steps(dialog);
            return 0;
        });
}

// The four rows hold each pair of L1, L2 with T1, T2 once. The test follows the choices from the
// dialog into the project, then into the import statement, and last into the order of the
// statements after it: the combinations come before the store that has to list them.
TEST(DataSelectionWithTheEngineServer, ALineByTesterTrialWithTwoCovariatesIsImportedStoredAndNamed)
{
    ServerLinkWithNodeRuns serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    testsupport::RecordingModalHost host;

    const fs::path folder = serverLink.scratch() / "trial";
    fs::create_directories(folder / "out");
    const std::string csv = (folder / "lxt.csv").string();
    ASSERT_TRUE(WriteCsvWithR(
        "data.frame(Line=c(\"L1\",\"L2\",\"L1\",\"L2\"), Tester=c(\"T1\",\"T1\",\"T2\",\"T2\"), "
        "Rep=c(1,1,2,2), Site=c(\"Ede\",\"Ede\",\"Wag\",\"Wag\"), Yield=c(5.1,4.8,5.3,4.9), "
        "Moist=c(12,13,11,12), Temp=c(20,21,19,20))",
        csv));
    const DataSelectionSource source = CsvSource(csv, (folder / "lxt.qwb").string());
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder((folder / "out").string());
    project.SetDataStoreFile((folder / "out" / "Datastore.qsv").string());
    // The design type is on the project before the dialog opens, as none of the steps below
    // chooses one.
    project.GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);

    QueueSteps(host,
               [&](Dialog& dialog)
               {
                   Pick(dialog, kFieldCandidates, {"Yield"}, kFieldAddTrait);
                   Pick(dialog, kFieldCandidates, {"Moist", "Temp"}, kFieldAddCovariate);
                   ChooseText(dialog, kFieldLines, "Line");
                   Press(dialog, kFieldLineByTester);
                   ChooseText(dialog, kFieldTesters, "Tester");
                   ChooseText(dialog, kFieldReplicates, "Rep");
                   ChooseText(dialog, kFieldEnvironment, "Site");
                   Press(dialog, kOk);
                   EXPECT_TRUE(dialog.HasEnded());
               });
    EXPECT_TRUE(RunFieldTrialDataDialog(source, project));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list. The other box checks of this kind rely on the same.
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts().front();

    const CSEAPipeline& sea = *project.GetSEAPipeline();
    // The genotype factor is neither of the two chosen columns but a combined one, while Line and
    // Tester are kept beside it. PlotNumber is no column of the file either: the project names it
    // although the data frame above has no plot column.
    EXPECT_EQ(sea.genotypes.GetName(), "LxTCombinations");
    EXPECT_EQ(sea.genotypes.GetLine(), "Line");
    EXPECT_EQ(sea.genotypes.GetTester(), "Tester");
    EXPECT_EQ(sea.design.GetPlotNo(), "PlotNumber");
    EXPECT_EQ(sea.covariates.GetNames(), (Strings{"Moist", "Temp"}));
    ASSERT_NE(sea.traits.GetFirstActive(), nullptr);
    EXPECT_EQ(sea.traits.GetFirstActive()->GetName(), "Yield");
    EXPECT_EQ(sea.environments.GetEnvironmentFactor(), "Site");

    WaitForTheServer(shell, client);
    const std::string output = engine_test::JoinContinuations(shell.output);
    // Every column in its place, the factors marked, both covariates among them.
    EXPECT_EQ(ImportedColumns(output, csv, "COLUMNS"),
              "'Line!','Tester!','Rep!','Site','Yield','Moist','Temp'")
        << output;
    // The searches that follow start at the import, so an earlier mention of the same names, such
    // as in a statement sent before the data existed, does not count.
    const std::size_t import = output.find("FILE='" + csv + "'");
    const std::size_t combinations = output.find("LxTCombinations", import);
    const std::size_t store = output.find((folder / "out" / "Datastore.qsv").string(), import);
    const std::size_t names = output.find("tenvnames.csv", import);
    EXPECT_NE(combinations, std::string::npos) << output;
    ASSERT_NE(store, std::string::npos) << output;
    EXPECT_LT(combinations, store);
    // This second search starts at the store's file name. The first mention, found above, lies
    // before it, so a match here has to be a further one that comes with the store.
    EXPECT_NE(output.find("LxTCombinations", store), std::string::npos)
        << "the store lists the combinations\n"
        << output;
    EXPECT_NE(names, std::string::npos) << output;
}

// Headings that are no identifiers ("Plant height", "Yield (t/ha)", "2nd score", a double quote,
// a non-ASCII letter) are listed under the program's names; the engine reads the file's columns
// under those names by place, so the server finds every column the later statements name.
TEST(DataSelectionWithTheEngineServer, ColumnsWhoseHeadingsAreNoIdentifiersAreImportedUnderTheProgramsNames)
{
    ServerLinkWithNodeRuns serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    testsupport::RecordingModalHost host;

    const fs::path folder = serverLink.scratch() / "headings";
    fs::create_directories(folder / "out");
    const std::string csv = (folder / "trial.csv").string();
    ASSERT_TRUE(WriteCsvWithR("data.frame(Geno=c(\"G1\",\"G2\",\"G1\",\"G2\"), Rep=c(1,1,2,2), "
                              "\"Plant height\"=c(90,85,92,88), \"Yield (t/ha)\"=c(5.1,4.8,5.3,4.9), "
                              "\"2nd score\"=c(3,4,2,3), \"Score \\\"A\\\"\"=c(1.5,2.5,1,2), "
                              "\"H\\u00f6he\"=c(10,12,11,13), check.names=FALSE)",
                              csv));
    const DataSelectionSource source = CsvSource(csv, (folder / "trial.qwb").string());
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder((folder / "out").string());
    project.SetDataStoreFile((folder / "out" / "Datastore.qsv").string());
    project.GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);

    // The names the program makes of the headings. In "Yield (t/ha)" the space and bracket
    // together give one underscore, the slash another, and the closing bracket none. "2nd score"
    // begins with a digit and gets a leading %. The quotes around A disappear, and the letter with
    // the umlaut becomes a plain o.
    const Strings traits = {"Plant_height", "Yield_t_ha", "%2nd_score", "Score_A", "Hohe"};
    QueueSteps(host,
               [&](Dialog& dialog)
               {
                   Pick(dialog, kFieldCandidates, traits, kFieldAddTrait);
                   ChooseText(dialog, kFieldLines, "Geno");
                   ChooseText(dialog, kFieldReplicates, "Rep");
                   Press(dialog, kOk);
                   EXPECT_TRUE(dialog.HasEnded());
               });
    EXPECT_TRUE(RunFieldTrialDataDialog(source, project));
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts().front();

    WaitForTheServer(shell, client);
    const std::string output = engine_test::JoinContinuations(shell.output);
    EXPECT_EQ(ImportedColumns(output, csv, "COLUMNS"),
              "'Geno!','Rep!','Plant_height','Yield_t_ha','%2nd_score','Score_A','Hohe'")
        << output;
    EXPECT_EQ(output.find("Fault "), std::string::npos) << output;
    const std::size_t store = output.find((folder / "out" / "Datastore.qsv").string());
    ASSERT_NE(store, std::string::npos) << output;
    EXPECT_NE(output.find("Plant_height", store), std::string::npos) << "the store lists the traits\n"
                                                                     << output;
}

using Columns = std::vector<std::pair<const char*, std::vector<double>>>;

// A new page of the Book (a new Book for null) with the variates, `rows` rows each.
Sheet* AddPage(Book* book, const char* name, int type, int columnType, const Columns& columns, int rows)
{
    // The new sheet goes into the target book, so that has to be set before the sheet is created.
    // The loading flag is up just around the creation of a page in an existing book. For the first
    // page there is no book yet that could carry the flag.
    Set_Target_Book(book);
    if (book != nullptr)
        book->loading = 1;
    Sheet* sheet = Create_Spreadsheet_Window();
    if (book != nullptr)
        book->loading = 0;
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded with
    // EXPECT_NE and null is returned by hand for the caller to test.
    EXPECT_NE(sheet, nullptr);
    if (sheet == nullptr)
        return nullptr;
    sheet->sheet_type = type;
    // The page name is an array of fixed size. snprintf cuts a longer name to fit and still ends
    // it with a zero.
    std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", name);
    for (const auto& [columnName, values] : columns)
    {
        Column* column = Create_Column_With_Values(sheet, columnType, columnName, rows);
        EXPECT_NE(column, nullptr) << columnName;
        std::size_t i = 0;
        // The cells of a column are a linked list, walked in step with the vector. The walk stops
        // at the shorter of the two, so surplus values are dropped, and cells beyond the last
        // value keep what Create_Column_With_Values gave them.
        for (Cell_Node* node = column->value_first; node != nullptr && i < values.size(); node = node->next)
            node->value.number = values[i++];
    }
    // The row records are inserted at position 0 into a sheet that counts no rows, so for the
    // Trial page the call asks for four rows and starts from none. Leaving an earlier count in
    // place would add the records to rows already counted.
    sheet->row_count = 0;
    EXPECT_EQ(Insert_Row_Records(sheet, 0, rows), 1);
    return sheet;
}

// A book whose first page is a matrix and whose two other pages are vector sheets.
void WriteBookWithAMatrixFirst(const std::string& path)
{
    // The windowless setting belongs to the whole program, so its old value is kept here and put
    // back at the end, after the pages have been built without windows.
    const int windowless = Is_Windowless_Build();
    Set_Windowless_Build(1);
    Sheet* matrix =
        AddPage(nullptr, "Distances", SHEET_MATRIX, COLUMN_MATRIX, {{"1", {0, 1}}, {"2", {1, 0}}}, 2);
    ASSERT_NE(matrix, nullptr);
    // The first page was added with a null book and so brought a new one with it. Passing that
    // book on puts the next two pages behind the matrix in the same file, which gives the page
    // order the test needs.
    Book* book = matrix->book;
    AddPage(book, "Trial", SHEET_VECTOR, COLUMN_VARIATE,
            {{"Geno", {1, 2, 1, 2}}, {"Yield", {5.1, 4.8, 5.3, 4.9}}, {"Height", {90, 85, 92, 88}}}, 4);
    AddPage(book, "Other", SHEET_VECTOR, COLUMN_VARIATE, {{"Variety", {7, 8}}, {"Weight", {1.5, 1.7}}}, 2);
    std::string target = path;
    EXPECT_EQ(Save_Book(book, target, 0, nullptr, 0, 0), 1);
    Close_Book(book, 0);
    // The target book and the current sheet are global and could still point into the book just
    // closed, so both are cleared before other code uses them.
    Set_Target_Book(nullptr);
    Set_Current_Sheet(nullptr);
    Set_Windowless_Build(windowless);
}

// The matrix page comes first in the file, yet the list begins with Trial, so a place in the list
// is not a page number: entry 1 is Other, the third page. Yield is picked on Trial and Weight on
// Other. The project ends up with both traits, although the import names columns of the chosen
// sheet alone.
TEST(DataSelectionWithTheEngineServer, ABookListsItsVectorSheetsOnlyAndTheTraitsStayWhenTheSheetChanges)
{
    ServerLinkWithNodeRuns serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    testsupport::RecordingModalHost host;
    const fs::path folder = serverLink.scratch() / "books";
    fs::create_directories(folder);
    DataSelectionSource source;
    // A book is read as it stands, so the chosen file and the file to read are the same. For a CSV
    // source the helper is given two paths, the CSV file and the book it is converted into.
    source.fileToRead = source.chosenFile = (folder / "trials.qwb").string();
    source.fileKind = kDataFileBook;
    WriteBookWithAMatrixFirst(source.fileToRead);
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder(folder.string());
    project.SetDataStoreFile((folder / "Datastore.qsv").string());

    QueueSteps(host,
               [&](Dialog& dialog)
               {
                   EXPECT_TRUE(IsShown(dialog, kFieldSheetCombo));
                   EXPECT_EQ(ComboTexts(dialog, kFieldSheetCombo), (Strings{"Trial", "Other"}));
                   EXPECT_EQ(dialog.ControlText(kFieldSheetCombo), "Trial");
                   EXPECT_EQ(ListItemTexts(dialog, kFieldCandidates), (Strings{"Geno", "Yield", "Height"}));
                   EXPECT_EQ(ComboTexts(dialog, kFieldLines), (Strings{"Geno", "Yield", "Height"}));
                   Pick(dialog, kFieldCandidates, {"Yield"}, kFieldAddTrait);
                   testsupport::Choose(dialog, kFieldSheetCombo, 1);
                   EXPECT_EQ(ListItemTexts(dialog, kFieldCandidates), (Strings{"Variety", "Weight"}));
                   EXPECT_EQ(ComboTexts(dialog, kFieldLines), (Strings{"Variety", "Weight"}));
                   EXPECT_EQ(ListItemTexts(dialog, kFieldTraits), (Strings{"Yield"}));
                   Pick(dialog, kFieldCandidates, {"Weight"}, kFieldAddTrait);
                   ChooseText(dialog, kFieldLines, "Variety");
                   Press(dialog, kOk);
                   EXPECT_TRUE(dialog.HasEnded());
               });
    EXPECT_TRUE(RunFieldTrialDataDialog(source, project));
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts().front();
    std::vector<std::string> traits;
    for (const CTrait* trait = project.GetSEAPipeline()->traits.GetFirst(); trait != nullptr;
         trait = trait->GetNext())
        traits.push_back(trait->GetName());
    EXPECT_EQ(traits, (Strings{"Yield", "Weight"}));

    WaitForTheServer(shell, client);
    const std::string output = engine_test::JoinContinuations(shell.output);
    // The chosen sheet's columns, Variety a factor; Yield is no column of it.
    EXPECT_EQ(ImportedColumns(output, source.chosenFile, "COLSELECTION"), "'Variety!','Weight'") << output;
}

// Trait means of a QTL or GxE project through dialog 811, each with a server of its own.
void ImportTraitMeans(CProject::EKind kind)
{
    // One flow serves both kinds of project. They differ in the steps by the mega-environment,
    // which is picked for GxE alone, and so in the factors asked for, in the import and in what
    // the project holds afterwards.
    ServerLinkWithNodeRuns serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    testsupport::RecordingModalHost host;
    const fs::path folder = serverLink.scratch() / "means";
    fs::create_directories(folder);
    const std::string csv = (folder / "means.csv").string();
    const std::string book = (folder / "means.qwb").string();
    ASSERT_TRUE(WriteCsvWithR(
        "data.frame(Geno=c(\"G1\",\"G2\",\"G1\",\"G2\"), Site=c(\"Wag\",\"Wag\",\"Ede\",\"Ede\"), "
        "Zone=c(\"N\",\"N\",\"S\",\"S\"), Yield=c(5.1,4.8,5.3,4.9))",
        csv));

    {
        DataSelectionSource source = CsvSource(csv, book);
        Strings asked;
        // The dialog calls this with the names of the columns that must be factors, and the CSV
        // file is converted again into the same book. The names are noted in asked for the checks
        // below. The function refers to csv, book and asked, so these have to outlive the dialog.
        source.reloadWithFactors = [&](const Strings& names)
        { return ConvertCsvWithFactors(csv, book, names, &asked); };
        CProject& project = *CreateCurrentProject(kind);
        project.SetOutputFolder(folder.string());
        project.SetDataStoreFile((folder / "Datastore.qsv").string());
        QueueSteps(host,
                   [&](Dialog& dialog)
                   {
                       Pick(dialog, kPhenoCandidates, {"Yield"}, kPhenoAddTrait);
                       ChooseText(dialog, kPhenoGenotype, "Geno");
                       ChooseText(dialog, kPhenoEnvironment, "Site");
                       if (kind == CProject::eGxE)
                           Pick(dialog, kPhenoMegaCandidates, {"Zone"}, kPhenoAddMega);
                       Press(dialog, kOk);
                       EXPECT_TRUE(dialog.HasEnded());
                   });
        EXPECT_TRUE(RunPhenotypicDataDialog(source, project, nullptr));
        EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts().front();
        WaitForTheServer(shell, client);
        const std::string output = engine_test::JoinContinuations(shell.output);
        // With COLUMNS the names are matched to the file by place, so an unused column cannot
        // simply be left out. Zone is the third column and a QTL project does not use it, so _C3
        // holds its place. Without that entry the name Yield would fall on the values of Zone.
        EXPECT_EQ(ImportedColumns(output, csv, "COLUMNS"), kind == CProject::eGxE
                                                               ? "'Geno!','Site!','Zone!','Yield'"
                                                               : "'Geno!','Site!','_C3','Yield'")
            << output;
        if (kind == CProject::eSEQTL)
        {
            // The factors asked for are the genotype and the environment. The GxE branch expects
            // Zone as well, since a mega-environment is also a grouping column.
            EXPECT_EQ(asked, (Strings{"Geno", "Site"}));
            const CSEQTLPipeline& qtl = *project.GetSEQTLPipeline();
            EXPECT_EQ(qtl.genotypes.GetName(), "Geno");
            EXPECT_EQ(qtl.environments.GetEnvironmentFactor(), "Site");
            ASSERT_NE(qtl.traits.GetFirstActive(), nullptr);
            EXPECT_EQ(qtl.traits.GetFirstActive()->GetName(), "Yield");
            // The used columns stored, and the environment names asked for into the output folder.
            EXPECT_NE(output.find("IDENTIFIER=Geno,Site,Yield"), std::string::npos) << output;
            EXPECT_NE(output.find((folder / "tenvnames.csv").string()), std::string::npos) << output;
        }
        else
        {
            EXPECT_EQ(asked, (Strings{"Geno", "Site", "Zone"}));
            const CGxEPipeline& gxe = *project.GetGxEPipeline();
            EXPECT_EQ(gxe.genotypes.GetName(), "Geno");
            EXPECT_EQ(gxe.environments.GetEnvironmentFactor(), "Site");
            Strings environments;
            for (const CEnvironment& each : gxe.environments.GetAll())
                environments.push_back(each.GetName());
            // The names are sorted before they are compared, so the check does not depend on
            // whether the environments come in file order, Wag first, or by the alphabet.
            std::sort(environments.begin(), environments.end());
            EXPECT_EQ(environments, (Strings{"Ede", "Wag"}));
            EXPECT_EQ(gxe.megaEnvironments.GetNames(false), Strings{"Zone"});
            // The picked mega-environment, Zone, is listed by GetNames(false) but is not active:
            // picking a column adds it without switching it on.
            EXPECT_FALSE(gxe.megaEnvironments.GetItem(gxe.megaEnvironments.GetCount() - 1).IsActive());
        }
        DeleteCurrentProject();
    }
}

TEST(DataSelectionWithTheEngineServer, TraitMeansOfAQtlProjectAreStoredAndItsEnvironmentNamesAskedFor)
{
    ImportTraitMeans(CProject::eSEQTL);
}

TEST(DataSelectionWithTheEngineServer,
     TraitMeansOfAGxEProjectBringTheEnvironmentsAndMegaEnvironmentsAfterTheImport)
{
    ImportTraitMeans(CProject::eGxE);
}

// As the program's node-completion hook answers: the exit code, which stops the queue when it is
// above 0.
class JobServices final : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject*) override { return resultsFolder; }
    void EchoToInputWindow(const std::string&) override {}
    int OnNodeFinished(int exitCode, int) override { return exitCode; }
    // Filled in by the fixture's SetUp before the object is handed to SetRJobServices.
    std::string resultsFolder;
};

// Fixture for the runs with Rscript. SetUp points the program's global settings at the R folder,
// at the package library and at m_services, and makes R the engine. Project() then gives a project
// whose files lie in the scratch folder. A test reads what reached R from CallLog(), which may be
// called at any point, also before the first call.
class DataSelectionUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        // The Rscript processes inherit this variable and find the ZIRAD package through it. The
        // last argument replaces a value that is already set.
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        m_out = Scratch() / "out";
        m_services.resultsFolder = (m_out / "results").string();
        // The results folder lies inside the output folder, so this one call creates both.
        fs::create_directories(m_services.resultsFolder);
        SetRJobServices(&m_services);
        InitAnalysisOptions();
        InstallNodeRuns();
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    }
    void TearDown() override
    {
        // The program holds a bare pointer to m_services, which is destroyed with the fixture, so
        // it is taken back here. googletest calls TearDown after a failed SetUp too, and then
        // there may be nothing registered yet.
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    fs::path Scratch() const { return m_environment.scratch().path(); }
    // The log of the work folder the import script chose: the output folder or the results folder.
    std::string CallLog() const
    {
        // The two logs are joined, so a test need not know which folder was used. A log that does
        // not exist has to read as empty text: the next test takes an empty result as the sign
        // that R has not been called.
        return ReadText((m_out / "ZIRAD_calls.log").string()) +
               ReadText((m_out / "results" / "ZIRAD_calls.log").string());
    }

    CProject& Project(CProject::EKind kind)
    {
        CProject& project = *CreateCurrentProject(kind);
        project.SetOutputFolder(m_out.string());
        project.SetDataStoreFile((m_out / "Datastore.rData").string());
        // The project file is named but not written here. The test of a failed import writes it
        // itself, to have a saved state to compare with.
        project.SetProjectFile((Scratch() / "trial.xml").string());
        return project;
    }

    engine_test::EngineLinkEnvironment m_environment;
    testsupport::RecordingModalHost m_host;
    JobServices m_services;
    fs::path m_out;
};

TEST_F(DataSelectionUnderR, ANumericGenotypeColumnIsMadeAFactorAndTheEnvironmentsComeFromItsLabels)
{
    const std::string csv = (Scratch() / "gxe.csv").string();
    const std::string book = (Scratch() / "gxe.qwb").string();
    ASSERT_TRUE(WriteCsvWithR("data.frame(Geno=c(101,102,101,102), Site=c(\"Wag\",\"Wag\",\"Ede\",\"Ede\"), "
                              "Yield=c(5.1,4.8,5.3,4.9), Height=c(90,85,92,88))",
                              csv));
    DataSelectionSource source = CsvSource(csv, book);
    Strings asked;
    bool convertedBeforeTheImport = false;
    source.reloadWithFactors = [&](const Strings& names)
    {
        // Noted at the moment the conversion is asked for: an empty log shows that R had not been
        // called yet. A conversion after the import would come too late for the numbers 101 and
        // 102 to be treated as labels.
        convertedBeforeTheImport = CallLog().empty();
        return ConvertCsvWithFactors(csv, book, names, &asked);
    };
    CProject& project = Project(CProject::eGxE);
    CGxEPipeline& gxe = *project.GetGxEPipeline();
    // The list starts as Height off, Old on. Picking Yield and Height appends just Yield, since
    // Height is already there, and the active mark moves to the first entry. The result expected
    // at the end is therefore Height+, Old-, Yield-, in the list's own order and not in the order
    // of picking.
    gxe.traits.Append("Height", false);
    gxe.traits.Append("Old", true);

    QueueSteps(m_host,
               [&](Dialog& dialog)
               {
                   Pick(dialog, kPhenoCandidates, {"Yield", "Height"}, kPhenoAddTrait);
                   ChooseText(dialog, kPhenoGenotype, "Geno");
                   ChooseText(dialog, kPhenoEnvironment, "Site");
                   Press(dialog, kOk);
                   EXPECT_TRUE(dialog.HasEnded());
               });
    EXPECT_TRUE(RunPhenotypicDataDialog(source, project, nullptr));
    EXPECT_TRUE(m_host.BoxTexts().empty()) << m_host.BoxTexts().front();

    EXPECT_EQ(asked, (Strings{"Geno", "Site"}));
    EXPECT_TRUE(convertedBeforeTheImport);
    const std::string log = CallLog();
    // R reads the file's columns under the program's names from a copy in the work folder.
    EXPECT_NE(log.find("GE.read.csv(file=\"tnamedcolumns.csv\", env=\"Site\", genotype=\"Geno\""),
              std::string::npos)
        << log;
    EXPECT_EQ(gxe.genotypes.GetName(), "Geno");
    EXPECT_EQ(gxe.environments.GetEnvironmentFactor(), "Site");
    std::vector<std::string> environments;
    for (const CEnvironment& each : gxe.environments.GetAll())
        environments.push_back(each.GetName());
    std::sort(environments.begin(), environments.end());
    EXPECT_EQ(environments, (Strings{"Ede", "Wag"}));
    // Height was there already: no second one; the first trait is the only active one.
    std::vector<std::string> traits;
    for (const CTrait* trait = gxe.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        traits.push_back(trait->GetName() + (trait->IsActive() ? "+" : "-"));
    EXPECT_EQ(traits, (Strings{"Height+", "Old-", "Yield-"}));
}

TEST_F(DataSelectionUnderR, AFailedFieldTrialImportKeepsThePreviousConfigurationInTheProjectAndItsFile)
{
    const std::string csv = (Scratch() / "trial.csv").string();
    ASSERT_TRUE(WriteCsvWithR("data.frame(Geno=c(\"G1\",\"G2\",\"G1\",\"G2\"), Rep=c(1,1,2,2), "
                              "Yield=c(5.1,4.8,5.3,4.9), Height=c(90,85,92,88))",
                              csv));
    const DataSelectionSource source = CsvSource(csv, (Scratch() / "trial.qwb").string());
    CProject& project = Project(CProject::eSEA);
    CSEAPipeline& sea = *project.GetSEAPipeline();
    // A configuration that differs from the dialog's choices in design, genotype and traits, so
    // that a single value left over from the failed import would show up in the comparison.
    sea.design = CDesign(CDesign::eRandomizedBlock, "Block", "", "", "", "", "", "");
    sea.genotypes.SetName("Variety");
    sea.traits.Append("Weight", true);
    sea.environments.Add(CEnvironment("North", "", true));
    ASSERT_TRUE(WriteProjectFile(project.GetProjectFile()));
    const std::string savedFile = ReadText(project.GetProjectFile());
    WriteText(project.GetDataStoreFile(), "the store before");
    // A copy by value, since sea refers to the live pipeline that the dialog works on and would
    // change along with it.
    const CSEAPipeline before(sea);
    WriteText((m_out / "ZIRAD_exit_codes.txt").string(), "ST.read.csv 1\n");

    QueueSteps(m_host,
               [&](Dialog& dialog)
               {
                   Pick(dialog, kFieldCandidates, {"Yield", "Height"}, kFieldAddTrait);
                   ChooseText(dialog, kFieldLines, "Geno");
                   ChooseText(dialog, kFieldReplicates, "Rep");
                   // The box is shown so that the focus set after the failed import can be read
                   // back from it with focusWidget().
                   dialog.Box()->show();
                   Press(dialog, kOk);
                   EXPECT_FALSE(dialog.HasEnded()) << "the dialog stays open";
                   EXPECT_EQ(dialog.Box()->focusWidget(), dialog.FindControl(kFieldTraits));
                   // The dialog is still open after the failure, so this press has to end it. The
                   // run then returns false and not true.
                   testsupport::Press(dialog, 2);
               });
    EXPECT_FALSE(RunFieldTrialDataDialog(source, project));

    const Strings boxes = m_host.BoxTexts();
    // Counted and not compared as a whole list, so other boxes may appear beside it, but this
    // message has to come exactly once.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Cannot import data."), 1) << CallLog();
    EXPECT_NE(CallLog().find("ST.read.csv("), std::string::npos) << "the import did not reach R";
    // The pipeline is fetched from the project again and not read through sea, so the check looks
    // at whichever object the project holds after the configuration was put back.
    EXPECT_TRUE(*project.GetSEAPipeline() == before);
    EXPECT_EQ(ReadText(project.GetProjectFile()), savedFile);
    EXPECT_EQ(ReadText(project.GetDataStoreFile()), "the store before");
    // The configuration put back is the one a project file holds again.
    ASSERT_TRUE(WriteProjectFile(project.GetProjectFile()));
    EXPECT_EQ(ReadText(project.GetProjectFile()), savedFile);
}

} // namespace

// The program's spreadsheet shell hands sheet updates to the engine server under Quarnel and
// takes none under R.
TEST(DataSelectionWithTheEngineServer, SheetUpdatesReachTheServerThroughTheProgramsSpreadsheetShell)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();

    ProgramSpreadsheetShell spreadsheet;
    // True means the text was taken over for the server. It holds a quoted comment line followed
    // by a statement, and the wait below lets the statement come back in the output.
    EXPECT_TRUE(spreadsheet.Send_Engine_Text("\"Updating 'Trial' to server \"\nSCALAR [VALUE=4] Plots\n"));
    WaitForTheServer(shell, client);
    EXPECT_NE(engine_test::JoinContinuations(shell.output).find("SCALAR [VALUE=4] Plots"), std::string::npos)
        << shell.output;
    EXPECT_FALSE(spreadsheet.Send_Engine_Text(nullptr));

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_FALSE(spreadsheet.Send_Engine_Text("SCALAR [VALUE=5] Plots\n"));
    // The engine is one setting for the whole process. Quarnel is put back because the test that
    // follows works with the engine server and does not choose an engine itself.
    SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
}

namespace
{

// The QTL session as a new user makes it from examples/qtl: New Project, then Add Data twice
// through "Add to Project", once with the marker dialog (the Flapjack genotype and map files) and
// once with the phenotypic trait means (the chooser, then the data dialog), then Run pipeline,
// all against the stand-in engine server that the program starts itself.
TEST(QtlSessionWithTheEngineServer, AProjectMadeInTheWindowFromTheExampleRunsWithItsMarkerAndTraitData)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    testsupport::RecordingModalHost host;
    testsupport::TemporaryFolder location;
    InitAnalysisOptions();
    InstallNodeRuns();
    ProgramDataServices services;
    // The services, and the run steps below, are local objects handed over by address. The cleanup
    // has to take both pointers back before this test returns.
    SetProjectDataServices(&services);
    CProgramRunSteps steps;
    SetRunSteps(&steps);
    run_test::RecordingRunShell runShell;
    SetFlapjackSearchPlaces({MIRELTA_FLAPJACK_DIR}, "");
    CreateAppState()->workingFolder = location.Path();
    ResetMarkerDialogState();
    // Where the program's shell puts a run's work files (GetResultsFolder).
    shell.resultsFolder = location.File("results");
    fs::create_directories(shell.resultsFolder);
    // The project goes first, while the application state, the run steps and the data services are
    // still in place, and the pointers to the local objects are cleared after it.
    const auto cleanUp = []
    {
        DeleteCurrentProject();
        ReleaseAppState();
        ResetMarkerDialogState();
        ResetFlapjackSearchPlaces();
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
        SetProjectDataServices(nullptr);
    };
    // Both queues are served in turn: the messages of the engine server and the events of Qt, as
    // the session needs the one and the other to move on. The condition is tested once more at the
    // end, so a result that arrives in the last round before the 30 seconds are over still counts.
    const auto waitFor = [&](const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            client.ProcessPending(20ms);
            QCoreApplication::processEvents();
        }
        return done();
    };
    const std::string example = std::string(MIRELTA_SOURCE_DIR) + "/examples/qtl/";

    host.QueueDialog(
        [&](Dialog& dialog)
        {
            // Row 2 of the type list is the QTL project, as the check of GetKind() after the
            // dialog confirms.
            dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(2);
            testsupport::Choose(dialog, kPopulationList, 2); // DH1
            testsupport::Type(dialog, kProjectNameField, "mapping");
            testsupport::Type(dialog, kLocationField, location.Path());
            Press(dialog, kOk);
            return dialog.Result();
        });
    RunNewProjectDialog();
    ASSERT_NE(GetCurrentProject(), nullptr);
    CProject& project = *GetCurrentProject();
    ASSERT_EQ(project.GetKind(), CProject::eSEQTL);
    CSEQTLPipeline& qtl = *project.GetSEQTLPipeline();

    // The first Add to Project trip opens two dialogs, so two handlers are queued, in the order in
    // which the dialogs appear: the choice of the kind of data, then the marker dialog with its
    // two files.
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            Press(dialog, kAddToProjectMarkerButton);
            return dialog.Result();
        });
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            testsupport::Type(dialog, kMarkerFirstFileField, example + "genotypes.txt");
            testsupport::Type(dialog, kMarkerMapField, example + "map.txt");
            Press(dialog, kOk);
            return dialog.Result();
        });
    RunAddToProjectDialog();
    // The marker dialog returns before the data is in. The loaded flag is set when the server's
    // status message comes back, so messages have to be processed until then.
    const bool loaded = waitFor([&] { return qtl.IsMarkerDataLoaded(); });
    EXPECT_TRUE(loaded) << "no @qld id=0 came back\n" << shell.output;
    // The status handler asks the shell to store the marker structures, as the program's does.
    ASSERT_EQ(shell.markerStores, std::vector<std::string>{project.GetDataStoreFile()});
    // The recording shell just notes the request to store, so the test carries it out itself. The
    // list was checked to hold exactly one file, which is why entry 0 can be used.
    StoreMarkerStructures(shell.markerStores[0], project);

    // The second trip needs three handlers: the same choice of data, the file chooser, and the
    // data dialog, which opens once the chosen CSV file has been read.
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            Press(dialog, kAddToProjectTraitButton);
            return dialog.Result();
        });
    host.QueueFileDialog(
        [&](QFileDialog& chooser, const toolkit::FileDialogRequest&)
        {
            chooser.selectFile(QString::fromStdString(example + "phenotypes.csv"));
            return true;
        });
    QueueSteps(host,
               [&](Dialog& dialog)
               {
                   Pick(dialog, kPhenoCandidates, {"yield", "height"}, kPhenoAddTrait);
                   ChooseText(dialog, kPhenoGenotype, "genotype");
                   Press(dialog, kOk);
                   EXPECT_TRUE(dialog.HasEnded());
               });
    RunAddToProjectDialog();
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts().front();
    // Tested without a wait, unlike the marker data: the trait means are already marked as loaded
    // when RunAddToProjectDialog returns.
    EXPECT_TRUE(qtl.IsPhenotypicDataLoaded());
    EXPECT_TRUE(qtl.IsMarkerDataLoaded()) << "the trait means keep the marker data";

    RunPipelineFromButton(0);
    // The run ends when the engine has answered its last status request, after the stage.
    const bool completed = waitFor(
        [&]
        {
            return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
                       shell.stagesStored.end() &&
                   !IsEngineRunActive();
        });
    // Boxes reach the user by two ways, through the dialogs' host and through the engine's shell.
    // Both lists are joined, so an unexpected message from either side makes the comparison below
    // fail.
    std::vector<std::string> boxes = host.BoxTexts();
    for (const engine_test::MessageBoxCall& message : shell.messages)
        boxes.push_back(message.text);
    const std::string seen = engine_test::JoinContinuations(shell.output);
    // The cleanup comes after the texts have been copied and before the checks, so an ASSERT that
    // fails below cannot skip it.
    cleanUp();
    EXPECT_TRUE(completed) << seen;
    EXPECT_EQ(boxes, std::vector<std::string>{"Pipeline complete."}) << "every box of the session";
    // The marker data went in before the scan of the trait the data dialog left active.
    const std::size_t stored =
        seen.find("IDENTIFIER=m_linkage,m_positions,m_names,m_scores,m_id,m_parent,m_parentid");
    ASSERT_NE(stored, std::string::npos) << seen;
    // A missing QIMPORT also fails here: find then gives npos, the largest value of its type,
    // which is not less than stored.
    EXPECT_LT(seen.find("QIMPORT"), stored);
    // Yield was picked before height and is the trait left active, so the scan has to name it.
    // Together the checks fix the order as the marker import, then the store of the marker
    // structures, then the scan.
    const std::size_t scan = seen.find("TRAIT=yield; GENOTYPES=genotype");
    ASSERT_NE(scan, std::string::npos) << seen;
    EXPECT_GT(scan, stored);
}

} // namespace

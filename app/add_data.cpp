/*
 * Takes a data file from the user's choice to a data-selection dialog. Both Add Data commands
 * choose a file, detect its kind, map that to a code and prepare a book to read; a guard then
 * removes the temporary book when the command returns. The field-trial command also guesses a
 * design before its dialog and puts the former configuration back if nothing was imported. The
 * chooser keeps its folder in one state shared by all calls.
 */
#include "app/add_data.h"

#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/file_kind_detection.h"
#include "app/folder_paths.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "core/mega_environments.h"
#include "core/temp_names.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/server_temp_names.h"
#include "project_files/add_data_guess.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/quantitative/data_file_conversions.h"
#include "sheet/formats/xlsx/xlsx_reader.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace
{

using namespace std::string_view_literals;

// The sv suffix keeps the embedded null characters, which separate each description from its
// pattern and end each pair. As a plain C string the filter would stop at the first null.
constexpr std::string_view kProjectFilter = "Mirelta project (*.xml)\0*.xml\0"sv;
constexpr std::string_view kDataFilters = "Comma-separated values file (*.csv)\0*.csv\0"
                                          "TAB delimited file (*.txt)\0*.txt\0"
                                          "Excel file (*.xls,*.xlsx)\0*.xls;*.xlsx\0"
                                          "Quarnel spreadsheet file (*.qsh,*.qwb)\0*.qsh;*.qwb\0"sv;

struct ChooserState
{
    FileLocation location;
    bool firstUse = true;
};

// One state serves project files and data files alike, so a folder chosen for one is where the
// next chooser without a path starts for the other.
ChooserState& Chooser()
{
    static ChooserState state;
    return state;
}

bool ConvertDelimited(const std::string& chosen, const std::string& book, char delimiter)
{
    // The options start zeroed, which leaves the given delimiter as the only separator set here.
    CSV_Import_Options options{};
    options.Separators[0] = delimiter;
    return Convert_CSV_To_Book(chosen.c_str(), book.c_str(), &options) != 0;
}

// The code selects the converter. The file kind matters only for Excel, where one code stands for
// both formats and the reader must still be picked. A book needs no conversion and would end in
// the default branch with false, so PrepareDataFileChoice handles it before calling here.
bool Convert(const std::string& chosen, int32_t fileKind, int32_t code, const std::string& book)
{
    switch (code)
    {
    case kDataFileQuantitative:
        return ConvertQuantitativeFile(chosen.c_str(), book.c_str(), FILE_BOOK) != 0;
    case kDataFileCsv:
        return ConvertDelimited(chosen, book, ',');
    case kDataFileTabText:
        return ConvertDelimited(chosen, book, '\t');
    case kDataFileExcel:
        return (fileKind == FILE_EXCEL ? Convert_XLS_To_Book(chosen.c_str(), book.c_str(), 0)
                                       : Convert_XLSX_To_Book(chosen.c_str(), book.c_str(), 0)) != 0;
    default:
        return false;
    }
}

// Chooses the data file and makes the choice for the path's code; false when the command ends.
bool ChooseAndPrepare(uint32_t selector, int32_t (*codeOf)(int32_t), DataFileChoice& choice, bool& converted)
{
    // The path is passed in empty, so the chooser starts from its remembered folder or, at first,
    // the working folder.
    std::string path;
    if (!ChooseDataFile(1, path, selector))
        return false;
    const int32_t fileKind = DetectFileKindByPath(path.c_str());
    const int32_t code = codeOf(fileKind);
    if (code == 0)
        return false;
    // A failed conversion is reported through converted, not through the result. The caller
    // therefore goes on to create its guard, which removes the temporary book that the failure may
    // have left.
    converted = PrepareDataFileChoice(path, fileKind, code, choice);
    return true;
}

} // namespace

int16_t ChooseDataFile(int32_t mode, std::string& path, uint32_t selector)
{
    if (selector > 2)
        return 0;
    ChooserState& state = Chooser();
    // A given path overrides the remembered folder and name. The placeholder text counts as no
    // path, since it would otherwise be split as if it were a file name.
    if (!path.empty() && path != kNoFileSelected)
    {
        std::string folder;
        std::string name;
        SplitFilePath(path, folder, name);
        state.location.folder = folder;
        state.location.fileName = name;
    }
    else if (state.firstUse)
    {
        const AppState* app = GetAppState();
        std::string folder;
        if (app == nullptr || !MakeFolderPath(app->workingFolder, folder))
            MakeFolderPath(SaveCurrentFolder(), folder);
        state.location.folder = folder;
        state.location.fileName.clear();
    }
    else
        state.location.fileName.clear();

    FileDialogOptions options;
    options.filterIndex = 1;
    if (ShowFileDialog(state.location, "Select file:", selector == 0 ? kProjectFilter : kDataFilters, options,
                       mode == 1 ? kFileDialogOpen : kFileDialogSave) == 0)
        return 0;
    std::string chosen;
    // If folder and name cannot be joined, the name alone is returned.
    if (!MakeFilePath(state.location.folder, state.location.fileName, chosen))
        chosen = state.location.fileName;
    path = chosen;
    // This is set only after a successful choice, so cancelling the first chooser makes the next
    // one start in the working folder again.
    state.firstUse = false;
    return 1;
}

void ResetDataFileChooser()
{
    Chooser() = ChooserState();
}

int32_t FieldTrialDataCode(int32_t fileKind)
{
    switch (fileKind)
    {
    case FILE_SHEET:
    case FILE_BOOK:
        return kDataFileBook;
    case FILE_EXCEL:
    case FILE_XLSX:
        return kDataFileExcel;
    case FILE_CSV_TEXT:
        return kDataFileCsv;
    default:
        return 0;
    }
}

// Adds two kinds and leaves the others to FieldTrialDataCode, so a kind added there is accepted
// for trait means as well.
int32_t TraitMeansDataCode(int32_t fileKind)
{
    switch (fileKind)
    {
    case FILE_TEXT:
        return kDataFileTabText;
    case FILE_MAPQTL_QUANTITATIVE:
        return kDataFileQuantitative;
    default:
        return FieldTrialDataCode(fileKind);
    }
}

// The initialisers copy the two options before the body sets them to 0. The options are shared, so
// the object should live only as long as the conversion does.
EmptyColumnsKept::EmptyColumnsKept()
    : m_dropFromText(Get_Spreadsheet_Options()->clipboard_drop_empty_columns),
      m_dropOnSave(Get_Spreadsheet_Options()->auto_ignore_empty)
{
    Get_Spreadsheet_Options()->clipboard_drop_empty_columns = 0;
    Get_Spreadsheet_Options()->auto_ignore_empty = 0;
}

EmptyColumnsKept::~EmptyColumnsKept()
{
    Get_Spreadsheet_Options()->clipboard_drop_empty_columns = m_dropFromText;
    Get_Spreadsheet_Options()->auto_ignore_empty = m_dropOnSave;
}

// The choice is held by reference and examined only now, so it must outlive the guard; both
// commands declare it first for that reason. Nothing is removed for a book, for an empty name or
// when the file to read is the chosen file itself.
TemporaryBookGuard::~TemporaryBookGuard()
{
    if (m_choice.fileKindCode == kDataFileBook || m_choice.fileToRead.empty() ||
        m_choice.fileToRead == m_choice.chosenFile)
        return;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(m_choice.fileToRead, ignored);
}

bool PrepareDataFileChoice(const std::string& chosen, int32_t fileKind, int32_t code, DataFileChoice& choice)
{
    choice.chosenFile = chosen;
    choice.fileKindCode = code;
    choice.changed = false;
    choice.columnGuess.reset();
    if (code == kDataFileBook)
    {
        choice.fileToRead = chosen;
        return true;
    }
    choice.fileToRead.clear();
    // The name is created as an empty file of our own, so no other process can take it before
    // the book is written over it.
    if (MakeUniqueTempName(choice.fileToRead, platform::MakeTempPrefix('Q', "A"), "QWB") < 0)
    {
        // The empty name tells the callers that there is nothing to read, and they stop before
        // opening a dialog.
        choice.fileToRead.clear();
        return false;
    }
    // This stays alive until the conversion in the return statement has finished, and only then
    // restores the options.
    const EmptyColumnsKept keep;
    return Convert(chosen, fileKind, code, choice.fileToRead);
}

void AddFieldTrialData()
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return;
    DataFileChoice choice;
    bool converted = false;
    if (!ChooseAndPrepare(2, FieldTrialDataCode, choice, converted))
        return;
    // Created before the check for an empty name, so every later return passes through the
    // clean-up.
    const TemporaryBookGuard guard(choice);
    if (choice.fileToRead.empty())
        return;
    // The guess replaces the project's configuration so that the dialog opens filled in; a dialog
    // that imports nothing gets the configuration from before back, since a guess may lack what a
    // saved project needs (a genotype factor) and the user asked for no change.
    std::unique_ptr<CSEAPipeline> beforeGuess;
    if (converted && project->GetSEAPipeline() != nullptr)
    {
        // The copy has to be taken before the guess, which writes into the project's own
        // configuration.
        beforeGuess = std::make_unique<CSEAPipeline>(*project->GetSEAPipeline());
        GuessDesignFromColumns(choice.fileToRead, *project, choice.columnGuess);
    }
    GetDataSelectionDialogs().RunFieldTrialDataDialog(choice, *project);
    // An import keeps the new configuration. Otherwise the copy goes back only if columnGuess is
    // set; PrepareDataFileChoice clears it, so without a guess the empty beforeGuess is not handed
    // to the project.
    if (choice.changed)
    {
        GetProjectCommandParts().RefreshTraitBranch();
        SetPipelineStage(0);
    }
    else if (choice.columnGuess != nullptr)
        project->SetPipeline(std::move(beforeGuess));
}

// Makes no guess and leaves the pipeline stage and the trait branch alone; a caller that gets true
// has to update them. A failed conversion still opens the dialog, since only an empty file name
// stops the command here.
bool AddTraitMeansData(toolkit::Window* parent)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr)
        return false;
    DataFileChoice choice;
    bool converted = false;
    if (!ChooseAndPrepare(1, TraitMeansDataCode, choice, converted))
        return false;
    const TemporaryBookGuard guard(choice);
    if (choice.fileToRead.empty())
        return false;
    GetDataSelectionDialogs().RunPhenotypicDataDialog(choice, *project, parent);
    return choice.changed;
}

void AddMegaEnvironments(CGxEPipeline& configuration, const std::vector<std::string>& names)
{
    // The names are added in the order given, with no check for duplicates here.
    for (const std::string& name : names)
        configuration.megaEnvironments.Add(CMegaEnvironment(name, false));
}

/*
 * Builds the dialog that picks the marker and map files, checks the user's entries against the
 * chosen file kind and hands the import to the project data services. The choices live in one
 * static state that the event handler, the Open steps and the file chooser share, so they last
 * from one opening to the next. A change in the kind list is stored there and redraws the layout
 * at once. Open reads the fields, runs the check that fits the kind, sends the import and then
 * starts the loading notice; a failed step returns early and leaves the dialog open. The controls
 * must be attached before the Create event, which fills the lists and applies the layout.
 */
#include "app/marker_data_dialog.h"

#include "app/app_state.h"
#include "app/dialog_utilities.h"
#include "app/file_choosers.h"
#include "app/message_boxes.h"
#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "project_files/project_data_services.h"
#include "runs/marker_file_checks.h"
#include "runs/marker_import.h"
#include "toolkit/dialog.h"
#include "toolkit/task_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <filesystem>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace
{

constexpr int kOpen = 1;
constexpr int kCancel = 2;
constexpr std::size_t kItemLength = 255;
// The allele and missing-data fields accept as many characters as the file fields, so this shorter
// limit is applied when Open reads them.
constexpr std::size_t kShortFieldLength = 8;
constexpr const char kNoFile[] = "< select file >";

// The list positions 0, 1 and 2 are the kinds 6, 3 and 0.
const int kKindAtPosition[] = {kFlapjackMarkerFileKind, kRqtlMarkerFileKind, kMapQtlMarkerFileKind};

// Choices are written here as soon as the user makes them, not when Open succeeds, so a cancelled
// dialog still leaves its kind and error choice for the next opening.
struct MarkerDialogState
{
    int fileKind = kFlapjackMarkerFileKind;
    char separator = '\0';
    int errorChoice = 0;
    // True until a file has been picked; from then on lastLocation supplies the starting folder
    // when the field is empty.
    bool browseInWorkingFolder = true;
    FileLocation lastLocation;
};

// The reference gives callers the one shared copy. Code that needs values unaffected by later
// changes must copy it, as OpenMarkerDialog does.
MarkerDialogState& State()
{
    static MarkerDialogState state;
    return state;
}

// The reverse of kKindAtPosition: kind 3 gives position 1 and kind 0 gives position 2. A kind not
// in the table falls back to position 0, Flapjack.
int PositionOfKind(int kind)
{
    for (int i = 0; i < 3; ++i)
        if (kKindAtPosition[i] == kind)
            return i;
    return 0;
}

// A filter is a description and its patterns, each ended by a zero character. The sv suffix is
// essential: it keeps the full length, while a conversion from a plain C string would stop at the
// first zero and lose the patterns. The views refer to string literals, so they stay valid after
// the return. An empty view means the kind has no filter.
std::string_view FilterOfKind(int kind)
{
    switch (kind)
    {
    case 0:
        return "MapQTL Locus genotype file (*.loc)\0*.loc\0"sv;
    case 1:
        return "MapQTL Map file (*.map)\0*.map\0"sv;
    case 2:
        return "MapQTL Quantative data file (*.qua)\0*.qua\0"sv;
    case 3:
        return "CSV file (*.csv)\0*.csv\0"sv;
    case 4:
    case 20:
    case 21:
        return "Quarnel Spreadsheet file (*.qsh,*.qwb)\0*.qsh;*.qwb\0"sv;
    case 6:
        return "Flapjack genotype file (*.txt)\0*.txt\0"sv;
    case 7:
        return "Flapjack map file (*.txt,*.map)\0*.txt;*.map\0"sv;
    case 8:
        return "Tab delimited file (*.txt)\0*.txt\0"sv;
    case 9:
        return "Excel file (*.xls,*.xlsx)\0*.xls;*.xlsx\0"sv;
    case 10:
        return "Flapjack project file (*.flapjack)\0*.flapjack\0"sv;
    case 11:
        return "Flapjack trait text file (*.txt)\0*.txt\0"sv;
    case 12:
        return "Flapjack QTL text file (*.txt)\0*.txt\0"sv;
    default:
        return std::string_view();
    }
}

void ShowControl(toolkit::Dialog& dialog, int id, bool shown)
{
    if (QWidget* control = dialog.FindControl(id))
        control->setVisible(shown);
}

// Gives -1 both for an absent control and for a list with no selection, so callers must test the
// position before using it.
int ComboPosition(const toolkit::Dialog& dialog, int id)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(id);
    return combo != nullptr ? combo->currentIndex() : -1;
}

// The check messages as the dialog's boxes.
class DialogCheckMessages : public IMarkerCheckMessages
{
public:
    // Keeps a reference, so the object must not outlive the dialog; the Open steps create it as a
    // local just before a check.
    explicit DialogCheckMessages(toolkit::Dialog& dialog) : m_dialog(dialog) {}
    void Show(const std::string& text, int kind, bool overMainWindow) override
    {
        ShowMessage(text, kind, overMainWindow ? nullptr : &m_dialog);
    }

private:
    toolkit::Dialog& m_dialog;
};

// The focus moves before the box opens, so the field to correct is already selected when the user
// dismisses the message. A focus of 0 leaves it where it was.
void Refuse(toolkit::Dialog& dialog, const std::string& text, int focus = 0)
{
    if (focus != 0)
        dialog.FocusControl(focus);
    ShowMessage(text, kMessageError, &dialog);
}

// Reads a file field; false (after its message) when the file does not exist. An empty field
// gives the empty path.
bool ReadExistingFile(toolkit::Dialog& dialog, int field, std::string& path)
{
    // The output is overwritten even when the function fails, and an empty field counts as
    // success. A caller that requires a file has to test for emptiness itself.
    path = GetDialogItemString(dialog, field);
    if (path.empty())
        return true;
    // From here on the resolved path is used, so the existence test, the error text and the later
    // import all refer to the same file.
    path = ResolveInWorkingFolder(path);
    if (!FileExists(path))
    {
        Refuse(dialog, "Cannot open file " + path, field);
        return false;
    }
    return true;
}

// The steps of Open; true when the import was sent and the dialog may close.
bool AcceptMarkerData(toolkit::Dialog& dialog, CProject& project)
{
    CSEQTLPipeline* pipeline = project.GetSEQTLPipeline();
    if (pipeline == nullptr)
        return false;
    const int kind = State().fileKind;
    const bool flapjack = kind == kFlapjackMarkerFileKind;
    const bool rqtl = kind == kRqtlMarkerFileKind;

    // This test comes first because ReadExistingFile lets an empty field pass, which suits the
    // optional map but not the main file.
    if (GetDialogItemString(dialog, kMarkerFirstFileField).empty())
    {
        Refuse(dialog, "No file has been selected to open.");
        return false;
    }
    std::string first;
    if (!ReadExistingFile(dialog, kMarkerFirstFileField, first))
        return false;
    // For R/QTL the map field is hidden but may still hold text from an earlier kind. Skipping the
    // read keeps the map path empty, so that text cannot reach the import.
    std::string map;
    if (!rqtl && !ReadExistingFile(dialog, kMarkerMapField, map))
        return false;
    // The check and the import both look at the first character: an entry of "NA" passes and is
    // sent as 'N', and an empty entry is sent as a zero character.
    const std::string missing = GetDialogItemString(dialog, kMarkerMissingField).substr(0, kShortFieldLength);
    if ((flapjack || rqtl) && !missing.empty() && (missing[0] == '\t' || missing[0] == ' '))
    {
        Refuse(dialog, "Missing values cannot be represented using a tab or space character.",
               kMarkerMissingField);
        return false;
    }

    // These defaults are what the import receives for kinds without such settings: a zero
    // separator and an empty allele separator.
    char separator = '\0';
    std::string alleles;
    bool individualNames = false;
    if (flapjack)
    {
        if (dialog.IsControlChecked(kMarkerTabRadio))
            separator = '\t';
        else if (dialog.IsControlChecked(kMarkerSpaceRadio))
            separator = ' ';
        else
        {
            std::string other;
            if (!GetRequiredText(dialog, kMarkerOtherField, other, "separator"))
                return false;
            // One character separates the genotypes, so an entry of ";;" gives ';'.
            separator = other[0];
        }
        // Stored before the files are checked, so the separator is remembered even if the check
        // then refuses them.
        State().separator = separator;
        // Unlike the genotype separator, this one is passed on as a whole string of up to 8
        // characters.
        alleles = GetDialogItemString(dialog, kMarkerAlleleField).substr(0, kShortFieldLength);
        DialogCheckMessages messages(dialog);
        if (!CheckFlapjackFiles(first, map, messages, separator))
            return false;
    }
    else if (rqtl)
    {
        long count = 0;
        // A malformed file gets its box here, and every answer other than kRqtlFileRead stops
        // Open. The count is not used afterwards.
        const int answer = CheckRqtlCsvFile(first, count);
        if (answer == kRqtlFileMalformed)
            Refuse(
                dialog,
                "File is not in correct format.\nThe genotype id should be in the first row and the marker "
                "names,\nlinkage groups, positions and marker scores should be in column format.");
        if (answer != kRqtlFileRead)
            return false;
    }
    else
    {
        long loci = 0;
        long individuals = 0;
        // The call matters for its answer, since the two counts are not used afterwards. A haploid
        // population is refused before the map is looked at.
        if (ReadMapQtlLocusHeader(first, loci, individuals, pipeline->population) == kLocusHeaderHaploid)
        {
            Refuse(dialog, "Currently do not support HAP populations.");
            return false;
        }
        DialogCheckMessages messages(dialog);
        // The cross-check needs both files. Without a map it is skipped and individualNames stays
        // false, so the box about generated labels appears below.
        if (!map.empty() && !CheckMapQtlFiles(first, map, messages, individualNames))
            return false;
    }

    // The box comes before the import: while it is open the engine's answers are taken, and a
    // fault of the import must find the import waiting for its echo, which the notice starts.
    if (kind == kMapQtlMarkerFileKind && !individualNames)
        ShowMessage(
            "No labels for the genotypes have been supplied.\nGenotype labels should be supplied either in "
            "the "
            "loc file or\nusing a separate text file.\n\nGenotype labels will be generated automatically "
            "using the sequence 1...n\n",
            kMessageInformation, &dialog);
    // The error choice is reduced to 0 for aborting or 1 for removing the markers with errors; any
    // other stored position counts as 0.
    GetProjectDataServices().ImportMarkerData(first, map, kind, pipeline->population,
                                              missing.empty() ? '\0' : missing[0], separator, alleles,
                                              State().errorChoice == 1 ? 1 : 0);
    // The notice must follow the import, because its echo request reports that everything queued
    // earlier has run. R/QTL counts as having a map although the map path is empty: its single
    // file also carries the linkage groups and positions.
    GetProjectDataServices().ShowLoadingNotice(!map.empty() || rqtl);
    return true;
}

void OpenMarkerDialog(toolkit::Dialog& dialog)
{
    // Filling the lists must not count as the user's choice.
    const MarkerDialogState state = State();
    // Adding the first item to an empty QComboBox moves it to index 0 and signals the change,
    // which would overwrite a remembered kind with Flapjack. The blockers last until the function
    // returns, so they cover setCurrentIndex too.
    const QSignalBlocker kindSignals(dialog.FindControl(kMarkerFileTypeList));
    const QSignalBlocker errorSignals(dialog.FindControl(kMarkerErrorList));
    // The remembered separator shows in the "Other:" field; a tab or a blank would not be seen.
    if (state.separator != '\0' && state.separator != '\t' && state.separator != ' ')
        dialog.SetControlText(kMarkerOtherField, std::string(1, state.separator));
    dialog.SetControlText(kMarkerAlleleField, "/");
    dialog.SetControlText(kMarkerMissingField, "-");
    dialog.CheckControl(kMarkerTabRadio, true);
    auto* kinds = dialog.FindControlAs<QComboBox>(kMarkerFileTypeList);
    kinds->addItem("Flapjack genotype and map text files");
    kinds->addItem("R/QTL comma delimited text (CSVs or CSVsr) file");
    kinds->addItem("MapQTL locus genotype and map files");
    kinds->setCurrentIndex(PositionOfKind(state.fileKind));
    auto* errors = dialog.FindControlAs<QComboBox>(kMarkerErrorList);
    errors->addItem("Abort data import");
    errors->addItem("Automatically remove error markers");
    errors->setCurrentIndex(state.errorChoice == 1 ? 1 : 0);
    // With the signals blocked, selecting the kind does not reach the handler, so the layout has
    // to be applied explicitly.
    UpdateMarkerDialogLayout(dialog, state.fileKind);
    dialog.FocusControl(kMarkerFirstFileField);
}

// Passing null for the chosen path makes the picked file go into the edit field. The map has its
// own filter kinds: 1 for MapQTL and 7 otherwise, while the main file uses the selected kind
// itself.
void Browse(toolkit::Dialog& dialog, bool map)
{
    const int kind = State().fileKind;
    if (!map)
        BrowseMarkerDataFile(dialog, kMarkerFirstFileField, kFileDialogOpen, nullptr, kind);
    else
        BrowseMarkerDataFile(dialog, kMarkerMapField, kFileDialogOpen, nullptr,
                             kind == kMapQtlMarkerFileKind ? 1 : 7);
}

// With a browse button the field spans columns 1 to 3 and the button takes column 4. A browseId of
// 0 means no button, and the field then keeps to column 1.
void AddRow(toolkit::Dialog& dialog, QGridLayout& grid, int row, int labelId, const char* label, int fieldId,
            int browseId)
{
    auto* text = new QLabel(label);
    dialog.AttachControl(labelId, text);
    grid.addWidget(text, row, 0);
    auto* edit = new QLineEdit;
    // The same limit as in GetDialogItemString, so text typed here is not shortened when it is
    // read back.
    edit->setMaxLength(static_cast<int>(kItemLength));
    dialog.AttachControl(fieldId, edit);
    grid.addWidget(edit, row, 1, 1, browseId != 0 ? 3 : 1);
    if (browseId != 0)
    {
        auto* button = new QPushButton("...");
        dialog.AttachControl(browseId, button);
        grid.addWidget(button, row, 4);
    }
}

// The handler captures the project pointer, so the project must stay alive while the dialog is
// open. OpenMarkerDialog uses both lists without a null test and therefore relies on their being
// attached here before Create arrives.
toolkit::Dialog* MakeMarkerDataDialog(CProject* project)
{
    auto handler = [project](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            // Without a project the lists are never filled, and the dialog ends with result 0,
            // distinct from Open (1) and Cancel (2).
            if (project == nullptr)
                dialog.EndDialog(0);
            else
                OpenMarkerDialog(dialog);
            return 0;
        case toolkit::EventType::Close:
            dialog.EndDialog(kCancel);
            return 0;
        case toolkit::EventType::Control:
            switch (event.controlId)
            {
            case kMarkerFileTypeList:
                // The range test guards the table lookup: a list without a selection reports -1.
                if (const int position = ComboPosition(dialog, kMarkerFileTypeList);
                    position >= 0 && position < 3)
                {
                    State().fileKind = kKindAtPosition[position];
                    UpdateMarkerDialogLayout(dialog, State().fileKind);
                }
                break;
            case kMarkerErrorList:
                if (const int position = ComboPosition(dialog, kMarkerErrorList); position >= 0)
                    State().errorChoice = position;
                break;
            case kMarkerFirstFileBrowse:
                Browse(dialog, false);
                break;
            case kMarkerMapBrowse:
                Browse(dialog, true);
                break;
            case kOpen:
                // The checks and the import may throw. Catching here keeps the exception from
                // leaving the event handler and leaves the dialog open for another try.
                try
                {
                    if (project != nullptr && AcceptMarkerData(dialog, *project))
                        dialog.EndDialog(kOpen);
                }
                catch (const std::exception& error)
                {
                    const std::string text = error.what();
                    ShowMessage(text.empty() ? "Unknown exception" : text, kMessageError, &dialog);
                }
                break;
            case kCancel:
                dialog.EndDialog(kCancel);
                break;
            default:
                break;
            }
            return 0;
        default:
            // Returning 1 marks an event as not handled here; the handled ones return 0.
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Open Marker and Map Data", handler, GetMainWindow());
    auto* grid = new QGridLayout(dialog->Box());
    grid->addWidget(new QLabel("&Select file type:"), 0, 0);
    auto* kinds = new QComboBox;
    dialog->AttachControl(kMarkerFileTypeList, kinds);
    grid->addWidget(kinds, 0, 1, 1, 4);
    // The label is provisional: UpdateMarkerDialogLayout replaces it to suit the kind once the
    // dialog is created.
    AddRow(*dialog, *grid, 1, kMarkerFirstFileLabel, "Genotype &filename:", kMarkerFirstFileField,
           kMarkerFirstFileBrowse);
    AddRow(*dialog, *grid, 2, kMarkerMapLabel, "&Map filename:", kMarkerMapField, kMarkerMapBrowse);
    auto* separator = new QLabel("Separator &between marker genotypes:");
    dialog->AttachControl(kMarkerSeparatorLabel, separator);
    grid->addWidget(separator, 3, 0);
    // The three radio buttons need no button group: the grid gives them the same parent, and Qt
    // makes sibling radio buttons exclude one another.
    auto* tab = new QRadioButton("Tab");
    dialog->AttachControl(kMarkerTabRadio, tab);
    grid->addWidget(tab, 3, 1);
    auto* space = new QRadioButton("Space");
    dialog->AttachControl(kMarkerSpaceRadio, space);
    grid->addWidget(space, 3, 2);
    auto* other = new QRadioButton("Other:");
    dialog->AttachControl(kMarkerOtherRadio, other);
    grid->addWidget(other, 3, 3);
    auto* otherField = new QLineEdit;
    otherField->setMaxLength(static_cast<int>(kItemLength));
    dialog->AttachControl(kMarkerOtherField, otherField);
    grid->addWidget(otherField, 3, 4);
    AddRow(*dialog, *grid, 4, kMarkerAlleleLabel, "Separator bet&ween alleles:", kMarkerAlleleField, 0);
    AddRow(*dialog, *grid, 5, kMarkerMissingLabel, "&Missing data string:", kMarkerMissingField, 0);
    auto* errorLabel = new QLabel("If markers contain errors:");
    dialog->AttachControl(kMarkerErrorLabel, errorLabel);
    grid->addWidget(errorLabel, 6, 0);
    auto* errors = new QComboBox;
    dialog->AttachControl(kMarkerErrorList, errors);
    grid->addWidget(errors, 6, 1, 1, 4);
    auto* open = new QPushButton("Open");
    // Makes Enter activate Open.
    open->setDefault(true);
    dialog->AttachControl(kOpen, open);
    grid->addWidget(open, 7, 3);
    auto* cancel = new QPushButton("Cancel");
    dialog->AttachControl(kCancel, cancel);
    grid->addWidget(cancel, 7, 4);
    return dialog;
}

} // namespace

// The project is looked up once, at opening. The result is held in a local because the dialog is
// destroyed before the return.
int OpenMarkerDataDialog()
{
    toolkit::Dialog* dialog = MakeMarkerDataDialog(GetCurrentProject());
    const int result = toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return result;
}

// Runs at creation and again at each change of kind, so every property it touches is set both
// ways; a control switched off for one kind would otherwise stay off for the next.
void UpdateMarkerDialogLayout(toolkit::Dialog& dialog, int fileKind)
{
    const bool flapjack = fileKind == kFlapjackMarkerFileKind;
    const bool rqtl = fileKind == kRqtlMarkerFileKind;
    dialog.SetControlText(kMarkerFirstFileLabel, flapjack ? "Genotype &filename:"
                                                 : rqtl   ? "CSV &filename:"
                                                          : "Locus &filename:");
    for (int id : {kMarkerMapLabel, kMarkerMapField, kMarkerMapBrowse})
        ShowControl(dialog, id, !rqtl);
    for (int id : {kMarkerMissingLabel, kMarkerMissingField})
        dialog.EnableControl(id, flapjack || rqtl);
    // This loop depends on the ids from 3150 to 3156 being consecutive and all belonging to the
    // two separator settings. A control given an id inside that range would be enabled for
    // Flapjack alone.
    for (int id = kMarkerSeparatorLabel; id <= kMarkerAlleleField; ++id)
        dialog.EnableControl(id, flapjack);
    // The error controls have ids outside that range and need their own calls.
    dialog.EnableControl(kMarkerErrorLabel, flapjack);
    dialog.EnableControl(kMarkerErrorList, flapjack);
}

bool BrowseMarkerDataFile(toolkit::Dialog& dialog, int editId, int mode, std::string* chosen, int fileKind)
{
    const std::string_view filter = FilterOfKind(fileKind);
    // Leaves before anything is touched, so a kind without a filter changes neither the focus nor
    // the remembered folder.
    if (filter.empty())
        return false;
    MarkerDialogState& state = State();
    FileLocation location;
    const std::string current = GetDialogItemString(dialog, editId);
    // The placeholder text counts as an empty field and is not taken for a file name.
    if (!current.empty() && current != kNoFile)
    {
        // Resolving first gives a bare name a folder: "a.txt" with the working folder "/data"
        // starts the chooser in "/data" with "a.txt" as the file name.
        const std::filesystem::path path(ResolveInWorkingFolder(current));
        location.folder = path.parent_path().string();
        location.fileName = path.filename().string();
    }
    else if (state.browseInWorkingFolder)
    {
        if (const AppState* app = GetAppState())
            location.folder = app->workingFolder;
    }
    else
        location.folder = state.lastLocation.folder;
    FileDialogOptions options;
    const bool picked = ShowFileDialog(location, "Select file:", filter, options, mode) != 0;
    if (picked)
    {
        // The location serves both ways: it carries the starting point into the chooser and is
        // read back here for the picked file.
        const std::string path = (std::filesystem::path(location.folder) / location.fileName).string();
        if (chosen != nullptr)
            *chosen = path;
        else
            dialog.SetControlText(editId, path);
        // Updated after a pick and left alone on cancel. Both file fields share it, so once the
        // genotype file is picked, an empty map field starts browsing in that same folder.
        state.lastLocation = location;
        state.browseInWorkingFolder = false;
    }
    // Also done after a cancel, so the user returns to the field being filled.
    dialog.FocusControl(editId);
    return picked;
}

std::string GetDialogItemString(const toolkit::Dialog& dialog, int itemId)
{
    return dialog.ControlText(itemId).substr(0, kItemLength);
}

std::string ResolveInWorkingFolder(const std::string& path)
{
    // Any separator, even in a relative path such as "sub/a.txt", leaves the path unchanged; it is
    // not joined to the working folder.
    if (path.find('/') != std::string::npos || path.find('\\') != std::string::npos)
        return path;
    const AppState* state = GetAppState();
    // With no working folder known, the bare name is returned as it is.
    if (state == nullptr || state->workingFolder.empty())
        return path;
    std::string folder = state->workingFolder;
    // Adds the slash when it is lacking, so "/data" and "/data/" both turn "a.txt" into
    // "/data/a.txt".
    if (folder.back() != '/')
        folder += '/';
    return folder + path;
}

void ResetMarkerDialogState()
{
    // Assigns into the existing object, so references obtained from State() stay valid and see the
    // defaults.
    State() = MarkerDialogState();
}

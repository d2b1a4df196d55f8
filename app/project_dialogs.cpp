/*
 * Builds and runs two modal dialogs, one that creates a project and one that edits the name,
 * location and single environment name of an existing one. Each run lays out the controls, and a
 * handler fills them on the Create event and checks them on OK. Entries stay in the controls until
 * the checks have passed, so a refused entry leaves the project as it was. Accepting a new project
 * closes the old one first, then fills the new one and passes it to the tree, the pipeline diagram
 * and the engine. The dialog is destroyed once its modal loop has ended.
 */
#include "app/project_dialogs.h"

#include "app/app_state.h"
#include "app/dialog_utilities.h"
#include "app/file_choosers.h"
#include "app/message_boxes.h"
#include "app/pipeline_diagram.h"
#include "app/project_commands.h"
#include "app/project_tree.h"
#include "app/unsaved_changes.h"
#include "core/environments.h"
#include "engine/data_store_file.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{

// Control ids of the two buttons. They are attached to the same dialogs as the field and list ids,
// so they must differ from those.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kFieldLength = 255;
// Shown in the generations field at the start, and stored for a new QTL project whose population
// is not RIL, whatever that field holds.
constexpr int kDefaultGenerations = 6;
// Index of "RIL" in kPopulationNames, and so its position in the population list and its
// population type; it has to move with that entry.
constexpr int kRilPosition = 4;

constexpr const char kUncMessage[] =
    "UNC path names not supported with Quarnel engine.\n"
    "A mapped network drive or local drive must be used for the project location folder.\n";

// The position is also the list position and is cast to CDesign::EType when a project is made, so
// the order must follow that enum.
const std::vector<std::string> kDesignNames = {
    "Randomized block design", "Incomplete block design",      "Resolvable incomplete block design",
    "Row-column design",       "Resolvable row-column design", "P-rep design",
};
// The position doubles as the CQTLPopulation type. The empty entry at 0 stands for no choice and
// is refused by AcceptNewProject. The New Project dialog leaves out the last entry while
// Properties can show it, so a name appended here would change which one is left out.
const std::vector<std::string> kPopulationNames = {
    "", "F2", "DH1", "BC1", "RIL", "CP", "Association mapping"};

// The controls that ShowProjectKindControls switches. A kind-dependent control missing here would
// keep its visibility when another kind is selected.
const std::vector<int> kKindDetailControls = {kDetailsGroup,   kEnvironmentLabel, kEnvironmentField,
                                              kDesignLabel,    kDesignList,       kEnvironmentsLabel,
                                              kSingleRadio,    kMultipleRadio,    kPopulationLabel,
                                              kPopulationList, kGenerationsLabel, kGenerationsField};

void ShowControl(toolkit::Dialog& dialog, int id, bool shown)
{
    if (QWidget* control = dialog.FindControl(id))
        control->setVisible(shown);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // The form with both end iterators gives false for different lengths instead of reading past
    // the shorter text. The casts are needed because tolower is undefined for negative char values
    // other than EOF, which bytes above 127 have where char is signed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) {
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// The focus moves after the message has been shown; 0 leaves it where it is.
void Error(toolkit::Dialog& dialog, const char* text, int focus = 0)
{
    ShowMessage(text, kMessageError, &dialog);
    if (focus != 0)
        dialog.FocusControl(focus);
}

// The edit is made without a parent. Adding it to a grid that is already installed on a widget
// gives it one, and that parent then deletes it.
QLineEdit* AddEdit(toolkit::Dialog& dialog, QGridLayout& grid, int row, int column, int id)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(kFieldLength);
    dialog.AttachControl(id, edit);
    grid.addWidget(edit, row, column);
    return edit;
}

// With id 0 the label is not attached, so it cannot be hidden or given another text by id later.
void AddLabel(toolkit::Dialog& dialog, QGridLayout& grid, int row, int column, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    if (id != 0)
        dialog.AttachControl(id, label);
    grid.addWidget(label, row, column);
}

// The rows both dialogs share below their details: name, location with "...", OK and Cancel.
void AddNameLocationAndButtons(toolkit::Dialog& dialog, QGridLayout& grid, int row)
{
    // Takes up three rows from the given one: New Project passes 3 and fills rows 3 to 5,
    // Properties passes 2 and fills rows 2 to 4.
    AddLabel(dialog, grid, row, 0, 0, "&Name:");
    AddEdit(dialog, grid, row, 1, kProjectNameField);
    AddLabel(dialog, grid, row + 1, 0, 0, "Location:");
    // Room for a folder path of about 60 characters, as locations usually are (paths run wider
    // than the average character).
    QLineEdit* location = AddEdit(dialog, grid, row + 1, 1, kLocationField);
    location->setMinimumWidth(location->fontMetrics().averageCharWidth() * 72);
    auto* browse = new QPushButton("...");
    dialog.AttachControl(kLocationBrowse, browse);
    grid.addWidget(browse, row + 1, 2);
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    dialog.AttachControl(kOk, ok);
    grid.addWidget(ok, row + 2, 1, Qt::AlignRight);
    auto* cancel = new QPushButton("Cancel");
    dialog.AttachControl(kCancel, cancel);
    grid.addWidget(cancel, row + 2, 2);
}

// The details group: environment name and design, or environments and population.
QGridLayout& AddDetailsGroup(toolkit::Dialog& dialog, QGridLayout& grid, int row)
{
    auto* group = new QGroupBox("Project details");
    dialog.AttachControl(kDetailsGroup, group);
    grid.addWidget(group, row, 0, 1, 3);
    // The group owns this grid, so the returned reference is good as long as the group lives. Row
    // 1, column 1 is left free for the caller: New Project puts the design list there, Properties
    // a text label.
    auto* details = new QGridLayout(group);
    AddLabel(dialog, *details, 0, 0, kEnvironmentLabel, "Environment (site) name:");
    AddEdit(dialog, *details, 0, 1, kEnvironmentField);
    AddLabel(dialog, *details, 1, 0, kDesignLabel, "Field design:");
    AddLabel(dialog, *details, 2, 0, kEnvironmentsLabel, "Environment(s):");
    AddLabel(dialog, *details, 3, 0, kPopulationLabel, "&Population:");
    AddLabel(dialog, *details, 4, 0, kGenerationsLabel, "Number of &generations:");
    AddEdit(dialog, *details, 4, 1, kGenerationsField);
    return *details;
}

void BrowseLocation(toolkit::Dialog& dialog)
{
    const std::string folder = BrowseForFolder(dialog.ControlText(kLocationField), &dialog);
    // An empty result keeps the location already entered.
    if (!folder.empty())
        dialog.SetControlText(kLocationField, folder);
}

// A location that does not exist is created after the user agreed; false leaves the dialog open.
bool EnsureLocation(toolkit::Dialog& dialog, const std::string& location)
{
    // With an error code the file system calls report failure instead of throwing, so a path that
    // cannot be examined leads to the question below just as a missing one does.
    std::error_code error;
    if (std::filesystem::is_directory(location, error))
        return true;
    if (AskQuestion("The project location folder does not exist.\nDo you want to create this?",
                    kQuestionYesNo, 0, &dialog) != kAnswerYes)
    {
        dialog.FocusControl(kLocationField);
        return false;
    }
    // The return value is left aside because it is also false when nothing had to be created; the
    // error code and a second look at the path decide.
    std::filesystem::create_directories(location, error);
    if (error || !std::filesystem::is_directory(location, error))
    {
        Error(dialog, "Cannot create project location folder.", kProjectNameField);
        return false;
    }
    return true;
}

// -1 when no row is selected or the dialog has no such list.
int ListRow(const toolkit::Dialog& dialog, int id)
{
    const auto* list = dialog.FindControlAs<QListWidget>(id);
    return list != nullptr ? list->currentRow() : -1;
}

int ComboPosition(const toolkit::Dialog& dialog, int id)
{
    const auto* combo = dialog.FindControlAs<QComboBox>(id);
    return combo != nullptr ? combo->currentIndex() : -1;
}

// Collects the controls wanted for the kind, then shows or hides each kind-dependent control, so
// those of the previous kind disappear. A GxE project matches neither branch: the set stays empty
// and the whole details group is hidden.
void ShowProjectKindControls(toolkit::Dialog& dialog, int kind)
{
    std::vector<int> shown;
    if (kind == CProject::eSEA)
        shown = {kDetailsGroup, kEnvironmentLabel, kEnvironmentField, kDesignLabel, kDesignList};
    else if (kind >= CProject::eSEQTL)
        shown = {kDetailsGroup,   kEnvironmentsLabel, kSingleRadio,     kPopulationLabel,
                 kPopulationList, kGenerationsLabel,  kGenerationsField};
    for (int id : kKindDetailControls)
        ShowControl(dialog, id, std::find(shown.begin(), shown.end(), id) != shown.end());
}

// Replaces the whole list, leaving exactly one active environment. It must not be applied to a
// project whose several environments are to be kept; AcceptProperties relies on
// HasEnvironmentField for that.
void AddSingleEnvironment(CEnvironments& environments, const std::string& name)
{
    environments.Clear();
    environments.Add(CEnvironment(name, "", true));
}

// The checks of OK in their order, then the new project; false keeps the dialog open.
bool AcceptNewProject(toolkit::Dialog& dialog)
{
    const int kind = ListRow(dialog, kProjectTypeList);
    if (kind < 0)
    {
        Error(dialog, "Please specify the type of project.", kProjectTypeList);
        return false;
    }
    const std::string environment = dialog.ControlText(kEnvironmentField);
    int population = 0;
    int generations = kDefaultGenerations;
    if (kind == CProject::eSEA && environment.empty())
    {
        Error(dialog, "Please enter the environment (site) name.");
        return false;
    }
    if (kind == CProject::eSEQTL)
    {
        // Position 0 is the empty entry and -1 means no selection; both count as no choice.
        population = ComboPosition(dialog, kPopulationList);
        if (population <= 0)
        {
            Error(dialog, "Please specify the type of population for the project.", kPopulationList);
            return false;
        }
        if (population == kRilPosition)
        {
            const std::string text = dialog.ControlText(kGenerationsField);
            if (text.empty())
            {
                Error(dialog, "Please enter the number of generations.");
                return false;
            }
            // atoi gives 0 for text without a leading number, so "abc" is refused by the same test
            // as "2", while "8x" is taken as 8.
            generations = std::atoi(text.c_str());
            if (generations < 3)
            {
                Error(dialog, "Number of generations must be greater than or equal to 3.", kGenerationsField);
                return false;
            }
        }
    }
    const std::string name = dialog.ControlText(kProjectNameField);
    if (name.empty())
    {
        Error(dialog, "Please enter the project name.");
        return false;
    }
    // OpenNewProject puts this prompt into the field, so a name left untouched is caught here.
    if (EqualsIgnoringCase(name, kEnterNamePrompt))
    {
        Error(dialog, "Please specify a name for the project.", kProjectNameField);
        return false;
    }
    const std::string location = dialog.ControlText(kLocationField);
    if (location.empty())
    {
        Error(dialog, "Please enter the project location.");
        return false;
    }
    // Tested before EnsureLocation, so that no folder is created in a place the engine cannot work
    // in.
    if (IsQuarnelEngine() && IsUncLocation(location))
    {
        Error(dialog, kUncMessage);
        return false;
    }
    if (!EnsureLocation(dialog, location))
        return false;

    // The checks have passed, so the current project can go. No question is asked here, because
    // NewProjectCommand asks about unsaved changes beforehand. Closing also resets the pipeline
    // stage and clears the diagram, so it has to come before the new project is shown. If creation
    // fails after this, the old project is already gone.
    CloseProjectCommand();
    CProject* project = CreateCurrentProject(kind);
    if (project == nullptr)
    {
        Error(dialog, "Cannot create project: memory error.");
        return false;
    }
    project->SetName(name);
    // The first pipeline that is not null decides which details are stored.
    if (CSEAPipeline* sea = project->GetSEAPipeline())
    {
        AddSingleEnvironment(sea->environments, environment);
        const int design = ComboPosition(dialog, kDesignList);
        sea->design.SetType(static_cast<CDesign::EType>(design < 0 ? 0 : design));
    }
    else if (CGxEPipeline* gxe = project->GetGxEPipeline())
    {
        gxe->megaEnvironments.AddGenerate(false);
    }
    else if (CSEQTLPipeline* qtl = project->GetSEQTLPipeline())
    {
        qtl->population.SetType(static_cast<CQTLPopulation::EType>(population));
        qtl->population.SetGenerations(generations);
        // The dialog asks for no environment name for a QTL project, so a fixed one is used;
        // LoadEnvironmentNames can later replace the list with the names the engine wrote.
        AddSingleEnvironment(qtl->environments, "Single environment");
    }
    // Comes after the name and details are set, because it fills the tree from the project and
    // marks it saved. It also sets the output folder, so SetDataStoreFile receives a project that
    // already has one.
    ShowNewProject(*project, location, kind);
    SetDataStoreFile(project);
    return true;
}

// Runs on the Create event. The lists are used without a null test, so MakeNewProjectDialog must
// have attached them before that event arrives.
void OpenNewProject(toolkit::Dialog& dialog)
{
    dialog.CheckControl(kSingleRadio, true);
    auto* types = dialog.FindControlAs<QListWidget>(kProjectTypeList);
    // The row number is used as the project kind, so the order must follow the kinds of CProject.
    // The QTL row comes last, so leaving it out under another engine does not shift the others.
    types->addItem("Field trial analysis");
    types->addItem("GxE analysis");
    if (IsQuarnelEngine())
        types->addItem("QTL linkage analysis");
    types->setCurrentRow(0);
    auto* designs = dialog.FindControlAs<QComboBox>(kDesignList);
    for (const std::string& design : kDesignNames)
        designs->addItem(QString::fromStdString(design));
    designs->setCurrentIndex(0);
    auto* populations = dialog.FindControlAs<QComboBox>(kPopulationList);
    // Stops before the last name: of the 7 entries, positions 0 to 5 ("" to "CP") are added and
    // "Association mapping" is not.
    for (std::size_t i = 0; i + 1 < kPopulationNames.size(); ++i)
        populations->addItem(QString::fromStdString(kPopulationNames[i]));
    populations->setCurrentIndex(0);
    // The lists are filled after the layout was made: they ask for the room of their longest
    // item now, so the grid does not squeeze them below it.
    for (QComboBox* list : {designs, populations})
        list->setMinimumWidth(list->sizeHint().width());
    // Matches the empty population selected above; the handler enables both controls when RIL is
    // chosen.
    dialog.EnableControl(kGenerationsLabel, false);
    dialog.EnableControl(kGenerationsField, false);
    dialog.SetControlText(kProjectNameField, kEnterNamePrompt);
    dialog.SetControlText(kGenerationsField, std::to_string(kDefaultGenerations));
    // Proposes the application state's working folder, which SetEngineWorkingDirectory stores
    // under the engine language; without one the field is not filled.
    if (const AppState* state = GetAppState(); state != nullptr && !state->workingFolder.empty())
        dialog.SetControlText(kLocationField, state->workingFolder);
    // Sets up the controls for the row preselected above without relying on a selection event.
    ShowProjectKindControls(dialog, CProject::eSEA);
    dialog.FocusControl(kProjectNameField);
}

// Builds the controls but leaves the lists empty until the handler receives Create. OK, Cancel and
// closing the window all end the dialog with 1, so the result does not tell whether a project was
// made.
toolkit::Dialog* MakeNewProjectDialog(toolkit::Window* parent)
{
    auto handler = [](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            OpenNewProject(dialog);
            return 0;
        case toolkit::EventType::Close:
            dialog.EndDialog(1);
            return 0;
        case toolkit::EventType::Control:
            switch (event.controlId)
            {
            case kProjectTypeList:
                // Without a selected row the controls of the last kind stay as they are; passing
                // -1 on would hide all the details.
                if (const int kind = ListRow(dialog, kProjectTypeList); kind >= 0)
                    ShowProjectKindControls(dialog, kind);
                break;
            case kPopulationList:
            {
                const bool ril = ComboPosition(dialog, kPopulationList) == kRilPosition;
                dialog.EnableControl(kGenerationsLabel, ril);
                dialog.EnableControl(kGenerationsField, ril);
                break;
            }
            case kLocationBrowse:
                BrowseLocation(dialog);
                break;
            case kOk:
                if (AcceptNewProject(dialog))
                    dialog.EndDialog(1);
                break;
            case kCancel:
                dialog.EndDialog(1);
                break;
            default:
                break;
            }
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("New Project", handler, parent);
    auto* grid = new QGridLayout(dialog->Box());
    AddLabel(*dialog, *grid, 0, 0, 0, "Project type:");
    auto* types = new QListWidget;
    dialog->AttachControl(kProjectTypeList, types);
    grid->addWidget(types, 1, 0, 1, 3);
    QGridLayout& details = AddDetailsGroup(*dialog, *grid, 2);
    auto* designs = new QComboBox;
    dialog->AttachControl(kDesignList, designs);
    details.addWidget(designs, 1, 1);
    auto* single = new QRadioButton("&Single");
    auto* multiple = new QRadioButton("&Multiple");
    dialog->AttachControl(kSingleRadio, single);
    dialog->AttachControl(kMultipleRadio, multiple);
    details.addWidget(single, 2, 1);
    details.addWidget(multiple, 2, 2);
    auto* populations = new QComboBox;
    dialog->AttachControl(kPopulationList, populations);
    details.addWidget(populations, 3, 1);
    AddNameLocationAndButtons(*dialog, *grid, 3);
    return dialog;
}

// True for a field trial project with no environment or one. OpenProperties and AcceptProperties
// both ask this, so the field is read back exactly when it was offered. With two or more
// environments a single name could not stand for the list, and storing it would discard the
// others.
bool HasEnvironmentField(const CProject& project)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    return project.GetKind() == CProject::eSEA && sea != nullptr && sea->environments.GetCount() <= 1;
}

// The kind of an existing project is fixed, so the controls it does not need are hidden once here
// instead of being switched as in New Project.
void OpenProperties(toolkit::Dialog& dialog, const CProject& project)
{
    const int kind = project.GetKind();
    if (kind == CProject::eSEA)
    {
        dialog.SetControlText(kProjectTypeText, "Field trial analysis");
        if (const CSEAPipeline* sea = project.GetSEAPipeline())
            dialog.SetControlText(kDesignText, sea->design.GetTypeText());
        if (HasEnvironmentField(project))
        {
            const CSEAPipeline* sea = project.GetSEAPipeline();
            if (sea->environments.GetCount() == 1)
                dialog.SetControlText(kEnvironmentField,
                                      sea->environments.GetEnvironment(0, false).GetName());
        }
        else
        {
            ShowControl(dialog, kEnvironmentLabel, false);
            ShowControl(dialog, kEnvironmentField, false);
        }
        for (int id : {kGenerationsLabel, kGenerationsField, kPopulationLabel, kEnvironmentsLabel})
            ShowControl(dialog, id, false);
    }
    else if (kind == CProject::eGxE)
    {
        dialog.SetControlText(kProjectTypeText, "GxE analysis");
        for (int id : {kGenerationsLabel, kGenerationsField, kPopulationLabel, kDesignText, kDesignLabel,
                       kEnvironmentsLabel, kEnvironmentLabel, kEnvironmentField, kDetailsGroup})
            ShowControl(dialog, id, false);
    }
    else
    {
        dialog.SetControlText(kProjectTypeText, "QTL linkage analysis");
        const CSEQTLPipeline* qtl = project.GetSEQTLPipeline();
        const int population = qtl != nullptr ? qtl->population.GetType() : 0;
        // The type indexes the name table, so both ends are checked first: type 5 shows "CP", and
        // a type outside 0 to 6 leaves the text empty. The design text control serves for the
        // population here, which is why the design label is hidden below.
        if (population >= 0 && population < static_cast<int>(kPopulationNames.size()))
            dialog.SetControlText(kDesignText, kPopulationNames[static_cast<std::size_t>(population)]);
        const bool ril = population == kRilPosition;
        dialog.EnableControl(kGenerationsLabel, ril);
        dialog.EnableControl(kGenerationsField, ril);
        if (qtl != nullptr)
            dialog.SetControlText(kGenerationsField, std::to_string(qtl->population.GetGenerations()));
        ShowControl(dialog, kDesignLabel, false);
        ShowControl(dialog, kEnvironmentsLabel, false);
    }
    dialog.SetControlText(kProjectNameField, project.GetName());
    dialog.SetControlText(kLocationField, project.GetOutputFolder());
    dialog.FocusControl(kProjectNameField);
}

// The setters run after the last check, so a refused OK leaves the project unchanged.
bool AcceptProperties(toolkit::Dialog& dialog, CProject& project)
{
    const bool environmentField = HasEnvironmentField(project);
    std::string environment;
    if (environmentField &&
        !GetRequiredText(dialog, kEnvironmentField, environment, "environment (site) name"))
        return false;
    std::string name;
    if (!GetRequiredText(dialog, kProjectNameField, name, "project name"))
        return false;
    if (EqualsIgnoringCase(name, kEnterNamePrompt))
    {
        Error(dialog, "Please specify a name for the project.", kProjectNameField);
        return false;
    }
    std::string location;
    if (!GetRequiredText(dialog, kLocationField, location, "project location"))
        return false;
    // An unchanged location skips the network path and existence checks, so a project whose folder
    // is gone can be renamed without being asked to create it. Letter case is ignored: "c:/data"
    // against a stored "C:/Data" counts as unchanged, and the stored spelling stays.
    if (!EqualsIgnoringCase(location, project.GetOutputFolder()))
    {
        if (IsQuarnelEngine() && IsUncLocation(location))
        {
            Error(dialog, kUncMessage, kLocationField);
            return false;
        }
        if (!EnsureLocation(dialog, location))
            return false;
        project.SetOutputFolder(location);
    }
    project.SetName(name);
    if (environmentField)
    {
        AddSingleEnvironment(project.GetSEAPipeline()->environments, environment);
        RefreshEnvironmentBranch();
    }
    FillProjectTree(&project);
    // Runs even when the location was not changed, and takes the folder from the project rather
    // than from the field.
    SetEngineWorkingDirectory(project.GetOutputFolder());
    return true;
}

// The handler keeps the project pointer, so the project must outlive the dialog. The result is 0
// without a project and otherwise 1, for OK as well as Cancel.
toolkit::Dialog* MakePropertiesDialog(CProject* project, toolkit::Window* parent)
{
    auto handler = [project](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            if (project == nullptr)
                dialog.EndDialog(0);
            else
                OpenProperties(dialog, *project);
            return 0;
        case toolkit::EventType::Close:
            dialog.EndDialog(1);
            return 0;
        case toolkit::EventType::Control:
            // When AcceptProperties refuses, the Cancel test that follows does not match, so the
            // dialog stays open with its entries.
            if (event.controlId == kLocationBrowse)
                BrowseLocation(dialog);
            else if (event.controlId == kOk && project != nullptr && AcceptProperties(dialog, *project))
                dialog.EndDialog(1);
            else if (event.controlId == kCancel)
                dialog.EndDialog(1);
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Properties", handler, parent);
    auto* grid = new QGridLayout(dialog->Box());
    AddLabel(*dialog, *grid, 0, 0, 0, "Project type:");
    // Empty but attached by id, because OpenProperties fills in the text; the design text below
    // works the same way.
    AddLabel(*dialog, *grid, 0, 1, kProjectTypeText, "");
    QGridLayout& details = AddDetailsGroup(*dialog, *grid, 1);
    AddLabel(*dialog, details, 1, 1, kDesignText, "");
    AddNameLocationAndButtons(*dialog, *grid, 2);
    return dialog;
}

// Takes over the dialog: the result is fetched first, and the pointer must not be used after the
// call.
int RunAndDestroy(toolkit::Dialog* dialog)
{
    const int result = toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return result;
}

} // namespace

// Slashes are turned on a copy first, so both spellings count: "//server/share" becomes
// "\\server\share" and gives true. "C:/data" and a single leading slash, as in "/data", give
// false. The size test comes first so that shorter texts are not indexed.
bool IsUncLocation(const std::string& location)
{
    std::string path = location;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// The project must be the current one, since MarkCurrentProjectSaved takes no argument, and its
// name and details should be set beforehand. The output folder is stored first because the
// engine's working directory is read back from the project.
void ShowNewProject(CProject& project, const std::string& location, int kind)
{
    project.SetOutputFolder(location);
    FillProjectTree(&project);
    ShowPipelineDiagram(kind);
    SetEngineWorkingDirectory(project.GetOutputFolder());
    MarkCurrentProjectSaved();
}

int RunNewProjectDialog(toolkit::Window* parent)
{
    return RunAndDestroy(MakeNewProjectDialog(parent));
}

// A null project is accepted: the dialog then ends on its Create event with 0.
int RunPropertiesDialog(CProject* project, toolkit::Window* parent)
{
    return RunAndDestroy(MakePropertiesDialog(project, parent));
}

/*
 * Runs the modal dialog that picks the active installation of each component, and carries out the
 * engine switch that follows from it. Edits go to a working configuration, while the saved one
 * keeps the old choice for comparison until OK commits. Check marks live only in the list rows
 * until ApplyInstallationChoice writes them to the working configuration, which happens on a
 * component switch and on OK. Rows and installations are paired by position there, so additions
 * and deletions must change both sides alike. The engine change has to be applied before the
 * commit, because it is found by comparing the two configurations.
 */
#include "app/component_manager.h"

#include "app/app_state.h"
#include "app/dialog_utilities.h"
#include "app/file_choosers.h"
#include "app/main_frame_hook.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "app/text_windows.h"
#include "app/unsaved_changes.h"
#include "core/component_config.h"
#include "engine/engine_configuration.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace
{

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kNameLength = 254;

// The plain box of the list's refusals: "Mirelta" with the error icon.
void PlainError(const std::string& text, toolkit::Window* parent)
{
    toolkit::MessageBoxRequest request;
    request.title = "Mirelta";
    request.text = text;
    request.icon = toolkit::BoxIcon::Error;
    request.parent = parent;
    toolkit::ShowMessageBox(request);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // The form with both end iterators gives false for different lengths instead of reading past
    // the shorter text.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) {
                          // tolower is undefined for negative values other than EOF, which a plain
                          // char can hold for non-ASCII bytes; hence the casts.
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

void InsertInstallationRow(QTreeWidget& list, int row, const CInstallation& installation)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(installation.GetName().substr(0, 255)));
    item->setText(1, QString::fromStdString(installation.GetPath()));
    // A long folder does not fit the column: the whole of it shows when pointed at.
    item->setToolTip(1, item->text(1));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, installation.IsActive() ? Qt::Checked : Qt::Unchecked);
    // The item is filled before it joins the list, so setting its check mark sends no itemChanged.
    list.insertTopLevelItem(row, item);
}

void FillInstallationList(QTreeWidget& list, const std::string& componentName)
{
    const CComponent* component = GetWorkingComponentConfig().FindComponent(componentName);
    // An unknown component adds no rows; rows already in the list stay, so SwitchComponent clears
    // it first.
    if (component == nullptr)
        return;
    // Keeps itemChanged from reaching the handler that unchecks other rows. Only the widget's own
    // signals are blocked; its model still updates the view.
    const QSignalBlocker quiet(list);
    for (const CInstallation& installation : component->Installations())
        InsertInstallationRow(list, list.topLevelItemCount(), installation);
}

// What the Component Manager holds while it is open.
struct ManagerState
{
    // The component whose rows the list shows now; SwitchComponent changes it only after the old
    // rows' choice is stored.
    std::string component = kStatisticalEngineComponent;
    // Stays null when OpenManager gives up because the configuration folder is not accessible. The
    // routines that use it test for null first, and OK then closes the dialog without applying
    // anything.
    QTreeWidget* list = nullptr;
};

// Dialog 985; the new installation, or an empty name when cancelled. The location field starts
// with `offeredLocation`.
CInstallation RunAddInstallationDialog(const std::string& offeredLocation)
{
    // Shared between this function and the handler's copies, so the answer outlives the dialog,
    // which is destroyed before the result is read.
    auto result = std::make_shared<CInstallation>();
    auto handler = [result, offeredLocation](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            dialog.SetControlText(kInstallationLocationField, offeredLocation);
            dialog.FocusControl(kInstallationNameField);
            return 0;
        case toolkit::EventType::Close:
            dialog.EndDialog(kCancel);
            return 0;
        case toolkit::EventType::Control:
            if (event.controlId == kInstallationBrowseButton)
            {
                const std::string folder =
                    BrowseForFolder(dialog.ControlText(kInstallationLocationField), &dialog);
                // An empty answer keeps the location already in the field.
                if (!folder.empty())
                    dialog.SetControlText(kInstallationLocationField, folder);
            }
            else if (event.controlId == kOk)
            {
                std::string name;
                std::string location;
                // The location is looked at only once the name has passed, and a missing text
                // leaves the dialog open with the result still empty.
                if (!GetRequiredText(dialog, kInstallationNameField, name, "component name") ||
                    !GetRequiredText(dialog, kInstallationLocationField, location, "location of executable"))
                    return 0;
                std::error_code error;
                // The error_code form does not throw; a path that cannot be examined counts as
                // missing. A folder passes as well as a file, which the offered Rscript folder
                // needs.
                if (!std::filesystem::exists(location, error))
                {
                    ShowMessage("Location of executable does not exist.", kMessageError, &dialog);
                    dialog.FocusControl(kInstallationLocationField);
                    return 0;
                }
                *result = CInstallation(name, location, false, CInstallation::kOtherEngine);
                // The result is filled only on this path. Cancel and closing leave its name empty,
                // and AddRow takes that as cancelled.
                dialog.EndDialog(kOk);
            }
            else if (event.controlId == kCancel)
            {
                dialog.EndDialog(kCancel);
            }
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Add Installation", handler, GetMainWindow());
    auto* grid = new QGridLayout(dialog->Box());
    grid->addWidget(new QLabel("Component &name:"), 0, 0);
    auto* name = new QLineEdit;
    // Keeps an ASCII name within the 255 bytes InsertInstallationRow shows, so the name read back
    // from the row is the whole one.
    name->setMaxLength(kNameLength);
    dialog->AttachControl(kInstallationNameField, name);
    grid->addWidget(name, 0, 1, 1, 2);
    grid->addWidget(new QLabel("&Location of executable:"), 1, 0, 1, 3);
    auto* location = new QLineEdit;
    dialog->AttachControl(kInstallationLocationField, location);
    grid->addWidget(location, 2, 0, 1, 2);
    auto* browse = new QPushButton("...");
    dialog->AttachControl(kInstallationBrowseButton, browse);
    grid->addWidget(browse, 2, 2);
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    dialog->AttachControl(kOk, ok);
    grid->addWidget(ok, 3, 1);
    auto* cancel = new QPushButton("Cancel");
    dialog->AttachControl(kCancel, cancel);
    grid->addWidget(cancel, 3, 2);
    toolkit::RunModalDialog(*dialog);
    // The modal run does not delete the dialog, so it is destroyed here; the answer is in
    // `result`, not in the controls.
    toolkit::DestroyWindow(dialog);
    return *result;
}

void SwitchComponent(toolkit::Dialog& dialog, ManagerState& state, const std::string& component)
{
    if (state.list == nullptr)
        return;
    // Choosing the component already shown must not reload its rows, as that would lose check
    // marks not yet stored. It also ends any control event raised by setting the radio buttons
    // back below.
    if (component == state.component)
        return;
    // Stores the check mark of the list being left, since clearing the rows would lose it. The
    // statistical engine needs a checked row; Flapjack may have none.
    if (!ApplyInstallationChoice(state.list, state.component, state.component == kStatisticalEngineComponent))
    {
        // The radio buttons show the component whose list is shown.
        dialog.CheckControl(kEngineRadio, state.component == kStatisticalEngineComponent);
        dialog.CheckControl(kFlapjackRadio, state.component == kFlapjackComponent);
        return;
    }
    // Changed after the store above, which still needs the old component's name.
    state.component = component;
    state.list->clear();
    FillInstallationList(*state.list, component);
}

void DeleteSelectedRow(ManagerState& state)
{
    if (state.list == nullptr)
        return;
    QTreeWidgetItem* item = state.list->currentItem();
    // Qt can keep a current item that is not selected, so both are required before a row is
    // deleted.
    if (item == nullptr || !item->isSelected())
        return;
    const int row = state.list->indexOfTopLevelItem(item);
    // The built-in engine stays: its row is never deleted.
    if (row < 0 || (row == 0 && state.component == kStatisticalEngineComponent))
        return;
    // Copied first: the item that holds the text is deleted on the next line.
    const std::string name = item->text(0).toStdString();
    // takeTopLevelItem hands the item over to the caller, which must delete it.
    delete state.list->takeTopLevelItem(row);
    // Deleting the checked row leaves none checked; for the statistical engine, OK and a component
    // switch are then refused until another row is checked.
    RemoveWorkingInstallation(state.component, name);
}

void AddRow(toolkit::Dialog& dialog, ManagerState& state)
{
    if (state.list == nullptr)
        return;
    // Only the engine gets a suggested location, the folder of the Rscript found on the search
    // path; for Flapjack the field starts empty.
    const CInstallation installation = RunAddInstallationDialog(
        state.component == kStatisticalEngineComponent ? RscriptFolderOnPath() : std::string());
    if (installation.GetName().empty())
        return;
    for (int row = 0; row < state.list->topLevelItemCount(); ++row)
    {
        // Names identify installations when one is deleted or made active, so a second one is
        // refused even when only the case differs, as with "Test" and "TEST".
        if (EqualsIgnoringCase(state.list->topLevelItem(row)->text(0).toStdString(), installation.GetName()))
        {
            ShowMessage("The component installation '" + installation.GetName() + "' already exists.",
                        kMessageError, &dialog);
            return;
        }
    }
    AddWorkingInstallation(state.component, installation);
    const QSignalBlocker quiet(state.list);
    // Goes to the end, unchecked, because the dialog creates installations as inactive. The rows
    // must stay in the order of the installations, since ApplyInstallationChoice matches them by
    // index.
    InsertInstallationRow(*state.list, state.list->topLevelItemCount(), installation);
}

// Whether applying the working configuration moves between the engine language and R, which
// closes the open project.
bool EngineChangeClosesProject()
{
    // Reads the working choice, so the check mark must have been stored by ApplyInstallationChoice
    // before this is asked.
    const CComponent* engine = GetWorkingComponentConfig().FindComponent(kStatisticalEngineComponent);
    const CInstallation* active = engine != nullptr ? engine->FindActiveInstallation() : nullptr;
    const std::string newName = active != nullptr ? active->GetName() : std::string();
    const std::string oldName = GetSavedComponentConfig().GetActiveEngineInstallationName();
    // True only when exactly one of two different names is the built-in engine. From one R
    // installation to another gives false, and so does an unchanged choice. A component without an
    // active installation counts as an empty name.
    return oldName != newName && (oldName == kQuarnelInstallation || newName == kQuarnelInstallation);
}

// The engine the new configuration names, applied at once.
void ApplyEngineChange()
{
    const CComponent* engine = GetWorkingComponentConfig().FindComponent(kStatisticalEngineComponent);
    const CInstallation* active = engine != nullptr ? engine->FindActiveInstallation() : nullptr;
    const std::string newName = active != nullptr ? active->GetName() : std::string();
    const std::string newFolder = active != nullptr ? active->GetPath() : std::string();
    const std::string oldName = GetSavedComponentConfig().GetActiveEngineInstallationName();
    // Equal names mean no engine switch, and the project stays open.
    if (oldName == newName)
    {
        // The same R installation, its folder perhaps changed: the jobs use the folder now given.
        if (!newName.empty() && newName != kQuarnelInstallation)
            SetRInstallationPath(newFolder);
        return;
    }
    // Leaving the built-in engine: its server is told to quit, but only when its window is found.
    // The R engine is already in place when the project closes.
    if (oldName == kQuarnelInstallation)
    {
        if (!FindEngineWindow(2).empty())
            PostToEngineServer(kMessageEngineQuit, 0, 0);
        SetStatsEngine(std::make_unique<CRStatsEngine>());
        CloseProjectCommand();
        SetOutputRtfMode(false);
        SetRInstallationPath(newFolder);
    }
    else if (newName != kQuarnelInstallation)
    {
        // From one R installation to another only the folder changes; the engine object and the
        // open project stay.
        SetRInstallationPath(newFolder);
    }
    else
    {
        // Back to the built-in engine: here the project closes first, while the R engine is still
        // set, and only then is the engine replaced.
        CloseProjectCommand();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetOutputRtfMode(true);
    }
}

void OpenManager(toolkit::Dialog& dialog, ManagerState& state)
{
    // Checked before `state.list` is set, so on failure the dialog stays open with an empty list
    // whose buttons change nothing.
    if (GetApplicationDataFolder(true).empty())
    {
        ShowMessage("Unable to access configuration file folder.", kMessageError, &dialog);
        return;
    }
    state.list = dialog.FindControlAs<QTreeWidget>(kInstallationList);
    state.list->setColumnCount(2);
    state.list->setHeaderLabels({"Name", "Application executable location"});
    const int width = state.list->viewport()->width();
    // The name gets a third of the visible width, 200 of 600 pixels; the user can still drag it
    // wider.
    state.list->setColumnWidth(0, width / 3);
    // The location is shown whole: its column is as wide as its longest folder, and the list
    // scrolls sideways when that is wider than the list.
    state.list->header()->setStretchLastSection(false);
    state.list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    state.list->setTextElideMode(Qt::ElideNone);
    // At most one row is checked at any time.
    QObject::connect(state.list, &QTreeWidget::itemChanged, state.list,
                     [list = state.list](QTreeWidgetItem* changed, int column)
                     {
                         // Only a mark being set matters. Removing one passes through, so the list
                         // can end up with no row checked.
                         if (column != 0 || changed->checkState(0) != Qt::Checked)
                             return;
                         // The unchecking below would otherwise send itemChanged again and
                         // re-enter this handler for each row it changes.
                         const QSignalBlocker quiet(list);
                         for (int row = 0; row < list->topLevelItemCount(); ++row)
                         {
                             QTreeWidgetItem* item = list->topLevelItem(row);
                             if (item != changed)
                                 item->setCheckState(0, Qt::Unchecked);
                         }
                     });
    // Must come before the fill, which reads the working configuration.
    BeginComponentEditing();
    state.component = kStatisticalEngineComponent;
    FillInstallationList(*state.list, state.component);
    dialog.CheckControl(kEngineRadio, true);
}

} // namespace

// Makes the first checked row's installation the active one in the working configuration; nothing
// is saved yet. False means a message was shown and the caller must stay where it is.
bool ApplyInstallationChoice(QTreeWidget* list, const std::string& componentName, bool oneRequired)
{
    if (list == nullptr || componentName.empty())
    {
        PlainError("Unable to store installation information.", nullptr);
        return false;
    }
    int checked = -1;
    // The loop stops at the first checked row; -1 remains when there is none.
    for (int row = 0; row < list->topLevelItemCount() && checked < 0; ++row)
    {
        if (list->topLevelItem(row)->checkState(0) != Qt::Unchecked)
            checked = row;
    }
    if (checked < 0)
    {
        if (oneRequired)
        {
            PlainError("One installation must be selected.", nullptr);
            return false;
        }
        return true;
    }
    CComponent* component = GetWorkingComponentConfig().FindComponent(componentName);
    // An unknown component has nothing to store, which does not hold up the caller.
    if (component == nullptr)
        return true;
    const std::vector<CInstallation>& installations = component->Installations();
    const std::size_t rows = static_cast<std::size_t>(list->topLevelItemCount());
    // Row i stands for installation i, and the shorter of the two ends the loop. With three rows
    // and the second checked, i = 1 makes installations[1] active.
    for (std::size_t i = 0; i < installations.size() && i < rows; ++i)
    {
        if (list->topLevelItem(static_cast<int>(i))->checkState(0) != Qt::Unchecked)
        {
            component->SetActiveInstallation(installations[i].GetName());
            // Leaves the loop once a choice is stored, so only one installation is made active.
            break;
        }
    }
    return true;
}

void ShowComponentManager(toolkit::Window* parent)
{
    // Held by the handler's copies, so the state lives as long as any of them.
    auto state = std::make_shared<ManagerState>();
    auto handler = [state](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Create:
            OpenManager(dialog, *state);
            return 0;
        case toolkit::EventType::Close:
            dialog.EndDialog(kCancel);
            return 0;
        case toolkit::EventType::Control:
            switch (event.controlId)
            {
            case kFlapjackRadio:
                // A radio button may also report being switched off, so only the one now checked
                // leads to a switch.
                if (dialog.IsControlChecked(kFlapjackRadio))
                    SwitchComponent(dialog, *state, kFlapjackComponent);
                break;
            case kEngineRadio:
                if (dialog.IsControlChecked(kEngineRadio))
                    SwitchComponent(dialog, *state, kStatisticalEngineComponent);
                break;
            case kDeleteInstallationButton:
                DeleteSelectedRow(*state);
                break;
            case kAddInstallationButton:
                AddRow(dialog, *state);
                break;
            case kOk:
                // The choice is stored first, because the question about closing the project
                // compares the working configuration with the saved one. A refusal keeps the
                // dialog open.
                if (state->list == nullptr ||
                    ApplyInstallationChoice(state->list, state->component,
                                            state->component == kStatisticalEngineComponent))
                {
                    // Cancel at the save question leaves the dialog open and nothing applied.
                    if (state->list != nullptr && EngineChangeClosesProject() && !MayDiscardCurrentProject())
                        return 0;
                    if (state->list != nullptr)
                    {
                        // Must run before the commit: once the working choice is saved, old and
                        // new names are equal and the engine would not be switched.
                        ApplyEngineChange();
                        CommitComponentEditing();
                    }
                    dialog.EndDialog(kOk);
                }
                break;
            case kCancel:
                // Ends without committing, so the saved configuration keeps its earlier choice.
                dialog.EndDialog(kCancel);
                break;
            default:
                break;
            }
            return 0;
        default:
            return 1;
        }
    };
    // Without a parent the main window takes its place.
    auto* dialog =
        new toolkit::Dialog("Component Manager", handler,
                            parent != nullptr ? parent : static_cast<toolkit::Window*>(GetMainWindow()));
    auto* grid = new QGridLayout(dialog->Box());
    grid->addWidget(new QLabel("Select the component:"), 0, 0, 1, 2);
    auto* engine = new QRadioButton("&Statistical engine");
    auto* flapjack = new QRadioButton("&Flapjack");
    dialog->AttachControl(kEngineRadio, engine);
    dialog->AttachControl(kFlapjackRadio, flapjack);
    grid->addWidget(engine, 1, 0);
    grid->addWidget(flapjack, 1, 1);
    grid->addWidget(new QLabel("Component applications (select the component to deploy):"), 2, 0, 1, 3);
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // OpenManager looks the list up by this id, so it has to be attached before the dialog runs.
    dialog->AttachControl(kInstallationList, list);
    grid->addWidget(list, 3, 0, 3, 3);
    auto* add = new QPushButton("Add...");
    auto* remove = new QPushButton("Delete");
    dialog->AttachControl(kAddInstallationButton, add);
    dialog->AttachControl(kDeleteInstallationButton, remove);
    grid->addWidget(add, 3, 3);
    grid->addWidget(remove, 4, 3);
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    dialog->AttachControl(kOk, ok);
    dialog->AttachControl(kCancel, cancel);
    grid->addWidget(ok, 6, 2);
    grid->addWidget(cancel, 6, 3);
    // Returns after the handler has ended the dialog; any engine switch has been carried out by
    // then.
    toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
}

std::string RscriptFolderOnPath()
{
    const QString program = QStandardPaths::findExecutable("Rscript");
    // Gives the folder, not the program: "/usr/bin/Rscript" becomes "/usr/bin". Empty when no
    // Rscript is found on the search path, which leaves the location field of the add dialog
    // blank.
    return program.isEmpty() ? std::string() : QFileInfo(program).absolutePath().toStdString();
}

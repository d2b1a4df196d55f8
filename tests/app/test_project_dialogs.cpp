// The New Project and Properties dialogs, run through the recording modal host: their refusals
// leave the dialog and the old project open, their acceptance makes or changes the project.

#include "app/about_box.h"
#include "app/add_data_dialog.h"
#include "app/app_state.h"
#include "app/component_manager.h"
#include "app/marker_data_dialog.h"
#include "app/project_dialogs.h"
#include "app/unsaved_changes.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "tests/app/app_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

using testsupport::Choose;
using testsupport::Press;
using testsupport::Type;
using toolkit::Dialog;

// The id that Press sends for the OK button. RunNew compares the command's return value with a
// plain 1, which is a separate matter from this id.
constexpr int kOk = 1;

// Fixture for dialogs that would normally block on the user. A test first queues a callback in
// m_host and then calls the dialog function; the callback receives the open dialog, fills and
// presses its controls, and its return value ends the modal run. Checks on live controls therefore
// belong inside the callback, and checks on the resulting project after it.
class ProjectDialogTest : public ::testing::Test
{
protected:
    // The engine and the current project are program-wide, so both are set again for each test.
    // The old project is of the GxE kind and carries a name that no test types, which makes an
    // unwanted replacement or change visible.
    void SetUp() override
    {
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        m_old = CreateCurrentProject(CProject::eGxE);
        m_old->SetName("old");
    }
    void TearDown() override
    {
        // Deletes whichever project is current by now, which after an accepted dialog is not the
        // one SetUp made. The engine is put back as well, because one test installs the R engine
        // and it would otherwise outlast the fixture.
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
    }

    // Runs New Project with the steps; true when the dialog ended.
    bool RunNew(const std::function<void(Dialog&)>& steps)
    {
        // The flag is filled inside the callback because the dialog can be asked only while it is
        // open. When the steps leave it open, the callback hands back 1 so that the modal run
        // finishes all the same.
        bool ended = false;
        m_host.QueueDialog(
            [&](Dialog& dialog)
            {
                steps(dialog);
                ended = dialog.HasEnded();
                return ended ? dialog.Result() : 1;
            });
        // The command returns 1 whether the project was made, refused or cancelled, so this value
        // says nothing about success. Callers look at the returned flag and at GetCurrentProject
        // instead.
        EXPECT_EQ(RunNewProjectDialog(), 1);
        return ended;
    }

    // Rows follow the list in the dialog: 0 makes a field trial project, 1 a GxE project and 2 a
    // QTL project. Row -1 clears the selection, which is how the "no type" case gets its empty
    // choice.
    static void ChooseType(Dialog& dialog, int row)
    {
        dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(row);
    }

    // Gives a form that OK accepts as it stands for kinds 0 and 1. Kind 2 still needs a
    // population, and the refusal table relies on that. The location is the existing temporary
    // folder, so no question about creating it comes up.
    void FillValid(Dialog& dialog, int kind)
    {
        ChooseType(dialog, kind);
        Type(dialog, kEnvironmentField, "Site A");
        Type(dialog, kProjectNameField, "trial");
        Type(dialog, kLocationField, m_folder.Path());
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    // Kept to compare with GetCurrentProject; the fixture does not delete through it. It should be
    // read only while the old project is still expected to be the current one.
    CProject* m_old = nullptr;
};

// One way to spoil a valid form. The change is applied after FillValid, so the refusal must come
// from this change alone, and the message is compared with the last box shown.
struct Refusal
{
    const char* what;
    std::function<void(Dialog&, const std::string& folder)> change;
    const char* message;
    int focus; // 0: not checked
};

TEST_F(ProjectDialogTest, RefusalsLeaveTheDialogAndTheOldProjectOpen)
{
    // A plain file stands where the "uncreatable folder" case wants a parent folder. Since "plain"
    // is a file, "plain/sub" cannot be made, even after the user answers Yes.
    std::ofstream(m_folder.File("plain")) << "x";
    const std::vector<Refusal> refusals = {
        {"no type", [](Dialog& d, const std::string&) { ChooseType(d, -1); },
         "Please specify the type of project.", kProjectTypeList},
        {"no environment name", [](Dialog& d, const std::string&) { Type(d, kEnvironmentField, ""); },
         "Please enter the environment (site) name.", 0},
        {"no population", [](Dialog& d, const std::string&) { ChooseType(d, 2); },
         "Please specify the type of population for the project.", kPopulationList},
        {"RIL with two generations",
         [](Dialog& d, const std::string&)
         {
             // The order matters: row 4 of the populations is RIL, which enables the generations
             // field, and only then is "2" typed. Two is the largest whole number below the limit
             // of 3.
             ChooseType(d, 2);
             Choose(d, kPopulationList, 4);
             Type(d, kGenerationsField, "2");
         },
         "Number of generations must be greater than or equal to 3.", kGenerationsField},
        {"RIL without generations",
         [](Dialog& d, const std::string&)
         {
             // An empty field has its own message; it is not treated as a number that is too
             // small.
             ChooseType(d, 2);
             Choose(d, kPopulationList, 4);
             Type(d, kGenerationsField, "");
         },
         "Please enter the number of generations.", 0},
        {"empty name", [](Dialog& d, const std::string&) { Type(d, kProjectNameField, ""); },
         "Please enter the project name.", 0},
        {"the prompt in capitals",
         [](Dialog& d, const std::string&) { Type(d, kProjectNameField, "<ENTER_NAME>"); },
         "Please specify a name for the project.", kProjectNameField},
        {"empty location", [](Dialog& d, const std::string&) { Type(d, kLocationField, ""); },
         "Please enter the project location.", 0},
        {"network share", [](Dialog& d, const std::string&) { Type(d, kLocationField, "//srv/share"); },
         "UNC path names not supported with Quarnel engine.\nA mapped network drive or local drive must be "
         "used "
         "for the project location folder.\n",
         0},
        {"uncreatable folder",
         [](Dialog& d, const std::string& folder) { Type(d, kLocationField, folder + "/plain/sub"); },
         "Cannot create project location folder.", kProjectNameField},
        {"missing folder kept",
         [](Dialog& d, const std::string& folder) { Type(d, kLocationField, folder + "/missing"); },
         "The project location folder does not exist.\nDo you want to create this?", kLocationField},
    };
    for (const Refusal& refusal : refusals)
    {
        // Drops the boxes of the previous case, so that the checks below on an empty list and on
        // the last text concern this case alone.
        m_host.Clear();
        // The question about creating the folder: Yes, except where the user keeps it missing.
        if (std::string(refusal.what) == "uncreatable folder")
            m_host.QueueAnswer(toolkit::BoxButton::Yes);
        if (std::string(refusal.what) == "missing folder kept")
            m_host.QueueAnswer(toolkit::BoxButton::No);
        // Stays -1 when no widget has the focus, which matches no control id and so fails any case
        // that checks the focus.
        int focus = -1;
        const bool ended = RunNew(
            [&](Dialog& dialog)
            {
                FillValid(dialog, 0);
                refusal.change(dialog, m_folder.Path());
                Press(dialog, kOk);
                // Read right after OK, while the refused dialog is still open. A control's object
                // name holds its id as digits, so the number can be compared with the id in the
                // table.
                QWidget* widget = dialog.Box()->focusWidget();
                focus = widget != nullptr ? widget->objectName().toInt() : -1;
            });
        EXPECT_FALSE(ended) << refusal.what;
        ASSERT_FALSE(m_host.BoxTexts().empty()) << refusal.what;
        // The last box counts, not the first. For the uncreatable folder the question comes first
        // and the error after it; for the folder kept missing, the question itself is the last
        // box.
        EXPECT_EQ(m_host.BoxTexts().back(), refusal.message) << refusal.what;
        if (refusal.focus != 0)
        {
            EXPECT_EQ(focus, refusal.focus) << refusal.what;
        }
        // The pointer shows that no new project took the place of the old one, and the name below
        // shows that the old one was not altered by the refused form.
        EXPECT_EQ(GetCurrentProject(), m_old) << refusal.what;
        EXPECT_EQ(m_old->GetName(), "old");
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("missing"))) << "No creates nothing";
}

// Three accepted dialogs in a row, one for each kind. Each replaces the current project, so the
// pipelines are fetched again after each run instead of being kept.
TEST_F(ProjectDialogTest, KindsShowTheirDetailsAndMakeTheirProjects)
{
    bool groupHidden = false;
    EXPECT_TRUE(RunNew(
        [&](Dialog& dialog)
        {
            // These checks come before FillValid because they concern the state in which the
            // dialog opens.
            EXPECT_EQ(dialog.ControlText(kProjectNameField), "<Enter_name>");
            EXPECT_EQ(dialog.FindControlAs<QListWidget>(kProjectTypeList)->count(), 3);
            EXPECT_FALSE(dialog.FindControl(kGenerationsField)->isEnabled());
            EXPECT_TRUE(dialog.FindControl(kMultipleRadio)->isHidden());
            EXPECT_FALSE(dialog.FindControl(kEnvironmentField)->isHidden());
            FillValid(dialog, 1);
            groupHidden = dialog.FindControl(kDetailsGroup)->isHidden();
            // GxE takes an empty environment name, while the same empty field is refused for a
            // field trial in the table above.
            Type(dialog, kEnvironmentField, "");
            Press(dialog, kOk);
        }));
    EXPECT_TRUE(groupHidden) << "GxE analysis hides the project details";
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_NE(GetCurrentProject()->GetGxEPipeline(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetName(), "trial");
    EXPECT_EQ(GetCurrentProject()->GetOutputFolder(), m_folder.Path());
    EXPECT_EQ(GetCurrentProject()->GetGxEPipeline()->megaEnvironments.GetCount(), 1);

    EXPECT_TRUE(RunNew(
        [&](Dialog& dialog)
        {
            FillValid(dialog, 2);
            Choose(dialog, kPopulationList, 3); // BC1
            EXPECT_FALSE(dialog.FindControl(kGenerationsField)->isEnabled());
            Choose(dialog, kPopulationList, 4);
            EXPECT_TRUE(dialog.FindControl(kGenerationsField)->isEnabled()) << "only RIL takes generations";
            // The 9 is typed while RIL is chosen and stays behind when the choice goes back to
            // BC1. The finished project must show 6 generations, not 9, so a leftover entry does
            // not leak into another population.
            Type(dialog, kGenerationsField, "9");
            Choose(dialog, kPopulationList, 3);
            Press(dialog, kOk);
        }));
    const CSEQTLPipeline* qtl = GetCurrentProject()->GetSEQTLPipeline();
    ASSERT_NE(qtl, nullptr);
    EXPECT_EQ(qtl->population.GetType(), CQTLPopulation::eBC1);
    EXPECT_EQ(qtl->population.GetGenerations(), 6) << "BC1 ignores the generations field";
    // The name "Site A" from FillValid is not used for a QTL project, which gets this fixed name
    // instead.
    EXPECT_EQ(qtl->environments.GetEnvironment(0, false).GetName(), "Single environment");

    // Both "new" and "deeper" are missing, so a Yes has to create the parent folder too. The
    // answer is queued before the dialog runs, since the question comes up in the middle of OK.
    const std::string fresh = m_folder.File("new/deeper");
    m_host.QueueAnswer(toolkit::BoxButton::Yes);
    EXPECT_TRUE(RunNew(
        [&](Dialog& dialog)
        {
            FillValid(dialog, 0);
            Type(dialog, kLocationField, fresh);
            Choose(dialog, kDesignList, 3);
            Press(dialog, kOk);
        }));
    EXPECT_TRUE(std::filesystem::is_directory(fresh)) << "a missing location is created on Yes";
    const CSEAPipeline* sea = GetCurrentProject()->GetSEAPipeline();
    ASSERT_NE(sea, nullptr);
    // The row chosen in the design list is stored as the design type: row 3 gives type 3.
    EXPECT_EQ(sea->design.GetType(), 3);
    ASSERT_EQ(sea->environments.GetCount(), 1);
    EXPECT_EQ(sea->environments.GetEnvironment(0, false).GetName(), "Site A");
}

TEST_F(ProjectDialogTest, UnderROnlyTwoKindsAreOfferedAndNetworkSharesPass)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    // The check looks at the form of the path and not at the engine, for it still answers true
    // under R. In plain characters the second text is \\srv\share; the refusal table covers the
    // form with forward slashes.
    EXPECT_FALSE(IsUncLocation("/data/x"));
    EXPECT_TRUE(IsUncLocation("\\\\srv\\share"));
    int count = 0;
    EXPECT_TRUE(RunNew(
        [&](Dialog& dialog)
        {
            count = dialog.FindControlAs<QListWidget>(kProjectTypeList)->count();
            // Button 2 is Cancel. It ends the dialog, so RunNew reports true although no project
            // is made.
            Press(dialog, 2);
        }));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(GetCurrentProject(), m_old) << "Cancel keeps the old project";
}

TEST_F(ProjectDialogTest, PropertiesRenameAndMoveTheProject)
{
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetName("first");
    project->SetOutputFolder(m_folder.Path());
    CSEAPipeline* sea = project->GetSEAPipeline();
    sea->environments.Add(CEnvironment("E1", "", true));
    sea->environments.Add(CEnvironment("E2", "", true));
    const std::string moved = m_folder.File("moved");
    // Made beforehand so that OK finds the folder. Otherwise the question about creating it would
    // appear and the check for no boxes would fail.
    std::filesystem::create_directories(moved);

    bool environmentHidden = false;
    m_host.QueueDialog(
        [&](Dialog& dialog)
        {
            EXPECT_EQ(dialog.ControlText(kProjectTypeText), "Field trial analysis");
            EXPECT_EQ(dialog.ControlText(kProjectNameField), "first");
            // With two environments a single name field would be ambiguous, so the field is
            // hidden; the count below confirms that OK leaves both in place.
            environmentHidden = dialog.FindControl(kEnvironmentField)->isHidden();
            Type(dialog, kProjectNameField, "renamed");
            Type(dialog, kLocationField, moved);
            Press(dialog, kOk);
            return dialog.Result();
        });
    EXPECT_EQ(RunPropertiesDialog(project), 1);
    EXPECT_TRUE(environmentHidden) << "two environments: no environment name";
    EXPECT_TRUE(m_host.Boxes().empty()) << "an existing folder is taken without asking";
    EXPECT_EQ(project->GetName(), "renamed");
    EXPECT_EQ(project->GetOutputFolder(), moved);
    EXPECT_EQ(sea->environments.GetCount(), 2) << "the environments stay";

    // One environment: its name is edited; an empty name is refused with the dialog open.
    sea->environments.Clear();
    sea->environments.Add(CEnvironment("E1", "", true));
    bool refusedOpen = false;
    m_host.QueueDialog(
        [&](Dialog& dialog)
        {
            EXPECT_EQ(dialog.ControlText(kEnvironmentField), "E1");
            Type(dialog, kEnvironmentField, "");
            // Two presses of OK within one run: the first is refused and must leave the dialog
            // usable, the second accepts "Farm". The flag is taken between them, before the second
            // press ends the dialog.
            Press(dialog, kOk);
            refusedOpen = !dialog.HasEnded();
            Type(dialog, kEnvironmentField, "Farm");
            Press(dialog, kOk);
            return dialog.Result();
        });
    EXPECT_EQ(RunPropertiesDialog(project), 1);
    EXPECT_TRUE(refusedOpen);
    // The first box belongs to this run, because the run before it showed none.
    EXPECT_EQ(m_host.BoxTexts().front(), "Please enter the environment (site) name.");
    ASSERT_EQ(sea->environments.GetCount(), 1);
    EXPECT_EQ(sea->environments.GetEnvironment(0, false).GetName(), "Farm");
    // No callback is queued for this call: without a project the function returns 0 and opens
    // nothing.
    EXPECT_EQ(RunPropertiesDialog(nullptr), 0);
}

} // namespace

// After New Project, an engine server that starts later is sent the project's folder, not the one
// the program started in; and the new project counts as unchanged until something changes it.
TEST_F(ProjectDialogTest, ANewProjectIsTheWorkingFolderAndStartsUnchanged)
{
    InitAnalysisOptions();
    AppState* state = CreateAppState();
    // A start value that differs from the temporary folder, so the check after the dialog can tell
    // that the folder was really changed.
    state->workingFolder = "/documents";
    EXPECT_TRUE(RunNew(
        [&](Dialog& dialog)
        {
            FillValid(dialog, 1);
            Press(dialog, kOk);
        }));
    EXPECT_EQ(state->workingFolder, m_folder.Path());
    EXPECT_FALSE(CurrentProjectHasUnsavedChanges());
    // Changing the name is enough to count as a change. Without this second half, a function that
    // reported no changes at all would pass.
    GetCurrentProject()->SetName("renamed");
    EXPECT_TRUE(CurrentProjectHasUnsavedChanges());
    ReleaseAppState();
}

// Every dialog of the project window reads right: each label whose text marks a mnemonic reaches
// a control of its dialog, so none shows its "&", and every text of a label, button or drop-down
// list fits its control at the default font, and each label stands by the control it names.
TEST_F(ProjectDialogTest, EveryLabelOfTheProjectWindowsDialogsReadsRight)
{
    // New Project offers the working folder as the location: a folder path as users have them.
    AppState* state = CreateAppState();
    state->workingFolder = "/home/breeder/Documents/Field trials 2026/Wageningen north";
    std::vector<std::string> titles;
    std::vector<std::string> showing;
    std::vector<std::string> cut;
    std::vector<std::string> away;
    // Collects findings from all the dialogs instead of checking on the spot, so one comparison at
    // the end prints every offending text together.
    const auto look = [&](Dialog& dialog)
    {
        titles.push_back(dialog.Title());
        const std::vector<std::string> found = testsupport::LabelsShowingAmpersand(dialog);
        showing.insert(showing.end(), found.begin(), found.end());
        const std::vector<std::string> cutOff = testsupport::TextsCutOff(dialog);
        cut.insert(cut.end(), cutOff.begin(), cutOff.end());
        const std::vector<std::string> apart = testsupport::LabelsAwayFromTheirControls(dialog);
        away.insert(away.end(), apart.begin(), apart.end());
    };
    // Queues a visit that looks at the next dialog and closes it with the given result. The result
    // is captured by value because the callback runs after inspect has returned, when its
    // parameter is gone.
    const auto inspect = [&](int result)
    {
        m_host.QueueDialog(
            [&, result](Dialog& dialog)
            {
                look(dialog);
                return result;
            });
    };
    QWidget* nameBuddy = nullptr;
    QWidget* populationBuddy = nullptr;
    m_host.QueueDialog(
        [&](Dialog& dialog)
        {
            look(dialog);
            for (const QLabel* label : dialog.Box()->findChildren<QLabel*>())
            {
                if (label->text() == "&Name:")
                    nameBuddy = label->buddy();
                if (label->text() == "&Population:")
                    populationBuddy = label->buddy();
            }
            EXPECT_EQ(nameBuddy, dialog.FindControl(kProjectNameField));
            EXPECT_EQ(populationBuddy, dialog.FindControl(kPopulationList));
            return testsupport::kCancel;
        });
    RunNewProjectDialog();
    // Rules out that the comparison in the callback passed with null on both sides.
    EXPECT_NE(nameBuddy, nullptr);
    inspect(testsupport::kCancel);
    RunPropertiesDialog(m_old);
    inspect(testsupport::kOk);
    ShowAboutBox();

    // The marker data and add data dialogs are opened with a QTL project as the current one.
    CreateCurrentProject(CProject::eSEQTL);
    inspect(testsupport::kCancel);
    OpenMarkerDataDialog();
    inspect(testsupport::kCancel);
    RunAddToProjectDialog();

    testsupport::ProgramEnvironment environment;
    // The installation dialog opens from within the manager, so its visit is queued inside the
    // manager's callback, just before the button is pressed. Queued earlier, it would stand in
    // line ahead of or behind the wrong dialog.
    m_host.QueueDialog(
        [&](Dialog& manager)
        {
            look(manager);
            inspect(testsupport::kCancel);
            testsupport::Press(manager, kAddInstallationButton);
            return testsupport::kCancel;
        });
    ShowComponentManager();

    // New Project, Properties, About, marker data, add data, the component manager and its
    // installation dialog make seven. Without the count, a dialog that did not open would leave
    // the lists empty and the test would pass.
    EXPECT_EQ(titles.size(), 7u) << "every dialog opened";
    EXPECT_EQ(showing, std::vector<std::string>{});
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(away, std::vector<std::string>{});
    ReleaseAppState();
}

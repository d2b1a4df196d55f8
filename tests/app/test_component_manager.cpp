// The Component Manager and its Add Installation dialog, run through the recording modal host:
// one checked row, the built-in engine's row kept, duplicate names refused, and OK switching the
// engine while Cancel leaves the saved configuration and its file as they were.

#include "app/app_state.h"
#include "app/component_manager.h"
#include "app/text_windows.h"
#include "app/unsaved_changes.h"
#include "core/component_config.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "tests/app/app_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/engine/server_stopper.h"
#include "toolkit/dialog.h"

#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

using testsupport::Press;
using testsupport::Type;
using toolkit::Dialog;

// These numbers serve both as the ids of the buttons to press and as the results a dialog script
// returns.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// Reads in binary mode so that two saves can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test the same two rows: the built-in engine, checked, at row 0 and "R 4.3",
// unchecked, at row 1 with the scratch folder as its location. The tests address rows by these
// numbers, so a change to SetUp shifts them.
class ComponentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy has to come before Clear(), because the reference taken below is to this same
        // program-wide list and not to a copy.
        m_savedBefore = GetSavedComponentConfig();
        // Without an application state the member keeps its initial true, and TearDown then sets
        // that.
        if (const AppState* state = GetAppState())
            m_rtfBefore = state->rtfOutput != 0;
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        CComponentList& saved = GetSavedComponentConfig();
        saved.Clear();
        saved.EnsureDefaultComponents();
        // The false leaves the installation inactive, which the dialog shows as an unchecked row.
        saved.AddInstallationToComponent(
            kStatisticalEngineComponent,
            CInstallation("R 4.3", m_scratch.Path(), false, CInstallation::kREngine));
    }
    // The engine, the configurations and the Output mode are the program's: they go back.
    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        GetSavedComponentConfig() = m_savedBefore;
        // SetUp copied only the saved configuration; the working one is set to the same copy, so
        // edits made by a dialog do not reach the next test.
        GetWorkingComponentConfig() = m_savedBefore;
        SetOutputRtfMode(m_rtfBefore);
    }

    static QTreeWidget& List(Dialog& dialog) { return *dialog.FindControlAs<QTreeWidget>(kInstallationList); }
    // Joins name and check mark, as in "R 4.3 [ ]", so that one comparison covers the names, their
    // order and which row is checked.
    static std::vector<std::string> Rows(Dialog& dialog)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < List(dialog).topLevelItemCount(); ++row)
        {
            QTreeWidgetItem* item = List(dialog).topLevelItem(row);
            rows.push_back(item->text(0).toStdString() +
                           (item->checkState(0) == Qt::Checked ? " [x]" : " [ ]"));
        }
        return rows;
    }
    // Changing the check state makes the tree widget emit its itemChanged signal, as a click on
    // the box would, so the dialog's own handling of the other rows runs too.
    static void Check(Dialog& dialog, int row)
    {
        List(dialog).topLevelItem(row)->setCheckState(0, Qt::Checked);
    }
    // Selecting is not checking: Delete works on the current row, while OK takes the checked one.
    static void Select(Dialog& dialog, int row)
    {
        List(dialog).setCurrentItem(List(dialog).topLevelItem(row));
    }

    // Runs the Component Manager with the steps; each "Add..." then adds the next name.
    void Run(const std::function<void(Dialog&)>& steps, const std::vector<std::string>& added = {})
    {
        // The manager's script is queued first and the Add scripts after it, since the Add dialogs
        // open while the manager's steps are still running. All of them must be queued before the
        // manager is shown.
        m_host.QueueDialog(
            [steps](Dialog& dialog)
            {
                steps(dialog);
                // Steps that only look at the dialog need not close it; it then ends as cancelled.
                return dialog.HasEnded() ? dialog.Result() : kCancel;
            });
        // Queued scripts are used in order, so there should be one name for each press of the Add
        // button in the steps.
        for (const std::string& name : added)
            QueueAdd(name);
        ShowComponentManager();
    }

    // Queues the Add Installation dialog with a name and an existing location (the scratch
    // folder unless one is given).
    void QueueAdd(const std::string& name, const std::string& location = {})
    {
        // The name and location are captured by value because the script runs after this function
        // has returned.
        m_host.QueueDialog(
            [this, name, location](Dialog& dialog)
            {
                Type(dialog, kInstallationNameField, name);
                Type(dialog, kInstallationLocationField, location.empty() ? m_scratch.Path() : location);
                Press(dialog, kOk);
                return dialog.Result();
            });
    }

    CComponentList m_savedBefore;
    bool m_rtfBefore = true;
    testsupport::ProgramEnvironment m_environment;
    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_scratch;
};

TEST_F(ComponentManagerTest, OneRowIsCheckedAndTheFirstEngineRowStays)
{
    std::vector<std::string> opened, checked, afterDelete;
    Run(
        [&](Dialog& dialog)
        {
            opened = Rows(dialog);
            Check(dialog, 1);
            checked = Rows(dialog);
            // Checking row 0 again puts the built-in engine back in use before the delete is
            // tried, so the list must end as it began.
            Check(dialog, 0);
            Select(dialog, 0);
            Press(dialog, kDeleteInstallationButton);
            afterDelete = Rows(dialog);
        });
    EXPECT_EQ(opened, (std::vector<std::string>{"Quarnel [x]", "R 4.3 [ ]"}));
    EXPECT_EQ(checked, (std::vector<std::string>{"Quarnel [ ]", "R 4.3 [x]"}))
        << "checking a row unchecks the other";
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"Quarnel [x]", "R 4.3 [ ]"}))
        << "the built-in engine stays";
}

TEST_F(ComponentManagerTest, RefusalsKeepTheDialogAndItsList)
{
    std::vector<std::string> afterFlapjack;
    bool engineRadio = false;
    Run(
        [&](Dialog& dialog)
        {
            // The queued name is "quarnel" in lower case and the row is "Quarnel": the refusal
            // shows that names are compared without regard to case.
            Press(dialog, kAddInstallationButton);
            // With no row checked, two actions are refused in turn, the change to the Flapjack
            // list and OK. Together with the duplicate name that makes three boxes.
            List(dialog).topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            Press(dialog, kFlapjackRadio);
            afterFlapjack = Rows(dialog);
            engineRadio = dialog.IsControlChecked(kEngineRadio);
            Press(dialog, kOk);
            EXPECT_FALSE(dialog.HasEnded()) << "OK without an engine row stays open";
        },
        {"quarnel"});
    const std::vector<std::string> texts = m_host.BoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "The component installation 'quarnel' already exists.");
    EXPECT_EQ(texts[1], "One installation must be selected.");
    EXPECT_EQ(m_host.Boxes()[1].title, "Mirelta");
    EXPECT_EQ(afterFlapjack, (std::vector<std::string>{"Quarnel [ ]", "R 4.3 [ ]"}));
    EXPECT_TRUE(engineRadio);
    // The row was unchecked in the dialog, but the saved configuration still has its active
    // engine, because no OK was accepted.
    EXPECT_EQ(GetSavedComponentConfig().GetActiveEngineInstallationName(), "Quarnel");
}

TEST_F(ComponentManagerTest, CancelLeavesTheSavedConfigurationAndItsFile)
{
    const std::string file = m_scratch.File("QXConfig.xml");
    ASSERT_EQ(SaveComponentConfig(file), 0);
    const std::string before = ReadBytes(file);
    const CComponentList saved = GetSavedComponentConfig();
    std::vector<std::string> rows;
    Run(
        [&](Dialog& dialog)
        {
            Press(dialog, kAddInstallationButton);
            // After the add there are three rows, Quarnel, R 4.3 and R 4.4. Row 1 is R 4.3, so its
            // deletion leaves Quarnel and R 4.4.
            Select(dialog, 1);
            Press(dialog, kDeleteInstallationButton);
            rows = Rows(dialog);
            Press(dialog, kCancel);
        },
        {"R 4.4"});
    EXPECT_EQ(rows, (std::vector<std::string>{"Quarnel [x]", "R 4.4 [ ]"}));
    EXPECT_TRUE(GetSavedComponentConfig() == saved);
    // This save writes the configuration held in memory, so equal bytes mean that the cancelled
    // add and delete left no trace in it.
    ASSERT_EQ(SaveComponentConfig(file), 0);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(ComponentManagerTest, OkSwitchesTheEngineAndClosesTheProject)
{
    CreateCurrentProject(CProject::eSEA);
    // A project marked as saved is closed without the save question, for which no answer is queued
    // here.
    MarkCurrentProjectSaved();
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 1);
            Press(dialog, kOk);
        });
    EXPECT_TRUE(IsREngine());
    EXPECT_EQ(GetCurrentProject(), nullptr) << "the engine change closes the project";
    EXPECT_EQ(GetRInstallationPath(), m_scratch.Path());
    EXPECT_EQ(GetSavedComponentConfig().GetActiveEngineInstallationName(), "R 4.3");

    // Another R installation only changes the R path; the project stays.
    const std::string other = m_scratch.File("other");
    std::filesystem::create_directories(other);
    // Added straight to the saved list, it becomes the third row, which is why the next run checks
    // row 2. R 4.3 is the active row from the run above.
    GetSavedComponentConfig().AddInstallationToComponent(
        kStatisticalEngineComponent, CInstallation("R 4.4", other, false, CInstallation::kREngine));
    CProject* project = CreateCurrentProject(CProject::eSEA);
    MarkCurrentProjectSaved();
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 2);
            Press(dialog, kOk);
        });
    EXPECT_EQ(GetCurrentProject(), project);
    EXPECT_EQ(GetRInstallationPath(), other);

    // Back to the engine language.
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 0);
            Press(dialog, kOk);
        });
    EXPECT_TRUE(IsQuarnelEngine());
    EXPECT_EQ(GetCurrentProject(), nullptr);
}

// The R installation in use given another folder (its row deleted and added again under its
// name): the next R job runs the Rscript of the new folder, without a restart, and the list
// shows the long folder whole.
TEST_F(ComponentManagerTest, AChangedRFolderIsUsedAtOnceAndShownWhole)
{
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 1);
            Press(dialog, kOk);
        });
    ASSERT_TRUE(IsREngine());
    ASSERT_EQ(GetRInstallationPath(), m_scratch.Path());
    CProject* project = CreateCurrentProject(CProject::eSEA);
    MarkCurrentProjectSaved();

    const std::string folder =
        m_scratch.File("an installation folder whose name is longer than the list is wide/R/4.4/lib/R/bin");
    std::filesystem::create_directories(folder);
    // Queued by hand because Run() would give the added installation the scratch folder. The order
    // stays the same: the manager's script, then the Add script.
    m_host.QueueDialog(
        [&](Dialog& dialog)
        {
            Select(dialog, 1);
            Press(dialog, kDeleteInstallationButton);
            Press(dialog, kAddInstallationButton);
            // A new row arrives unchecked. With the old R row gone it takes index 1 again, so
            // checking row 1 selects the new folder.
            Check(dialog, 1);
            Press(dialog, kOk);
            return dialog.HasEnded() ? dialog.Result() : kCancel;
        });
    QueueAdd("R 4.3", folder);
    ShowComponentManager();
    EXPECT_EQ(GetRInstallationPath(), folder);
    EXPECT_TRUE(IsREngine());
    EXPECT_EQ(GetCurrentProject(), project) << "the same engine keeps the project";
    EXPECT_EQ(GetSavedComponentConfig().GetActiveEngineInstallationName(), "R 4.3");

    int columnWidth = 0;
    int textWidth = 0;
    // Starts with a value other than the expected one, so the test fails if the steps stop before
    // reading the list.
    Qt::TextElideMode elide = Qt::ElideMiddle;
    Run(
        [&](Dialog& dialog)
        {
            QTreeWidget& list = List(dialog);
            // A failed ASSERT here leaves only the lambda, not the test; the values set before the
            // run then decide the checks below.
            ASSERT_EQ(list.topLevelItem(1)->text(1).toStdString(), folder);
            columnWidth = list.columnWidth(1);
            textWidth = list.fontMetrics().horizontalAdvance(list.topLevelItem(1)->text(1));
            elide = list.textElideMode();
        });
    EXPECT_EQ(elide, Qt::ElideNone);
    EXPECT_GE(columnWidth, textWidth);
}

TEST_F(ComponentManagerTest, ChangingToRMakesTheRunningEngineServerQuit)
{
    engine_test::ServerStopper stopper;
    ASSERT_EQ(RequestEngineServer(), 1)
        << "the stand-in engine server did not start from " << MIRELTA_BIN_DIR;
    // The process id is taken while the server runs, since it is needed to wait for the process
    // after the engine has changed.
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    CreateCurrentProject(CProject::eSEA);
    MarkCurrentProjectSaved();
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 1);
            Press(dialog, kOk);
        });
    // The process ends in its own time after the switch, so the test waits for it, for three
    // seconds at most.
    EXPECT_TRUE(engine_test::WaitForEnd(server, std::chrono::seconds(3))) << "the server got no quit message";
    EXPECT_TRUE(IsREngine());
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetRInstallationPath(), m_scratch.Path());
}

// An engine change closes the project: a changed one gets the save question first, and Cancel
// leaves the dialog open with nothing applied.
TEST_F(ComponentManagerTest, OkAsksBeforeAnEngineChangeDiscardsAChangedProject)
{
    // A project that can be written as a project file: one whose design type is chosen, its
    // nodes' settings in the option table.
    InitAnalysisOptions();
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);
    project->SetName("Trial A");
    MarkCurrentProjectSaved();
    // The name differs from the one at the time of saving, which makes the project a changed one.
    // The question must show the new name.
    project->SetName("Trial B");
    bool openAfterCancel = false;
    // The answers are used in order: the first press of OK gets Cancel and the second gets No.
    m_host.QueueAnswer(toolkit::BoxButton::Cancel);
    m_host.QueueAnswer(toolkit::BoxButton::No);
    Run(
        [&](Dialog& dialog)
        {
            Check(dialog, 1);
            Press(dialog, kOk);
            // Read between the two presses, because the second one ends the dialog, changes the
            // engine and closes the project.
            openAfterCancel = !dialog.HasEnded() && IsQuarnelEngine() && GetCurrentProject() == project;
            Press(dialog, kOk);
        });
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(m_host.BoxTexts(), (std::vector<std::string>{"Save changes to the project Trial B?",
                                                           "Save changes to the project Trial B?"}));
    EXPECT_TRUE(IsREngine()) << "No goes on without saving";
    EXPECT_EQ(GetCurrentProject(), nullptr);
}

// The Add Installation dialog of the engine offers the folder where Rscript is found on the PATH,
// and nothing when no Rscript is there.
TEST_F(ComponentManagerTest, AddInstallationOffersTheFolderOfRscriptOnThePath)
{
    const std::string bin = m_scratch.File("r-bin");
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/Rscript") << "#!/bin/sh\n";
    // A newly written file has no execute permission, which a program found through the PATH
    // needs.
    std::filesystem::permissions(bin + "/Rscript", std::filesystem::perms::owner_all);
    const char* pathBefore = std::getenv("PATH");
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = pathBefore != nullptr ? pathBefore : "";
    // The first folder does not exist, so the search has to go on to the second. That one stands
    // before the system folders, so an Rscript installed there is not the one found.
    const std::string withRscript = m_scratch.File("empty") + ":" + bin + ":/usr/bin:/bin";
    const std::string withoutRscript = m_scratch.File("empty");

    std::vector<std::string> offered;
    // Queues an Add dialog that notes the offered location and cancels, so no installation is
    // added between the two looks.
    const auto queueLook = [&]
    {
        m_host.QueueDialog(
            [&](Dialog& dialog)
            {
                offered.push_back(dialog.ControlText(kInstallationLocationField));
                return kCancel;
            });
    };
    Run(
        [&](Dialog& dialog)
        {
            // The PATH changes while the manager is open, so the two results differ only if the
            // search is made anew for each Add dialog.
            setenv("PATH", withRscript.c_str(), 1);
            queueLook();
            Press(dialog, kAddInstallationButton);
            setenv("PATH", withoutRscript.c_str(), 1);
            queueLook();
            Press(dialog, kAddInstallationButton);
        });
    // The environment belongs to the whole process, so the old PATH is put back before the result
    // is checked.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{bin, ""}));
}

} // namespace

// The running program's windows through a run against the stand-in engine server: the Audit
// Trail opened after the run holds what was sent, and the program's own watch notices a server
// killed between runs. The run shows result pages (Qt WebEngine), hence a program of its own.

#include "app/command_error_notice.h"
#include "app/html_pages.h"
#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/pipeline_button_menu.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "app/program_start.h"
#include "app/project_commands.h"
#include "app/status_bar.h"
#include "app/text_windows.h"
#include "core/environments.h"
#include "engine/audit_trail.h"
#include "engine/engine_run.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/server_watch.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/run_commands.h"
#include "tests/app/app_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "toolkit/application.h"
#include "toolkit/text_control.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The program's main window with the program's own shell parts, as the program starts it.
using RunWindowsTest = testsupport::ProgramWindowTest;

} // namespace

namespace
{

// A single-environment project with one environment and two traits, its results in the folder.
CProject& MakeRunProject(const std::string& folder)
{
    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder(folder);
    project.SetDataStoreFile(folder + "/store.gsh");
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.traits.Append("Yield", true);
    sea.traits.Append("Moist", true);
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.Add(CEnvironment("North", "", true));
    // The data an earlier session imported and stored, with their plot numbers.
    sea.design.SetPlotNo("Plot");
    engine_test::WriteStoredData(project.GetDataStoreFile(), sea.GetUsedColumnNames());
    return project;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

TEST_F(RunWindowsTest, TheAuditTrailOpenedAfterARunHoldsEveryScriptSent)
{
    testsupport::TemporaryFolder results;
    MakeRunProject(results.Path());
    ASSERT_EQ(FindTextWindow(kInputWindow), nullptr);
    RunPipelineFromButton(0);
    ASSERT_TRUE(testsupport::WaitUntil([] { return !IsEngineRunActive(); }, 20000)) << Output().edit->Text();
    ASSERT_EQ(FindTextWindow(kInputWindow), nullptr) << "the run did not open the Audit Trail";

    const std::string trail = Input().edit->Text();
    const std::string preamble = FirstLine(MakeJobPreamble());
    ASSERT_FALSE(preamble.empty());
    EXPECT_TRUE(Contains(trail, preamble)) << trail;
    // Everything the run echoed, in the order it was sent.
    ASSERT_FALSE(AuditTrailScripts().empty());
    std::size_t from = 0;
    for (const std::string& script : AuditTrailScripts())
    {
        const std::size_t at = trail.find(FirstLine(script), from);
        ASSERT_NE(at, std::string::npos) << FirstLine(script);
        from = at;
    }

    EXPECT_TRUE(Contains(trail, "Yield")) << trail;

    // Closing the project starts a new trail: only the fresh engine job sent since is in it. A
    // run's status line goes with the project.
    SetStatusText("Running: environment=North, trait=Yield");
    CloseProjectCommand();
    for (const std::string& script : AuditTrailScripts())
        EXPECT_FALSE(Contains(script, "Yield")) << script;
    EXPECT_FALSE(Contains(Input().edit->Text(), "Yield")) << Input().edit->Text();
    EXPECT_EQ(GetStatusBar().Text(), "Ready");
}

TEST_F(RunWindowsTest, TheProgramNoticesAServerKilledBetweenRunsByItself)
{
    testsupport::TemporaryFolder results;
    MakeRunProject(results.Path());
    RunPipelineFromButton(0);
    ASSERT_TRUE(testsupport::WaitUntil([] { return !IsEngineRunActive(); }, 20000)) << Output().edit->Text();
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    ::kill(server, SIGKILL);
    // Nothing is sent: the program's own watch finds the server gone and says so.
    ASSERT_TRUE(testsupport::WaitUntil(
        [this]
        {
            const std::vector<std::string> boxes = host.BoxTexts();
            return std::find(boxes.begin(), boxes.end(), kEngineServerLostText) != boxes.end();
        },
        5000));
    EXPECT_EQ(GetPipelineStage(), 0);
    EXPECT_EQ(FindEngineWindow(eEngineServerWindow), "");
}

// A run the engine faults in (a trait the stored data do not hold) leaves the Graphs, Report and
// Quality Assurance tabs with the pages of the run before it, which completed: the run's end
// gives them back, as it gives back the stage.
TEST_F(RunWindowsTest, AFaultedRunLeavesTheTabsWithTheLastCompletedRunsPages)
{
    testsupport::TemporaryFolder results;
    CProject& project = MakeRunProject(results.Path());
    toolkit::Window* diagram = new toolkit::Window(new QWidget, nullptr);
    const auto runPipeline = [&]
    {
        host.Clear();
        host.QueueMenuChoice(kRunPipelineCommand);
        EXPECT_EQ(PipelineButtonMenu(diagram, 300, 200, 101), 1);
        EXPECT_TRUE(testsupport::WaitUntil([] { return !IsEngineRunActive(); }, 20000))
            << Output().edit->Text();
        toolkit::Application::ProcessPendingEvents();
        return host.BoxTexts();
    };
    ASSERT_EQ(runPipeline(), std::vector<std::string>{"Pipeline complete."}) << Output().edit->Text();
    const std::string firstStamp = project.GetTimeStamp();
    const ShownPage graphs = GetShownPage(EPageTab::eGraphs);
    const ShownPage report = GetShownPage(EPageTab::eReport);
    const ShownPage qualityAssurance = GetShownPage(EPageTab::eQualityAssurance);
    const std::vector<std::string> firstGraphs = project.GetGraphList().GetPaths();
    ASSERT_TRUE(graphs.open);
    ASSERT_FALSE(firstGraphs.empty());
    ASSERT_TRUE(qualityAssurance.open);
    EXPECT_TRUE(Contains(qualityAssurance.url, firstStamp)) << qualityAssurance.url;

    std::this_thread::sleep_for(1100ms);
    project.GetSEAPipeline()->traits.Append("Absent", true);
    const std::vector<std::string> boxes = runPipeline();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Pipeline complete."), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0], "The run did not complete")) << boxes[0];
    EXPECT_NE(project.GetTimeStamp(), firstStamp);

    EXPECT_EQ(project.GetGraphList().GetPaths(), firstGraphs);
    EXPECT_EQ(GetShownPage(EPageTab::eGraphs), graphs);
    EXPECT_EQ(GetShownPage(EPageTab::eReport), report);
    EXPECT_EQ(GetShownPage(EPageTab::eQualityAssurance), qualityAssurance);

    // The fault's notice, closed as the user closes it.
    int notices = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == "Mirelta - Command Error")
            if (auto* close = window->findChild<QPushButton*>(QString::number(kNoticeCloseButton)))
            {
                close->click();
                ++notices;
            }
    EXPECT_EQ(notices, 1);
    toolkit::Application::ProcessPendingEvents();
    toolkit::DestroyWindow(diagram);
}

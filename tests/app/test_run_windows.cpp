// The running program's windows through a run against the stand-in engine server: the Audit
// Trail opened after the run holds what was sent, and the program's own watch notices a server
// killed between runs. The run shows result pages (Qt WebEngine), hence a program of its own.

#include "app/instance_link.h"
#include "app/main_frame_hook.h"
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

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The program's main window with the program's own shell parts, as the program starts it.
class RunWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        environment = std::make_unique<testsupport::ProgramEnvironment>();
        InstallShellParts(&parts);
        ASSERT_EQ(StartInstance(), kContinueAsFirstInstance);
        frame = OpenMainWindow();
        ASSERT_NE(frame, nullptr);
        toolkit::Application::ProcessPendingEvents();
    }

    void TearDown() override
    {
        const pid_t server =
            EngineServerProcessId() > 0 ? EngineServerProcessId() : GetStartedEngineServerId();
        if (server > 0 && server != ::getpid())
        {
            PostToEngineServer(eProgramEnds, 0, 0);
            const auto deadline = std::chrono::steady_clock::now() + 3s;
            while (::kill(server, 0) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            ::kill(server, SIGKILL);
        }
        ForgetEngineServer();
        MainWindowEndpoint().Close();
        if (frame)
            toolkit::DestroyWindow(frame.data());
        toolkit::Application::ProcessPendingEvents();
        ClearServerFileQueue();
        DeleteCurrentProject();
        InstallShellParts(nullptr);
        environment.reset();
    }

    TextWindow& Output()
    {
        TextWindow* record = FindTextWindowRecord(kOutputWindow);
        if (record == nullptr)
            throw std::runtime_error("no Output window");
        return *record;
    }

    TextWindow& Input()
    {
        TextWindow* record = GetTextWindow(OpenTextWindowTab(kInputWindow));
        if (record == nullptr)
            throw std::runtime_error("no Input window");
        return *record;
    }

    std::unique_ptr<testsupport::ProgramEnvironment> environment;
    testsupport::RecordingModalHost host;
    ProgramShellParts parts;
    QPointer<toolkit::TaskWindow> frame;
};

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

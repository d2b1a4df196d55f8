// Runs that fail under the engine, against the stand-in engine server QUARNSERVER started by the
// program's own code: a fault the engine reports in the middle of a run, the server killed in the
// middle of a run and between runs, and a server that stops answering. Each ends with the
// program's message, the stage that says the pipeline must be run again and the status bar
// reset, and leaves the program ready for the next run, which completes.

#include "core/environments.h"
#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "engine/engine_requests.h"
#include "engine/engine_run.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/script_dispatch.h"
#include "engine/server_watch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/run_commands.h"
#include "runs/run_steps.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/engine/server_stopper.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The progress messages are status requests the stand-in answers, so the stage moves as the
// server runs the scripts; after the progress code `faultAfter` the engine reports a fault.
class ProgressSteps final : public CSilentRunSteps
{
public:
    ProgressSteps() { SetRunSteps(this); }
    ~ProgressSteps() override { SetRunSteps(nullptr); }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override
    {
        std::string script = BuildStatusRequest(code, id);
        if (id == faultAfter)
            script += "%FAULT 17\n";
        return script;
    }

    std::string faultAfter;
};

// The watch's clock in the tests that decide when time passes.
std::chrono::steady_clock::time_point g_watchNow{};

std::chrono::steady_clock::time_point WatchNow()
{
    return g_watchNow;
}

class RunFailuresWithTheEngineServer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Listen());
        InitAnalysisOptions();
        const std::string output = m_environment.scratch() / "out";
        fs::create_directories(output);
        CProject* project = CreateCurrentProject(CProject::eSEA);
        project->SetOutputFolder(output);
        project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
        CSEAPipeline& sea = *project->GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        // The data have their plot numbers, so the runs here make none of their own.
        sea.design.SetPlotNo("Plot");
        sea.traits.Append("Yield", true);
        sea.traits.Append("Moist", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
        // The data an earlier session imported and stored, which the run retrieves.
        engine_test::WriteStoredData(project->GetDataStoreFile(), sea.GetUsedColumnNames());
    }

    void TearDown() override
    {
        SetEngineServerWatchClock(nullptr);
        if (m_stoppedServer > 0)
            ::kill(m_stoppedServer, SIGKILL);
    }

    // Serves the program's endpoint and watches the server, as the program's timer does, until
    // the condition holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            m_server.client().ProcessPending(20ms);
            CheckEngineServer();
        }
        return true;
    }

    CProject& Project() { return *GetCurrentProject(); }

    bool HasBox(const std::string& text, int kind)
    {
        const auto& messages = m_environment.shell().messages;
        return std::any_of(messages.begin(), messages.end(),
                           [&](const engine_test::MessageBoxCall& box)
                           { return box.text == text && box.kind == kind; });
    }

    int CompleteNotices()
    {
        const auto& messages = m_environment.shell().messages;
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [](const engine_test::MessageBoxCall& box)
                                              { return box.text == kPipelineCompleteText; }));
    }

    bool Stored300()
    {
        const auto& stored = m_environment.shell().stagesStored;
        return std::find(stored.begin(), stored.end(), 300) != stored.end();
    }

    // A server that runs, has said it is ready, and is then stopped, so that what the program
    // posts waits unread.
    pid_t StartAndStopServer()
    {
        EXPECT_EQ(RequestEngineServer(), 1);
        EXPECT_TRUE(PumpUntil([] { return !IsEngineStartRequested(); }));
        m_stoppedServer = EngineServerProcessId();
        EXPECT_GT(m_stoppedServer, 0);
        ::kill(m_stoppedServer, SIGSTOP);
        return m_stoppedServer;
    }

    // The script files waiting for a server in the temporary folder.
    static std::vector<std::string> WaitingScriptFiles()
    {
        std::vector<std::string> names;
        const std::string prefix = platform::MakeTempPrefix('Q', "C");
        for (const fs::directory_entry& entry : fs::directory_iterator(GetTempFolder()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // After a failure the next run goes to a fresh server and completes.
    void ExpectTheNextRunCompletes()
    {
        m_environment.shell().messages.clear();
        m_environment.shell().stagesStored.clear();
        m_steps.faultAfter.clear();
        RunPipelineFromButton(0);
        ASSERT_TRUE(PumpUntil([this] { return !IsEngineRunActive(); })) << m_environment.shell().output;
        EXPECT_EQ(CompleteNotices(), 1) << m_environment.shell().output;
        EXPECT_TRUE(Stored300());
        EXPECT_GT(EngineServerProcessId(), 0);
    }

    engine_test::EngineLinkEnvironment m_environment{MIRELTA_BIN_DIR};
    ProgressSteps m_steps;
    run_test::RecordingNodeRuns m_nodes;
    run_test::RecordingRunShell m_runShell;
    pid_t m_stoppedServer = 0;
    engine_test::ServerEndpoint m_server; // last, so that its stopper runs first
};

TEST_F(RunFailuresWithTheEngineServer, ARunWithoutFaultsCompletesAndResetsTheStatusBar)
{
    RunPipelineFromButton(0);
    ASSERT_TRUE(IsEngineRunActive());
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); })) << m_environment.shell().output;
    EXPECT_EQ(CompleteNotices(), 1);
    EXPECT_TRUE(Stored300());
    ASSERT_FALSE(m_environment.shell().statusTexts.empty());
    EXPECT_EQ(m_environment.shell().statusTexts.back(), "Ready");
}

TEST_F(RunFailuresWithTheEngineServer, AFaultInTheMiddleOfARunIsNotReportedAsSuccess)
{
    // Planted after each trait's field trial analysis; the engine carries out nothing of the run
    // after the first fault, so one fault is reported.
    m_steps.faultAfter = "2";
    RunPipelineFromButton(0);
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); })) << m_environment.shell().output;
    const engine_test::CRecordingShell& shell = m_environment.shell();
    EXPECT_EQ(CompleteNotices(), 0);
    EXPECT_FALSE(Stored300());
    EXPECT_TRUE(HasBox(EngineFaultRunText(1), 2))
        << (shell.messages.empty() ? "" : shell.messages.back().text);
    EXPECT_NE(EngineFaultRunText(2).find("2 faults"), std::string::npos);
    EXPECT_NE(EngineFaultRunText(2).find("Output window"), std::string::npos);
    // The stage the progress lines had reached goes back: the pipeline must be run again.
    ASSERT_FALSE(shell.stagesSet.empty());
    EXPECT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 2), shell.stagesSet.end());
    EXPECT_EQ(shell.stagesSet.back(), 0);
    EXPECT_EQ(shell.statusTexts.back(), "Ready");
    ExpectTheNextRunCompletes();
}

TEST_F(RunFailuresWithTheEngineServer, AFaultInAStageRunSendsTheDiagramBackToThatStage)
{
    // One trait and one environment: the button runs from its stage, here the exports, which need
    // the analysis; the modules before it stay done.
    Project().GetSEAPipeline()->traits.GetFirst()->GetNext()->SetActive(false);
    m_runShell.stage = 300;
    m_steps.faultAfter = "3"; // after the export (the report after it is not carried out)
    RunPipelineFromButton(2);
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); })) << m_environment.shell().output;
    const engine_test::CRecordingShell& shell = m_environment.shell();
    EXPECT_EQ(CompleteNotices(), 0);
    EXPECT_TRUE(HasBox(EngineFaultRunText(1), 2))
        << (shell.messages.empty() ? "" : shell.messages.back().text);
    EXPECT_NE(EngineFaultRunText(1).find("reported 1 fault."), std::string::npos);
    ASSERT_FALSE(shell.stagesSet.empty());
    EXPECT_EQ(shell.stagesSet.back(), 2);
    EXPECT_EQ(shell.moduleFlagClears, 0);
}

TEST_F(RunFailuresWithTheEngineServer, AServerKilledInTheMiddleOfARunEndsTheRun)
{
    const pid_t server = StartAndStopServer();
    RunPipelineFromButton(0);
    ASSERT_FALSE(WaitingScriptFiles().empty()) << "the run's script waits for the stopped server";
    ASSERT_TRUE(IsEngineRunActive());
    ::kill(server, SIGKILL);
    ASSERT_TRUE(engine_test::WaitForEnd(server, 3s));
    m_stoppedServer = 0;

    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); }, 5s));
    const engine_test::CRecordingShell& shell = m_environment.shell();
    EXPECT_TRUE(HasBox(kEngineServerLostDuringRunText, 2));
    EXPECT_EQ(CompleteNotices(), 0);
    EXPECT_FALSE(Stored300());
    ASSERT_FALSE(shell.stagesSet.empty());
    EXPECT_EQ(shell.stagesSet.back(), 0);
    EXPECT_EQ(shell.statusTexts.back(), "Ready");
    // The lost server's script files are gone, nothing of the run waits to be sent, and no new
    // server was started behind the user's back.
    EXPECT_TRUE(WaitingScriptFiles().empty());
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_EQ(FindEngineWindow(eEngineServerWindow), "");
    ExpectTheNextRunCompletes();
}

// A design without plot numbers gets the factor "PlotNumber" from the run, which the engine stores
// for the next runs. A run lost before the engine stored it gives the factor back, so the next
// run makes it again instead of retrieving what the store does not hold.
TEST_F(RunFailuresWithTheEngineServer, APlotNumberFactorMadeByALostRunIsMadeAgainByTheNext)
{
    CSEAPipeline& sea = *Project().GetSEAPipeline();
    sea.design.SetPlotNo("");
    engine_test::WriteStoredData(Project().GetDataStoreFile(), sea.GetUsedColumnNames());
    const pid_t server = StartAndStopServer();
    RunPipelineFromButton(0);
    ASSERT_TRUE(IsEngineRunActive());
    EXPECT_EQ(sea.design.GetPlotNo(), "PlotNumber") << "the run's nodes name the factor it makes";
    ::kill(server, SIGKILL);
    ASSERT_TRUE(engine_test::WaitForEnd(server, 3s));
    m_stoppedServer = 0;

    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); }, 5s));
    EXPECT_TRUE(HasBox(kEngineServerLostDuringRunText, 2));
    EXPECT_EQ(sea.design.GetPlotNo(), "") << "the lost run stored no plot numbers";
    ExpectTheNextRunCompletes();
    EXPECT_EQ(m_environment.shell().output.find("Fault "), std::string::npos) << m_environment.shell().output;
    EXPECT_EQ(sea.design.GetPlotNo(), "PlotNumber") << "a completed run keeps the factor it stored";
}

TEST_F(RunFailuresWithTheEngineServer, AServerKilledBetweenRunsIsReportedAtOnce)
{
    RunPipelineFromButton(0);
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); }));
    ASSERT_EQ(CompleteNotices(), 1);
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    m_environment.shell().stagesSet.clear();
    ::kill(server, SIGKILL);

    ASSERT_TRUE(PumpUntil([this] { return HasBox(kEngineServerLostText, 1); }, 5s));
    // The results of the earlier modules went with the server: every module must run again.
    ASSERT_FALSE(m_environment.shell().stagesSet.empty());
    EXPECT_EQ(m_environment.shell().stagesSet.back(), 0);
    EXPECT_EQ(m_environment.shell().moduleFlagClears, 1);
    ExpectTheNextRunCompletes();
    EXPECT_NE(EngineServerProcessId(), server);
}

TEST_F(RunFailuresWithTheEngineServer, AServerThatStopsAnsweringIsTakenForLost)
{
    ASSERT_EQ(WriteRegistryInt("Options", "EngineReplyTimeout", 1), kRegistryOk);
    EXPECT_EQ(EngineReplyTimeout(), 1s);
    const pid_t server = StartAndStopServer();
    const auto started = std::chrono::steady_clock::now();
    RunPipelineFromButton(0);
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_TRUE(HasBox(kEngineServerLostDuringRunText, 2));
    // The server that held the run is ended.
    EXPECT_TRUE(engine_test::WaitForEnd(server, 3s));
    m_stoppedServer = 0;
    EXPECT_TRUE(WaitingScriptFiles().empty());
    ExpectTheNextRunCompletes();
}

// The server waits for the program while the program handles its message (an engine box waits
// for the user): however long that takes, the reply time does not run out, and it starts again
// when the message is done.
TEST_F(RunFailuresWithTheEngineServer, TheReplyTimeDoesNotRunWhileAServerMessageIsHandled)
{
    ASSERT_EQ(WriteRegistryInt("Options", "EngineReplyTimeout", 1), kRegistryOk);
    SetEngineServerWatchClock(&WatchNow);
    const pid_t server = StartAndStopServer();
    RunPipelineFromButton(0);
    ASSERT_TRUE(IsEngineRunWaitingForEngine());
    {
        const CEngineServerMessageScope inHand;
        g_watchNow += 5s;
        EXPECT_FALSE(CheckEngineServer()) << "taken for lost while its message was in hand";
    }
    g_watchNow += 500ms;
    EXPECT_FALSE(CheckEngineServer()) << "the reply time starts again when the message is done";
    g_watchNow += 1s;
    EXPECT_TRUE(CheckEngineServer());
    ASSERT_TRUE(PumpUntil([] { return !IsEngineRunActive(); }));
    EXPECT_TRUE(HasBox(kEngineServerLostDuringRunText, 2));
    EXPECT_TRUE(engine_test::WaitForEnd(server, 3s));
    m_stoppedServer = 0;
}

// A server the program tells to quit (message 1027) is not lost when it goes. It is held stopped
// until the watch has looked at it once after the message, so that the watch sees it still
// connected whatever the machine's load.
TEST_F(RunFailuresWithTheEngineServer, AServerEndedOnPurposeIsNotTakenForLost)
{
    ASSERT_EQ(RequestEngineServer(), 1);
    ASSERT_TRUE(PumpUntil([] { return !IsEngineStartRequested(); }));
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    EXPECT_FALSE(CheckEngineServer());
    ::kill(server, SIGSTOP);
    m_stoppedServer = server;
    ASSERT_TRUE(PostToEngineServer(eProgramEnds, 0, 0));
    EXPECT_FALSE(CheckEngineServer());
    ::kill(server, SIGCONT);
    ASSERT_TRUE(engine_test::WaitForEnd(server, 5s)) << "the server did not quit on message 1027";
    m_stoppedServer = 0;
    EXPECT_FALSE(CheckEngineServer());
    EXPECT_FALSE(HasBox(kEngineServerLostText, 1));
    EXPECT_TRUE(m_environment.shell().stagesSet.empty());
}

} // namespace

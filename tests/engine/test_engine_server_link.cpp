// The engine link against the stand-in engine server QUARNSERVER, started by the program's own
// code from the build's program folder.

#include "core/registry_settings.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/fault_counter.h"
#include "engine/graph_files.h"
#include "engine/script_dispatch.h"
#include "engine/server_watch.h"
#include "pipeline/current_project.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"
#include "platform/settings_store.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/engine/server_stopper.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using engine_test::ServerStopper;
using engine_test::WaitForEnd;

using namespace std::chrono_literals;
using engine_test::EngineLinkEnvironment;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each test gets its own environment, recording shell, project and endpoint. What the server sends
// back is handled while the endpoint is pumped, so the tests wait with PumpUntil or RoundTrip for
// answers instead of checking for them straight after a flush.
class EngineServerLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The endpoint has to listen before a script starts the server, because the server
        // connects back to it to deliver its messages.
        ASSERT_TRUE(m_server.Listen());
        // A server that runs already would be used as it is, so the tests that count starts and
        // compare process numbers would measure the wrong process.
        ASSERT_EQ(FindEngineWindow(eEngineServerWindow), "") << "a server runs already";
        std::filesystem::create_directory(m_results);
        m_shell.resultsFolder = m_results;
        m_project = CreateCurrentProject(CProject::eSEA);
    }

    // Serves the program's endpoint until the condition holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the clock, so one that holds already returns at once, and
        // one that the last pump made true still counts even if the deadline has passed meanwhile.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Short waits keep the loop turning, which matters for conditions that no message
            // announces, such as the end of a child process seen through waitpid.
            m_server.client().ProcessPending(20ms);
        }
        return true;
    }

    // A status request whose answer shows that the server has run everything sent before it.
    bool RoundTrip(std::int32_t marker)
    {
        // The marker must be a number that the test has not had set before: stagesSet keeps the
        // earlier ones, and a repeated marker would end the wait before the new answer arrives.
        SendStatusRequest("qxp", std::to_string(marker));
        return PumpUntil(
            [this, marker] {
                return std::find(m_shell.stagesSet.begin(), m_shell.stagesSet.end(), marker) !=
                       m_shell.stagesSet.end();
            });
    }

    // Reads the stored counter directly, under the server's options and not the program's. Asking
    // SetFaultId instead would change the count, since a plain read through it also adds one. The
    // result is empty when no value is stored.
    static std::optional<std::int32_t> StoredFaultId()
    {
        const platform::SettingsStore store(platform::SettingsStore::UserStorePath());
        const auto value = store.ReadValue("Software\\Halcyr\\Mirelta\\v1.0\\Server\\Options", "FaultId");
        return value ? std::optional<std::int32_t>(value->integer) : std::nullopt;
    }

    // Declared first because the shell reference and the results path below are initialised from
    // it; members are built in the order of their declaration.
    EngineLinkEnvironment m_environment{MIRELTA_BIN_DIR};
    engine_test::CRecordingShell& m_shell = m_environment.shell();
    const std::string m_results = m_environment.scratch() / "results";
    CProject* m_project = nullptr;
    engine_test::ServerEndpoint m_server; // last, so that its stopper runs first
};

// Follows one script from dispatch to output: dispatching only queues it, the flush starts the
// server and hands the text over, and pumping brings back the greeting, the listing and the ready
// message. A second script then goes to the same server.
TEST_F(EngineServerLinkTest, StartsTheServerOnDemandAndHandsItTheScript)
{
    std::int32_t record = 0;
    // Resetting the counter to 1 makes the 2 expected below stand for exactly one server start.
    ASSERT_EQ(SetFaultId(record, true), 1);

    const auto started = std::chrono::steady_clock::now();
    // With false as the second argument the script is echoed to the shell, which the check on
    // inputEcho relies on; the later script passes true.
    DispatchScript("PRINT 'hello from the program'\n", false, kNoNodeType);
    EXPECT_EQ(FindEngineWindow(eEngineServerWindow), "") << "dispatching alone starts nothing";
    FlushPendingScript();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Nothing is pumped between the flush and this check, so the flush itself must not return
    // before the server can be found.
    ASSERT_NE(FindEngineWindow(eEngineServerWindow), "");
    EXPECT_EQ(EngineServerProcessId(), GetStartedEngineServerId());
    EXPECT_EQ(StoredFaultId(), 2);
    EXPECT_EQ(m_shell.workingFolderSends, 1);
    EXPECT_EQ(m_shell.inputEcho, "PRINT 'hello from the program'\n");

    ASSERT_TRUE(PumpUntil([this] { return Contains(m_shell.output, "PRINT 'hello from the program'"); }))
        << m_shell.output;
    const std::string greeting =
        "serving process " + std::to_string(::getpid()) + ", start-up message 1029: 65537, 1";
    EXPECT_TRUE(Contains(m_shell.output, greeting)) << m_shell.output;
    // The order of the two texts shows that the start-up message reached the server before the
    // script did.
    EXPECT_LT(m_shell.output.find(greeting), m_shell.output.find("PRINT 'hello"));
    // The start request stays raised until the server's ready message has been handled, so this
    // has to pump and cannot simply test the flag.
    EXPECT_TRUE(PumpUntil([] { return !IsEngineStartRequested(); })) << "the server says it is ready";

    // A running server is used as it is: no second start, no second count.
    DispatchScript("PRINT 'again'\n", true, kNoNodeType);
    FlushPendingScript();
    EXPECT_TRUE(PumpUntil([this] { return Contains(m_shell.output, "PRINT 'again'"); }));
    EXPECT_EQ(StoredFaultId(), 2);
    EXPECT_EQ(m_shell.workingFolderSends, 1);
}

// The program makes sure of its server before it hands it anything: with none running, one is
// started, counted and greeted, and told the working folder; a running one is used as it is.
TEST_F(EngineServerLinkTest, EnsureEngineServerStartsAServerOnlyWhenNoneRuns)
{
    std::int32_t record = 0;
    ASSERT_EQ(SetFaultId(record, true), 1);

    // The result tells the two cases apart: 1 when a server was started, 0 when one was running,
    // as in the second call below.
    ASSERT_EQ(EnsureEngineServer(), 1);
    ASSERT_NE(FindEngineWindow(eEngineServerWindow), "");
    const pid_t server = EngineServerProcessId();
    EXPECT_EQ(server, GetStartedEngineServerId());
    EXPECT_EQ(StoredFaultId(), 2);
    EXPECT_EQ(m_shell.workingFolderSends, 1);
    // This wait also prepares the last check of the test: the request raised by the first start
    // must be cleared before the flag can show that the second call raised none.
    EXPECT_TRUE(PumpUntil([] { return !IsEngineStartRequested(); })) << "the server says it is ready";
    const std::string greeting =
        "serving process " + std::to_string(::getpid()) + ", start-up message 1029: 65537, 1";
    EXPECT_TRUE(PumpUntil([&] { return Contains(m_shell.output, greeting); })) << m_shell.output;

    EXPECT_EQ(EnsureEngineServer(), 0);
    EXPECT_EQ(EngineServerProcessId(), server);
    EXPECT_EQ(StoredFaultId(), 2);
    EXPECT_EQ(m_shell.workingFolderSends, 1);
    EXPECT_FALSE(IsEngineStartRequested());
}

// The first request waits in the pending text while the second is sent ahead of it, so the server
// answers 2 and then 1 although they were dispatched as 1 and 2.
TEST_F(EngineServerLinkTest, DispatchNowOvertakesWhatIsPending)
{
    DispatchScript(BuildStatusRequest("qxp", "1"), true, kNoNodeType);
    DispatchScriptNow(BuildStatusRequest("qxp", "2"), true, kNoNodeType);
    FlushPendingScript();
    // Both answers must be in before the order is compared; a look after the first would see only
    // one stage.
    ASSERT_TRUE(PumpUntil([this] { return m_shell.stagesSet.size() == 2; }));
    EXPECT_EQ(m_shell.stagesSet, (std::vector<std::int32_t>{2, 1}));
}

// A completion notice stores stage 300 and shows one message box, but does not set a stage; the
// only stage set is the marker of the round trip.
TEST_F(EngineServerLinkTest, StatusLinesMoveThePipelineOn)
{
    RequestPipelineCompleteNotice(1);
    FlushPendingScript();
    ASSERT_TRUE(PumpUntil([this] { return !m_shell.stagesStored.empty(); }));
    // The round trip comes after the notice, so a second stored stage or a second message box
    // would have arrived by now and would spoil the exact comparisons below.
    ASSERT_TRUE(RoundTrip(120));
    EXPECT_EQ(m_shell.stagesStored, std::vector<std::int32_t>{300});
    EXPECT_EQ(std::count_if(m_shell.messages.begin(), m_shell.messages.end(),
                            [](const engine_test::MessageBoxCall& box)
                            { return box.text == "Pipeline complete."; }),
              1);
    EXPECT_EQ(m_shell.stagesSet, std::vector<std::int32_t>{120});
}

TEST_F(EngineServerLinkTest, GraphsJoinTheListOnceWritten)
{
    // The server is asked to announce a graph whose file does not exist. The round trip after it
    // shows that the announcement has been dealt with, which gives the empty list its meaning.
    RequestEngineEcho("qxg", m_results + "/never_written001.png");
    ASSERT_TRUE(RoundTrip(7));
    EXPECT_TRUE(m_project->GetGraphList().GetPaths().empty());
    EXPECT_EQ(m_shell.graphPagesShown, 0);

    SaveEngineGraph(m_project, "Yield", "VARIATE [VALUES=5.1,4.8,5.3] Yield\nBOXPLOT [TITLE='Yield'] Yield\n",
                    "boxplot", false, true);
    FlushPendingScript();
    const std::string graph = m_results + "/Yield_boxplot001.png";
    ASSERT_TRUE(PumpUntil([this] { return !m_project->GetGraphList().GetPaths().empty(); }));
    EXPECT_EQ(m_project->GetGraphList().GetPaths(), std::vector<std::string>{graph});
    EXPECT_EQ(m_shell.graphPagesShown, 1);
    // These eight bytes are the signature that opens every PNG file, so the check tells a real
    // image from an empty placeholder.
    EXPECT_EQ(engine_test::ReadFile(graph).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The next graph of the same name takes the next number.
    std::string next;
    // Number 1 is asked for, but Yield_boxplot001.png is on disk now, so the result is 2.
    EXPECT_EQ(MakeGraphFileName(m_project, &next, "Yield", "boxplot", 1), 2);
}

TEST_F(EngineServerLinkTest, OutputIsRtfWhenTheSettingSaysSo)
{
    DispatchScript("PRINT 'plain'\n", true, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(PumpUntil([this] { return Contains(m_shell.output, "PRINT 'plain'"); }));
    EXPECT_FALSE(Contains(m_shell.output, "{\\rtf1"));

    // The option belongs to the server's settings, so the mode is switched for this one write and
    // then set back; left in server mode, later reads by the program would look under the wrong
    // key.
    SetRegistryMode(kRegistryServerMode);
    ASSERT_EQ(WriteRegistryInt("Options", "RTFOutput", 1), kRegistryOk);
    SetRegistryMode(kRegistryProgramMode);
    // Without the clearing, the first entry would still be the plain output of the earlier script.
    m_shell.outputFiles.clear();
    // The server was started by the first script and is still running, so the new setting has to
    // take effect without a restart.
    DispatchScript("PRINT 'rich {text}'\n", true, kNoNodeType);
    FlushPendingScript();
    ASSERT_TRUE(PumpUntil([this] { return !m_shell.outputFiles.empty(); }));
    // A reverse search limited to position 0 can only match at the start, so this checks how the
    // text begins and not merely that it holds the mark.
    EXPECT_EQ(m_shell.outputFiles[0].rfind("{\\rtf1", 0), 0u) << m_shell.outputFiles[0];
    EXPECT_TRUE(Contains(m_shell.outputFiles[0], "PRINT 'rich \\{text\\}'\\par")) << m_shell.outputFiles[0];
}

// A forked child connects to the endpoint and sends a well-formed status line for stage 55. It
// gets the answer 0, and the stage is not set, because the child is not the engine server.
TEST_F(EngineServerLinkTest, MessagesFromAnotherProcessAreIgnored)
{
    ASSERT_EQ(RequestEngineServer(), 1);
    const pid_t child = ::fork();
    // The child leaves through _exit on each path. A normal return would run the fixture's
    // destructors in the child too, and its copy of the server stopper could end the server that
    // the parent still uses.
    if (child == 0)
    {
        platform::EndpointClient intruder;
        if (!intruder.Connect(m_server.client().Path()))
            ::_exit(90);
        // The exit status carries the outcome to the parent: 90 for no connection, 91 for no
        // answer within 5 seconds, otherwise the value the program returned.
        const std::optional<std::int64_t> result =
            intruder.SendData(ENGMSG_STATUS_CODE, std::string("@qxp id=55") + '\0', 5s);
        ::_exit(result ? static_cast<int>(*result) : 91);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // The parent has to go on serving the endpoint while it waits. A blocking waitpid would leave
    // the child's message unanswered until its time-out, and it would exit with 91.
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the message was not handled";
    // The real server is still heard afterwards, and its 56 is the only stage set.
    EXPECT_TRUE(RoundTrip(56));
    EXPECT_EQ(m_shell.stagesSet, std::vector<std::int32_t>{56});
}

TEST_F(EngineServerLinkTest, TheServerQuitsOnMessage1027)
{
    ASSERT_EQ(RequestEngineServer(), 1);
    // The process number is taken before the message is posted, because it reads as 0 once the
    // server has gone.
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    ASSERT_TRUE(PostToEngineServer(eProgramEnds, 0, 0));
    EXPECT_TRUE(WaitForEnd(server, 3s));
    // The connection to the server that has gone is not taken for a server.
    EXPECT_EQ(FindEngineWindow(eEngineServerWindow), "");
    EXPECT_EQ(EngineServerProcessId(), 0);
}

TEST_F(EngineServerLinkTest, TheServerEndsWhenTheProgramHasGone)
{
    ASSERT_EQ(RequestEngineServer(), 1);
    // Waiting for the ready message makes sure that the server is connected, so that the closing
    // below is a loss it can notice.
    ASSERT_TRUE(PumpUntil([] { return !IsEngineStartRequested(); }));
    const pid_t server = EngineServerProcessId();
    m_server.client().Close();
    EXPECT_TRUE(WaitForEnd(server, 3s));
}

// A server that the program greets but that cannot connect back (here the program serves no
// endpoint it could connect to) is a clear error once the connect time limit is over, not
// silence: the server is stopped, the user is told, and the next script starts a new server.
TEST(EngineServerConnectLimit, AServerThatNeverConnectsIsStoppedWithAClearError)
{
    EngineLinkEnvironment environment{MIRELTA_BIN_DIR};
    // Declared after the environment and therefore destroyed before it, so a server left over by a
    // failed check is stopped while the environment still exists.
    ServerStopper stopper;
    // The limit is cut to one second so that the test can outlast it with a short sleep.
    ASSERT_EQ(WriteRegistryInt("Options", "EngineConnectTimeout", 1), kRegistryOk);
    ASSERT_EQ(EngineConnectTimeout(), 1s);
    CreateCurrentProject(CProject::eSEA);
    DispatchScript("PRINT 'nobody hears this'\n", true, kNoNodeType);
    FlushPendingScript();
    const pid_t server = EngineServerProcessId();
    ASSERT_GT(server, 0);
    EXPECT_TRUE(IsAwaitingEngineServer());
    EXPECT_FALSE(CheckEngineServer()) << "within the limit the server may still connect";
    EXPECT_TRUE(environment.shell().messages.empty());

    // The 1200 ms run past the limit of one second with a small margin; no pumping is needed, as
    // no endpoint exists here.
    std::this_thread::sleep_for(1200ms);
    // The check returns true only on the call that gives up on the server. That call also stops
    // the process, shows the message and ends the waiting state, which is why the next one returns
    // false and adds no second message.
    EXPECT_TRUE(CheckEngineServer());
    ASSERT_EQ(environment.shell().messages.size(), 1u);
    EXPECT_EQ(environment.shell().messages[0].text, EngineServerNotConnectedText(1s));
    EXPECT_EQ(environment.shell().messages[0].kind, 2) << "an error";
    EXPECT_NE(environment.shell().messages[0].text.find("did not connect to the program within 1 seconds"),
              std::string::npos);
    EXPECT_TRUE(WaitForEnd(server, 3s)) << "the server that never connected is stopped";
    EXPECT_FALSE(IsAwaitingEngineServer());
    EXPECT_EQ(FindEngineWindow(eEngineServerWindow), "");
    EXPECT_FALSE(CheckEngineServer()) << "told once";
    EXPECT_EQ(environment.shell().messages.size(), 1u);
}

} // namespace

/*
 * Checks how engine scripts are buffered, sent and announced to the engine server, and what the
 * request builders put into them. A script usually goes into the pending buffer, is handed over by
 * a flush and is then read back from a fake server that lives inside the test. A recording shell
 * keeps the messages, echoes and busy cursors that the calls cause along the way. The pending
 * script and the report path outlast a single call, so a test that makes several requests flushes
 * between them. Under the R engine the same dispatch calls fill a job queue instead.
 */
#include "core/exceptions.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "platform/server_temp_names.h"
#include "platform/special_folders.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <unistd.h>

namespace
{

using engine_test::EngineLinkEnvironment;
using engine_test::FakeEngineServer;

// Spells out the expected script by hand, so the builder is compared with fixed text and not with
// itself. The value goes in as given: a caller whose value has a quote must pass it already
// doubled. Long lines are left unbroken, so tests that read the script after dispatch wrap this
// text first.
std::string StatusRequest(const std::string& code, const std::string& value)
{
    return "SET [IN=*]\n"
           "DELETE [redefine=y] _result_\n"
           "PRINT [ch=_result_;ip=*;sq=y] '@" +
           code + " id=" + value +
           "';FIELD=1;DEC=0;SKIP=0\n"
           "%SEND _result_\n"
           "DELETE [redefine=y] _result_\n";
}

TEST(StatusRequestTest, LinesOfTheRequest)
{
    EXPECT_EQ(BuildStatusRequest("qxe", "7"), StatusRequest("qxe", "7"));
    // A request without a code or without a value comes back empty, not as a script with a gap in
    // it.
    EXPECT_EQ(BuildStatusRequest("", "7"), "");
    EXPECT_EQ(BuildStatusRequest("qxe", ""), "");
    // A quote in a value cannot end the engine string.
    EXPECT_EQ(BuildStatusRequest("qld", "O'Hara"), StatusRequest("qld", "O''Hara"));
}

class ScriptDispatchTest : public testing::Test
{
protected:
    EngineLinkEnvironment m_environment;
    // Refers into m_environment, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_F(ScriptDispatchTest, NamesCarryTheServerVersion)
{
    EXPECT_EQ(EngineWindowClass(eEngineServerWindow), "Quarnel Server 22.1");
    EXPECT_EQ(EngineWindowClass(eEngineClientWindow), "Quarnel Client 22.1");
    EXPECT_EQ(EngineWindowTitle(eEngineClientWindow), "Mirelta");
    EXPECT_EQ(EngineWindowClass(eGraphicsEditorWindow), "Quarnel Graphics Editor 22.1");
    // The prefix joins the letter, the version without its dot and the suffix: 'Q', 22.1 and "C"
    // give "Q221C".
    EXPECT_EQ(platform::MakeTempPrefix('Q', "C"), "Q221C");
    EXPECT_EQ(FindEngineWindow(0), "");
    EXPECT_EQ(FindEngineWindow(5), "");

    // The version is taken from the server folder, and a folder that shows none gives 0.0. This
    // step stays last because the names above need the folder that carries 22.1.
    SetEngineServerFolder(m_environment.scratch() / "no-version-here");
    EXPECT_EQ(MakeVersionedName("Quarnel Server"), "Quarnel Server 0.0");
}

// The endpoint has the client's class but a longer title than EngineWindowTitle gives, so only a
// search by class can find it. The lookup before Listen shows that nothing else answers to that
// class.
TEST_F(ScriptDispatchTest, FindsAWindowByItsClassWhenTheTitleDiffers)
{
    EXPECT_EQ(FindEngineWindow(eEngineClientWindow), "");
    platform::EndpointServer renamed(platform::EndpointHandlers{});
    ASSERT_TRUE(renamed.Listen(EngineWindowClass(eEngineClientWindow), "Mirelta - Project 1"));
    EXPECT_EQ(FindEngineWindow(eEngineClientWindow), renamed.Path());
}

TEST_F(ScriptDispatchTest, DispatchCollectsAndFlushSendsWhileNowOvertakes)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    DispatchScript("PRINT 'first'\n", false, 3);
    EXPECT_EQ(GetPendingScript(), "PRINT 'first'\n");
    // Goes straight to the server and leaves the pending buffer alone, so 'second' arrives before
    // 'first' although it was dispatched later.
    DispatchScriptNow("PRINT 'second'\n", true, 3);
    FlushPendingScript();
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_EQ(server.TakeScripts(), (std::vector<std::string>{"PRINT 'second'\n", "PRINT 'first'\n"}));
    // Only the first script is echoed: passing true as the second argument keeps a script out of
    // the input window.
    EXPECT_EQ(m_shell.inputEcho, "PRINT 'first'\n");
    EXPECT_EQ(m_shell.busyCursors, 1);

    // An empty buffer sends nothing.
    FlushPendingScript();
    EXPECT_TRUE(server.TakeScripts().empty());
}

TEST_F(ScriptDispatchTest, LongLinesAreBrokenForTheServerAndTheEcho)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    const std::string longLine = "PRINT " + std::string(150, 'x') + "\n";
    const std::string wrapped = WrapLongLines(longLine, kWrapMinimumLength);
    // If wrapping changed nothing, the comparisons below would pass without showing which text was
    // broken.
    ASSERT_NE(wrapped, longLine);

    DispatchScript(longLine, false, 12);
    EXPECT_EQ(m_shell.inputEcho, wrapped);
    FlushPendingScript();
    m_shell.inputEcho.clear();
    DispatchScriptNow(longLine, false, 12);
    // The buffered path echoes the wrapped text, while the immediate path echoes the script as it
    // was passed. The server gets the wrapped form from both.
    EXPECT_EQ(m_shell.inputEcho, longLine);
    EXPECT_EQ(server.TakeScripts(), (std::vector<std::string>{wrapped, wrapped}));
}

TEST_F(ScriptDispatchTest, ScriptFilesFollowEachOtherAndAreAnnouncedBy1025)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    PostScriptToServer("A\n");
    PostScriptToServer("B\n");
    server.Pump();
    ASSERT_EQ(server.messages.size(), 2u);
    const auto& [message1, number1, lParam1] = server.messages[0];
    const auto& [message2, number2, lParam2] = server.messages[1];
    EXPECT_EQ(message1, eScriptWaiting);
    EXPECT_EQ(message2, eScriptWaiting);
    // Each script has a file of its own, and the message carries only the file's number.
    // Consecutive numbers keep the second script from overwriting the first before the server has
    // read it.
    EXPECT_EQ(number2, number1 + 1);
    EXPECT_EQ(lParam1, 0);
    std::string path;
    // The path is rebuilt from the announced number and the versioned prefix, so both sides must
    // form the prefix in the same way to meet at the same file.
    ASSERT_TRUE(platform::MakeTempFileName(static_cast<std::uint32_t>(number1), path, "Q221C"));
    EXPECT_EQ(engine_test::ReadFile(path), "A\n");
    // The file may be read and written by its owner and by nobody else, which is mode 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(server.TakeScripts().size(), 2u);
}

TEST_F(ScriptDispatchTest, AScriptFileThatCannotBeMadeIsNotAnnounced)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    // The private temporary folder cannot be had when a file stands in its place.
    const std::string tempFolder = platform::PrivateTempFolder();
    // The folder has to go first, since a plain file cannot be written where a directory stands.
    std::filesystem::remove_all(tempFolder);
    engine_test::WriteFile(tempFolder, "");

    PostScriptToServer("PRINT 'lost'\n");
    server.Pump();
    // An announcement without a file would send the server to a script that does not exist, so the
    // user gets an error and the server hears nothing.
    EXPECT_TRUE(server.messages.empty());
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text, "Cannot open server tempfile.");
    EXPECT_EQ(m_shell.messages[0].kind, 2);
    // The blocking file is taken away again, so that the folder can be made when a later test
    // needs it.
    std::filesystem::remove(tempFolder);
}

// No fake server listens here, so posting a script has to start the real program, and that fails.
// The two messages tell a missing executable from a missing folder.
TEST_F(ScriptDispatchTest, ServerStartFailuresAreReportedAndTheScriptDropped)
{
    PostScriptToServer("PRINT 'dropped'\n");
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text, "Unable to locate executable file.");
    EXPECT_EQ(m_shell.messages[0].kind, 2);
    EXPECT_EQ(m_shell.busyCursors, 1);
    // A failed start must not stay marked as requested, or the program would seem to be still
    // waiting for a server that never comes.
    EXPECT_FALSE(IsEngineStartRequested());

    SetEngineServerFolder(m_environment.scratch() / "missing-folder");
    // The result is also 0 when a server already runs, so the message is what shows the failure.
    EXPECT_EQ(RequestEngineServer(), 0);
    EXPECT_EQ(m_shell.messages.back().text, "Unable to locate executable path.");
}

TEST_F(ScriptDispatchTest, OnlyTheServerIsWaitedFor)
{
    const std::string folder = m_environment.scratch() / "server";
    engine_test::WriteFile(folder + "/viewer", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(folder + "/viewer", std::filesystem::perms::owner_all);
    // The viewer exits at once and opens no window. A start that waited for one could not succeed,
    // so the true result shows that the call returns without waiting.
    EXPECT_TRUE(StartEngineServer("viewer", "Quarnel Graphics Viewer"));
    EXPECT_TRUE(m_shell.messages.empty());
}

TEST_F(ScriptDispatchTest, AServerThatRunsIsNotStartedAgain)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    EXPECT_EQ(RequestEngineServer(), 0);
    EXPECT_TRUE(m_shell.messages.empty());
    // The fake server runs inside the test process, so the process found behind the endpoint is
    // the test itself.
    EXPECT_EQ(EngineServerProcessId(), ::getpid());
}

// The buffer collects, so each request is flushed away before the next is compared with a full
// script.
TEST_F(ScriptDispatchTest, EchoRequests)
{
    RequestEngineEcho("qxg", "/r/Yield_boxplot001.png");
    EXPECT_EQ(GetPendingScript(), "SET [IN=*]\n"
                                  "TXCONSTRUCT [TEXT=_result_] '@qxg =''/r/Yield_boxplot001.png'''\n"
                                  "%SEND _result_\n");
    FakeEngineServer server;
    FlushPendingScript();
    server.TakeScripts();

    RequestEngineEchoWithFolder("qxqa", "Env 1", "C:\\results\\qa");
    // Backslashes in the folder become forward slashes. The fields stand inside an outer engine
    // string, which is why their own quotes are doubled.
    EXPECT_EQ(GetPendingScript(), "SET [IN=*]\n"
                                  "TXCONSTRUCT [TEXT=_result_] '@qxqa =''Env 1'', Work=''C:/results/qa'''\n"
                                  "%SEND _result_\n");
    FlushPendingScript();
    server.TakeScripts();

    // A quote in the label or the folder comes back doubled inside its field.
    RequestEngineEchoWithFolder("qxqb", "O'Brien", "/r/O'Brien");
    // The quote is doubled once for the field and once more for the string around it: O'Brien
    // becomes O''Brien and then O''''Brien.
    EXPECT_NE(GetPendingScript().find(
                  "TXCONSTRUCT [TEXT=_result_] '@qxqb =''O''''Brien'', Work=''/r/O''''Brien'''\n"
                  "%SEND _result_\n"),
              std::string::npos)
        << GetPendingScript();
    FlushPendingScript();
    server.TakeScripts();

    RequestEngineEcho("qxg", "");
    RequestEngineEcho("", "x");
    RequestEngineEchoWithFolder("qxqa", "Env", "");
    // One empty argument is enough to drop the whole request, so none of the three calls leaves
    // anything in the buffer.
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_EQ(m_shell.inputEcho, "");
}

TEST_F(ScriptDispatchTest, PipelineCompleteNoticeUnderEachEngine)
{
    RequestPipelineCompleteNotice(7);
    EXPECT_EQ(GetPendingScript(), WrapLongLines(StatusRequest("qxe", "7"), kWrapMinimumLength));
    FakeEngineServer server;
    FlushPendingScript();
    server.TakeScripts();
}

TEST_F(ScriptDispatchTest, SendStatusRequestFlushesAtOnce)
{
    FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    DispatchScript("PRINT 'before'\n", true, 12);
    SendStatusRequest("qld", "0");
    EXPECT_EQ(GetPendingScript(), "");
    // The status request joins the script already waiting and then flushes, so the server receives
    // one script with 'before' at its head, not two.
    EXPECT_EQ(server.TakeScripts(),
              (std::vector<std::string>{"PRINT 'before'\n" +
                                        WrapLongLines(StatusRequest("qld", "0"), kWrapMinimumLength)}));
}

class RecordingRJobServices : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject*) override { return folder; }
    void EchoToInputWindow(const std::string& text) override { echoes.push_back(text); }
    // Passes the exit code on unchanged, so this recorder never alters the outcome of a job.
    int OnNodeFinished(int exitCode, int) override { return exitCode; }

    std::string folder;
    std::vector<std::string> echoes;
};

TEST_F(ScriptDispatchTest, UnderRScriptsBecomeJobsUnchanged)
{
    RecordingRJobServices services;
    services.folder = m_environment.scratch() / "r-results";
    SetRJobServices(&services);
    SetRInstallationPath(m_environment.scratch() / "no-R-here");
    CreateCurrentProject(CProject::eGxE);
    SetStatsEngine(std::make_unique<CRStatsEngine>());

    // Longer than the 150-letter line that is broken for the engine server, so an unbroken echo
    // shows that jobs skip the wrapping.
    const std::string longScript = "x <- c(" + std::string(200, '1') + ")\n";
    EXPECT_TRUE(DispatchScript(longScript, false, 6));
    EXPECT_TRUE(DispatchScriptNow("y <- 1\n", false, 8));
    RequestPipelineCompleteNotice(7);
    // The two scripts make two jobs; the completion notice adds none under R.
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 2u);
    // The jobs show their scripts themselves, unbroken; nothing waits for the engine server.
    EXPECT_EQ(services.echoes, (std::vector<std::string>{longScript, "y <- 1\n"}));
    EXPECT_EQ(m_shell.inputEcho, "");
    EXPECT_EQ(GetPendingScript(), "");

    // No Rscript here: the first job cannot start, and the queue is emptied.
    EXPECT_THROW(GetDispatchQueue().RunAll(), CQXException);
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

class ReportDisplayTest : public ScriptDispatchTest
{
protected:
    // Adds three environments, the first `active` of them switched on: with 2, E0 and E1 are
    // active and E2 is not. Kinds other than eSEA and eSEQTL get no environments, and `active` is
    // then ignored.
    CProject* ProjectWithEnvironments(std::int32_t kind, int active)
    {
        CProject* project = CreateCurrentProject(kind);
        CEnvironments* environments = kind == CProject::eSEA     ? &project->GetSEAPipeline()->environments
                                      : kind == CProject::eSEQTL ? &project->GetSEQTLPipeline()->environments
                                                                 : nullptr;
        for (int i = 0; environments != nullptr && i < 3; ++i)
            environments->Add(CEnvironment("E" + std::to_string(i), "", i < active));
        return project;
    }

    // Empties the pending buffer through a short-lived server, so that the next check sees only
    // the script of the next request.
    void Flush()
    {
        FakeEngineServer server;
        FlushPendingScript();
        server.TakeScripts();
    }
};

TEST_F(ReportDisplayTest, KeepsThePathAndAsksForTheReport)
{
    const std::string longPath = "/results/" + std::string(300, 'r') + "/GxE_report.htm";
    ProjectWithEnvironments(CProject::eGxE, 0);
    RequestReportDisplay(longPath, true);
    EXPECT_EQ(GetReportPath(), longPath);
    // The path is kept on the program's side and the script carries only the fixed code, so a path
    // of over 300 characters is never cut by line wrapping.
    EXPECT_EQ(GetPendingScript(), WrapLongLines(StatusRequest("qxr", "qxr"), kWrapMinimumLength));
    Flush();
}

using case_names::operator<<;

struct SkipCase
{
    const char* name;
    std::int32_t kind;
    int activeEnvironments;
    bool skip;
    // Whether the second report replaces the first.
    bool kept;
};

// Takes the parameter interface alone, because TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class ReportSkipTest : public ReportDisplayTest, public testing::WithParamInterface<SkipCase>
{
};

TEST_P(ReportSkipTest, SkipsOnlyForSeveralActiveEnvironments)
{
    const SkipCase& c = GetParam();
    ProjectWithEnvironments(c.kind, c.activeEnvironments);
    // A first report with skipping off gives a known path to fall back on. In SeaTwoActive the
    // second request is skipped, so the path stays "/before.htm" and the buffer stays empty.
    RequestReportDisplay("/before.htm", false);
    ASSERT_EQ(GetReportPath(), "/before.htm");
    Flush();
    RequestReportDisplay("/after.htm", c.skip);
    EXPECT_EQ(GetReportPath(), c.kept ? "/after.htm" : "/before.htm");
    EXPECT_EQ(GetPendingScript().empty(), !c.kept);
    Flush();
}

// One and two active environments lie on either side of the limit; the same two without the skip
// flag show that the count alone skips nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ReportSkipTest,
                         testing::Values(SkipCase{"SeaOneActive", CProject::eSEA, 1, true, true},
                                         SkipCase{"SeaTwoActive", CProject::eSEA, 2, true, false},
                                         SkipCase{"SeaTwoActiveNoSkip", CProject::eSEA, 2, false, true},
                                         SkipCase{"QtlThreeActive", CProject::eSEQTL, 3, true, false},
                                         SkipCase{"GxE", CProject::eGxE, 0, true, true}),
                         engine_test::CaseName<SkipCase>);

TEST_F(ReportDisplayTest, NothingWithoutAProject)
{
    CreateCurrentProject(CProject::eGxE);
    RequestReportDisplay("/kept.htm", false);
    Flush();
    DeleteCurrentProject();
    RequestReportDisplay("/other.htm", false);
    // Without a project the request is ignored as a whole: neither the stored path nor the buffer
    // changes.
    EXPECT_EQ(GetReportPath(), "/kept.htm");
    EXPECT_EQ(GetPendingScript(), "");
}

} // namespace

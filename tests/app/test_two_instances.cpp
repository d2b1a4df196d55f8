// A second start of the program hands its command line to the running one: this test program
// plays the running instance and starts the built program as the second.

#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/program_parts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/endpoint_client.h"
#include "platform/process.h"
#include "tests/app/app_test_support.h"
#include "toolkit/task_window.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using testsupport::MainWindowTest;
using testsupport::WaitUntil;

namespace
{

class TwoInstancesTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Watch what reaches the hook, then let the program's hook handle it.
        frame->SetNativeHook(
            [this](toolkit::TaskWindow* window, const toolkit::NativeMessage& message)
            {
                if (message.message == kMessageForwardedCommandLine)
                    handedOver.push_back(message.data);
                return MainFrameHook(window, message);
            });
        parts.Clear();
    }

    // Runs the built program with the arguments and the test's folders; its exit code.
    int RunSecondInstance(const std::vector<std::string>& arguments)
    {
        platform::ProcessOptions options;
        options.program = std::string(MIRELTA_BIN_DIR) + "/mirelta";
        options.arguments = arguments;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            options.environment.emplace_back(name, std::getenv(name));
        options.environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
        platform::Process second;
        EXPECT_TRUE(second.Start(options)) << second.Error();
        // The running instance must go on serving its endpoint meanwhile.
        EXPECT_TRUE(WaitUntil([&] { return second.WaitFor(std::chrono::milliseconds(0)); }, 30000));
        return second.ExitCode().value_or(-1);
    }

    std::vector<std::string> handedOver;
};

} // namespace

TEST_F(TwoInstancesTest, ASecondStartWithAProjectMakesTheFirstOpenIt)
{
    const std::string project = environment->Folder().File("field trial.xml");
    std::ofstream(project) << "<MireltaProject/>";

    EXPECT_EQ(RunSecondInstance({"-project=" + project}), 0);
    ASSERT_TRUE(WaitUntil([&] { return !handedOver.empty(); }));
    EXPECT_EQ(handedOver, std::vector<std::string>{"-project=\"" + project + "\""});
    EXPECT_EQ(parts.calls, std::vector<std::string>{"OpenProjectFile " + project});
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TwoInstancesTest, TheProgramsOwnPartsOpenAProjectHandedOverByASecondStart)
{
    ProgramShellParts program;
    InstallShellParts(&program);
    InitAnalysisOptions();
    const std::string project = environment->Folder().File("trial.xml");
    std::filesystem::copy_file(std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/trial.xml",
                               project);

    EXPECT_EQ(RunSecondInstance({"-project=" + project}), 0);
    const bool opened = WaitUntil([] { return GetCurrentProject() != nullptr; });
    InstallShellParts(&parts);
    ASSERT_TRUE(opened);
    EXPECT_EQ(GetCurrentProject()->GetProjectFile(), project);
    EXPECT_EQ(GetCurrentProject()->GetKind(), CProject::eSEA);
    EXPECT_TRUE(host.Boxes().empty());
    DeleteCurrentProject();
}

TEST_F(TwoInstancesTest, ASecondStartWithoutArgumentsOnlyRaisesTheFirst)
{
    EXPECT_EQ(RunSecondInstance({}), 0);
    ASSERT_TRUE(WaitUntil([&] { return !handedOver.empty(); }));
    EXPECT_EQ(handedOver, std::vector<std::string>{""});
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(TwoInstancesTest, OnlyTheEngineServersPrivateMessagesArePostedToTheFrame)
{
    const std::optional<std::string> path = platform::FindEndpoint(MainWindowClassName(), kMainWindowTitle);
    ASSERT_TRUE(path);
    platform::EndpointClient client;
    ASSERT_TRUE(client.Connect(*path));

    // This process is not the engine server: nothing it posts is heard.
    ASSERT_TRUE(client.Post(kMessageServerOutputFile, 5, 0));
    ASSERT_TRUE(client.Post(toolkit::kMessageEndSession, 1, 0));
    ASSERT_TRUE(client.Post(toolkit::kMessageCommand, 384, 0));
    WaitUntil([] { return false; }, 200);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(toolkit::IsValidWindow(frame.data()));

    // As the engine server it is heard, but only with 1125 and 1126.
    parts.serverProcess = static_cast<long>(::getpid());
    ASSERT_TRUE(client.Post(toolkit::kMessageCommand, 384, 0));
    ASSERT_TRUE(client.Post(kMessageServerOutputFile, 9, 0));
    ASSERT_TRUE(WaitUntil([&] { return parts.Called("AppendServerOutputFile 9"); }));
    EXPECT_FALSE(parts.Called("NewProjectCommand"));

    // A data message waits for its answer, so it is sent from another thread while this one serves.
    std::optional<int64_t> answer;
    std::thread sender([&]
                       { answer = client.SendData(9013, "@qxp id=120", std::chrono::milliseconds(5000)); });
    WaitUntil(
        [&] {
            return parts.Called("DispatchEngineMessage " + std::to_string(::getpid()) + " 9013 @qxp id=120");
        });
    sender.join();
    EXPECT_EQ(answer, std::optional<int64_t>(1));
}

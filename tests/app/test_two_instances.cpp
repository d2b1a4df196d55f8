// A second start of the program hands its command line to the running one: this test program
// plays the running instance and starts the built program as the second.

#include "app/instance_link.h"
#include "app/main_frame_hook.h"
#include "app/program_parts.h"
#include "app/toolbar.h"
#include "core/command_line.h"
#include "core/registry_settings.h"
#include "engine/fault_counter.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "platform/endpoint_client.h"
#include "platform/process.h"
#include "platform/server_temp_names.h"
#include "tests/app/app_test_support.h"
#include "tests/app/awkward_paths.h"
#include "toolkit/task_window.h"
#include "toolkit/tool_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <unistd.h>

using testsupport::MainWindowTest;
using testsupport::WaitUntil;

namespace
{

// The built program with the test's folders, started in the folder (ours when empty).
platform::ProcessOptions ProgramOptions(const std::vector<std::string>& arguments, const std::string& folder)
{
    platform::ProcessOptions options;
    options.program = std::string(MIRELTA_BIN_DIR) + "/mirelta";
    options.arguments = arguments;
    options.workingFolder = folder;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        options.environment.emplace_back(name, std::getenv(name));
    options.environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
    return options;
}

void CopyExample(const std::string& folder)
{
    for (const char* file : {"trial.xml", "trial.csv"})
        std::filesystem::copy_file(std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/" + file,
                                   folder + "/" + file);
}

// Whether the process's main thread sleeps in a timed wait (the hand-over's pause between looks).
bool IsSleeping(pid_t process)
{
    std::ifstream wchan("/proc/" + std::to_string(process) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    return where.find("nanosleep") != std::string::npos;
}

QAction* MenuAction(toolkit::TaskWindow* frame, long id)
{
    return frame->Frame()->menuBar()->findChild<QAction*>(QString::number(id));
}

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
    int RunSecondInstance(const std::vector<std::string>& arguments,
                          const std::string& folder = std::string())
    {
        platform::Process second;
        EXPECT_TRUE(second.Start(ProgramOptions(arguments, folder))) << second.Error();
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
    // Opened in place of the current project, as the Open command opens it.
    EXPECT_EQ(parts.calls,
              (std::vector<std::string>{"ClearTextWindows", "ShowDocumentTab Analysis Pipeline",
                                        "OpenProjectFile " + project, "ShowDocumentTab Analysis Pipeline"}));
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TwoInstancesTest, TheProgramsOwnPartsOpenAProjectHandedOverByASecondStart)
{
    ProgramShellParts program;
    InstallShellParts(&program);
    InitAnalysisOptions();
    CopyExample(environment->Folder().Path());
    const std::string project = environment->Folder().File("trial.xml");
    for (long id : {1007L, 1009L, 1010L, 1026L, 1030L})
        EXPECT_FALSE(MenuAction(frame, id)->isEnabled()) << id;

    // A path relative to the folder the second start runs in.
    EXPECT_EQ(RunSecondInstance({"-project=trial.xml"}, environment->Folder().Path()), 0);
    const bool opened = WaitUntil([] { return GetCurrentProject() != nullptr; });
    ASSERT_TRUE(opened);
    EXPECT_EQ(handedOver, std::vector<std::string>{"-project=" + project});
    EXPECT_EQ(GetCurrentProject()->GetProjectFile(), project);
    EXPECT_EQ(GetCurrentProject()->GetKind(), CProject::eSEA);
    // The example has no data store of the engine language beside it, and the opening says so.
    ASSERT_EQ(host.BoxTexts().size(), 1u) << host.BoxTexts()[0];
    EXPECT_NE(host.BoxTexts()[0].find("Project > Add Data"), std::string::npos) << host.BoxTexts()[0];
    // The menus and the tool bar follow the project the second start opened.
    for (long id : {1007L, 1009L, 1010L, 1026L, 1030L})
        EXPECT_TRUE(MenuAction(frame, id)->isEnabled()) << id;
    EXPECT_TRUE(frame->Tools()->IsButtonEnabled(kToolbarSaveProject));
    EXPECT_TRUE(frame->Tools()->IsButtonEnabled(kToolbarAddToProject));
    DeleteCurrentProject();
    InstallShellParts(&parts);
}

TEST_F(TwoInstancesTest, AwkwardPathsOfASecondStartArriveWholeInTheFirst)
{
    // Each name given relative to the second start's folder, plainly or after "-project=": the
    // first must open exactly these files, in order, and nothing a name could smuggle in.
    const testsupport::TemporaryFolder& folder = environment->Folder();
    for (const char* decoy : {"y.xml", "fj"})
        std::ofstream(folder.File(decoy)) << "<MireltaProject/>";
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
    for (const testsupport::AwkwardName& awkward : testsupport::AwkwardFileNames())
    {
        testsupport::MakeAwkwardFile(folder.Path(), awkward.name);
        // Given relative, a name that starts with an option's name is that option.
        arguments.push_back(awkward.name[0] == '-' || arguments.size() % 2 == 1 ? "-project=" + awkward.name
                                                                                : awkward.name);
        expected.push_back("OpenProjectFile " + folder.File(awkward.name));
    }
    EXPECT_EQ(RunSecondInstance(arguments, folder.Path()), 0);
    ASSERT_TRUE(WaitUntil([&] { return parts.Called(expected.back()); }, 10000));
    std::vector<std::string> opened;
    for (const std::string& call : parts.calls)
        if (call.rfind("OpenProjectFile ", 0) == 0)
            opened.push_back(call);
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(host.Boxes().empty()) << host.BoxTexts()[0];
}

TEST_F(TwoInstancesTest, ASecondStartWithoutArgumentsOnlyRaisesTheFirst)
{
    frame->Frame()->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return frame->IsMinimized(); }));
    EXPECT_EQ(RunSecondInstance({}), 0);
    ASSERT_TRUE(WaitUntil([&] { return !handedOver.empty(); }));
    EXPECT_EQ(handedOver, std::vector<std::string>{""});
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(WaitUntil([&] { return !frame->IsMinimized(); })) << "the first came back from the task bar";
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(TwoInstancesTest, ASecondStartEndsWithAFailureWhenTheFirstEndsWithoutListening)
{
    // This process plays a first instance that holds the lock but has not opened its endpoint.
    MainWindowEndpoint().Close();
    platform::Process second;
    ASSERT_TRUE(second.Start(ProgramOptions({"-project=/data/trial.xml"}, std::string()))) << second.Error();
    // Released before the second looked at the lock, the lock would make it the first instance;
    // it sleeps between its looks for the endpoint only once it waits for the first.
    ASSERT_TRUE(WaitUntil([&] { return IsSleeping(second.Id()); }, 30000)) << "the second start never waited";
    WaitUntil([] { return false; }, 300);
    EXPECT_FALSE(second.WaitFor(std::chrono::milliseconds(0))) << "it waits while the first starts";
    ReleaseInstanceLock();
    ASSERT_TRUE(WaitUntil([&] { return second.WaitFor(std::chrono::milliseconds(0)); }, 10000));
    EXPECT_EQ(second.ExitCode(), std::optional<int>(1));
    EXPECT_TRUE(handedOver.empty());
}

namespace
{

// The first instance is held in a box during its start-up (its command line names a file that
// is not there) while a second one starts. The first listens from the start of its start-up on
// (an engine server it starts meanwhile must reach it), so the second hands its command line over
// and ends; the first opens what it names only once its own start-up is over.
class StartUpBoxTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        project =
            std::string(MIRELTA_BIN_DIR) + "/../tests/startup-box-" + std::to_string(::getpid()) + ".xml";
        std::ofstream(project) << "<MireltaProject/>";
        SetProcessCommandLine("mirelta -project=/no/such/project.xml");
        host.OnBox(
            [this](const toolkit::MessageBoxRequest&)
            {
                EXPECT_TRUE(second.Start(ProgramOptions({"-project=" + project}, std::string())))
                    << second.Error();
                secondEndedDuringTheBox =
                    WaitUntil([&] { return second.WaitFor(std::chrono::milliseconds(0)); }, 30000);
                openedDuringTheBox = parts.Called("OpenProjectFile " + project);
            });
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        SetProcessCommandLine(std::string());
        MainWindowTest::TearDown();
        std::filesystem::remove(project);
    }

    std::string project;
    platform::Process second;
    bool secondEndedDuringTheBox = false;
    bool openedDuringTheBox = false;
};

} // namespace

TEST_F(StartUpBoxTest, ASecondStartDuringTheStartUpIsOpenedOnceTheStartUpIsOver)
{
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Cannot find associated file /no/such/project.xml."});
    EXPECT_TRUE(secondEndedDuringTheBox) << "the second start could not hand its command line over";
    EXPECT_EQ(second.ExitCode(), std::optional<int>(0));
    EXPECT_FALSE(openedDuringTheBox) << "the project was opened in the middle of the start-up";
    ASSERT_TRUE(WaitUntil([&] { return parts.Called("OpenProjectFile " + project); }));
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

namespace
{

// The dynamic loader named in the program file (its PT_INTERP); empty when it names none.
std::string DynamicLoaderOf(const std::string& program)
{
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::string();
    for (int index = 0; index < header.e_phnum; ++index)
    {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff +
                                               static_cast<std::uint64_t>(index) * header.e_phentsize));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment))
            return std::string();
        if (segment.p_type != PT_INTERP)
            continue;
        std::string path(segment.p_filesz, '\0');
        file.seekg(static_cast<std::streamoff>(segment.p_offset));
        if (!file.read(path.data(), static_cast<std::streamsize>(path.size())))
            return std::string();
        return path.substr(0, path.find('\0'));
    }
    return std::string();
}

// The name the kernel gives a process at its last exec: the file's name, cut to 15 bytes. A
// program that started itself again through /proc/self/exe would be called "exe".
std::string ProcessName(pid_t process)
{
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// How a user's desktop, a launcher script or a relocatable bundle starts the program.
enum class StartKind
{
    Directly,
    ThroughTheDynamicLoader
};

// A failing start names its kind.
std::ostream& operator<<(std::ostream& stream, StartKind kind)
{
    return stream << (kind == StartKind::Directly ? "Directly" : "ThroughTheDynamicLoader");
}

class RunningProgram : public ::testing::TestWithParam<StartKind>
{
};

} // namespace

// The program starts once, as it was started: by the file the caller ran, never replaced by a
// second start of its own, so that it starts through the dynamic loader (and under valgrind,
// which starts it the same way) as it starts directly.
TEST_P(RunningProgram, OpensARelativeProjectFromItsStartFolderAndCleansUpOnCtrlC)
{
    testsupport::ProgramEnvironment environment;
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    const std::string start = environment.Folder().File("trials");
    const std::string documents = environment.Folder().File("home") + "/Documents";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(documents);
    CopyExample(start);
    // A data store beside the project file, so that no notice of missing data holds the start-up
    // (the program's engine is the stand-in, which does not read it).
    std::ofstream(start + "/trial.qsv") << "data store";

    // The start-up moves into the documents folder before it reads the command line; a path
    // taken as relative to that folder would hold the start-up in "Cannot find associated file".
    platform::ProcessOptions options = ProgramOptions({"-project=trial.xml"}, start);
    options.environment.emplace_back("HOME", environment.Folder().File("home"));
    if (GetParam() == StartKind::ThroughTheDynamicLoader)
    {
        const std::string loader = DynamicLoaderOf(options.program);
        ASSERT_FALSE(loader.empty()) << options.program << " names no dynamic loader";
        options.arguments.insert(options.arguments.begin(), options.program);
        options.program = loader;
    }
    const std::string startedName = std::filesystem::path(options.program).filename().string().substr(0, 15);
    platform::Process program;
    ASSERT_TRUE(program.Start(options)) << program.Error();
    const bool listening = WaitUntil(
        [&]
        {
            const std::optional<std::string> path =
                platform::FindEndpoint(MainWindowClassName(), kMainWindowTitle);
            platform::EndpointClient client;
            return path && client.Connect(*path) && client.PeerProcessId() == program.Id();
        },
        30000);
    ASSERT_TRUE(listening) << "the program's start-up did not end";
    EXPECT_EQ(ProcessName(program.Id()), startedName) << "the started program was replaced";

    // Ctrl+C ends it as the end of the session does: the engine's files go, the counter is reset.
    const std::string leftOver =
        environment.ProgramTempFolder() + platform::MakeTempPrefix('Q', "S") + "1f.TMP";
    std::ofstream(leftOver) << "x";
    std::int32_t record = 0;
    ASSERT_EQ(SetFaultId(record, true), 1);
    IncrementFaultId();
    ASSERT_EQ(::kill(program.Id(), SIGINT), 0);
    ASSERT_TRUE(program.WaitFor(std::chrono::seconds(30)));
    EXPECT_EQ(program.ExitCode(), std::optional<int>(0));
    EXPECT_FALSE(std::filesystem::exists(leftOver));
    ASSERT_EQ(SetRegistryMode(kRegistryServerMode), kRegistryOk);
    std::int32_t faultId = 0;
    EXPECT_EQ(ReadRegistryInt("Options", "FaultId", 0, faultId), kRegistryOk);
    SetRegistryMode(kRegistryProgramMode);
    EXPECT_EQ(faultId, 1);
}

INSTANTIATE_TEST_SUITE_P(StartKinds, RunningProgram,
                         ::testing::Values(StartKind::Directly, StartKind::ThroughTheDynamicLoader),
                         [](const ::testing::TestParamInfo<StartKind>& start) {
                             return start.param == StartKind::Directly ? "Directly"
                                                                       : "ThroughTheDynamicLoader";
                         });

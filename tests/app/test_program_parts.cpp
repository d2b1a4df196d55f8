#include "app/program_parts.h"
#include "app/app_state.h"
#include "engine/engine_messages.h"
#include "engine/engine_shell.h"
#include "engine/node_run_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_data_services.h"
#include "tests/engine/engine_test_support.h"
#include "tests/toolkit/gui_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

namespace
{

class ProgramShellPartsTest : public testing::Test
{
protected:
    ProgramShellPartsTest() { InstallShellParts(&parts); }
    ~ProgramShellPartsTest() override
    {
        InstallShellParts(nullptr);
        DeleteCurrentProject();
    }

    testsupport::RecordingModalHost host;
    ProgramShellParts parts;
};

} // namespace

TEST_F(ProgramShellPartsTest, TheMenusSeeTheCurrentProject)
{
    EXPECT_FALSE(Parts().CurrentProject().open);
    CreateCurrentProject(CProject::eGxE);
    const ProjectState state = Parts().CurrentProject();
    EXPECT_TRUE(state.open);
    EXPECT_EQ(state.kind, CProject::eGxE);
    EXPECT_FALSE(state.tvxSession);
    Parts().CloseProject();
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_FALSE(Parts().CurrentProject().open);
}

TEST_F(ProgramShellPartsTest, TheExampleProjectOpensAsTheCurrentProject)
{
    // A copy, so that the data store the project is given lies in a scratch folder.
    testsupport::TemporaryFolder folder;
    for (const char* file : {"trial.xml", "trial.csv"})
        std::filesystem::copy_file(std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/" + file,
                                   folder.File(file));
    const std::string example = folder.File("trial.xml");
    Parts().InitAnalysisOptions();
    ASSERT_EQ(Parts().OpenProjectFile(example), 0) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKind(), CProject::eSEA);
    EXPECT_EQ(project->GetProjectFile(), example);
    EXPECT_EQ(project->GetOutputFolder(), folder.Path());
    EXPECT_EQ(project->GetDataStoreFile(), folder.Path() + "/Datastore.qsv");
    EXPECT_TRUE(host.Boxes().empty());
    Parts().CloseProject();
    EXPECT_EQ(GetCurrentProject(), nullptr);
}

// Without them every node would report that it did not run, and an opened project would draw no
// diagram.
TEST_F(ProgramShellPartsTest, TheProgramsPartsInstallTheNodeRunsAndTheProjectDataServices)
{
    EXPECT_NE(GetNodeRuns(), nullptr);
    EXPECT_NE(dynamic_cast<ProgramDataServices*>(&GetProjectDataServices()), nullptr);
}

TEST_F(ProgramShellPartsTest, AFileThatIsNoProjectOpensNothing)
{
    const std::string data = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/trial.csv";
    EXPECT_EQ(Parts().OpenProjectFile(data), 1);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProgramShellPartsTest, EngineMessagesFromAnotherProcessThanTheServerAreIgnored)
{
    EXPECT_FALSE(Parts().IsEngineServerProcess(::getpid()));
    EXPECT_FALSE(Parts().IsEngineServerProcess(0));
    const std::string box = "\x01"s + "Caption\0Text\0"s;
    EXPECT_EQ(Parts().DispatchEngineMessage(::getpid(), ENGMSG_MESSAGE_BOX, box), 0);
    EXPECT_EQ(Parts().DispatchEngineMessage(::getpid(), -1, box), 0);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProgramShellPartsTest, TheEngineLinksBoxesAreTheProgramsBoxes)
{
    GetEngineShell().ShowMessage("Cannot open server tempfile.", 2);
    ShowEngineMessageBox("\x02"s + "Quarnel fault\0Stopped\0"s);
    ASSERT_EQ(host.Boxes().size(), 2u);
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
    EXPECT_EQ(host.Boxes()[0].text, "Cannot open server tempfile.");
    EXPECT_EQ(host.Boxes()[1].title, "Quarnel fault");
    EXPECT_EQ(host.Boxes()[1].text, "Stopped");
    EXPECT_EQ(host.Boxes()[1].buttons, std::vector<toolkit::BoxButton>{toolkit::BoxButton::Ok});
}

// The engine link asks the shell to send the remembered working folder when the program has just
// started a server, and the frame's hook when a server started elsewhere greets the program.
TEST(ProgramShellPartsWorkingFolder, TheRememberedFolderReachesARunningServer)
{
    engine_test::EngineLinkEnvironment environment;
    testsupport::RecordingModalHost host;
    ProgramShellParts parts;
    InstallShellParts(&parts);
    AppState* state = CreateAppState();

    state->workingFolder = "/data/O'Hara trial";
    GetEngineShell().SendWorkingDirectory();
    Parts().SendWorkingDirectory("/data/other");
    EXPECT_TRUE(FindEngineWindow(eEngineServerWindow).empty()) << "no server is started for it";

    engine_test::FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    GetEngineShell().SendWorkingDirectory();
    Parts().SendWorkingDirectory("/data/other");
    state->workingFolder.clear();
    GetEngineShell().SendWorkingDirectory();
    EXPECT_EQ(server.TakeScripts(),
              (std::vector<std::string>{BuildSetWorkingDirectoryScript("/data/O'Hara trial"),
                                        BuildSetWorkingDirectoryScript("/data/other")}));

    ReleaseAppState();
    InstallShellParts(nullptr);
}

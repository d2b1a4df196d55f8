#include "app/program_parts.h"
#include "engine/engine_messages.h"
#include "engine/engine_shell.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "tests/toolkit/gui_test_support.h"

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

/*
 * Checks the program's real shell parts, which link the menus, the engine connection and the sheet
 * writers to the rest of the program. Most tests install the parts, call through Parts() or
 * GetEngineShell(), and read the result from the current project, the recorded message boxes or
 * the scripts a fake server received. The installed parts, the current project and the application
 * state are shared by the whole process, so each test has to put back what it set. The sheet tests
 * only construct the parts, because that alone brings the writers in and destruction takes them
 * out.
 */
#include "app/app_state.h"
#include "app/program_parts.h"
#include "app/unsaved_changes.h"
#include "engine/engine_messages.h"
#include "engine/engine_shell.h"
#include "engine/node_run_dispatch.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_data_services.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/save_as/save_spreadsheet_as.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "tests/engine/engine_test_support.h"
#include "tests/toolkit/gui_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

namespace
{

// Installs real shell parts around each test and records message boxes instead of showing them.
// The parts are uninstalled in the destructor body, before the member itself is destroyed, so the
// installed pointer does not outlive its object.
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
    // With no current project the state must still be readable and say that nothing is open, since
    // the menus ask for it at such times too.
    EXPECT_FALSE(Parts().CurrentProject().open);
    CreateCurrentProject(CProject::eGxE);
    MarkCurrentProjectSaved();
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
    // Only the project file and its csv are copied. The data store trial.qsv is left out on
    // purpose, and that is what brings up the message expected below.
    for (const char* file : {"trial.xml", "trial.csv"})
        std::filesystem::copy_file(std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/" + file,
                                   folder.File(file));
    const std::string example = folder.File("trial.xml");
    Parts().InitAnalysisOptions();
    // OpenProjectFile returns 0 when it succeeds, even though it also shows the message about the
    // missing data.
    ASSERT_EQ(Parts().OpenProjectFile(example), 0) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKind(), CProject::eSEA);
    EXPECT_EQ(project->GetProjectFile(), example);
    // The output folder and the data store follow from where the project file lies, so both end up
    // in the scratch folder.
    EXPECT_EQ(project->GetOutputFolder(), folder.Path());
    EXPECT_EQ(project->GetDataStoreFile(), folder.Path() + "/Datastore.qsv");
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"The project's data were not found: there is no trial.qsv "
                                       "beside its project file.\nAdd the data with Project > Add "
                                       "Data before running the pipeline."});
    // The box of the first opening would otherwise still be in the list when the second opening is
    // checked for silence.
    host.Clear();
    // With the data store of the engine language beside it, the project opens without a word.
    std::ofstream(folder.File("trial.qsv")) << "saved";
    ASSERT_EQ(Parts().OpenProjectFile(example), 0);
    // The text after the check is evaluated only when it fails, and then there is at least one
    // box, so reading the first one is within range.
    EXPECT_TRUE(host.Boxes().empty()) << host.BoxTexts()[0];
    Parts().CloseProject();
    EXPECT_EQ(GetCurrentProject(), nullptr);
}

// Without them every node would report that it did not run, and an opened project would draw no
// diagram.
TEST_F(ProgramShellPartsTest, TheProgramsPartsInstallTheNodeRunsAndTheProjectDataServices)
{
    EXPECT_NE(GetNodeRuns(), nullptr);
    // Casting the address gives null for another type, so a wrong service shows as a failed check
    // rather than as an exception.
    EXPECT_NE(dynamic_cast<ProgramDataServices*>(&GetProjectDataServices()), nullptr);
}

TEST_F(ProgramShellPartsTest, AFileThatIsNoProjectOpensNothing)
{
    const std::string data = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/trial.csv";
    // The csv file exists but is no project: the result is 1, no project becomes current and no
    // message appears.
    EXPECT_EQ(Parts().OpenProjectFile(data), 1);
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProgramShellPartsTest, EngineMessagesFromAnotherProcessThanTheServerAreIgnored)
{
    // No server has been started here, so neither the test's own process number nor 0 may pass as
    // the server's.
    EXPECT_FALSE(Parts().IsEngineServerProcess(::getpid()));
    EXPECT_FALSE(Parts().IsEngineServerProcess(0));
    // The first byte stands in a literal of its own because a hex escape takes all the hex digits
    // that follow: "\x01Caption" would be read as \x01Ca followed by "ption". The s suffix keeps
    // the embedded null characters, which a plain C string would cut off at the first one.
    const std::string box = "\x01"s + "Caption\0Text\0"s;
    EXPECT_EQ(Parts().DispatchEngineMessage(::getpid(), ENGMSG_MESSAGE_BOX, box), 0);
    // A message code that does not exist gets the same answer 0, so the sender is turned down
    // whatever the code is.
    EXPECT_EQ(Parts().DispatchEngineMessage(::getpid(), -1, box), 0);
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProgramShellPartsTest, TheEngineLinksBoxesAreTheProgramsBoxes)
{
    GetEngineShell().ShowMessage("Cannot open server tempfile.", 2);
    // The message is one leading byte, then the caption and the text, each ended by a null
    // character. It splits into the title "Quarnel fault" and the text "Stopped", as checked
    // below.
    ShowEngineMessageBox("\x02"s + "Quarnel fault\0Stopped\0"s);
    ASSERT_EQ(host.Boxes().size(), 2u);
    // The engine shell passes only a text and a number, so the title comes from the program's own
    // parts.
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

    // The apostrophe is chosen because the folder ends up inside a quoted text of an engine
    // script.
    state->workingFolder = "/data/O'Hara trial";
    GetEngineShell().SendWorkingDirectory();
    // With no server running, nothing can be sent, but the folder is still remembered and replaces
    // the one set before.
    Parts().SendWorkingDirectory("/data/other");
    EXPECT_TRUE(FindEngineWindow(eEngineServerWindow).empty()) << "no server is started for it";
    EXPECT_EQ(state->workingFolder, "/data/other")
        << "a server started later begins in the folder given last";

    // From here on a server listens. It is created only now so that the calls above really ran
    // without one.
    engine_test::FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    GetEngineShell().SendWorkingDirectory();
    Parts().SendWorkingDirectory("/data/O'Hara trial");
    // An empty remembered folder sends nothing. The third request leaves no trace, which is why
    // just two scripts are expected from three calls.
    state->workingFolder.clear();
    GetEngineShell().SendWorkingDirectory();
    // The first script holds "/data/other", remembered while no server ran, and the second holds
    // the folder passed directly.
    EXPECT_EQ(server.TakeScripts(),
              (std::vector<std::string>{BuildSetWorkingDirectoryScript("/data/other"),
                                        BuildSetWorkingDirectoryScript("/data/O'Hara trial")}));

    ReleaseAppState();
    // The parts are a local object here, so they must be uninstalled before the function ends;
    // otherwise the shell would keep a pointer to a destroyed object.
    InstallShellParts(nullptr);
}

// Saving a sheet as an R data file reaches the R data writer only through what the program
// installs; without it the save is refused with a message.
TEST(ProgramShellPartsSheetWriters, SaveAsReachesTheRDataWriter)
{
    testsupport::RecordingModalHost host;
    // The process number in the folder name keeps test processes running at the same time out of
    // each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirelta-sheet-writers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // This build mode is a setting of the whole process. It lets the sheet be made without a
    // window on the screen and is set back to 0 at the end.
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    ASSERT_NE(sheet, nullptr);
    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2);
    ASSERT_NE(yield, nullptr);
    // The values form a linked list, so the second one is reached through next. The column is
    // created with length 2 to match, and the sheet's row count is set by hand to the same number.
    yield->value_first->value.number = 1.5;
    yield->value_first->next->value.number = 2.5;
    sheet->row_count = 2;

    const std::string binary = (folder / "trial.RData").string();
    const std::string ascii = (folder / "trial_ascii.RData").string();
    // Save_Spreadsheet_As returns 0 when it fails, the opposite of OpenProjectFile above. No parts
    // exist yet, so the save is refused and no file is left behind.
    EXPECT_EQ(Save_Spreadsheet_As(sheet, binary.c_str(), FILE_R_DATA_XDR, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(binary));
    {
        // The inner block limits the life of the parts. Constructing them installs the writers,
        // and leaving the block removes them, which the last save relies on.
        ProgramShellParts parts;
        EXPECT_NE(Save_Spreadsheet_As(sheet, binary.c_str(), FILE_R_DATA_XDR, 1), 0);
        EXPECT_NE(Save_Spreadsheet_As(sheet, ascii.c_str(), FILE_R_DATA_ASCII, 1), 0);
    }
    const auto head = [](const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Five characters are enough to tell the two forms apart: an R data file opens with RDX2
        // in binary form and RDA2 in text form, each followed by a line end.
        return text.substr(0, 5);
    };
    EXPECT_EQ(head(binary), "RDX2\n");
    EXPECT_EQ(head(ascii), "RDA2\n");
    EXPECT_EQ(Save_Spreadsheet_As(sheet, (folder / "again.RData").string().c_str(), FILE_R_DATA_XDR, 1), 0)
        << "the program's writers leave with its parts";
    EXPECT_FALSE(std::filesystem::exists(folder / "again.RData"));

    // The sheet is released while the windowless mode is still on, the same mode in which it was
    // created.
    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    std::filesystem::remove_all(folder);
}

// Saving as xlsx (kind 73) reaches the xlsx writer only through what the program installs; the
// writer puts the extension right without a question.
TEST(ProgramShellPartsSheetWriters, SaveAsReachesTheXlsxWriter)
{
    testsupport::RecordingModalHost host;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirelta-xlsx-writers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Set_Windowless_Build(1);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    ASSERT_NE(sheet, nullptr);
    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 1);
    ASSERT_NE(yield, nullptr);
    yield->value_first->value.number = 1.5;
    sheet->row_count = 1;

    // The name ends in .xls on purpose. The writer must produce trial.xlsx instead and leave
    // nothing under the name given.
    const std::string path = (folder / "trial.xls").string();
    // Before the parts exist the same call fails with 0, so the later success can only come from
    // the writer they install.
    EXPECT_EQ(Save_Spreadsheet_As(sheet, path.c_str(), FILE_XLSX, 1), 0);
    {
        ProgramShellParts parts;
        EXPECT_NE(Save_Spreadsheet_As(sheet, path.c_str(), FILE_XLSX, 1), 0);
    }
    std::ifstream file(folder / "trial.xlsx", std::ios::binary);
    std::string head(4, '\0');
    file.read(head.data(), 4);
    // An xlsx file is a zip archive, so it begins with the four bytes of the zip signature. The
    // length 4 is passed along so that exactly those bytes are compared.
    EXPECT_EQ(head, std::string("PK\x03\x04", 4));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(host.Boxes().empty()) << "no question: .xls becomes .xlsx";

    Deallocate_Sheet(sheet, 1, 0);
    Set_Windowless_Build(0);
    std::filesystem::remove_all(folder);
}

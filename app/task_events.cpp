/*
 * Routes the main window's events and brings the application up when the window is created.
 * Control goes from TaskEventHandler to InitApplication, which secures the temporary folder,
 * creates the state and bars, has InitAppStateDefaults fill in the layout and working folder, and
 * ends with the command line. The steps share the recorded main window and the application state,
 * so both must exist before the steps that use them.
 */
#include "app/task_events.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/dialog_utilities.h"
#include "app/folder_paths.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "app/status_bar.h"
#include "app/termination.h"
#include "app/toolbar.h"
#include "core/command_line.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/registry_settings.h"
#include "core/temp_names.h"
#include "platform/special_folders.h"
#include "platform/temp_files.h"
#include "toolkit/application.h"
#include "toolkit/cursor.h"
#include "toolkit/task_window.h"

#include <QMainWindow>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// TaskEventHandler drops the result of InitApplication, so this flag is what keeps a failed start
// readable afterwards, through StartFailed. Each initialisation clears it first.
bool g_startFailed = false;

// The program's temporary folder is the user's private one, shared with the engine server and R;
// when it cannot be had, the message names the folder it should have been and why it is refused.
bool MakeProgramTempFolder(std::string& folder, std::string& reason)
{
    folder = GetProgramTempFolder();
    if (!folder.empty())
        return true;
    const platform::FolderRefusal refusal = platform::PrivateTempFolderRefusal();
    // On failure folder is filled too, with the refused path for the message, so callers must test
    // the result and not whether the string is empty.
    folder = platform::PrivateTempFolderPath();
    reason = refusal.reason.empty() ? std::string("It cannot be used") : refusal.reason;
    return false;
}

// Without its runtime folder the program has no endpoints: the engine server cannot answer it
// and a second start cannot find it. It still runs, and says so once.
void WarnWithoutRuntimeFolder()
{
    if (!platform::RuntimeFolder().empty())
        return;
    const platform::FolderRefusal refusal = platform::RuntimeFolderRefusal();
    ShowMessage(
        FormatString("Mirelta cannot use its private runtime folder\n%s\n%s.\n\nThe Quarnel engine server "
                     "cannot reach the program, and a second start cannot find it.\nSet XDG_RUNTIME_DIR to a "
                     "folder of your own before running Mirelta.",
                     refusal.folder.c_str(), refusal.reason.c_str()),
        kMessageWarning);
}

// Each SetRegistryMode call decides where the writes after it go. The function ends in program
// mode again, because settings written later would otherwise land among those of another mode.
void WriteEngineStartSettings()
{
    SetRegistryMode(kRegistryServerMode);
    WriteRegistryInt("Options", "EchoInput", 0);
    WriteRegistryInt("Options", "PageBreaks", 0);
    WriteRegistryString("Options", "SuffixedIdentifiers", "False");
    WriteRegistryInt("Options", "DefaultOutputWidth", 80);
    SetRegistryMode(kRegistryProgramMode);
    SetRegistryMode(kRegistryPlotvaneMode);
    WriteRegistryInt("Save", "ImageHeight", 800);
    SetRegistryMode(kRegistryProgramMode);
}

// A screen of 1920 x 1080 gives a frame of 1720 x 930 at (100, 75), leaving 100 free at the sides
// and 75 above and below. The lower limits matter on tiny screens: a width of 300 would leave 100,
// which is raised to 200.
void PlaceMainFrame(toolkit::TaskWindow& frame)
{
    const int width = toolkit::Application::ScreenWidth() - 200;
    const int height = toolkit::Application::ScreenHeight() - 150;
    frame.Frame()->setGeometry(100, 75, std::max(width, 200), std::max(height, 150));
}

} // namespace

long TaskEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    // The cast is not checked at run time, so this handler may be installed on task windows only.
    auto* frame = static_cast<toolkit::TaskWindow*>(window);
    switch (event.type)
    {
    case toolkit::EventType::Create:
        // The frame stays hidden while it is being built; InitApplication shows it near its end.
        frame->Hide();
        // Has to come before InitApplication, since the status bar and the layout code find the
        // frame through GetMainWindow.
        RecordMainWindow(frame, true);
        Parts().InitSpreadsheetSupport();
        InitApplication(*frame);
        break;
    case toolkit::EventType::Destroy:
        FreeAppState(GetAppState());
        RecordMainWindow(nullptr, false);
        break;
    case toolkit::EventType::Size:
        Parts().LayoutDockWindow();
        // A size event that comes before the panes exist does no harm: Resize returns at once
        // without them.
        ResizeStatusBar();
        break;
    case toolkit::EventType::Close:
        ExitApplication(true);
        break;
    case toolkit::EventType::Command:
        DispatchMenuCommand(window, event);
        break;
    case toolkit::EventType::User:
        HandleUserEvent(GetAppState(), event);
        break;
    default:
        break;
    }
    return 0;
}

bool InitApplication(toolkit::TaskWindow& frame)
{
    toolkit::BusyCursor busy;
    g_startFailed = false;

    std::string tempFolder;
    std::string refused;
    if (!MakeProgramTempFolder(tempFolder, refused))
    {
        ShowMessage(
            // The folder lies under $TMPDIR (else /tmp), so the advice names that variable.
            FormatString(
                "Could not create the temporary Quarnel directory\n%.100s\n%s.\n\nYou need to set the "
                "TMPDIR environment variable\nto an existing directory before running Quarnel.",
                tempFolder.c_str(), refused.c_str()),
            kMessageError, &frame);
        // Set before the window is destroyed and the event loop told to quit, so code running
        // because of either already sees the failed start.
        g_startFailed = true;
        toolkit::DestroyWindow(&frame);
        toolkit::Application::Quit(1);
        return false;
    }
    // Done ahead of the engine steps below, because the engine server shares this folder.
    PublishProgramTempFolder(tempFolder);
    // What runs of the program that ended without cleaning up left in the folder.
    platform::SweepStaleTempFiles();
    WarnWithoutRuntimeFolder();

    Parts().LoadEngineConfiguration();

    AppState* state = CreateAppState();
    // The result is not needed: without panes the shared bar still keeps its text and merely skips
    // the drawing.
    CreateStatusBar();
    CreateToolbar();
    SetDefaultFonts(*state);
    SetDefaultColours(*state);

    SetRegistryMode(kRegistryServerMode);
    // The same choice goes into the state and into the engine server's settings, so that program
    // and server start out agreeing on it.
    state->rtfOutput = 1;
    WriteRegistryInt("Options", "RTFOutput", 1);
    SetRegistryMode(kRegistryProgramMode);

    Parts().InitKeywordLists();
    LoadButtonBitmaps();
    frame.SetData(state);
    InstallMainFrameHook();
    Parts().InitAnalysisOptions();
    // Opens the tab container among other things, so it comes before the first analysis tab is
    // opened.
    InitAppStateDefaults(*state);
    Parts().OpenAnalysisPipelineTab();

    Parts().ResetFaultId();
    Parts().GreetRunningEngineServer();
    Parts().InitPrintSetup();
    if (Parts().IsREngine())
        Parts().UsePlainTextWindows();

    // The pipeline tab sets the menus and the tool bar when it first gets the focus; until there
    // is one, the frame does it for itself.
    UpdateProjectCommands();

    frame.AcceptFileDrops(true);
    frame.Show();
    // Comes last so that whatever the command line asks for finds the state, the tabs and the
    // visible frame ready.
    ParseCommandLine(GetProcessCommandLine(), true);
    return true;
}

void InitWorkingFolder(AppState& state)
{
    std::string folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    struct stat info;
    // Qt may return an empty path or one that does not exist, so the folder is used only if it is
    // a directory.
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        GetCurrentFolder(folder);
    // Entering can fail even for an existing directory, for example without search permission. The
    // name is then read back, so that workingFolder matches the folder the process is really in.
    if (::chdir(folder.c_str()) != 0)
        GetCurrentFolder(folder);
    state.workingFolder = folder;
}

void InitAppStateDefaults(AppState& state)
{
    InitWorkingFolder(state);
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame != nullptr)
    {
        KeepMenuTree(frame->Menus());
        PlaceMainFrame(*frame);
    }
    state.dockWidth = 200;
    state.dockShown = 1;
    Parts().OpenTabContainer();
    if (state.dockShown)
        Parts().ShowProjectWindow();
    Parts().OpenOutputWindowTab();
    SetDefaultPrintLayout(state);
    WriteEngineStartSettings();
}

void FreeAppState(AppState* state)
{
    // The window can be destroyed before CreateAppState has run, as after a refused temporary
    // folder, so a null state is accepted.
    if (state == nullptr)
        return;
    Parts().FreeKeywordLists();
    FreeButtonBitmaps();
    ReleaseAppState();
    Parts().FreeSpreadsheetSupport();
}

bool StartFailed()
{
    return g_startFailed;
}

#include "app/program_start.h"

#include "app/folder_paths.h"
#include "app/instance_link.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/task_events.h"
#include "app/termination.h"
#include "core/command_line.h"
#include "core/registry_settings.h"
#include "toolkit/application.h"
#include "toolkit/error_handler.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QPointer>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

const char* const kSettingsRefusedText =
    "File version incompatible with Registry library.\nCurrent Registry Library is not for the Mirelta";

} // namespace

int StartInstance()
{
    if (InitRegistrySettings(kRegistryProgramMode) != kRegistryOk)
    {
        ShowMessage(kSettingsRefusedText, kMessageError);
        return kExitSettingsRefused;
    }
    toolkit::InstallErrorHandler(ToolkitErrorHandler);
    if (IsAnotherInstanceRunning())
    {
        if (HandOverToRunningInstance(ArgumentsAfterProgramName(GetProcessCommandLine())))
            return 0;
        // There is no window of this instance to show a box on.
        std::fprintf(stderr,
                     "mirelta: the running instance ended before it took this start's command line\n");
        return kExitStartFailed;
    }
    return kContinueAsFirstInstance;
}

toolkit::TaskWindow* OpenMainWindow()
{
    ReadFlapjackOption();
    QPointer<toolkit::TaskWindow> frame =
        new toolkit::TaskWindow(kMainWindowTitle, LoadMenuBar(), TaskEventHandler);
    toolkit::SetDefaultBoxParent(frame.data());
    // Before the create event: the start-up greets a running engine server and opens a project
    // given on the command line, whose opening may send scripts and so start a server; either
    // server connects back to this endpoint at once. Without it the window still works; only the
    // engine server and a second start cannot reach it.
    MainWindowEndpoint().Open(*frame);
    frame->SendCreate();
    if (StartFailed() || !frame || !toolkit::IsValidWindow(frame.data()))
    {
        MainWindowEndpoint().Close();
        return nullptr;
    }
    MainWindowEndpoint().StartUpOver();
    return frame.data();
}

int RunProgram(int argc, char** argv)
{
    toolkit::Application application(argc, argv, "Mirelta");
    // After Qt has taken its own options (-platform and the like) out of the arguments, and
    // before anything moves the current folder away from the one the program was started in.
    std::string startFolder;
    GetCurrentFolder(startFolder);
    SetProcessCommandLine(MakeCommandLineText(
        MakeArgumentPathsAbsolute(std::vector<std::string>(argv, argv + argc), startFolder)));
    const int started = StartInstance();
    if (started != kContinueAsFirstInstance)
        return started;
    QPointer<toolkit::TaskWindow> frame = OpenMainWindow();
    int exitCode = kExitStartFailed;
    if (frame)
        exitCode = toolkit::Application::Run();
    MainWindowEndpoint().Close();
    if (frame)
        toolkit::DestroyWindow(frame.data());
    toolkit::Application::ProcessPendingEvents();
    toolkit::InstallErrorHandler(nullptr);
    return exitCode;
}

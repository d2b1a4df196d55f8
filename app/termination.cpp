#include "app/termination.h"

#include "app/app_state.h"
#include "app/main_frame_hook.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "app/unsaved_changes.h"
#include "core/format_string.h"
#include "core/temp_names.h"
#include "platform/server_temp_names.h"
#include "toolkit/application.h"
#include "toolkit/task_window.h"

namespace
{

bool g_shuttingDown = false;
// From the user's Exit until the program ends or the user says No.
bool g_exitInProgress = false;

// Stops everything that could still act on messages while the program goes down.
void EnterShutdown()
{
    g_shuttingDown = true;
    SetActiveWindowRecord(nullptr, kWindowTask);
    RemoveMainFrameHook();
}

const char* SeverityLabel(toolkit::ErrorSeverity severity)
{
    switch (severity)
    {
    case toolkit::ErrorSeverity::Warning:
        return "Warning:";
    case toolkit::ErrorSeverity::Error:
        return "Error:";
    case toolkit::ErrorSeverity::Fatal:
        break;
    }
    return "Fatal error:";
}

} // namespace

void ExitApplication(bool ask)
{
    // The questions below wait for the user in an event loop of their own; what the engine server
    // watch would report meanwhile must not stand in the way of the exit.
    g_exitInProgress = true;
    struct ExitEnds
    {
        ~ExitEnds() { g_exitInProgress = false; }
    } exitEnds;
    if (ask)
    {
        // A changed project gets the save question in place of the plain one.
        if (CurrentProjectHasUnsavedChanges())
        {
            if (!MayDiscardCurrentProject())
                return;
        }
        else if (AskQuestion("Are you sure you want to exit?", kQuestionYesNo, 1) == kAnswerNo)
            return;
    }
    Parts().PrepareExit();
    DeleteTempFiles("qtl_data", "qsv");
    TerminateApplication(false);
}

int TerminateApplication(bool ask)
{
    if (ask && AskQuestion("Are you sure you want to exit?", kQuestionYesNo, 1) == kAnswerNo)
        return 0;
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame != nullptr)
        frame->Hide();
    EnterShutdown();

    Parts().CloseTextWindows();
    if (AppState* state = GetAppState())
        state->windowList.clear();

    SetActiveWindowRecord(frame, kWindowTask);
    Parts().ResetFaultId();
    for (const char* suffix : kEngineTempSuffixes)
        DeleteTempFiles(platform::MakeTempPrefix('Q', suffix), "*");
    Parts().PostToEngineServer(kMessageEngineQuit, 0, 0);

    if (frame != nullptr)
        toolkit::DestroyWindow(frame);
    toolkit::Application::Quit(0);
    return 1;
}

bool IsShuttingDown()
{
    return g_shuttingDown;
}

bool IsExitInProgress()
{
    return g_exitInProgress;
}

std::string FormatToolkitError(const toolkit::ToolkitError& error)
{
    const std::string first = FormatString("%s %s", SeverityLabel(error.severity), error.message.c_str());
    const std::string second = FormatString("[%s%s]", "Category: ", error.category.c_str());
    const std::string third = FormatString("%s%s", "Function: ", error.function.c_str());
    const std::string fourth = FormatString("%s%s %s%d", "File: ", error.file.c_str(), "Line: ", error.line);
    return FormatString("%s\n%s\n\n%s\n%s\n", first.c_str(), second.c_str(), third.c_str(), fourth.c_str());
}

void ToolkitErrorHandler(const toolkit::ToolkitError& error)
{
    if (error.severity != toolkit::ErrorSeverity::Fatal)
        return;
    EnterShutdown();
    if (GetAppState() != nullptr)
        Parts().PostToEngineServer(kMessageEngineQuit, 0, 0);
    toolkit::MessageBoxRequest box = MakeMessageRequest(FormatToolkitError(error), kMessageError);
    toolkit::ShowMessageBox(box);
    if (toolkit::TaskWindow* frame = GetMainWindow())
        toolkit::DestroyWindow(frame);
    toolkit::Application::Quit(0);
}

#include "app/main_frame_hook.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/shell_parts.h"
#include "app/status_bar.h"
#include "app/termination.h"
#include "app/toolbar.h"
#include "toolkit/task_window.h"

#include <deque>

namespace
{

std::deque<long> g_serverFiles;

// The focus came back to the frame: hand it on to the window that had it last.
void RestoreFocus(toolkit::TaskWindow* frame)
{
    const ActiveWindowRecord active = GetActiveWindowRecord();
    if (active.window == nullptr)
        return;
    if (!toolkit::IsValidWindow(active.window))
    {
        SetActiveWindowRecord(frame, kWindowTask);
        return;
    }
    if (active.window != frame)
        active.window->TakeFocus();
}

long HandleMessage(toolkit::TaskWindow* frame, const toolkit::NativeMessage& message)
{
    switch (message.message)
    {
    case toolkit::kMessageSetFocus:
        RestoreFocus(frame);
        return 1;
    case toolkit::kMessageEndSession:
        TerminateApplication(false);
        return 1;
    case toolkit::kMessageCopyData:
        Parts().DispatchEngineMessage(message.wParam, message.lParam, message.data);
        return 1;
    case toolkit::kMessageCommand:
        return OnToolbarCommand(message.wParam);
    case toolkit::kMessageDropFiles:
        OpenDroppedFile(message.files);
        return 1;
    case kMessageServerReady:
        frame->Dispatch(toolkit::MakeUserEvent(kUserEventServerReady));
        return 1;
    case kMessageServerOutputFile:
        g_serverFiles.push_back(message.wParam);
        frame->Dispatch(toolkit::MakeUserEvent(kUserEventServerOutputFile));
        return 1;
    case kMessageForwardedCommandLine:
        // The second instance cannot bring this window forward itself.
        frame->RestoreAndRaise();
        if (!message.data.empty())
            ForwardedCommandLine(message.data);
        return 1;
    default:
        return 1;
    }
}

} // namespace

void InstallMainFrameHook()
{
    if (toolkit::TaskWindow* frame = GetMainWindow())
        frame->SetNativeHook(MainFrameHook);
}

void RemoveMainFrameHook()
{
    if (toolkit::TaskWindow* frame = GetMainWindow())
        frame->RemoveNativeHook();
}

long MainFrameHook(toolkit::TaskWindow* frame, const toolkit::NativeMessage& message)
{
    const ActiveWindowRecord active = GetActiveWindowRecord();
    if (active.window == nullptr || active.window == frame)
    {
        if (IsShuttingDown())
            return 1;
        SetActiveWindowRecord(frame, kWindowTask);
    }
    try
    {
        return HandleMessage(frame, message);
    }
    catch (...)
    {
        ShowMessage(kUnexpectedErrorText, kMessageError);
        return 1;
    }
}

void HandleUserEvent(AppState* state, const toolkit::Event& event)
{
    if (event.userId == kUserEventServerReady)
    {
        toolkit::TaskWindow* frame = GetMainWindow();
        if (frame != nullptr && !frame->IsShown())
            frame->Show();
        // A server the program started was sent the working folder when it was started.
        const bool startedByProgram = Parts().IsEngineStartRequested();
        Parts().OnEngineServerReady();
        if (!startedByProgram && state != nullptr)
            Parts().SendWorkingDirectory(state->workingFolder);
        return;
    }
    if (event.userId == kUserEventServerOutputFile)
    {
        if (state == nullptr)
            return;
        // 1026 makes the server delete its oldest announced file, so files are confirmed in order
        // and only once shown: a file that cannot be shown stays first and is tried again with
        // the next announcement, before the files behind it.
        while (!g_serverFiles.empty())
        {
            if (!Parts().AppendServerOutputFile(g_serverFiles.front()))
                return;
            g_serverFiles.pop_front();
            Parts().PostToEngineServer(kMessageOutputFileTaken, 0, 0);
        }
    }
}

std::size_t PendingServerFileCount()
{
    return g_serverFiles.size();
}

void ClearServerFileQueue()
{
    g_serverFiles.clear();
}

void SetActiveDocument(toolkit::Window* window, toolkit::Window** previousOut, std::int32_t kind)
{
    const ActiveWindowRecord active = GetActiveWindowRecord();
    if (previousOut != nullptr && window != active.window)
        *previousOut = active.window;
    SetActiveWindowRecord(window, kind);
    UpdateProjectCommands();
    SetStatusDetailText(false, std::string());
}

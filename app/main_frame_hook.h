#pragma once

// The main frame's hook: it sees the frame's messages before the toolkit does (tool bar
// commands, dropped files, the end of the session, focus) and the messages that other processes
// send to the frame's endpoint (the engine server's data messages and its private messages 1125
// and 1126, and 1132 with the command line of a second instance). Also the task window's user
// events that two of them become, and the queue of engine output files they announce.

#include "toolkit/event.h"
#include "toolkit/native_message.h"

#include <cstddef>
#include <cstdint>

namespace toolkit
{
class TaskWindow;
class Window;
} // namespace toolkit

struct AppState;

// Private messages of the frame's endpoint.
inline constexpr int kMessageServerReady = 1125;          // from the engine server
inline constexpr int kMessageServerOutputFile = 1126;     // from the engine server; wParam the file number
inline constexpr int kMessageForwardedCommandLine = 1132; // from a second instance; the text as data
// Messages to the engine server.
inline constexpr int kMessageOutputFileTaken = 1026;
inline constexpr int kMessageEngineQuit = 1027;
// The task window's user events.
inline constexpr long kUserEventServerReady = 1001;
inline constexpr long kUserEventServerOutputFile = 1002;

void InstallMainFrameHook();
void RemoveMainFrameHook();

// 1 to let the toolkit go on with the message, 0 to stop it. Every message passes untouched
// while the program shuts down. An exception shows "An error has occurred.\nPlease save your
// work and exit." and the message goes on.
long MainFrameHook(toolkit::TaskWindow* frame, const toolkit::NativeMessage& message);

// The task window's user events 1001 (the engine server is ready) and 1002 (an engine output
// file waits).
void HandleUserEvent(AppState* state, const toolkit::Event& event);

// Output files announced by the engine server and not yet taken, oldest first.
std::size_t PendingServerFileCount();
void ClearServerFileQueue();

// The focus of a tab page or the diagram: remembers the window and its kind as the active window
// (the previous one in previousOut when given and different), updates the menus and the tool bar
// and clears the detail pane of the status bar.
void SetActiveDocument(toolkit::Window* window, toolkit::Window** previousOut, std::int32_t kind);

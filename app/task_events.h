#pragma once

// The task window's event handler and the application's initialisation on its create event.

#include "toolkit/event.h"

namespace toolkit
{
class TaskWindow;
class Window;
} // namespace toolkit

struct AppState;

// Create: records the main window and initialises the application; destroy: frees the state;
// size: lays out the project window and the status bar; close: the exit command; menu
// commands: the dispatcher; user events: the engine server's (main_frame_hook.h).
long TaskEventHandler(toolkit::Window* window, const toolkit::Event& event);

// The initialisation: the temporary folder (the application ends when it cannot be made, after
// "Could not create the temporary Quarnel directory..."), the engine configuration, the
// application state, status bar, tool bar and hook, the window layout, the settings the engine
// server reads, and the command line. False when the application was ended.
bool InitApplication(toolkit::TaskWindow& frame);

// The user's documents folder, else the current folder; the current folder moves there.
void InitWorkingFolder(AppState& state);
// The window layout, the dock, the document tabs, the print layout and the engine server's
// settings that every start forces.
void InitAppStateDefaults(AppState& state);
void FreeAppState(AppState* state);

// True when the last initialisation ended the application.
bool StartFailed();

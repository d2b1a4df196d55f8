#pragma once

// The program's main routine: the settings check, the single-instance rule, the toolkit
// application with its task window and the event loop.

namespace toolkit
{
class TaskWindow;
}

// Exit codes: 0 after a normal end and for a second instance that handed its command line over;
// 100 when the settings library does not belong to this program; 1 when the start-up failed,
// and for a second instance whose running instance ended before it took the command line.
inline constexpr int kExitSettingsRefused = 100;
inline constexpr int kExitStartFailed = 1;
// What StartInstance answers when this is the first instance and the start goes on.
inline constexpr int kContinueAsFirstInstance = -1;

// The steps before the main window, once the toolkit application exists: the settings check
// (100 and "File version incompatible with Registry library.\nCurrent Registry Library is not
// for the Mirelta" when it refuses), the toolkit's error handler, and the single-instance rule (a
// second instance hands its command line to the first and gets 0, or 1 when the first ended
// before it listened).
int StartInstance();

// The first instance: reads the Flapjack option, creates the task window, opens its message
// endpoint and sends the create event, which runs the initialisation; the engine server can reach
// the window from then on, and a second start's command line once the initialisation is over.
// Null when the start-up failed.
toolkit::TaskWindow* OpenMainWindow();

// The whole run: the command line, the toolkit application, StartInstance, OpenMainWindow and
// the event loop. Returns the process's exit code.
int RunProgram(int argc, char** argv);

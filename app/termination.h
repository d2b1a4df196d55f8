#pragma once

// How the program ends: the exit command, the end routine and the toolkit's fatal errors.

#include "toolkit/error_handler.h"

#include <string>

// The exit command (File > Exit and closing the main window). With ask, "Are you sure you want to
// exit?" comes first and No leaves everything as it was; otherwise the program's clean-up runs
// (the project's graph list page, the temporary data store, the engine configuration) and then
// TerminateApplication.
void ExitApplication(bool ask);

// The end routine. With ask, the same question first; No returns 0 and changes nothing.
// Otherwise it hides the main window, stops the frame's hook, closes the windows, resets the
// fault counter, deletes the engine's temporary files, tells the engine server to quit and ends
// the event loop with exit code 0; it returns 1 and the caller must do nothing more.
int TerminateApplication(bool ask);

// True from the start of the end routine (or a fatal error) on; never cleared.
bool IsShuttingDown();
// Whether the user's Exit is being carried out (its questions may be open).
bool IsExitInProgress();

// The text of a toolkit error as the fatal-error box shows it.
std::string FormatToolkitError(const toolkit::ToolkitError& error);

// The toolkit's error callback: warnings and errors show nothing; a fatal error stops the hook,
// tells the engine server to quit, shows the text and ends the application.
void ToolkitErrorHandler(const toolkit::ToolkitError& error);

// The suffixes of the engine's temporary files deleted at the end ("Q<version><suffix>...").
inline constexpr const char* kEngineTempSuffixes[] = {"A", "C", "S", "AS", "D", "T",
                                                      "B", "X", "E", "W",  "Z", "Q"};

#pragma once

// The menu bar of the program's windows and the one dispatcher that every window passes its
// menu commands to.

#include "toolkit/event.h"
#include "toolkit/menu_tree.h"

namespace toolkit
{
class Window;
}

// The tool tip of Print and Printer Setup, which are greyed unless a text window has the focus.
inline constexpr const char* kPrintNeedsATextWindowTip =
    "Prints the text window that has the focus: click into the Output window (or the Input or "
    "Audit Trail window) first.";

// Menu bar 1000 with its accelerator table, read from the program's resources, Print and Printer
// Setup with kPrintNeedsATextWindowTip. Throws std::runtime_error when the resource is missing or
// malformed (a broken build).
toolkit::MenuResource LoadMenuBar();

// The menus as the task window had them at start; every document window is made with them.
const toolkit::MenuResource& GetMenuTree();
void KeepMenuTree(const toolkit::MenuResource& menus);

// Runs the command of a menu-command event. An exception escaping the command shows "An error
// has occurred.\nPlease save your work and exit." and the program goes on. Ids that are not
// menu commands of the program do nothing.
void DispatchMenuCommand(toolkit::Window* window, const toolkit::Event& event);

// Enables the items of the window's menu bar for the current project and redraws the bar.
void EnableMenuItems(toolkit::Window* window);

// Enables the menus that the main window's bar shows and the tool bar buttons for the current
// project. Whatever opens, creates or closes a project (a command, the command line, a second
// start, a drop) calls it afterwards; nothing happens without a main window.
void UpdateProjectCommands();

// Sends a menu-command event to the window at once; nothing for no window.
void SendCommandEvent(toolkit::Window* window, long tag, bool shift, bool control);

// The text of the error box for an exception that escaped a command or a message handler.
inline constexpr const char* kUnexpectedErrorText = "An error has occurred.\nPlease save your work and exit.";

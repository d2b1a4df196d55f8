#pragma once

// Menu trees: the menus of a window's menu bar as plain data, with items found, enabled and
// checked by their ids. The menu bar widget draws a tree (menu_bar.h); nothing here uses Qt.

#include <string>
#include <string_view>
#include <vector>

namespace toolkit
{

struct MenuItem
{
    long id = 0;      // the command id; for a submenu its tag (0 when it has none)
    std::string text; // with '&' before the mnemonic and the shortcut text after a tab
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false; // a menu of its own, whose items are the children
    std::string tip;      // shown as the item's tool tip, also while it is greyed; none when empty
    std::vector<MenuItem> children;
};

// The top-level menus of a menu bar, left to right.
using MenuTree = std::vector<MenuItem>;

// The first item (depth first, submenus included) with that id; null for id 0 or when absent.
MenuItem* FindMenuItem(MenuTree& tree, long id);
const MenuItem* FindMenuItem(const MenuTree& tree, long id);

// Return false when no item has the id (nothing changes then).
bool SetMenuItemEnabled(MenuTree& tree, long id, bool enabled);
bool SetMenuItemChecked(MenuTree& tree, long id, bool checked);

// A key combination that triggers a menu item, in Qt's portable text form ("Ctrl+N").
struct Accelerator
{
    long id = 0;
    std::string keys;
};

// A menu resource: the menus and the accelerator table that goes with them.
struct MenuResource
{
    MenuTree menus;
    std::vector<Accelerator> accelerators;
};

// Reads the text form of a menu resource, one statement a line ('#' starts a comment):
//     menu [<tag>] "<text>"      opens a (sub)menu, closed by "end"
//     item <id> "<text>"         a command
//     separator
//     accelerator <id> <keys>    a shortcut for the command with that id
// In quoted texts \t stands for a tab, \" for a quote and \\ for a backslash.
// Throws std::runtime_error naming the line for anything else, an unclosed menu or quote, an
// item outside a menu and an id that is not a number.
MenuResource ParseMenuResource(std::string_view text);

} // namespace toolkit

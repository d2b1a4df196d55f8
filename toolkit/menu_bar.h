#pragma once

// Draws a menu tree into a Qt menu bar. Every action and menu gets its id as objectName, so
// tests and code find them alike.

#include "toolkit/menu_tree.h"

#include <functional>

class QMenuBar;

namespace toolkit
{

using MenuCommandCallback = std::function<void(long id, bool shift, bool control)>;

// Replaces the bar's menus by the tree's; choosing an item calls the callback with its id and the
// modifier keys held. The shortcut text after a tab is shown as such; accelerators of the resource
// become the items' shortcuts.
void BuildMenuBar(QMenuBar* bar, const MenuResource& menus, const MenuCommandCallback& onCommand);

} // namespace toolkit

#pragma once

// A popup menu built item by item: items are inserted by position, greyed by command id, and the
// menu is tracked at a point of the screen until an item is chosen or the menu is dismissed.
// Tracking goes through the modal host (modal_host.h), so a test host picks the item.

#include "toolkit/modal_host.h"

#include <string>
#include <vector>

namespace toolkit
{

class PopupMenu
{
public:
    // Inserts an item before the item at `position` (at the end when the position is negative or
    // past the end): a text item with the command id, opening the submenu when one is given, or a
    // separator when the text is null or empty. Returns the item's position.
    int InsertMenuText(int position, const PopupMenu* submenu, long id, const char* text);

    // Greys (false) or enables (true) every item of the command id, in submenus too. False when
    // no item has the id.
    bool EnableItem(long id, bool enabled);
    // Whether the first item of the id is enabled; false when there is none.
    bool IsItemEnabled(long id) const;

    const std::vector<PopupMenuItem>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.empty(); }

    // Shows the menu at the point of the screen and returns the chosen item's command id, 0 when
    // the menu was dismissed or a greyed item was chosen.
    long TrackAt(int screenX, int screenY) const;

private:
    std::vector<PopupMenuItem> m_items;
};

} // namespace toolkit

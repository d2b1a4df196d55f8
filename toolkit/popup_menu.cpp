/*
 * Builds a popup menu as a tree of plain items and tracks it through the modal host. Two recursive
 * helpers search the tree by id and pass over separators: one changes every match, the other stops
 * at the first. A submenu is copied when inserted, so items added to it later do not show up in
 * the parent.
 */
#include "toolkit/popup_menu.h"

namespace toolkit
{
namespace
{

bool SetEnabled(std::vector<PopupMenuItem>& items, long id, bool enabled)
{
    bool found = false;
    for (PopupMenuItem& item : items)
    {
        if (!item.text.empty() && item.id == id)
        {
            item.enabled = enabled;
            found = true;
        }
        // The call stands left of the || so that submenus are still searched after a match.
        found = SetEnabled(item.submenu, id, enabled) || found;
    }
    return found;
}

const PopupMenuItem* FindItem(const std::vector<PopupMenuItem>& items, long id)
{
    for (const PopupMenuItem& item : items)
    {
        if (!item.text.empty() && item.id == id)
            return &item;
        if (const PopupMenuItem* inner = FindItem(item.submenu, id))
            return inner;
    }
    return nullptr;
}

} // namespace

int PopupMenu::InsertMenuText(int position, const PopupMenu* submenu, long id, const char* text)
{
    PopupMenuItem item;
    if (text != nullptr && *text != '\0')
    {
        // A separator keeps id 0 and drops the submenu passed with it.
        item.id = id;
        item.text = text;
        if (submenu != nullptr)
            item.submenu = submenu->m_items;
    }
    // With three items, positions -1 and 7 both become 3, the end.
    if (position < 0 || position > static_cast<int>(m_items.size()))
        position = static_cast<int>(m_items.size());
    m_items.insert(m_items.begin() + position, std::move(item));
    return position;
}

bool PopupMenu::EnableItem(long id, bool enabled)
{
    return SetEnabled(m_items, id, enabled);
}

bool PopupMenu::IsItemEnabled(long id) const
{
    const PopupMenuItem* item = FindItem(m_items, id);
    return item != nullptr && item->enabled;
}

long PopupMenu::TrackAt(int screenX, int screenY) const
{
    PopupMenuRequest request;
    request.items = m_items;
    request.x = screenX;
    request.y = screenY;
    // An item with id 0 cannot be told from a dismissed menu.
    const long chosen = TrackPopupMenu(request);
    // A host that answers with a greyed or unknown item has chosen nothing.
    return chosen != 0 && IsItemEnabled(chosen) ? chosen : 0;
}

} // namespace toolkit

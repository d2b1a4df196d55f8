/*
 * Keeps the run's globals behind accessor functions: the owned state record, a guarded pointer to
 * the task window, and the active-window record, which works without a state. The window list
 * lives inside the state, so CreateAppState has to come first; until then adding a window gives
 * null and removing one gives 0. The default setters fill only the record they are handed, so a
 * new state stays empty until they are called on it.
 */
#include "app/app_state.h"

#include "toolkit/task_window.h"

#include <QPointer>

namespace
{

std::unique_ptr<AppState> g_state;
QPointer<toolkit::TaskWindow> g_mainWindow;
ActiveWindowRecord g_activeWindow;

FontSetting CourierNew10()
{
    FontSetting font;
    font.face = "Courier New";
    font.size = 10;
    font.style = 0;
    return font;
}

} // namespace

void SetDefaultFonts(AppState& state)
{
    state.outputFont = CourierNew10();
    state.auditTrailFont = CourierNew10();
    state.newTextWindowFont = CourierNew10();
}

void SetDefaultColours(AppState& state)
{
    state.colours = {0x30000FF, 0x30000FF, 0x800000, 0x8000, 0x30000FF, 0x30000FF, 0x30000FF};
}

void SetDefaultPrintLayout(AppState& state)
{
    state.margins = PageMargins{0.03, 0.03, 0.5, 0.5, 0.25, 0.25};
    state.headerTemplate = "Mirelta - Release &V  Created on:&D";
    state.footerTemplate = "&P";
    state.printHeader = 1;
    state.printFooter = 1;
    state.headerAlignment = 0;
    state.footerAlignment = 2;
}

AppState* GetAppState()
{
    return g_state.get();
}

AppState* CreateAppState()
{
    // The assignment frees the previous state, so pointers from GetAppState or AddWindowToList
    // into it dangle afterwards.
    g_state = std::make_unique<AppState>();
    return g_state.get();
}

void ReleaseAppState()
{
    g_state.reset();
}

toolkit::TaskWindow* GetMainWindow()
{
    // The QPointer turns null by itself when the window object is destroyed.
    return g_mainWindow.data();
}

void RecordMainWindow(toolkit::TaskWindow* window, bool set)
{
    g_mainWindow = set ? window : nullptr;
}

WindowListEntry* AddWindowToList(toolkit::Window* window, std::int32_t kind, const std::string& name)
{
    if (g_state == nullptr)
        return nullptr;
    for (WindowListEntry& entry : g_state->windowList)
    {
        if (entry.window == window)
        {
            // A window already listed gets the new name but keeps its first kind; the `kind`
            // argument counts only for a new entry.
            entry.name = name;
            return &entry;
        }
    }
    g_state->windowList.push_back(WindowListEntry{window, kind, name});
    // The list is a std::list, so this pointer stays valid while other entries come and go.
    return &g_state->windowList.back();
}

int RemoveWindowFromList(toolkit::Window* window)
{
    if (g_state == nullptr)
        return 0;
    auto& list = g_state->windowList;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->window == window)
        {
            list.erase(it);
            return 1;
        }
    }
    return 0;
}

ActiveWindowRecord GetActiveWindowRecord()
{
    return g_activeWindow;
}

void SetActiveWindowRecord(toolkit::Window* window, std::int32_t kind)
{
    g_activeWindow.window = window;
    g_activeWindow.kind = kind;
}

std::uint32_t XvtColorToColorRef(std::uint32_t colour)
{
    const std::uint32_t red = (colour >> 16) & 0xFF;
    const std::uint32_t green = (colour >> 8) & 0xFF;
    const std::uint32_t blue = colour & 0xFF;
    // Red and blue swap places and the top byte is dropped: 0x800000 has red 0x80 and gives
    // 0x000080.
    return red | (green << 8) | (blue << 16);
}

#pragma once

// The application state: one record per run, made at start-up and attached to the task window;
// the main window; the application window list; and the active-window record.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace toolkit
{
class TaskWindow;
class Window;
} // namespace toolkit

// A font: face name, size in points, style bits (1 bold, 2 italic).
struct FontSetting
{
    std::string face;
    std::int32_t size = 0;
    std::int32_t style = 0;
};

// Kinds of windows in the window list and the active-window record.
enum WindowKind : std::int32_t
{
    kWindowNone = 0,
    kWindowSpreadsheet = 1,
    kWindowText = 2,         // Output or Input window
    kWindowPipelineTab = 3,  // the "Analysis Pipeline" diagram tab
    kWindowTabContainer = 4, // the document tab container
    kWindowHtmlTab = 5,      // Graphs, Report, Quality Assurance
    kWindowTask = 6,         // the main frame itself
};

struct WindowListEntry
{
    toolkit::Window* window = nullptr;
    std::int32_t kind = kWindowNone;
    std::string name;
};

// Page layout for printing, in inches.
struct PageMargins
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double footer = 0;
    double header = 0;
};

struct AppState
{
    std::list<WindowListEntry> windowList; // in insertion order
    FontSetting outputFont;
    FontSetting auditTrailFont;
    FontSetting newTextWindowFont;
    std::string workingFolder;
    PageMargins margins;
    std::string headerTemplate;
    std::string footerTemplate;
    std::int16_t printHeader = 0;
    std::int16_t printFooter = 0;
    std::int32_t headerAlignment = 0; // 0 left, 1 right, anything else centred
    std::int32_t footerAlignment = 0;
    std::array<std::int32_t, 7> colours{}; // toolkit colours of the syntax colouring
    std::int16_t rtfOutput = 0;
    std::int32_t dockWidth = 0;
    std::int32_t dockTab = 0;
    std::int16_t dockShown = 0;
};

// The three fonts of a new state: "Courier New", 10 points, plain.
void SetDefaultFonts(AppState& state);
// The seven colours: blue, blue, dark red, dark green, blue, blue, blue.
void SetDefaultColours(AppState& state);
// Margins, header and footer templates, print flags and alignments.
void SetDefaultPrintLayout(AppState& state);

// The state of the run: null before the start-up made it and after FreeAppState.
AppState* GetAppState();
// Makes a new, empty state the current one (a previous one is freed) and returns it.
AppState* CreateAppState();
void ReleaseAppState();

// The task window, from its create event to its destroy event; null otherwise.
toolkit::TaskWindow* GetMainWindow();
// Records (set) or forgets (not set) the task window.
void RecordMainWindow(toolkit::TaskWindow* window, bool set);

// Finds the window's entry or appends one with the kind, then gives it the name.
WindowListEntry* AddWindowToList(toolkit::Window* window, std::int32_t kind, const std::string& name);
// 1 when the window's entry was found and removed, else 0.
int RemoveWindowFromList(toolkit::Window* window);

// The window that last received the focus and its kind; (none, task window) at start.
struct ActiveWindowRecord
{
    toolkit::Window* window = nullptr;
    std::int32_t kind = kWindowTask;
};
ActiveWindowRecord GetActiveWindowRecord();
void SetActiveWindowRecord(toolkit::Window* window, std::int32_t kind);

// A toolkit colour (identifier, red, green, blue from the top byte down) as a red-green-blue
// value with red in the low byte.
std::uint32_t XvtColorToColorRef(std::uint32_t colour);

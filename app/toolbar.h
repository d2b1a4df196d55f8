#pragma once

// The main frame's tool bar: its buttons with their command ids, labels and pictures, what
// pressing them does and when they are enabled.

#include <array>

struct ToolbarButton
{
    int image; // position in the picture strip
    long commandId;
    const char* label;
    bool onToolbar; // the strip has a picture for "Options", but the bar has no such button
};

inline constexpr long kToolbarNewProject = 384;
inline constexpr long kToolbarOpenProject = 104;
inline constexpr long kToolbarAddToProject = 385;
inline constexpr long kToolbarSaveProject = 105;
inline constexpr long kToolbarOptions = 386;
inline constexpr long kToolbarUpload = 387;

inline constexpr std::array<ToolbarButton, 6> kToolbarButtons{{
    {0, kToolbarNewProject, "New Project", true},
    {1, kToolbarOpenProject, "Open Project", true},
    {2, kToolbarAddToProject, "Add to Project", true},
    {3, kToolbarSaveProject, "Save Project", true},
    {4, kToolbarOptions, "Options", false},
    {5, kToolbarUpload, "Upload to TVX", true},
}};

// Makes the tool bar of the main window with the buttons of the table; "Cannot create Toolbar."
// and false when there is no main window to hold it or it has one already.
bool CreateToolbar();
// The height of the bar, 0 without one.
int GetRebarHeight();
// Runs the button's command; 1.
long OnToolbarCommand(long id);
// New and Open are always enabled; Add and Save exactly when a project is open; Upload when a
// single-environment project from a TVX session is open whose output directory was not defaulted.
void UpdateToolbarButtons();

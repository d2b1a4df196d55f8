#pragma once

// The menu of a module button of the pipeline diagram: "Run pipeline" (or "Run selected
// environment pipelines" when several environments of a single-environment or QTL project are
// active), "Run module only" and "Settings...", with the run commands of runs/run_commands.h and
// the module's settings dialog (settings_dialogs.h).

#include <cstdint>

namespace toolkit
{
class Window;
}

inline constexpr long kRunPipelineCommand = 1001;
inline constexpr long kRunModuleCommand = 1002;
inline constexpr long kModuleSettingsCommand = 1003;

// The status bar's hint after a later module of a pipeline that has not run yet was refused
// ("Cannot run module as previous modules have not been completed.").
inline constexpr const char* kStartFromTheFirstModuleHint =
    "Run the pipeline from the first module of the diagram: the later modules need its results.";

// Tracks the menu of the button at the screen position and carries out the chosen command; the
// window is the diagram's, on which dialogs and error boxes open. 1, or 0 without a window or a
// project.
std::int16_t PipelineButtonMenu(toolkit::Window* window, int screenX, int screenY, int buttonId);

// The settings dialog number of a module button for a project kind; 0 for the modules without
// settings and for the export of QTL results, which has the node's own settings.
int ModuleSettingsDialog(int kind, int buttonId);

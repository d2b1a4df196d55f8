#pragma once

// Dialog 816 "New Project", which makes a project of one of the three kinds with its name,
// location and the first part of its data configuration, and dialog 2741 "Properties", which
// changes the current project's name, location and, for a single-environment project with at
// most one environment, the environment's name. Both report problems in error boxes on the
// dialog and stay open until their checks pass.

#include <string>

class CProject;

namespace toolkit
{
class Window;
}

// Control ids the two dialogs share.
inline constexpr int kProjectTypeList = 2377;
inline constexpr int kDetailsGroup = 3202;
inline constexpr int kEnvironmentLabel = 3205;
inline constexpr int kEnvironmentField = 3206;
inline constexpr int kDesignLabel = 3215;
inline constexpr int kDesignList = 3216;
inline constexpr int kEnvironmentsLabel = 3203;
inline constexpr int kSingleRadio = 2924;
inline constexpr int kMultipleRadio = 2925;
inline constexpr int kPopulationLabel = 3204;
inline constexpr int kPopulationList = 2730;
inline constexpr int kGenerationsLabel = 3141;
inline constexpr int kGenerationsField = 3142;
inline constexpr int kProjectNameField = 2846;
inline constexpr int kLocationField = 3139;
inline constexpr int kLocationBrowse = 3140;
inline constexpr int kProjectTypeText = 3239;
inline constexpr int kDesignText = 3238;

// The name the New Project dialog proposes, refused as a name in either letter case.
inline constexpr const char kEnterNamePrompt[] = "<Enter_name>";

// Runs dialog 816 on the parent (null: the main window). After its checks it closes the old
// project and makes the new one the current project. Returns 1, as every way out does.
int RunNewProjectDialog(toolkit::Window* parent = nullptr);

// Runs dialog 2741 for the project; returns 1 (0 at once without a project).
int RunPropertiesDialog(CProject* project, toolkit::Window* parent = nullptr);

// The common end of a new project: the location becomes its output folder, the tree is filled,
// the kind's diagram shown and the engine's working directory set; the project counts as saved
// as it is now (MarkCurrentProjectSaved).
void ShowNewProject(CProject& project, const std::string& location, int kind);

// Whether the location, with '/' read as '\', names a network share ("\\server\share").
bool IsUncLocation(const std::string& location);

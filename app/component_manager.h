#pragma once

// Dialog 983 "Component Manager" and dialog 985 "Add Installation": the installations of the
// two components, which one of each is active, and with it the switch of the statistics engine.
// The dialogs edit the working copy of the component configuration; OK copies it over the saved
// one and applies an engine change at once. The file is written only when the program ends.

#include <string>

class QTreeWidget;

namespace toolkit
{
class Window;
}

inline constexpr int kEngineRadio = 2924;
inline constexpr int kFlapjackRadio = 2925;
inline constexpr int kInstallationList = 2862;
inline constexpr int kAddInstallationButton = 2187;
inline constexpr int kDeleteInstallationButton = 3170;
inline constexpr int kInstallationNameField = 2846;
inline constexpr int kInstallationLocationField = 3241;
inline constexpr int kInstallationBrowseButton = 2187;

// Runs dialog 983 modally on the main window (or the parent); returns when it closes.
void ShowComponentManager(toolkit::Window* parent = nullptr);

// Makes the installation of the first checked row of the list the active one of the named
// component in the working copy. With oneRequired, a list without a checked row is refused with
// "One installation must be selected."; a missing list or name with "Unable to store
// installation information.". True when the working copy was updated or nothing had to be done.
bool ApplyInstallationChoice(QTreeWidget* list, const std::string& componentName, bool oneRequired);

// The folder of the first "Rscript" program on the PATH, which the Add Installation dialog of
// the statistical engine offers as the location; empty when there is none.
std::string RscriptFolderOnPath();

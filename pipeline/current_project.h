#pragma once

// The one current project of the program. The shell's project commands replace and close it;
// everything else reaches it here.

#include "pipeline/project.h"

#include <cstdint>

// The current project; null when none is open.
CProject* GetCurrentProject();

// Deletes the current project and makes a new project of that kind, with an empty name, the
// current one; returns it.
CProject* CreateCurrentProject(std::int32_t kind);

// Deletes the current project; afterwards none is open. The shell's CloseProject calls it
// after it has cleared the windows that show the project.
void DeleteCurrentProject();

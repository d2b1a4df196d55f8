#pragma once

// The folder of the R installation whose Rscript runs the R jobs. Empty until the engine choice
// sets it; the R jobs never look R up on their own.

#include <string>

void SetRInstallationPath(const std::string& folder);
const std::string& GetRInstallationPath();

/*
 * Holds one process-wide folder path in a function-local static, which starts empty at its first
 * use.
 */
#include "engine/r_installation_path.h"

namespace
{

std::string& InstallationPath()
{
    static std::string path;
    return path;
}

} // namespace

void SetRInstallationPath(const std::string& folder)
{
    if (&folder != &InstallationPath())
        InstallationPath() = folder;
}

const std::string& GetRInstallationPath()
{
    return InstallationPath();
}

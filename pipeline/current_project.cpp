#include "pipeline/current_project.h"

#include <memory>

namespace
{
std::unique_ptr<CProject>& CurrentProject()
{
    static std::unique_ptr<CProject> project;
    return project;
}
} // namespace

CProject* GetCurrentProject()
{
    return CurrentProject().get();
}

CProject* CreateCurrentProject(std::int32_t kind)
{
    // The old project goes first, so that nothing sees two projects at once.
    CurrentProject().reset();
    CurrentProject() = std::make_unique<CProject>(kind, "");
    return CurrentProject().get();
}

void DeleteCurrentProject()
{
    CurrentProject().reset();
}

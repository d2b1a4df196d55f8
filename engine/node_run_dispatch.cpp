/*
 * Keeps one process-wide pointer to the installed run operations and forwards each node run
 * through it as references.
 */
#include "engine/node_run_dispatch.h"

namespace
{

// Returns the pointer by reference so that SetNodeRuns can assign through it; the object must
// outlive its installation.
INodeRuns*& InstalledRuns()
{
    static INodeRuns* runs = nullptr;
    return runs;
}

} // namespace

void SetNodeRuns(INodeRuns* runs)
{
    InstalledRuns() = runs;
}

INodeRuns* GetNodeRuns()
{
    return InstalledRuns();
}

bool DispatchNodeRun(ENodeRunOperation operation, CProject* project, CPipelineNode* node,
                     const char* traitName, std::int32_t runIndex, const CEnvironment& environment)
{
    INodeRuns* runs = InstalledRuns();
    if (project == nullptr || node == nullptr || traitName == nullptr || runs == nullptr)
        return false;
    const std::string trait(traitName);
    return runs->Run(operation, *project, *node, trait, runIndex, environment);
}

#pragma once

// The second half of the engines' double dispatch: calling a node's run operation for the
// engine. RunNode of each engine is DispatchNodeRun with its operation.
//
// The run operations of the node classes live above the engines (runs/node_runs.h), which
// install them here through INodeRuns at start-up; without them every node reports that it did
// not run (false), as a failed node does.

#include <cstdint>
#include <string>

class CEnvironment;
class CPipelineNode;
class CProject;

enum class ENodeRunOperation
{
    eQuarnel,
    eR,
};

// The run operations of the node classes under either engine.
class INodeRuns
{
public:
    virtual ~INodeRuns() = default;
    // The node's run under the engine of `operation` with the project, the trait name, the run
    // index and the environment; true when its scripts were built and queued.
    virtual bool Run(ENodeRunOperation operation, CProject& project, CPipelineNode& node,
                     const std::string& trait, std::int32_t runIndex, const CEnvironment& environment) = 0;
};

// Installs the run operations (null removes them); not owned.
void SetNodeRuns(INodeRuns* runs);
INodeRuns* GetNodeRuns();

// False at once for a null project, node or trait name, and when no run operations are
// installed; otherwise the trait name is copied into a string and the node's operation is called
// with the project, the trait, the run index and the environment, in that order, and its result
// returned.
bool DispatchNodeRun(ENodeRunOperation operation, CProject* project, CPipelineNode* node,
                     const char* traitName, std::int32_t runIndex, const CEnvironment& environment);

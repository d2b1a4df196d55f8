#include "runs/node_runs.h"

#include "engine/node_run_dispatch.h"

#include <array>
#include <typeinfo>

namespace
{

using RunEntry = bool (*)(ENodeRunOperation, CPipelineNode&, const NodeRunArguments&);

struct NodeRunRow
{
    const std::type_info* nodeClass;
    RunEntry run;
};

// Calls the overload of the node's own class; a class of the list without both overloads stops
// the build here.
template <class Node>
bool RunOfClass(ENodeRunOperation operation, CPipelineNode& node, const NodeRunArguments& run)
{
    Node& typed = static_cast<Node&>(node);
    if (operation == ENodeRunOperation::eQuarnel)
        return RunQuarnel(typed, run);
    return RunR(typed, run);
}

template <class... Nodes> constexpr auto RowsOf(NodeClassList<Nodes...>)
{
    return std::array<NodeRunRow, sizeof...(Nodes)>{NodeRunRow{&typeid(Nodes), &RunOfClass<Nodes>}...};
}

// One row for each node class; the classes are final, so the exact class decides.
const auto kNodeRunTable = RowsOf(NodeClasses{});

class CNodeRuns final : public INodeRuns
{
public:
    bool Run(ENodeRunOperation operation, CProject& project, CPipelineNode& node, const std::string& trait,
             std::int32_t runIndex, const CEnvironment& environment) override
    {
        const NodeRunArguments run{project, trait, runIndex, environment};
        for (const NodeRunRow& row : kNodeRunTable)
        {
            if (*row.nodeClass == typeid(node))
                return row.run(operation, node, run);
        }
        return false;
    }
};

} // namespace

void InstallNodeRuns()
{
    static CNodeRuns runs;
    SetNodeRuns(&runs);
}

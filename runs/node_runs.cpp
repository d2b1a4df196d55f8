#include "runs/node_runs.h"

#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "runs/node_completion.h"
#include "runs/node_type_codes.h"

#include <array>
#include <type_traits>
#include <typeinfo>

namespace
{

using RunEntry = bool (*)(ENodeRunOperation, CPipelineNode&, const NodeRunArguments&);

struct NodeRunRow
{
    const std::type_info* nodeClass;
    RunEntry run;
    std::int32_t nodeType;
};

// The node-type code of the class, as its R job carries it; the QTL nodes and the subset carry
// none (under R they queue no job; under the engine the result check knows a QTL node by its
// class, and the subset names no result file).
template <class Node> constexpr std::int32_t NodeTypeOf()
{
    if constexpr (std::is_same_v<Node, CImportNode>)
        return kImportNodeType;
    else if constexpr (std::is_same_v<Node, CMegaEnvironmentNode>)
        return kMegaEnvironmentNodeType;
    else if constexpr (std::is_same_v<Node, CQualityControlTraitNode>)
        return kQualityControlNodeType;
    else if constexpr (std::is_same_v<Node, CPhenotypicFieldTrialAnalysisNode>)
        return kFieldTrialAnalysisNodeType;
    else if constexpr (std::is_same_v<Node, CExportFieldTrialResultsNode>)
        return kExportResultsNodeType;
    else if constexpr (std::is_same_v<Node, CFinlayWilkinsonNode>)
        return kFinlayWilkinsonNodeType;
    else if constexpr (std::is_same_v<Node, CAMMINode>)
        return kAmmiNodeType;
    else if constexpr (std::is_same_v<Node, CBiplotNode>)
        return kGgeBiplotNodeType;
    else if constexpr (std::is_same_v<Node, CVarCovarModellingNode>)
        return kVarCovarNodeType;
    else if constexpr (std::is_same_v<Node, CStabilityCoeffNode>)
        return kStabilityNodeType;
    else if constexpr (std::is_same_v<Node, CFieldTrialReportNode> || std::is_same_v<Node, CGxEReportNode>)
        return kReportNodeType;
    else if constexpr (std::is_same_v<Node, CExportForQTLAnalysisNode>)
        return kExportForQtlNodeType;
    else
        return kNoNodeType;
}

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
    return std::array<NodeRunRow, sizeof...(Nodes)>{
        NodeRunRow{&typeid(Nodes), &RunOfClass<Nodes>, NodeTypeOf<Nodes>()}...};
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
            if (*row.nodeClass != typeid(node))
                continue;
            // Under R the job's completion checks the node's results; under the engine the
            // engine says when it has run the node's scripts, and the run checks them then.
            const bool queued = row.run(operation, node, run);
            if (queued && operation == ENodeRunOperation::eQuarnel)
                QueueEngineNodeResultCheck(node, row.nodeType, run);
            return queued;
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

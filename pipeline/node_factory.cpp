#include "pipeline/node_factory.h"

#include "core/exceptions.h"
#include "core/xml_helpers.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"

#include <string>

namespace
{

struct NodeMaker
{
    std::string_view typeName;
    std::unique_ptr<CPipelineNode> (*make)();
};

template <class Node> NodeMaker Maker()
{
    return {Node::kTypeName, [] { return std::unique_ptr<CPipelineNode>(std::make_unique<Node>()); }};
}

std::unique_ptr<CPipelineNode> MakeExportQTLResultsNode()
{
    return std::make_unique<CExportQTLResultsNode>("", "", "", 0, 0, true);
}

const NodeMaker kMakers[] = {
    Maker<CImportNode>(),
    Maker<CQualityControlTraitNode>(),
    Maker<CPhenotypicFieldTrialAnalysisNode>(),
    Maker<CFieldTrialReportNode>(),
    Maker<CExportFieldTrialResultsNode>(),
    Maker<CExportForQTLAnalysisNode>(),
    Maker<CMegaEnvironmentNode>(),
    Maker<CSubsetDataForAnalysisNode>(),
    Maker<CAMMINode>(),
    Maker<CBiplotNode>(),
    Maker<CFinlayWilkinsonNode>(),
    Maker<CStabilityCoeffNode>(),
    Maker<CVarCovarModellingNode>(),
    Maker<CGxEReportNode>(),
    Maker<CQualityControlMarkerNode>(),
    Maker<CQTLScanNode>(),
    Maker<CQTLReportNode>(),
    {CExportQTLResultsNode::kTypeName, &MakeExportQTLResultsNode},
};

} // namespace

std::unique_ptr<CPipelineNode> MakeNodeOfType(std::string_view typeName)
{
    for (const NodeMaker& maker : kMakers)
    {
        if (maker.typeName == typeName)
            return maker.make();
    }
    return nullptr;
}

std::unique_ptr<CPipelineNode> CreateNodeFromXml(pugi::xml_node element)
{
    std::unique_ptr<CPipelineNode> node = MakeNodeOfType(GetXmlAttribute(element, "type", false));
    if (node == nullptr)
        throw CQXException("Unknown PipelineNode type");
    node->ReadXml(element);
    return node;
}

/*
 * Builds and duplicates the nodes of the QTL pipeline. A constructor only stores the settings it
 * is given, without checking them, and Clone copies the complete node, base class part included.
 * Code that holds nodes as CPipelineNode pointers can thus duplicate them without knowing their
 * classes.
 */
#include "pipeline/qtl_nodes.h"

CQTLScanNode::CQTLScanNode(std::int32_t populationType, std::int32_t generations,
                           std::string_view genotypeFactor, bool generatePredictors)
    : m_populationType(populationType), m_generations(generations), m_genotypeFactor(genotypeFactor),
      m_generatePredictors(generatePredictors)
{
}

// The copy constructor does the work, so a new copyable member needs no change here.
std::unique_ptr<CPipelineNode> CQTLScanNode::Clone() const
{
    return std::make_unique<CQTLScanNode>(*this);
}

CQualityControlMarkerNode::CQualityControlMarkerNode(std::int32_t populationType, std::int32_t generations,
                                                     std::string_view genotypeFactor)
    : m_populationType(populationType), m_generations(generations), m_genotypeFactor(genotypeFactor)
{
}

std::unique_ptr<CPipelineNode> CQualityControlMarkerNode::Clone() const
{
    return std::make_unique<CQualityControlMarkerNode>(*this);
}

std::unique_ptr<CPipelineNode> CQTLReportNode::Clone() const
{
    return std::make_unique<CQTLReportNode>(*this);
}

// The node keeps its own copies, so the arguments need not outlive the call.
CExportForQTLAnalysisNode::CExportForQTLAnalysisNode(std::string_view outputCsvPath,
                                                     const CGenotypes& genotypes,
                                                     std::string_view environmentName)
    : m_outputCsvPath(outputCsvPath), m_genotypes(genotypes), m_environmentName(environmentName)
{
}

std::unique_ptr<CPipelineNode> CExportForQTLAnalysisNode::Clone() const
{
    return std::make_unique<CExportForQTLAnalysisNode>(*this);
}

CExportQTLResultsNode::CExportQTLResultsNode() = default;

// Opening is always requested here, so openAllowed alone decides: when false, the export choice
// still stands but the project may not be opened. The designated initialisers must follow the
// order in which the struct declares its fields.
CExportQTLResultsNode::CExportQTLResultsNode(std::string_view flapjackFolder, std::string_view traitsFile,
                                             std::string_view qtlFile, std::int32_t populationType,
                                             std::int32_t generations, bool openAllowed)
    : m_exportOptions{.openInFlapjack = true, .decimalDot = false, .exportFlapjack = true},
      m_openAllowed(openAllowed), m_flapjackFolder(flapjackFolder), m_traitsFile(traitsFile),
      m_qtlFile(qtlFile), m_populationType(populationType), m_generations(generations)
{
}

std::unique_ptr<CPipelineNode> CExportQTLResultsNode::Clone() const
{
    return std::make_unique<CExportQTLResultsNode>(*this);
}

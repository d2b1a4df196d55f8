/*
 * Builds and copies the nodes of the genotype-by-environment pipeline. Each Clone runs the copy
 * constructor of its own class, so code that holds just a CPipelineNode pointer gets a copy of the
 * real type. Settings in the options table stay common to a node kind, whereas the
 * variance-covariance node carries its own criterion flag.
 */
#include "pipeline/gxe_nodes.h"

#include "pipeline/analysis_options.h"

// The implicit copy constructor also copies the factor names and mega-environments kept in
// CGxEModuleNode, so a field added there needs no change here.
std::unique_ptr<CPipelineNode> CAMMINode::Clone() const
{
    return std::make_unique<CAMMINode>(*this);
}

std::unique_ptr<CPipelineNode> CBiplotNode::Clone() const
{
    return std::make_unique<CBiplotNode>(*this);
}

std::unique_ptr<CPipelineNode> CFinlayWilkinsonNode::Clone() const
{
    return std::make_unique<CFinlayWilkinsonNode>(*this);
}

std::unique_ptr<CPipelineNode> CStabilityCoeffNode::Clone() const
{
    return std::make_unique<CStabilityCoeffNode>(*this);
}

// Reads the global once, at construction: a later change of VarCovarUseAIC does not reach this
// node. The factor names start empty.
CVarCovarModellingNode::CVarCovarModellingNode() : m_useAIC(VarCovarUseAIC) {}

// The caller's choice goes into this node alone; VarCovarUseAIC is neither read nor changed.
CVarCovarModellingNode::CVarCovarModellingNode(bool useAIC, std::string_view genotypeFactor,
                                               std::string_view environmentFactor,
                                               const CMegaEnvironments& megaEnvironments)
    : m_useAIC(useAIC), m_genotypeFactor(genotypeFactor), m_environmentFactor(environmentFactor),
      m_megaEnvironments(megaEnvironments)
{
}

std::unique_ptr<CPipelineNode> CVarCovarModellingNode::Clone() const
{
    return std::make_unique<CVarCovarModellingNode>(*this);
}

CGxEReportNode::CGxEReportNode(const std::vector<std::string>& traitNames, std::string_view genotypeFactor,
                               std::string_view environmentFactor)
    : m_traitNames(traitNames), m_genotypeFactor(genotypeFactor), m_environmentFactor(environmentFactor)
{
}

std::unique_ptr<CPipelineNode> CGxEReportNode::Clone() const
{
    return std::make_unique<CGxEReportNode>(*this);
}

CMegaEnvironmentNode::CMegaEnvironmentNode(std::string_view genotypeFactor, const CEnvironments& environments,
                                           const std::vector<std::string>& traitNames,
                                           const CMegaEnvironments& megaEnvironments)
    : m_genotypeFactor(genotypeFactor), m_environments(environments), m_traitNames(traitNames),
      m_megaEnvironments(megaEnvironments)
{
}

std::unique_ptr<CPipelineNode> CMegaEnvironmentNode::Clone() const
{
    return std::make_unique<CMegaEnvironmentNode>(*this);
}

// The text views are copied into strings, so the caller's buffers may go away afterwards.
CSubsetDataForAnalysisNode::CSubsetDataForAnalysisNode(std::string_view genotypeFactor,
                                                       const CEnvironments& environments,
                                                       std::string_view megaEnvironmentName)
    : m_genotypeFactor(genotypeFactor), m_environments(environments),
      m_megaEnvironmentName(megaEnvironmentName)
{
}

std::unique_ptr<CPipelineNode> CSubsetDataForAnalysisNode::Clone() const
{
    return std::make_unique<CSubsetDataForAnalysisNode>(*this);
}

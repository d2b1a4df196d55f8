/*
 * Builds and duplicates the nodes of the field trial pipeline. The constructors take over the
 * settings of a step as given; nothing is checked or run at this point. Clone makes a new node of
 * the same class through the copy constructor and hands its ownership to the caller as a base
 * class pointer.
 */
#include "pipeline/sea_nodes.h"

CQualityControlTraitNode::CQualityControlTraitNode(std::int32_t activeEnvironmentCount,
                                                   std::string_view genotypeFactor,
                                                   std::string_view environmentFactor,
                                                   bool acrossEnvironments,
                                                   const CMegaEnvironments& megaEnvironments)
    : m_activeEnvironmentCount(activeEnvironmentCount), m_genotypeFactor(genotypeFactor),
      m_environmentFactor(environmentFactor), m_acrossEnvironments(acrossEnvironments),
      m_megaEnvironments(megaEnvironments)
{
}

std::unique_ptr<CPipelineNode> CQualityControlTraitNode::Clone() const
{
    return std::make_unique<CQualityControlTraitNode>(*this);
}

std::unique_ptr<CPipelineNode> CPhenotypicFieldTrialAnalysisNode::Clone() const
{
    return std::make_unique<CPhenotypicFieldTrialAnalysisNode>(*this);
}

// The count is not worked out from traitNames, nor compared with its size, so the caller has to
// supply both correctly.
CFieldTrialReportNode::CFieldTrialReportNode(const std::vector<std::string>& traitNames,
                                             std::int32_t activeTraitCount,
                                             std::string_view reportWorkbookPath)
    : m_traitNames(traitNames), m_activeTraitCount(activeTraitCount), m_reportWorkbookPath(reportWorkbookPath)
{
}

std::unique_ptr<CPipelineNode> CFieldTrialReportNode::Clone() const
{
    return std::make_unique<CFieldTrialReportNode>(*this);
}

// The two shorter constructors delegate to this one, so a new member has to be set only here.
// Despite its spelling, eDataType is a data member and not a constant like eColumns.
CImportNode::CImportNode(std::int32_t dataType, std::string_view dataFileName, std::string_view sheetName,
                         const std::vector<CColumnSpec>& columns, std::string_view environmentFactor,
                         std::string_view trialFactor, std::string_view entryFactor)
    : eDataType(dataType), m_dataFileName(dataFileName), m_sheetName(sheetName), m_columns(columns),
      m_environmentFactor(environmentFactor), m_trialFactor(trialFactor), m_entryFactor(entryFactor)
{
}

CImportNode::CImportNode(std::string_view dataFileName, std::string_view sheetName,
                         const std::vector<CColumnSpec>& columns, std::string_view environmentFactor,
                         std::string_view trialFactor, std::string_view entryFactor)
    : CImportNode(eColumnsWithUnits, dataFileName, sheetName, columns, environmentFactor, trialFactor,
                  entryFactor)
{
}

// Leaves the environment, trial and entry factors empty, so code that reads them from a node must
// be ready for empty names.
CImportNode::CImportNode(std::string_view dataFileName, std::string_view sheetName,
                         const std::vector<CColumnSpec>& columns)
    : CImportNode(eColumns, dataFileName, sheetName, columns, "", "", "")
{
}

std::unique_ptr<CPipelineNode> CImportNode::Clone() const
{
    return std::make_unique<CImportNode>(*this);
}

// Seven of the nine parameters are texts of the same type, so two swapped arguments still compile;
// check the order at each call. The members are initialised in the order the class declares them,
// whatever the order of this list.
CExportFieldTrialResultsNode::CExportFieldTrialResultsNode(
    std::string_view outputCsvPath, const CGenotypes& genotypes, std::string_view environmentName,
    std::string_view tvxOutputFile, std::string_view summaryFile, std::string_view trialInstance,
    std::string_view environmentFactor, std::string_view excludedTraits, double lsdLevel)
    : m_outputCsvPath(outputCsvPath), m_environmentName(environmentName), m_tvxOutputFile(tvxOutputFile),
      m_summaryFile(summaryFile), m_trialInstance(trialInstance), m_environmentFactor(environmentFactor),
      m_excludedTraits(excludedTraits), m_genotypes(genotypes), m_lsdLevel(lsdLevel)
{
}

std::unique_ptr<CPipelineNode> CExportFieldTrialResultsNode::Clone() const
{
    return std::make_unique<CExportFieldTrialResultsNode>(*this);
}

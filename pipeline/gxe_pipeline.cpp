/*
 * Copies, compares and empties a GxE pipeline. The copy constructor and IsEqualGxE name each data
 * member by hand, so a new member must be added to both or clones lose it and comparisons ignore
 * it.
 */
#include "pipeline/gxe_pipeline.h"

CGxEPipeline::CGxEPipeline(const CGxEPipeline& other)
    : CPipeline(other), genotypes(other.genotypes), environments(other.environments), traits(other.traits),
      megaEnvironments(other.megaEnvironments), m_summaryImported(other.m_summaryImported)
{
}

CGxEPipeline::~CGxEPipeline() = default;

std::unique_ptr<CPipeline> CGxEPipeline::Clone() const
{
    return std::make_unique<CGxEPipeline>(*this);
}

bool CGxEPipeline::IsEqualGxE(const CGxEPipeline& other) const
{
    if (this == &other)
        return true;
    return HaveEqualNodes(other) && genotypes == other.genotypes && environments == other.environments &&
           traits == other.traits && megaEnvironments == other.megaEnvironments &&
           m_summaryImported == other.m_summaryImported;
}

// Leaves the nodes and the summary-imported flag as they are.
void CGxEPipeline::ClearData()
{
    genotypes.Clear();
    traits.Clear();
    environments.Clear();
    megaEnvironments.Clear();
}

/*
 * Copies, compares and empties the configuration of a QTL analysis and tells whether it holds
 * usable phenotypic data. Clone relies on the copy constructor, whose member list has to be kept
 * in step with the comparison in IsEqualSEQTL. After ClearData, IsPhenotypicDataLoaded gives false
 * until traits and a genotype factor are set again.
 */
#include "pipeline/seqtl_pipeline.h"

#include "core/column_spec.h"

CSEQTLPipeline::CSEQTLPipeline(const CSEQTLPipeline& other)
    : CPipeline(other), traits(other.traits), genotypes(other.genotypes), population(other.population),
      environments(other.environments), m_markerDataLoaded(other.m_markerDataLoaded),
      m_qtlSaveName(other.m_qtlSaveName)
{
}

CSEQTLPipeline::~CSEQTLPipeline() = default;

std::unique_ptr<CPipeline> CSEQTLPipeline::Clone() const
{
    return std::make_unique<CSEQTLPipeline>(*this);
}

bool CSEQTLPipeline::IsEqualSEQTL(const CSEQTLPipeline& other) const
{
    if (this == &other)
        return true;
    return HaveEqualNodes(other) && traits == other.traits && genotypes == other.genotypes &&
           population == other.population && environments == other.environments &&
           m_qtlSaveName == other.m_qtlSaveName && m_markerDataLoaded == other.m_markerDataLoaded;
}

std::vector<std::string> CSEQTLPipeline::GetUsedColumnNames() const
{
    std::vector<std::string> names;
    AppendNonEmptyString(names, genotypes.GetName());
    AppendNonEmptyString(names, environments.GetEnvironmentFactor());
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        AppendNonEmptyString(names, trait->GetName());
    return names;
}

void CSEQTLPipeline::ClearData()
{
    genotypes.Clear();
    traits.Clear();
    environments.Clear();
}

bool CSEQTLPipeline::IsPhenotypicDataLoaded() const
{
    if (traits.IsEmpty() || genotypes.GetName().empty())
        return false;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        // One named trait is enough: the names "" and "Yield" give true, while a list of unnamed
        // traits falls through to false.
        if (!trait->GetName().empty())
            return true;
    }
    return false;
}

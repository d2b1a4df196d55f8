/*
 * Copies, compares and empties the configuration of a field-trial analysis and lists the data
 * columns it refers to. Clone goes through the copy constructor, which names its members one by
 * one, so a new member reaches a clone only when it is added there, and affects equality only when
 * it is added to IsEqualSEA.
 */
#include "pipeline/sea_pipeline.h"

#include <algorithm>

// The QA report path and the outlier sets are absent from this list, so a copy starts with both
// empty.
CSEAPipeline::CSEAPipeline(const CSEAPipeline& other)
    : CPipeline(other), design(other.design), genotypes(other.genotypes), traits(other.traits),
      environments(other.environments), covariates(other.covariates), m_text(other.m_text),
      m_exportFormat(other.m_exportFormat), m_secondCode(other.m_secondCode), m_flag(other.m_flag),
      m_exportFileName(other.m_exportFileName)
{
}

CSEAPipeline::~CSEAPipeline() = default;

std::unique_ptr<CPipeline> CSEAPipeline::Clone() const
{
    return std::make_unique<CSEAPipeline>(*this);
}

bool CSEAPipeline::IsEqualSEA(const CSEAPipeline& other) const
{
    if (this == &other)
        return true;
    return HaveEqualNodes(other) && design == other.design && genotypes == other.genotypes &&
           traits == other.traits && environments == other.environments && covariates == other.covariates &&
           m_exportFileName == other.m_exportFileName && m_text == other.m_text &&
           m_exportFormat == other.m_exportFormat && m_secondCode == other.m_secondCode &&
           m_flag == other.m_flag;
}

std::vector<std::string> CSEAPipeline::GetUsedColumnNames() const
{
    std::vector<std::string> names;
    AppendNonEmptyString(names, genotypes.GetName());
    for (const std::string* factor :
         {&design.GetBlocks(), &design.GetReplicates(), &design.GetRows(), &design.GetColumns(),
          &design.GetRowPos(), &design.GetColPos(), &design.GetPlotNo()})
        AppendNonEmptyString(names, *factor);
    // An entry factor equal to the genotype factor was already passed on above.
    if (genotypes.GetName().empty() || genotypes.GetEntry() != genotypes.GetName())
        AppendNonEmptyString(names, genotypes.GetEntry());
    AppendNonEmptyString(names, genotypes.GetTester());
    AppendNonEmptyString(names, genotypes.GetLine());
    AppendNonEmptyString(names, environments.GetEnvironmentFactor());
    AppendNonEmptyString(names, environments.GetTrialFactor());
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        AppendNonEmptyString(names, trait->GetName());
    for (const std::string& covariate : covariates.GetNames())
    {
        // With traits Yield and Height and covariates Height and Moisture, only Moisture is added
        // here, since the trait loop has already handled Height.
        if (traits.Find(covariate) == nullptr)
            AppendNonEmptyString(names, covariate);
    }
    return names;
}

void CSEAPipeline::ClearData()
{
    genotypes.Clear();
    design.ClearFactors();
    traits.Clear();
    environments.Clear();
    covariates.Clear();
}

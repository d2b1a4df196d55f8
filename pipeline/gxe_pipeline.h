#pragma once

// The pipeline of a genotype-by-environment analysis across environments with its data
// configuration.

#include "core/environments.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "core/traits.h"
#include "pipeline/pipeline.h"

class CGxEPipeline : public CPipeline
{
public:
    CGxEPipeline() = default;
    // Clones the nodes and copies the data configuration and the summary-imported flag.
    CGxEPipeline(const CGxEPipeline& other);
    // Reads a "Pipeline" element: its nodes, the data configuration ("Traits", "Genotypes" and
    // "Environments" required, "MegaEnvironments" optional) and, when present, the module
    // settings of "PipelineNodes". The mega-environment trait and the summary-imported flag
    // keep their defaults.
    explicit CGxEPipeline(pugi::xml_node element);
    ~CGxEPipeline() override;

    std::unique_ptr<CPipeline> Clone() const override;
    // False as soon as the nodes, the genotypes, the environments, the traits, the
    // mega-environments (with their trait) or the summary-imported flag differ.
    bool IsEqualGxE(const CGxEPipeline& other) const override;
    bool operator==(const CPipeline& other) const override { return other.IsEqualGxE(*this); }
    // "Pipeline" with "type" "GXE": the nodes, "DataConfiguration", and "PipelineNodes" with the
    // settings of the seven GxE modules.
    void WriteXml(pugi::xml_node parent) const override;

    // Empties the genotype factor names, the traits, the environments (the factor names stay)
    // and the mega-environments (their trait stays).
    void ClearData();

    // Set once the BLUE summary statistics have been imported into the engine as "BlueSummary".
    void SetSummaryImported(bool imported) { m_summaryImported = imported; }
    bool IsSummaryImported() const { return m_summaryImported; }

    CGenotypes genotypes;
    CEnvironments environments;
    CTraits traits;
    CMegaEnvironments megaEnvironments;

private:
    bool m_summaryImported = false;
};

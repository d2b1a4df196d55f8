#pragma once

// The pipeline of a single-environment QTL analysis with its data configuration. Its node 0
// is the export of QTL results.

#include "core/environments.h"
#include "core/genotypes.h"
#include "core/qtl_population.h"
#include "core/traits.h"
#include "pipeline/pipeline.h"

#include <string>
#include <string_view>
#include <vector>

class CSEQTLPipeline : public CPipeline
{
public:
    // The name under which the QTL scan saves its analyses in the engine.
    static constexpr std::string_view kQTLSaveName = "_qtl_save";

    // No nodes; population type 0 (none chosen) and an empty data configuration.
    CSEQTLPipeline() = default;
    // Clones the nodes and copies the data configuration, the marker-data-loaded flag and the
    // QTL save name.
    CSEQTLPipeline(const CSEQTLPipeline& other);
    // Reads a "Pipeline" element: the data configuration ("Phenotypic" with "Traits" and
    // "Genotypes", then the "Genotypic" sibling with "Population"; without "Environments" one
    // active environment "Single environment") and, when present, "PipelineNodes": the module
    // settings, and every export of QTL results, which is added to the pipeline. The
    // marker-data-loaded flag and the QTL save name keep their defaults.
    explicit CSEQTLPipeline(pugi::xml_node element);
    ~CSEQTLPipeline() override;

    std::unique_ptr<CPipeline> Clone() const override;
    // False as soon as the nodes, the traits, the genotypes, the population, the environments,
    // the QTL save name or the marker-data-loaded flag differ.
    bool IsEqualSEQTL(const CSEQTLPipeline& other) const override;
    bool operator==(const CPipeline& other) const override { return other.IsEqualSEQTL(*this); }
    // "Pipeline" with "type" "SEQTL": "DataConfiguration", and "PipelineNodes" with the settings
    // of the quality control of phenotypes and of marker data and of the QTL detection, then the
    // pipeline's nodes (a fresh export of QTL results when it has none). A population whose type
    // is not chosen yet throws "Unknown CQTLPopulation::EType '0'".
    void WriteXml(pugi::xml_node parent) const override;

    // The genotype factor, the environment factor and the trait names, each when not empty.
    std::vector<std::string> GetUsedColumnNames() const;
    // Empties the genotype factor names, the traits and the environments (the factor names
    // stay); the population, the flag and the QTL save name stay.
    void ClearData();

    // Whether the genotypic marker and map data have been imported into the engine.
    bool IsMarkerDataLoaded() const { return m_markerDataLoaded; }
    void SetMarkerDataLoaded(bool loaded) { m_markerDataLoaded = loaded; }
    // False when there are no traits or no genotype factor; otherwise true when some trait has
    // a non-empty name.
    bool IsPhenotypicDataLoaded() const;

    std::string GetQTLSaveName() const { return m_qtlSaveName; }
    void SetQTLSaveName(std::string_view name) { m_qtlSaveName = name; }

    CTraits traits;
    CGenotypes genotypes;
    CQTLPopulation population;
    CEnvironments environments;

private:
    bool m_markerDataLoaded = false;
    std::string m_qtlSaveName;
};

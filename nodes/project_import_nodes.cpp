/*
 * Turns the names held by a pipeline into an ordered list of column specifications and joins it
 * with the data file path in an import node. The last argument of AppendColumnSpec is true for a
 * factor and false for a variate. Both single-environment imports begin with the same design and
 * genotype columns and then differ in order and in how they treat the entry factor; they use the
 * longer constructor, which also takes the environment, trial and entry names. The GxE and QTL
 * imports use the three-argument form. The pipelines are only read.
 */
#include "nodes/project_import_nodes.h"

#include "core/column_spec.h"
#include "core/mega_environments.h"
#include "core/text_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The columns both single-environment imports begin with: the design's, then the genotype factor.
std::vector<CColumnSpec> DesignAndGenotypeColumns(const CSEAPipeline& pipeline)
{
    std::vector<CColumnSpec> columns = pipeline.design.GetColumnSpecs();
    AppendColumnSpec(columns, pipeline.genotypes.GetName(), true);
    return columns;
}

// Walks the linked list of traits from first to last and copies the names, so the result keeps the
// chain's order. No trait is skipped for being inactive, and an empty chain gives an empty list.
std::vector<std::string> TraitNames(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        names.push_back(trait->GetName());
    return names;
}

void AppendVariates(std::vector<CColumnSpec>& columns, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        AppendColumnSpec(columns, name, false);
}

void AppendTesterAndLine(std::vector<CColumnSpec>& columns, const CGenotypes& genotypes)
{
    AppendColumnSpec(columns, genotypes.GetTester(), true);
    AppendColumnSpec(columns, genotypes.GetLine(), true);
}

} // namespace

CImportNode MakePhenotypicImportNode(const CSEAPipeline& pipeline, std::string_view dataFile)
{
    std::vector<CColumnSpec> columns = DesignAndGenotypeColumns(pipeline);
    const std::vector<std::string> traits = TraitNames(pipeline.traits);
    AppendVariates(columns, traits);
    const CGenotypes& genotypes = pipeline.genotypes;
    std::string entry;
    // When the entry factor is the genotype factor its column is already listed as a factor;
    // adding it again as a variate would select it twice. In that case entry stays empty, and the
    // node returned below carries no entry name.
    if (!genotypes.GetEntry().empty() && genotypes.GetEntry() != genotypes.GetName())
    {
        entry = genotypes.GetEntry();
        AppendColumnSpec(columns, entry, false);
    }
    AppendTesterAndLine(columns, genotypes);
    // A covariate that is also a trait is already in the list. With traits yield and height and
    // covariates height and stand, only stand is added.
    for (const std::string& covariate : pipeline.covariates.GetNames())
        if (std::find(traits.begin(), traits.end(), covariate) == traits.end())
            AppendColumnSpec(columns, covariate, false);

    const std::string path = ToForwardSlashes(dataFile);
    const std::string& environment = pipeline.environments.GetEnvironmentFactor();
    // Without an environment factor the trial factor is dropped too, and the entry name is not
    // passed on even if its column was added above.
    if (environment.empty())
        return CImportNode(path, "", columns, "", "", "");
    const std::string& trial = pipeline.environments.GetTrialFactor();
    AppendColumnSpec(columns, environment, false);
    AppendColumnSpec(columns, trial, false);
    return CImportNode(path, "", columns, environment, trial, entry);
}

CImportNode MakeFieldTrialImportNode(const CSEAPipeline& pipeline, std::string_view dataFile)
{
    std::vector<CColumnSpec> columns = DesignAndGenotypeColumns(pipeline);
    AppendVariates(columns, pipeline.covariates.GetNames());
    AppendVariates(columns, TraitNames(pipeline.traits));
    AppendTesterAndLine(columns, pipeline.genotypes);

    const std::string path = ToForwardSlashes(dataFile);
    const std::string& environment = pipeline.environments.GetEnvironmentFactor();
    // The environment and trial columns are not added to the list in this import; the node only
    // receives their names.
    if (environment.empty())
        return CImportNode(path, "", columns, "", "", "");
    // Data without an entry factor (not from a TVX session) have no entry column to select.
    return CImportNode(path, "", columns, environment, pipeline.environments.GetTrialFactor(),
                       pipeline.genotypes.GetEntry());
}

CImportNode MakeGxEImportNode(const CGxEPipeline& pipeline, std::string_view dataFile)
{
    std::vector<CColumnSpec> columns;
    AppendColumnSpec(columns, pipeline.environments.GetEnvironmentFactor(), true);
    AppendColumnSpec(columns, pipeline.genotypes.GetName(), true);
    AppendVariates(columns, TraitNames(pipeline.traits));
    for (const std::string& mega : pipeline.megaEnvironments.GetNames(false))
        AppendColumnSpec(columns, mega, true);
    return CImportNode(ToForwardSlashes(dataFile), "", columns);
}

CImportNode MakeQtlPhenotypicImportNode(const CSEQTLPipeline& pipeline, std::string_view dataFile)
{
    std::vector<CColumnSpec> columns;
    AppendColumnSpec(columns, pipeline.environments.GetEnvironmentFactor(), true);
    AppendColumnSpec(columns, pipeline.genotypes.GetName(), true);
    AppendVariates(columns, TraitNames(pipeline.traits));
    return CImportNode(ToForwardSlashes(dataFile), "", columns);
}

bool IsFactorColumn(std::string_view name, const CSEAPipeline* pipeline, bool underR)
{
    // A factor that is not set has an empty name, so without this test an empty column name would
    // match it and count as a factor.
    if (name.empty() || pipeline == nullptr)
        return false;
    const CDesign& design = pipeline->design;
    const CGenotypes& genotypes = pipeline->genotypes;
    // The loop takes the addresses of what the getters return, so these must go on returning
    // references rather than values.
    for (const std::string* factor : {&design.GetReplicates(), &genotypes.GetName(), &design.GetBlocks(),
                                      &design.GetRows(), &design.GetColumns(), &design.GetPlotNo()})
        if (name == *factor)
            return true;
    // For the engine the environment column is imported as a variate by MakePhenotypicImportNode,
    // so it counts as a factor under R only.
    if (underR && name == pipeline->environments.GetEnvironmentFactor())
        return true;
    return name == genotypes.GetTester() || name == genotypes.GetLine();
}

/*
 * Writes the engine script that searches for one trait's random model, with one builder for block
 * designs and one for row-column designs. Each builder reads the node's settings, works out from
 * the design, genotypes and covariates which model terms exist, and collects the answers as a
 * string of named defines. ProcessNodeTemplate then fills the design's template from that string.
 * The two share the helpers for the fixed terms and the random genotype factor, and nothing is
 * kept between calls.
 */
#include "nodes/field_trial_terms.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "engine/template_defines.h"
#include "nodes/field_trial_templates.h"
#include "nodes/script_values.h"

namespace
{

// The replicates factor (when named) and the active covariates other than the trait, by "+".
std::string ModelFixedText(const std::string& replicates, const CCovariates& covariates,
                           const std::string& trait)
{
    // With replicates Rep and active covariates x,y the result is Rep+x+y. Empty parts are
    // dropped, so no stray plus appears, and an empty result tells the builders that there are no
    // fixed terms.
    const std::string covariateTerms = ReplaceChar(covariates.FormatActiveExcept(trait), ',', '+');
    return JoinNonEmpty({replicates, covariateTerms}, "+");
}

} // namespace

std::string RandomGenotypeFactor(const CGenotypes& genotypes)
{
    // A tester alone does not switch the factor: without a line the genotype factor is still
    // returned, although the builders then define the tester and its slash as well.
    if (!genotypes.GetTester().empty() && !genotypes.GetLine().empty())
        return genotypes.GetLine();
    return genotypes.GetName();
}

std::string BuildBlockDesignModelScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                        const std::string& trait, const CGenotypes& genotypes,
                                        const CDesign& design, int traitIndex, bool trySpatial,
                                        const CCovariates& covariates)
{
    // May be null, so nothing may read through this pointer until the check below has thrown.
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    std::string replicates = design.GetReplicates();
    std::string blocks = design.GetBlocks();
    if (settings == nullptr)
        ThrowMissingSettings();
    // A block design needs its blocks: the replicates stand for them when no sub-blocks are named.
    if (replicates.empty() && blocks.empty())
        ThrowEmptyInput(Setting("Replicates"));
    // A randomized block design given by its replicates only: they are its blocks.
    if (!replicates.empty() && blocks.empty())
    {
        // Copy before clearing. A design with only Rep ends up with blocks Rep and empty
        // replicates, so the same factor does not also enter the fixed terms.
        blocks = replicates;
        replicates.clear();
    }

    // One position factor alone is not enough: unless both are named the request for a spatial
    // model is dropped, and Rows and Columns are defined empty.
    const bool spatial = trySpatial && !design.GetRowPos().empty() && !design.GetColPos().empty();
    const bool hasTester = !genotypes.GetTester().empty();
    // Must follow the swap above, since it reads the replicates as they stand after it.
    const std::string fixedText = ModelFixedText(replicates, covariates, trait);

    std::string defines;
    defines += MakeDefineInt("MaxCycle", settings->MaxCycle);
    defines += MakeDefine("Genotypes", RandomGenotypeFactor(genotypes));
    defines += MakeDefine("Reps", replicates);
    defines += MakeDefine("Blocks", blocks);
    defines += MakeDefine("Trait", trait);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefineChoice("Rows", spatial, design.GetRowPos(), "");
    defines += MakeDefineChoice("Columns", spatial, design.GetColPos(), "");
    defines += MakeDefineInt("HasRowPositions", (spatial && !design.GetRowPos().empty()) ? 1 : 0);
    defines += MakeDefineInt("HasColumnPositions", (spatial && !design.GetColPos().empty()) ? 1 : 0);
    defines += MakeDefineChoice("TrySpatial", spatial, "always", "");
    defines += MakeDefineChoice("TryTrend", spatial, "yes", "");
    defines += MakeDefineChoice("MVInclude", spatial, "explanatory,yvariate", "*");
    defines += MakeDefineChoice("Slash", hasTester, "/", "");
    defines += MakeDefine("Tester", genotypes.GetTester());
    defines += MakeDefineChoice("IsRCBD", design.GetType() == CDesign::eRandomizedBlock, "1", "");
    // The plus joins the fixed terms to the tester, so it is written only when both are present.
    defines += MakeDefineChoice("Plus", !fixedText.empty() && hasTester, "+", "");
    defines += MakeDefineChoice("Fixedmodel", !fixedText.empty(), fixedText, "");
    return ProcessNodeTemplate("BuildBlockDesignModelScript", defines, kBlockDesignModelTemplate);
}

std::string BuildRowColumnModelScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                      const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                                      bool trySpatial, const CCovariates& covariates)
{
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    // Runs after the settings check, so a node without settings reports that first, even when the
    // trait name is empty too.
    RequireInputs({Value("trait name", trait)});

    const bool hasReplicates = !design.GetReplicates().empty();
    const bool hasPositions = !design.GetRowPos().empty() && !design.GetColPos().empty();
    const bool hasCoordinates = hasReplicates && hasPositions;
    // When a spatial model is wanted, replicates without positions rule out the trend. A design
    // without replicates tries it whether or not positions are named.
    const bool tryTrend = trySpatial && (!hasReplicates || hasPositions);
    const bool hasTester = !genotypes.GetTester().empty();
    const std::string fixedText = ModelFixedText(design.GetReplicates(), covariates, trait);

    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefineInt("MaxCycle", settings->MaxCycle);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("Reps", design.GetReplicates());
    // Genotypes and Lines differ only when both a line and a tester are named; otherwise both hold
    // the genotype factor.
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += MakeDefine("Lines", RandomGenotypeFactor(genotypes));
    // Unlike in the block builder, missing positions do not cancel the spatial request here; they
    // only affect the trend and the coordinates flag.
    defines += MakeDefineChoice("TrySpatial", trySpatial, "always", "");
    defines += MakeDefineChoice("TryTrend", tryTrend, "yes", "");
    defines += MakeDefineChoice("Strategy", !trySpatial, "full", "");
    defines += MakeDefine("Rows", design.GetRows());
    defines += MakeDefine("Columns", design.GetColumns());
    defines += MakeDefineChoice("Plus", !fixedText.empty() && hasTester, "+", "");
    defines += MakeDefineChoice("Slash", hasTester, "/", "");
    defines += MakeDefine("Tester", genotypes.GetTester());
    defines += MakeDefineChoice("ResRowColHasCoordinates", hasCoordinates, "1", "");
    defines += MakeDefine("RowPos", design.GetRowPos());
    defines += MakeDefine("ColPos", design.GetColPos());
    defines += MakeDefineChoice("Fixedmodel", !fixedText.empty(), fixedText, "");
    return ProcessNodeTemplate("BuildRowColumnModelScript", defines, kRowColumnModelTemplate);
}

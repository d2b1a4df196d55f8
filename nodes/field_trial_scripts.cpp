/*
 * Builds the text of the engine and R scripts that analyse one trait of a field trial, filling
 * templates with values from the node, genotypes, design and covariates. BuildTraitScript calls
 * BuildTraitAnalysisScript twice, for random and then for fixed genotypes, and that function joins
 * the model, display, save-components, refit and heritability pieces. The C++ functions keep no
 * state between calls; the generated scripts share engine structures such as _best, _exit,
 * _remlsaverandom and _remlsavefixed. The random part must therefore run before the fixed part,
 * and both before the two plot scripts, which read _exit and _remlsavefixed.
 */
#include "nodes/field_trial_scripts.h"

#include "core/exceptions.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/keyword_table.h"
#include "engine/template_defines.h"
#include "nodes/field_trial_templates.h"
#include "nodes/field_trial_terms.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <array>

namespace
{

// Token numbers of the print keywords of VDISPLAY in the engine's keyword table.
constexpr int kTokenModel = 1025;
constexpr int kTokenComponents = 278;
constexpr int kTokenEffects = 537;
constexpr int kTokenMeans = 996;
constexpr int kTokenVCovariance = 1749;
constexpr int kTokenDeviance = 476;
constexpr int kTokenWaldTests = 1760;
constexpr int kTokenMissingValues = 1021;
constexpr int kTokenCovarianceModels = 322;

// Partially replicated designs count as block designs here, so they get the block model and its
// extra fit check. Together with IsRowColumnDesign this covers the six codes that RDesignCode can
// name.
bool IsBlockDesign(int designType)
{
    return designType == CDesign::eRandomizedBlock || designType == CDesign::eIncompleteBlock ||
           designType == CDesign::eResolvableIncompleteBlock || designType == CDesign::ePRep;
}

bool IsRowColumnDesign(int designType)
{
    return designType == CDesign::eRowColumn || designType == CDesign::eResolvableRowColumn;
}

// A design with only one of the two positions counts as having none, because the spatial part for
// block designs is switched on only with both.
bool HasBothPositions(const CDesign& design)
{
    return !design.GetRowPos().empty() && !design.GetColPos().empty();
}

// For pieces that land inside an IF block of the engine script, so that they line up with the
// two-space indent written in the templates.
std::string Indented(const std::string& script)
{
    return InsertedScript(script, "  ");
}

} // namespace

std::string RDesignCode(int designType)
{
    // The position in the array is the design code, so the order must follow the CDesign values.
    static const std::array<const char*, 6> codes = {"rcbd",   "ibd",        "res.ibd",
                                                     "rowcol", "res.rowcol", "p-rep"};
    // The size is cast to int so that a negative code is compared as a signed number; -1 and 6
    // both give the empty string instead of reading outside the array.
    if (designType < 0 || designType >= static_cast<int>(codes.size()))
        return std::string();
    return codes[static_cast<size_t>(designType)];
}

// Collects the terms in order and joins them with "+", leaving out empty ones, so a trial without
// covariates gets no stray operator. With replicates "Rep" in a resolvable design, covariates
// "c1,c2", line "L" and tester "T" the result is "Rep+c1+c2+T+L+L.T"; without a tester the last
// three terms give way to the genotype factor.
std::string FieldTrialFixedModelText(const std::string& trait, const CGenotypes& genotypes,
                                     const CDesign& design, const CCovariates& covariates)
{
    std::vector<std::string> terms;
    const int type = design.GetType();
    if (type == CDesign::eResolvableIncompleteBlock || type == CDesign::eResolvableRowColumn)
        terms.push_back(design.GetReplicates());
    // The covariates come as a comma list, which becomes a sum here because the result is a model
    // formula. The trait is left out so that it cannot be a covariate of itself.
    terms.push_back(ReplaceChar(covariates.FormatActiveExcept(trait), ',', '+'));
    if (!genotypes.GetTester().empty())
    {
        terms.push_back(genotypes.GetTester());
        terms.push_back(genotypes.GetLine());
        terms.push_back(genotypes.GetLine() + "." + genotypes.GetTester());
    }
    else
    {
        terms.push_back(genotypes.GetName());
    }
    return JoinNonEmpty(terms, "+");
}

std::string FormatDisplayPrintList(const FieldTrialPrintOptions& flags, bool includeWaldTests)
{
    // The order of this table is the order of the keywords in the script. Flags are integers, and
    // any value other than zero counts as set.
    const std::array<std::pair<bool, int>, 9> keywords = {{
        {flags.Model != 0, kTokenModel},
        {flags.VarianceComponents != 0, kTokenComponents},
        {flags.Effects != 0, kTokenEffects},
        {flags.Means != 0, kTokenMeans},
        {flags.VCovariance != 0, kTokenVCovariance},
        {flags.Deviance != 0, kTokenDeviance},
        {flags.WaldTests != 0 && includeWaldTests, kTokenWaldTests},
        {flags.MissingValues != 0, kTokenMissingValues},
        {flags.CovarianceModels != 0, kTokenCovarianceModels},
    }};
    std::vector<std::string> words;
    for (const auto& [set, token] : keywords)
    {
        if (set)
            words.push_back(KeywordText(token));
    }
    const std::string list = JoinNonEmpty(words, ",");
    // The "*" stands in for an empty list, so that the PRINT option still has a value.
    return list.empty() ? std::string("*") : list;
}

std::string BuildSaveComponentsScript()
{
    return ProcessNodeTemplate("BuildSaveComponentsScript", std::string(), kSaveComponentsTemplate);
}

std::string BuildDisplayScript(const CPhenotypicFieldTrialAnalysisNode& node)
{
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    // Wald tests are left out even when their flag is set; the fixed part of the trait analysis
    // prints them through VFWALDDISPLAY after the refit.
    const std::string printList = FormatDisplayPrintList(settings->PrintOptions, false);
    return ProcessNodeTemplate("BuildDisplayScript",
                               MakeDefineFormat("PrintOptions", "%s", printList.c_str()), kDisplayTemplate);
}

// The template chooses its branch by whether the Tester define is empty: Lines and Tester are used
// with a tester, Genotypes without one. The print argument only switches the output between
// "heritability" and "*"; the value is stored in either case.
std::string BuildHeritabilityScript(const CGenotypes& genotypes, const std::string& resultName,
                                    int traitIndex, bool print)
{
    RequireInputs({Value("heritability structure", resultName)});
    std::string defines;
    defines += MakeDefine("Genotypes", genotypes.GetName());
    defines += MakeDefine("H2", resultName);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("Lines", genotypes.GetLine());
    defines += MakeDefine("Tester", genotypes.GetTester());
    defines += MakeDefineChoice("PrintHeritability", print, "heritability", "*");
    return ProcessNodeTemplate("BuildHeritabilityScript", defines, kHeritabilityTemplate);
}

// Builds the refit from what earlier script parts left in the engine: _best[traitIndex] from the
// random model, and _nt, _vc and _s2 from the save-components script. It must be placed after
// both.
std::string BuildFixedGenotypeModelScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                          const std::string& trait, const CGenotypes& genotypes,
                                          const std::string& fixedModel, int traitIndex, bool includeMissing,
                                          int designType)
{
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    RequireInputs({Value("trait name", trait), Value("fixed model", fixedModel)});

    std::string missingValues;
    // For row-column designs the choice is left to run time: tmvinclude is a text that the random
    // model script sets from the observation counts, and "#" inserts its contents. Other designs
    // get the fixed keywords, and an empty string becomes "*" in the MVInclude define below.
    if (includeMissing)
        missingValues = IsRowColumnDesign(designType) ? "#tmvinclude" : "explanatory,yvariate";
    const bool hasTester = !genotypes.GetTester().empty();

    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefine("Lines", RandomGenotypeFactor(genotypes));
    // Written straight after the Lines name in the template, so the leading minus removes a second
    // term from the random model. For line "L" and tester "T" it is "-L.T"; without a tester it is
    // empty and only the Lines term is removed.
    defines += MakeDefineChoice("TesterInteraction", hasTester,
                                "-" + genotypes.GetLine() + "." + genotypes.GetTester(), "");
    defines += MakeDefineInt("HasTester", hasTester ? 1 : 0);
    defines += MakeDefine("FixedModel", fixedModel);
    defines += MakeDefineInt("MaxCycle", settings->MaxCycle);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefineChoice("MVInclude", missingValues.empty(), "*", missingValues);
    return ProcessNodeTemplate("BuildFixedGenotypeModelScript", defines, kFixedGenotypeModelTemplate);
}

// Builds the pieces for both kinds of analysis on each call and joins them around template
// conditions; the GenoFixed define then decides which half remains when the joined text is
// processed. The inserted pieces have already been through ProcessNodeTemplate with their own
// defines, so the defines here serve the connecting text.
std::string BuildTraitAnalysisScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                     const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                                     bool genotypesFixed, const CCovariates& covariates)
{
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    RequireInputs({Value("trait name", trait)});

    const bool trySpatial = settings->TrySpatial != 0;
    // Block designs need row and column positions as well as the setting. With the setting on but
    // only rows known, TrySpatial is "1" while TrySpatialIBD is "0", so _usespatial becomes 0 and
    // the refit gets MVINCLUDE=*.
    const bool trySpatialBlocks = trySpatial && HasBothPositions(design);
    const bool hasTester = !genotypes.GetTester().empty();

    std::string defines;
    defines += MakeDefineFlag("GenoFixed", genotypesFixed);
    defines += MakeDefineChoice("TrySpatial", trySpatial, "1", "0");
    defines += MakeDefineChoice("TrySpatialIBD", trySpatialBlocks, "1", "0");
    defines += MakeDefineFlag("aic", settings->AIC != 0);
    defines += MakeDefineFlag("sic", settings->BIC != 0);
    defines += MakeDefine("Trait", trait);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("Lines", genotypes.GetLine());
    defines += MakeDefine("Testers", genotypes.GetTester());
    defines += MakeDefineChoice("LinexTester", hasTester, "1", "");
    defines += MakeDefine("CovarList", covariates.FormatActiveExcept(trait));

    const int type = design.GetType();
    std::string text;
    // A design type in neither group gets no model, display or refit text, only the criteria part
    // below.
    if (IsBlockDesign(type) || IsRowColumnDesign(type))
    {
        const bool blocks = IsBlockDesign(type);
        // Row-column designs pass true without looking at the positions, since their script
        // settles the missing-value handling itself through tmvinclude.
        const bool includeMissing = blocks ? trySpatialBlocks : true;
        const std::string refit = BuildFixedGenotypeModelScript(
            node, trait, genotypes, FieldTrialFixedModelText(trait, genotypes, design, covariates),
            traitIndex, includeMissing, type);
        const std::string saveComponents = BuildSaveComponentsScript();
        const std::string display = BuildDisplayScript(node);
        const std::string model = blocks ? BuildBlockDesignModelScript(node, trait, genotypes, design,
                                                                       traitIndex, trySpatial, covariates)
                                         : BuildRowColumnModelScript(node, trait, genotypes, design,
                                                                     traitIndex, trySpatial, covariates);

        // The order matters, because the connecting pieces open and close each other's blocks: the
        // display opening starts an IF that the spatial flag piece ends, and that piece starts the
        // "#else" half and an IF that the Wald test piece ends.
        text += kBlockAnalysisOpening;
        text += InsertedScript(model);
        // Row-column designs skip this check; their model template ends with its own test, which
        // sets _exit when the genotype term is not in the best model.
        if (blocks)
            text += kBlockAnalysisFitCheck;
        text += kAnalysisDisplayOpening;
        text += Indented(display);
        text += blocks ? kBlockAnalysisSpatialFlag : kRowColumnAnalysisSpatialFlag;
        // Must come before the refit, which divides the saved components by the saved residual
        // variance.
        text += Indented(saveComponents);
        text += Indented(refit);
        text += kAnalysisWaldTests;
    }
    // Built for every design type. The criteria opening has its own GenoFixed condition, so this
    // part stays only in the random analysis.
    const std::string heritability =
        BuildHeritabilityScript(genotypes, "_heritability", traitIndex, settings->Heritability != 0);
    text += kCriteriaOpening;
    text += Indented(heritability);
    text += kCriteriaClosing;
    return ProcessNodeTemplate("BuildTraitAnalysisScript", defines, text);
}

std::string BuildTraitScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                             const CGenotypes& genotypes, const CDesign& design, int traitIndex,
                             const CCovariates& covariates)
{
    if (node.GetSettings() == nullptr)
        ThrowMissingSettings();
    RequireInputs({Value("trait name", trait)}, "Invalid member data");
    // The random script goes first because the fixed one starts from its best model and saved fit.
    const std::string random =
        BuildTraitAnalysisScript(node, trait, genotypes, design, traitIndex, false, covariates);
    const std::string fixed =
        BuildTraitAnalysisScript(node, trait, genotypes, design, traitIndex, true, covariates);

    std::string text(kTraitScriptOpening);
    text += Indented(random);
    text += Indented(fixed);
    text += kTraitScriptClosing;
    // The define is spelled "index" in lower case to match the placeholder in the opening line of
    // the trait script; the other templates use "Index".
    return ProcessNodeTemplate("BuildTraitScript", MakeDefineInt("index", traitIndex), text);
}

// The settings are only checked for presence, not read. The plot uses _remlsavefixed[traitIndex],
// so the trait script must have run before it.
std::string BuildDiagnosticPlotScript(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                      int traitIndex)
{
    if (node.GetSettings() == nullptr)
        ThrowMissingSettings();
    std::string defines;
    // The trait is escaped here because it stands inside a quoted title; in the model scripts it
    // is used as an identifier and goes in as it is.
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", traitIndex);
    return ProcessNodeTemplate("BuildDiagnosticPlotScript", defines, kDiagnosticPlotTemplate);
}

std::string BuildFieldLayoutPlotScript(const CPhenotypicFieldTrialAnalysisNode& node,
                                       const std::string& trait, int traitIndex, const std::string& yFactor,
                                       const std::string& xFactor)
{
    if (node.GetSettings() == nullptr)
        ThrowMissingSettings();
    RequireInputs({Value("row factor of the field layout", yFactor),
                   Value("column factor of the field layout", xFactor)},
                  "Invalid member data");
    std::string defines;
    // Only the trait stands inside a quoted title; the two factors below are inserted as plain
    // identifiers for Y and X.
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("Yparam", yFactor);
    defines += MakeDefine("Xparam", xFactor);
    return ProcessNodeTemplate("BuildFieldLayoutPlotScript", defines, kFieldLayoutPlotTemplate);
}

// Text that the template puts between double quotes goes through EscapeForR. The covariate list
// does not, because it already consists of quoted strings and is placed directly inside c(), where
// an empty list gives c().
std::string BuildAnalysisScriptR(const CPhenotypicFieldTrialAnalysisNode& node, const std::string& trait,
                                 const std::string& covariateList, const CGenotypes& genotypes,
                                 int traitIndex, const std::string& dataStoreFile,
                                 const std::string& workFolder, int designType,
                                 const std::string& environmentLabel)
{
    const FieldTrialAnalysisOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    const std::string environment = environmentLabel.empty() ? std::string("Environment") : environmentLabel;

    std::string defines;
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefine("ActiveCov", covariateList);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("Design", RDesignCode(designType));
    defines += MakeDefine("EnvName", EscapeForR(environment));
    defines += MakeDefineInt("MaxIter", settings->MaxCycle);
    defines += MakeDefineChoice("LinexTester", !genotypes.GetTester().empty(), "TRUE", "FALSE");
    // The value carries its own quotes because the template has none around it: R must see the
    // string "always" in one case and the bare constant NA in the other.
    defines += MakeDefineChoice("TrySpatial", settings->TrySpatial != 0, "\"always\"", "NA");
    return ProcessNodeTemplate("BuildAnalysisScriptR", defines, kFieldTrialAnalysisRTemplate);
}

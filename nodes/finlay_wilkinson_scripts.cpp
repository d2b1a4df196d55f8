/*
 * Builds the scripts for the Finlay-Wilkinson and stability analyses of one trait, each in the
 * engine's language and in R. A builder fetches the node's settings or throws, turns them into
 * named defines and has ProcessNodeTemplate fill a template. The engine scripts work on subset
 * structures numbered by the trait's index, which must already exist when the script runs. The R
 * scripts instead load an object from the data store file, add their result and save it back. The
 * engine's Finlay-Wilkinson output is split into parts, while its R script covers the analysis and
 * plots together.
 */
#include "nodes/finlay_wilkinson_scripts.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/text_escaping.h"
#include "engine/keyword_table.h"
#include "engine/template_defines.h"
#include "nodes/finlay_wilkinson_templates.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

namespace
{

// Token numbers of the option keywords in the engine's keyword table.
constexpr int kTokenModel = 1025;
constexpr int kTokenSummary = 1602;
constexpr int kTokenEstimates = 571;
// The printed analysis asks for this sorted form, while kTokenSensitivities below belongs to the
// plot.
constexpr int kTokenSortedSensitivities = 1527;
constexpr int kTokenLines = 905;
constexpr int kTokenTrellisLines = 1675;
constexpr int kTokenSensitivities = 1464;
constexpr int kTokenSuperiority = 1608;
constexpr int kTokenStatic = 1572;
constexpr int kTokenWricke = 1782;

// These two parts need handling outside FinlayPlotOptions: the trellis plot gets a guard around
// it, and the printed analysis gets its sort direction and number of best genotypes.
constexpr int kTrellisPart = 1;
constexpr int kPrintPart = 3;

// Serves both node types, as it needs only a GetSettings that returns a pointer. The result refers
// to the node's own record and is not a copy, so it must not outlive that record.
template <class Node> const auto& RequireSettings(const Node& node)
{
    const auto* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

// A plot part gets a star, so that it does not print the analysis again. The print part lists the
// chosen options in a fixed order, and with none chosen the list is empty, not a star.
std::string FinlayPrintOptions(const FinlayWilkinsonOptions& settings, int part)
{
    if (part != kPrintPart)
        return StarText(1);
    std::vector<std::string> words;
    if (settings.Model != 0)
        words.push_back(KeywordText(kTokenModel));
    if (settings.Summary != 0)
        words.push_back(KeywordText(kTokenSummary));
    if (settings.Estimates != 0)
        words.push_back(KeywordText(kTokenEstimates));
    if (settings.Sensitivities != 0)
        words.push_back(KeywordText(kTokenSortedSensitivities));
    return JoinNonEmpty(words, ",");
}

// The counterpart of FinlayPrintOptions: part 3 falls to the default and gets a star here, so each
// of the four parts either prints or plots but does not do both.
std::string FinlayPlotOptions(int part)
{
    switch (part)
    {
    case 0:
        return KeywordText(kTokenLines);
    case 1:
        return KeywordText(kTokenTrellisLines);
    case 2:
        return KeywordText(kTokenSensitivities);
    default:
        return StarText(1);
    }
}

// Base _wricke with index 3 gives _wricke[3]. The cast makes the argument match the %ld in the
// format.
std::string SubsetName(const char* base, int index)
{
    return FormatString("%s[%ld]", base, static_cast<long>(index));
}

} // namespace

std::string GxEEnvironmentColumnR(const std::string& environmentFactor,
                                  const CMegaEnvironments& megaEnvironments)
{
    // Only the presence of an active name matters; the name itself is not used, because the column
    // is the same for every mega-environment.
    return megaEnvironments.GetFirstActiveName().empty() ? environmentFactor
                                                         : std::string("MegaEnvironments_");
}

// Fills the shared template for one part. The trellis part is filled in two steps: first the
// analysis script, then the size guard wrapped around it.
std::string BuildFinlayWilkinsonScript(const CFinlayWilkinsonNode& node, const std::string& trait, int index,
                                       int part)
{
    const FinlayWilkinsonOptions& settings = RequireSettings(node);
    const std::string traitText = EngineStringText(trait);

    std::string defines;
    defines += MakeDefine("trait", traitText);
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("SubTrait", "_sub" + traitText);
    defines += MakeDefineFormat("SubGeno", "_subGeno[%ld]", static_cast<long>(index));
    defines += MakeDefine("PrintOpts", FinlayPrintOptions(settings, part));
    defines += MakeDefine("PlotOpts", FinlayPlotOptions(part));
    defines += MakeDefine("Title", "Finlay & Wilkinson analysis for " + traitText);
    // Both environment names go in without an index, because the template adds it and picks one of
    // the two when the engine runs. For index 2 the script refers to _subEnv[2] or _subMegaEnv[2].
    defines += MakeDefine("SubEnvironment", "_subEnv");
    defines += MakeDefine("SubMegaEnv", "_subMegaEnv");
    // Sorting and the limit on genotypes concern the printed table alone. A NumberBest of 10 is
    // written as 10, and zero or less leaves the value empty.
    if (part == kPrintPart)
    {
        defines += MakeDefineChoice("direction", settings.SortAscending == 0, "descending", "");
        defines += MakeDefineChoice("NBest", settings.NumberBest > 0, IntText(settings.NumberBest), "");
    }
    const std::string script =
        ProcessNodeTemplate("BuildFinlayWilkinsonScript", defines, kFinlayWilkinsonTemplate);
    if (part != kTrellisPart)
        return script;

    // The inner script is already filled, so this second pass has only the marker in the guard's
    // opening line left to replace. The guard must name the same genotype subset as the script
    // inside it.
    std::string guard;
    guard += MakeDefineInt("index", index);
    guard += MakeDefineFormat("SubGeno", "_subGeno[%ld]", static_cast<long>(index));
    std::string text(kTrellisGuardOpening);
    text += InsertedScript(script, "  ");
    text += kTrellisGuardClosing;
    return ProcessNodeTemplate("BuildFinlayWilkinsonScript", guard, text);
}

std::string BuildFinlayWilkinsonScriptR(const CFinlayWilkinsonNode& node, const std::string& trait, int index,
                                        const std::string& workFolder, const std::string& dataStoreFile)
{
    const FinlayWilkinsonOptions& settings = RequireSettings(node);
    const bool hasNumberBest = settings.NumberBest > 0;

    std::string defines;
    // The template places this value between double quotes in R code, hence the escaping; the same
    // holds for the factor, folder and file names below.
    defines += MakeDefine("trait", EscapeForR(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine(
        "envs", EscapeForR(GxEEnvironmentColumnR(node.GetEnvironmentFactor(), node.GetMegaEnvironments())));
    defines += MakeDefineFlag("model", settings.Model != 0);
    defines += MakeDefineFlag("summary", settings.Summary != 0);
    defines += MakeDefineFlag("estimates", settings.Estimates != 0);
    defines += MakeDefineFlag("sensitivities", settings.Sensitivities != 0);
    // R is given a word for either direction, whereas the engine scripts leave ascending order
    // empty.
    defines += MakeDefineChoice("direction", settings.SortAscending == 0, "descending", "ascending");
    // This flag decides whether the Nbest line is written at all, so the empty value defined below
    // never reaches R.
    defines += MakeDefineFlag("bNBest", hasNumberBest);
    defines += MakeDefineChoice("NBest", hasNumberBest, IntText(settings.NumberBest), "");
    defines += MakeDefineFlag("scatterplot", settings.SensitivityPlot != 0);
    defines += MakeDefineFlag("lineplot", settings.FittedLines != 0);
    defines += MakeDefineFlag("trellislines", settings.TrellisFittedLines != 0);
    return ProcessNodeTemplate("BuildFinlayWilkinsonScriptR", defines, kFinlayWilkinsonRTemplate);
}

std::string BuildStabilityScript(const CStabilityCoeffNode& node, CNodeTraitStatements& statements,
                                 const std::string& trait, int index, bool superiority, bool staticStability,
                                 bool wricke, bool graph)
{
    const StabilityCoeffOptions& settings = RequireSettings(node);

    // The methods add up, but the table name is overwritten by each later test. With superiority
    // and Wricke both set for index 2, both methods are run and the saved table is _wricke[2].
    std::vector<std::string> methods;
    std::string resultTable;
    if (superiority)
    {
        methods.push_back(KeywordText(kTokenSuperiority));
        resultTable = SubsetName("_stability", index);
    }
    if (staticStability)
    {
        methods.push_back(KeywordText(kTokenStatic));
        resultTable = SubsetName("_wstatic", index);
    }
    if (wricke)
    {
        methods.push_back(KeywordText(kTokenWricke));
        resultTable = SubsetName("_wricke", index);
    }
    // Unlike in the Finlay-Wilkinson script, the index is already part of these names, and the
    // template adds none.
    const std::string genotypeSubset = SubsetName("_subGeno", index);
    const std::string environmentSubset = SubsetName("_subEnv", index);

    std::string defines;
    defines += MakeDefine("trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefineFlag("graph", graph);
    defines += MakeDefine("stability", resultTable);
    defines += MakeDefine("method", JoinNonEmpty(methods, ","));
    defines += MakeDefineChoice("best", settings.BestIsMaximum != 0, "maximum", "minimum");
    defines += MakeDefine("SubGeno", genotypeSubset);
    defines += MakeDefine("SubEnv", environmentSubset);
    defines += MakeDefine("SubMegaEnv", SubsetName("_subMegaEnv", index));
    defines += MakeDefineChoice("direction", settings.SortAscending == 0, "descending", "");
    defines += MakeDefineChoice("NBest", settings.NumberBest > 0, IntText(settings.NumberBest), "");

    // The node trait statements come first because the stability template that follows uses the
    // _node variate of this trait. Both pieces are filled together, so the defines above apply to
    // the statements too.
    std::string text = statements.BuildNodeTraitScript(trait, genotypeSubset, environmentSubset);
    text += kStabilityTemplate;
    return ProcessNodeTemplate("BuildStabilityScript", defines, text);
}

std::string BuildStabilityScriptR(const CStabilityCoeffNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile,
                                  bool superiority, bool staticStability, bool wricke, bool graph)
{
    const StabilityCoeffOptions& settings = RequireSettings(node);
    const bool hasNumberBest = settings.NumberBest > 0;

    std::string defines;
    defines += MakeDefine("trait", EscapeForR(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefineFlag("graph", graph);
    // R uses the three values to pick from a vector of method names. T, F, T selects superiority
    // and wricke, so their order in the template must match those names.
    defines += MakeDefineChoice("SuperiorityTest", superiority, "T", "F");
    defines += MakeDefineChoice("StaticTest", staticStability, "T", "F");
    defines += MakeDefineChoice("WrickeTest", wricke, "T", "F");
    // R expects the short words here, while the engine script spells out maximum and minimum.
    defines += MakeDefineChoice("best", settings.BestIsMaximum != 0, "max", "min");
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine(
        "envs", EscapeForR(GxEEnvironmentColumnR(node.GetEnvironmentFactor(), node.GetMegaEnvironments())));
    defines += MakeDefineChoice("direction", settings.SortAscending == 0, "descending", "ascending");
    defines += MakeDefineChoice("NBest", hasNumberBest, IntText(settings.NumberBest), "");
    defines += MakeDefineFlag("NBestTest", hasNumberBest);
    return ProcessNodeTemplate("BuildStabilityScriptR", defines, kStabilityRTemplate);
}

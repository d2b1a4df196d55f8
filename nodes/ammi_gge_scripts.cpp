/*
 * Turns an AMMI or GGE biplot node's settings and one trait into script text, for the engine or
 * for R. Each of the four builders reads the settings first, then collects placeholder definitions
 * in a string and hands them with a template to ProcessNodeTemplate. A define name must match its
 * placeholder in the template letter for letter, which is why the spelling differs between the
 * engine and R builders. Nothing is kept between calls; what one script leaves for the next lives
 * in the engine session or in the R data store.
 */
#include "nodes/ammi_gge_scripts.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/text_escaping.h"
#include "engine/keyword_table.h"
#include "engine/template_defines.h"
#include "nodes/ammi_gge_templates.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <array>

namespace
{

// Token numbers of the AMMI option keywords in the engine's keyword table.
constexpr int kTokenAovTable = 81;
constexpr int kTokenEstimates = 571;
constexpr int kTokenStability = 1557;
constexpr int kTokenMean = 991;
constexpr int kTokenIpca = 837;

// The position in this array is the scaling code, so the order must not change. The texts go into
// the scripts as they stand and also pick the entry of scalingVec in the R templates, so a name
// changed here must change there too.
const char* const kScalingNames[] = {"genotype", "environment", "symmetric"};
constexpr int kScalingCount = 3;

// Returns a reference to the node's own record, not a copy, so the node must outlive its use.
template <class Node> const auto& RequireSettings(const Node& node)
{
    const auto* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

// Only part 0 prints anything. With the analysis table and stability set but estimates clear, the
// list is the two keywords joined by a comma. The plot parts, and a part 0 with nothing chosen,
// give an empty list and fall back to StarText(1), so the PRINT option is not left blank.
std::string AmmiPrintOptions(const AMMIOptions& settings, int part)
{
    std::vector<std::string> words;
    if (part == 0)
    {
        if (settings.AovTable != 0)
            words.push_back(KeywordText(kTokenAovTable));
        if (settings.Estimates != 0)
            words.push_back(KeywordText(kTokenEstimates));
        if (settings.StabilityValues != 0)
            words.push_back(KeywordText(kTokenStability));
    }
    const std::string list = JoinNonEmpty(words, ",");
    return list.empty() ? StarText(1) : list;
}

std::string AmmiPlotOptions(int part)
{
    if (part == 1)
        return KeywordText(kTokenMean);
    if (part == 2)
        return KeywordText(kTokenIpca);
    return std::string();
}

// The plot parts name the axes to draw: one dimension for part 1, an x,y pair for part 2, so
// dimensions 1 and 2 become "1,2". The analysis part draws nothing and gets an empty text.
std::string AmmiDimensions(const AMMIOptions& settings, int part)
{
    if (part == 1)
        return IntText(settings.Dimension);
    if (part == 2)
        return JoinNonEmpty({IntText(settings.XDimension), IntText(settings.YDimension)}, ",");
    return std::string();
}

std::string SubsetName(const char* base, int index)
{
    // The cast matches %ld, which reads a long; index 3 gives "_subGeno[3]" for the base
    // "_subGeno".
    return FormatString("%s[%ld]", base, static_cast<long>(index));
}

} // namespace

std::string ScalingName(std::int32_t code)
{
    // Codes outside 0 to 2 must stop here, as the next line indexes the array without a check.
    if (code < 0 || code >= kScalingCount)
        return std::string();
    return kScalingNames[code];
}

// The inverse of ScalingName: "symmetric" returns 2, while "Symmetric" matches nothing and returns
// defaultCode, which is passed back without a range check.
std::int32_t ScalingCode(const std::string& text, std::int32_t defaultCode)
{
    for (int code = 0; code < kScalingCount; ++code)
    {
        if (text == kScalingNames[code])
            return code;
    }
    return defaultCode;
}

// Puts the node-trait statements first, since the template analyses the structure they make, and
// then the AMMI template around the scaling define. The joined text goes through the template step
// as a whole, so the part number decides which branches remain.
std::string BuildAmmiScript(const CAMMINode& node, CNodeTraitStatements& statements, const std::string& trait,
                            int index, int part, const std::string& graphFile,
                            const std::string& fittedValuesFile)
{
    const AMMIOptions& settings = RequireSettings(node);

    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefineFormat("SubGeno", "_subGeno[%ld]", static_cast<long>(index));
    defines += MakeDefineFormat("SubEnv", "_subEnv[%ld]", static_cast<long>(index));
    // This name and the subset names must agree with what the statements object builds from the
    // same trait and index; for trait Yield they are _nodeYield and _subYield.
    defines += MakeDefine("NodeTrait", "_node" + EngineStringText(trait));
    defines += MakeDefine("SubTrait", "_sub" + EngineStringText(trait));
    defines += MakeDefineInt("NRoots", settings.NumberOfScores);
    defines += MakeDefineChoice("Title", part == 1 || part == 2, EngineListItem(trait), "");
    defines += MakeDefine("GraphFilename", EngineStringText(graphFile));
    defines += MakeDefine("PrintOpts", AmmiPrintOptions(settings, part));
    defines += MakeDefine("PlotOpts", AmmiPlotOptions(part));
    defines += MakeDefine("DimOpts", AmmiDimensions(settings, part));
    defines += MakeDefineFlag("Ammi2Plot", part == 2);
    defines += MakeDefineFlag("SaveFitted", part == 0);
    // Tied to the same test as SaveFitted: the template deletes _ammifitted before the analysis
    // and exports it afterwards only in part 0, so only that part may ask for it to be filled.
    defines += MakeDefineChoice("FittedValues", part == 0, "_ammifitted", "");
    defines += MakeDefine("FittedValuesFile", EngineStringText(fittedValuesFile));

    std::string text =
        statements.BuildNodeTraitScript(trait, SubsetName("_subGeno", index), SubsetName("_subEnv", index));
    // The opening ends just after its "#if <Ammi2Plot>" line, so the scaling define added next
    // falls inside that branch. Putting any other text between these pieces would place it in the
    // branch as well.
    text += kAmmiTemplateOpening;
    text += MakeDefineIndexed("scaling", settings.Scaling, kScalingNames, kScalingCount);
    text += kAmmiTemplateClosing;
    return ProcessNodeTemplate("BuildAmmiScript", defines, text);
}

// Takes no part number: a single R script makes the analysis and both plots, each switched by its
// own setting. The plot switches become the R literals T and F because they are passed as
// arguments, while the output flags only keep or drop template lines.
std::string BuildAmmiScriptR(const CAMMINode& node, const std::string& trait, int index,
                             const std::string& workFolder, const std::string& dataStoreFile)
{
    const AMMIOptions& settings = RequireSettings(node);

    std::string defines;
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("SubGeno", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("SubEnv", EscapeForR(node.GetEnvironmentFactor()));
    defines += MakeDefineInt("NRoots", settings.NumberOfScores);
    defines += MakeDefineFlag("Aovtable", settings.AovTable != 0);
    defines += MakeDefineFlag("Estimates", settings.Estimates != 0);
    defines += MakeDefineFlag("Stability", settings.StabilityValues != 0);
    defines += MakeDefineChoice("Ammi1Plot", settings.MeanPlot != 0, "T", "F");
    defines += MakeDefineChoice("Ammi2Plot", settings.AmmiBiplot != 0, "T", "F");
    defines += MakeDefineIndexed("scaling", settings.Scaling, kScalingNames, kScalingCount);
    return ProcessNodeTemplate("BuildAmmiScriptR", defines, kAmmiRTemplate);
}

// Reads _sub<trait> directly, without the node-trait statements, so the subset structures for this
// index must already exist in the session. When forceMegaEnvironment is set, the template fixes
// environment scaling without normalizing, and the scaling, normalize and vector defines have no
// effect.
std::string BuildGgeBiplotScript(const CBiplotNode& node, const std::string& trait, int index,
                                 bool forceMegaEnvironment)
{
    const BiplotOptions& settings = RequireSettings(node);

    std::string defines;
    defines += MakeDefine("trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefineFlag("hull", settings.ConvexHull != 0);
    defines += MakeDefineFlag("sector", settings.Sectors != 0);
    defines += MakeDefineFlag("megaenvironment", settings.MegaEnvironments != 0);
    defines += MakeDefineFlag("vector", settings.ScatterOrigin != 0);
    defines += MakeDefineIndexed("scaling", settings.Scaling, kScalingNames, kScalingCount);
    defines += MakeDefineChoice("normalize", settings.Normalize != 0, "yes", "no");
    defines += MakeDefineChoice("ForceMegaEnv", forceMegaEnvironment, "1", "");
    return ProcessNodeTemplate("BuildGgeBiplotScript", defines, kGgeBiplotTemplate);
}

// Passes only scaling and normalizing on to R; the hull, sector, mega-environment and vector
// settings belong to the engine form.
std::string BuildGgeBiplotScriptR(const CBiplotNode& node, const std::string& trait, int index,
                                  const std::string& workFolder, const std::string& dataStoreFile)
{
    const BiplotOptions& settings = RequireSettings(node);

    std::string defines;
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("Genotype", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("Env", EscapeForR(node.GetEnvironmentFactor()));
    defines += MakeDefineIndexed("scaling", settings.Scaling, kScalingNames, kScalingCount);
    defines += MakeDefineChoice("normalize", settings.Normalize != 0, "T", "F");
    return ProcessNodeTemplate("BuildGgeBiplotScriptR", defines, kGgeBiplotRTemplate);
}

std::string CNodeTraitBuilders::BuildNodeTraitScript(const std::string& trait,
                                                     const std::string& genotypeSubset,
                                                     const std::string& environmentSubset)
{
    return BuildMissingValueEstimationScript(trait, genotypeSubset, environmentSubset);
}

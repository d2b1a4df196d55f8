/*
 * Turns the settings of a QTL scan node into engine script text. Each builder gathers its defines
 * in one string and passes them with a template to ProcessNodeTemplate. BuildQtlScanScript first
 * lets the other three builders make their pieces, then places these between the fixed parts of
 * the scan template and expands the result with its own defines. The pieces meet only when the
 * script runs, through engine structures such as gp_additive, qtl_minlogp_, qtl_candidates and
 * _threshold, so a name changed in one template must change in the others too.
 */
#include "nodes/qtl_scan_scripts.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/string_helpers.h"
#include "core/xml_helpers.h"
#include "engine/keyword_table.h"
#include "engine/script_formatter.h"
#include "engine/template_defines.h"
#include "nodes/qtl_scan_templates.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <array>
#include <cstdlib>

namespace
{

// Token numbers of the population keywords (codes 1 to 6) in the engine's keyword table.
constexpr std::array<int, 6> kPopulationTokens = {603, 484, 129, 1377, 325, 68};
// Tokens of the PRINT options of the scan statement, looked up through KeywordText like the
// population tokens.
constexpr int kTokenSummary = 1602;
constexpr int kTokenProgress = 1267;

// The genetic predictors are laid out wider than the other node scripts.
constexpr int kIBDScriptWidth = 500;

// These codes are the values compared with QTLScanOptions::ThresholdMethod, and
// ThresholdMethodName and ThresholdMethodCode translate them, so renumbering them changes what
// existing settings mean.
constexpr int kThresholdBonferroni = 0;
constexpr int kThresholdLiJi = 1;
constexpr int kThresholdUserDefined = 2;

bool IsCP(std::int32_t populationType)
{
    return populationType == CQTLPopulation::eCP;
}

// CP always carries dominance predictors; F2 only when the settings ask for them.
bool UsesDominance(std::int32_t populationType, const QTLScanOptions& settings)
{
    return IsCP(populationType) || (populationType == CQTLPopulation::eF2 && settings.IncludeDominance != 0);
}

// The user's threshold for the user-defined method; otherwise the engine's own "_threshold".
std::string ThresholdValueText(const QTLScanOptions& settings)
{
    // Up to twelve significant digits are written, without trailing zeros: 3.50 becomes "3.5".
    if (settings.ThresholdMethod == kThresholdUserDefined)
        return FormatString("%.12g", settings.ThresholdValue);
    return "_threshold";
}

// Lets BuildQtlScanScript work with a reference after a single null check. The reference is to the
// object GetSettings points to, not to a copy.
const QTLScanOptions& RequireSettings(const CQTLScanNode& node)
{
    const QTLScanOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

// The engine text list of the graph files of the cofactor rounds: graphNumber + 1 onwards.
std::string CompositeGraphFiles(const std::string& graphFileBase, int graphNumber, int rounds)
{
    std::vector<std::string> files;
    // With graphNumber 7 and rounds 2 the names end in 008.png and 009.png, as 007.png belongs to
    // the simple scan. Numbers above 999 simply take more digits. The cast to long makes the sum
    // match %ld.
    for (int round = 1; round <= rounds; ++round)
        files.push_back(EngineListItem(graphFileBase + FormatString("%03ld.png", long(graphNumber) + round)));
    return "!t(" + JoinStrings(files, ",") + ")";
}

} // namespace

std::string PopulationTypeKeyword(std::int32_t populationType)
{
    // The check must come before the array access, because the code less one is the index: 1 reads
    // element 0 and 6 reads element 5, while 0 or 7 would read outside the array.
    if (populationType < 1 || populationType > static_cast<std::int32_t>(kPopulationTokens.size()))
        return StarText(1);
    return KeywordText(kPopulationTokens[static_cast<size_t>(populationType - 1)]);
}

std::string ThresholdMethodName(std::int32_t method)
{
    switch (method)
    {
    case kThresholdBonferroni:
        return "bonferroni";
    case kThresholdLiJi:
        return "liji";
    case kThresholdUserDefined:
        return "user defined";
    default:
        return std::string();
    }
}

std::int32_t ThresholdMethodCode(const std::string& name)
{
    if (name.empty() || name == "bonferroni")
        return kThresholdBonferroni;
    if (name == "user defined")
        return kThresholdUserDefined;
    // The comparisons are exact, so a different spelling such as "Bonferroni" also ends here and
    // gives 1.
    return kThresholdLiJi;
}

bool IsPropertyValue(pugi::xml_node node, const char* attribute, const std::string& text)
{
    // An empty text is answered before the attribute is read, so in that case a missing attribute
    // does not throw.
    if (text.empty())
        return false;
    return GetXmlAttribute(node, attribute, true) == text;
}

double GetPropertyReal(pugi::xml_node node, const char* attribute)
{
    // atof reads the leading number and ignores what follows, so "2.5 cM" gives 2.5. It expects
    // the decimal sign of the current C locale.
    return std::atof(GetXmlAttribute(node, attribute, true).c_str());
}

std::string BuildIBDProbabilitiesScript(const CQTLScanNode& node, double stepSize, bool haldane,
                                        std::int32_t populationType)
{
    const bool isRIL = populationType == CQTLPopulation::eRIL;
    const bool isAMP = populationType == CQTLPopulation::eAMP;
    // This is wider than UsesDominance: F2 gets dominance predictors here whatever
    // IncludeDominance says, so gp_dominance is already there when a later scan asks for it.
    const bool hasDominance = populationType == CQTLPopulation::eF2 || IsCP(populationType);

    std::string defines;
    defines += MakeDefine("PopulationOpt", PopulationTypeKeyword(populationType));
    defines += MakeDefineChoice("MappingOpt", haldane, "haldane", "kosambi");
    defines += MakeDefineReal("StepsizeOpt", stepSize);
    // Only RIL has a generation count to pass on; the define still exists for the other
    // populations, with an empty value.
    defines += MakeDefine("NgenerationsOpt",
                          isRIL ? FormatString("%ld", long(node.GetGenerations())) : std::string());
    defines += MakeDefineChoice("Additive2Param", IsCP(populationType), "gp_additive2", "");
    defines += MakeDefineChoice("ParentsParam", !isAMP, "m_parent", "");
    defines += MakeDefineChoice("ParentsIDParam", !isAMP, "m_parentid", "");
    defines += MakeDefineChoice("DominanceParam", hasDominance, "gp_dominance", "");
    // Laying the expanded statement out again at the wider width gives what expanding at that
    // width gives: the formatter joins continuation lines before it breaks them.
    return FormatScript(ProcessNodeTemplate(__func__, defines, kIBDProbabilitiesTemplate), kIBDScriptWidth,
                        "    ");
}

std::string BuildQtlScanStatementScript(const CQTLScanNode&, const QTLScanOptions* settings,
                                        std::int32_t populationType, const std::string& trait,
                                        const std::string& genotypes, int pass)
{
    if (settings == nullptr)
        ThrowMissingSettings();
    // Both names go straight into the statement as TRAIT and GENOTYPES, so an empty one is refused
    // before any text is built.
    RequireInputs({Value("trait name", trait), Value("genotype factor", genotypes)}, "Invalid member data");

    std::vector<std::string> printOptions;
    if (settings->Summary != 0)
        printOptions.push_back(KeywordText(kTokenSummary));
    if (settings->Progress != 0)
        printOptions.push_back(KeywordText(kTokenProgress));
    // With both options on, the two keywords are joined as summary, then progress; with neither,
    // PRINT gets "*".
    const std::string printList = printOptions.empty() ? StarText(1) : JoinStrings(printOptions, ",");
    const int method = settings->ThresholdMethod;
    // Method 2 goes out as "given" and is paired with the number from ThresholdValueText; methods
    // 0 and 1 are paired with "_threshold" instead.
    const char* threshold = method == kThresholdBonferroni ? "bonferroni"
                            : method == kThresholdLiJi     ? "liji"
                                                           : "given";

    std::string defines;
    defines += MakeDefine("PrintOpts", printList);
    defines += MakeDefine("PopulationOpt", PopulationTypeKeyword(populationType));
    defines += MakeDefine("ThresholdOpt", threshold);
    defines += MakeDefineReal("AlphaLevel", settings->AlphaSignificance);
    defines += MakeDefineReal("CofactorWindow", settings->MaxCofactorProximity);
    // The template names BonfDistance for every method, so the other methods depend on how
    // ProcessNodeTemplate treats a name without a define.
    if (method == kThresholdBonferroni)
        defines += MakeDefineReal("BonfDistance", settings->DistanceBetweenLoci);
    defines += MakeDefineChoice("Cofactors", pass == 0, "_cofactors", "");
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefine("Genotypes", genotypes);
    defines += MakeDefineChoice("Add2Predictors", IsCP(populationType), "gp_additive2", "");
    defines +=
        MakeDefineChoice("DominancePredictors", UsesDominance(populationType, *settings), "gp_dominance", "");
    // This value fills two places, the THRESHOLD of the scan and that of QCANDIDATES, so both work
    // with the same limit. The plot builder takes it from the same helper.
    defines += MakeDefine("ThresholdValue", ThresholdValueText(*settings));
    defines += MakeDefineReal("QTLWindow", settings->MinSeparationForQtl);
    return ProcessNodeTemplate(__func__, defines, kQtlScanStatementTemplate);
}

// The plot text holds no title or file name of its own. It reads _plottitle and _dfilename, which
// the surrounding script must set first, and that is why one text can serve the simple scan and
// each cofactor round.
std::string BuildQtlScanPlotScript(const CQTLScanNode&, const QTLScanOptions* settings,
                                   std::int32_t populationType)
{
    if (settings == nullptr)
        ThrowMissingSettings();
    std::string defines;
    defines += MakeDefine("PopulationOpt", PopulationTypeKeyword(populationType));
    defines += MakeDefine("ThresholdValue", ThresholdValueText(*settings));
    return ProcessNodeTemplate(__func__, defines, kQtlScanPlotTemplate);
}

std::string BuildQtlScanScript(const CQTLScanNode& node, const std::string& trait, int runIndex,
                               const std::string& graphFileBase, int graphNumber, const std::string& qtlFile,
                               const std::string& environmentName)
{
    const QTLScanOptions& settings = RequireSettings(node);
    const std::int32_t population = node.GetPopulationType();
    const bool dominance = UsesDominance(population, settings);
    const int rounds = settings.NumberCofactorScans;

    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", runIndex);
    defines += MakeDefineFlag("QTLGraph", settings.ProfilePlot != 0);
    defines += MakeDefineInt("QTLRounds", rounds);
    defines += MakeDefineInt("QTLWorkSpace", settings.WorkSpace);
    defines += MakeDefine("GraphFilename", EngineStringText(graphFileBase));
    defines += MakeDefine("Genotypes", node.GetGenotypeFactor());
    // The three-digit form must agree with the one in CompositeGraphFiles: 7 gives "007" here, and
    // round 1 then follows with "008".
    defines += MakeDefineFormat("GraphIndex", "%03d", graphNumber);
    defines += MakeDefineFlag("GeneratePredictors", node.GeneratesPredictors());
    defines += MakeDefine("PopType", PopulationTypeKeyword(population));
    defines += MakeDefineChoice("Add2Predictors", IsCP(population), "gp_additive2", "");
    defines += MakeDefineChoice("DominancePredictors", dominance, "gp_dominance", "");
    // Names the structure that QSBACKSELECT fills and QSESTIMATE reads. It depends on the same
    // flag as DominancePredictors, so the two are set or empty together.
    defines += MakeDefineChoice("DomSelected", dominance, "_qtl_seldominance_pos", "");
    if (population == CQTLPopulation::eRIL)
        defines += MakeDefineInt("NGenerations", node.GetGenerations());
    defines += MakeDefine("QTLfile", EngineStringText(qtlFile));
    defines += MakeDefine("EnvName", EngineStringText(environmentName));
    // The template uses this list only inside its "#if <QTLRounds> > 0" block, so no define is
    // needed without rounds.
    if (rounds > 0)
        defines += MakeDefine("CIMGraphFiles", CompositeGraphFiles(graphFileBase, graphNumber, rounds));

    // Built even when the node does not generate predictors; the "#if <GeneratePredictors>" around
    // the inserted piece then decides whether it stays.
    const std::string predictors =
        BuildIBDProbabilitiesScript(node, settings.MaximumStepsize, settings.HaldaneMapping != 0, population);
    const std::string simpleScan =
        BuildQtlScanStatementScript(node, &settings, population, trait, node.GetGenotypeFactor(), 1);
    // The same statement with pass 0, which sets COFACTORS to "_cofactors", the copy of the
    // candidates from the preceding scan.
    const std::string cofactorScan =
        BuildQtlScanStatementScript(node, &settings, population, trait, node.GetGenotypeFactor(), 0);
    const std::string plot = BuildQtlScanPlotScript(node, &settings, population);

    // The order is fixed, because the #if blocks run across the parts: the one opened here is
    // closed by the #endif at the start of kQtlScanSimpleOpening, and the plot blocks are closed
    // the same way by the part after each plot. Moving a part would unbalance them.
    std::string text(kQtlScanOpening);
    text += InsertedScript(predictors);
    text += kQtlScanSimpleOpening;
    text += InsertedScript(simpleScan);
    text += kQtlScanSimplePlotOpening;
    text += InsertedScript(plot);
    text += kQtlScanCompositeOpening;
    // The indent matches the body of the FOR loop into which the piece goes.
    text += InsertedScript(cofactorScan, "  ");
    text += kQtlScanCompositePlotOpening;
    text += InsertedScript(plot, "  ");
    text += kQtlScanClosing;
    // The inserted pieces have already been expanded with their own defines; this pass fills the
    // names in the surrounding text and settles its #if blocks.
    return ProcessNodeTemplate(__func__, defines, text);
}

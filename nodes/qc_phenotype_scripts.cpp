/*
 * Builds the engine and R scripts that summarise and plot one trait before analysis. A single
 * table of statistics drives the labels, the engine keywords, the R arguments and the count, so
 * these agree on what the user switched on. For the engine, the summary and each graph are
 * separate scripts, and the caller decides which graphs to ask for; for R, one script carries the
 * summary and receives the graph choices as defines. The summary builders need the node's settings
 * and throw without them, while the graph builders do not read them. Each builder gathers defines
 * and hands them with a template to ProcessNodeTemplate.
 */
#include "nodes/qc_phenotype_scripts.h"

#include "core/exceptions.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/qc_phenotype_templates.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <algorithm>
#include <array>

namespace
{

// One row of the table. The flag is a pointer to a member of the settings, so one loop can test
// any statistic without naming it. The label carries its own single quotes because it is placed in
// an engine list as it is. A new row also needs a larger array size and an index in
// kSelectionOrder, or the selection would leave it out.
struct SummaryStatistic
{
    OptionFlag QualityControlTraitOptions::*flag;
    const char* label;
    const char* keyword;
    const char* rArgument;
};

// The 22 statistics in table order: the order of the labels, of the R arguments and of the
// summaries the engine saves.
const std::array<SummaryStatistic, 22> kStatistics = {{
    {&QualityControlTraitOptions::NumberOfValues, "'No. of values'", "nval", "NVals"},
    {&QualityControlTraitOptions::NumberNonMissing, "'No. of observations'", "nobs", "NObs"},
    {&QualityControlTraitOptions::NumberMissing, "'No. of missing values'", "nmv", "NMiss"},
    {&QualityControlTraitOptions::Mean, "'Mean'", "mean", "Mean"},
    {&QualityControlTraitOptions::Median, "'Median'", "median", "Median"},
    {&QualityControlTraitOptions::Min, "'Min'", "min", "Min"},
    {&QualityControlTraitOptions::Max, "'Max'", "max", "Max"},
    {&QualityControlTraitOptions::Range, "'Range'", "range", "Range"},
    {&QualityControlTraitOptions::LowerQuartile, "'Lower quartile'", "q1", "LowerQ"},
    {&QualityControlTraitOptions::UpperQuartile, "'Upper quartile'", "q3", "UpperQ"},
    {&QualityControlTraitOptions::SD, "'Standard deviation'", "sd", "SD"},
    {&QualityControlTraitOptions::SEMean, "'Standard error of mean'", "sem", "SEMean"},
    {&QualityControlTraitOptions::Variance, "'Variance'", "var", "Var"},
    {&QualityControlTraitOptions::SEVariance, "'Standard error of variance'", "sevar", "SEVar"},
    {&QualityControlTraitOptions::CV, "'%cv'", "%cv", "CV"},
    {&QualityControlTraitOptions::Sum, "'Sum of values'", "sum", "Sum"},
    {&QualityControlTraitOptions::CorrectedSS, "'Sum of squares'", "ss", "SumSq"},
    {&QualityControlTraitOptions::UncorrectedSS, "'Uncorrected sum of squares'", "uss", "UncorSumSq"},
    {&QualityControlTraitOptions::Skewness, "'Skewness'", "skew", "Skew"},
    {&QualityControlTraitOptions::SESkewness, "'Standard error of skewness'", "seskew", "SESkew"},
    {&QualityControlTraitOptions::Kurtosis, "'Kurtosis'", "kurtosis", "Kurt"},
    {&QualityControlTraitOptions::SEKurtosis, "'Standard error of kurtosis'", "sekurtosis", "SEKurt"},
}};

// The engine's selection order: table order with the variance moved up to follow "q3".
constexpr std::array<size_t, 22> kSelectionOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  12,
                                                    10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21};
// The index of the NumberNonMissing row in kStatistics, which FormatSummaryFlagsR uses to rename
// that argument. It must follow the row if the table is reordered.
constexpr size_t kNonMissingEntry = 1;

bool IsOn(const QualityControlTraitOptions& settings, const SummaryStatistic& statistic)
{
    return settings.*statistic.flag != 0;
}

// Gives the builders a reference in place of a pointer that may be null. The reference points into
// the node's own settings, so it is good only while the node keeps them.
const QualityControlTraitOptions& RequireSettings(const CQualityControlTraitNode& node)
{
    const QualityControlTraitOptions* settings = node.GetSettings();
    if (settings == nullptr)
        ThrowMissingSettings();
    return *settings;
}

// A switched-off choice is passed as an empty text and not as "0", unlike HasMegaName and
// SetMissing below.
std::string TestDefine(const std::string& name, OptionFlag flag)
{
    return MakeDefineChoice(name, flag != 0, "1", "");
}

// The defines shared by the boxplot and histogram scripts.
std::string GraphDefines(const CQualityControlTraitNode& node, const std::string& trait, int traitIndex)
{
    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", traitIndex);
    // These two names are fixed and must equal those BuildPhenotypeSummaryScript passes as SubEnv
    // and SubMegaEnv, so that the scripts speak of the same structures.
    defines += MakeDefine("Subenv", "_subEnv");
    defines += MakeDefine("SubMegaenv", "_subMegaEnv");
    defines += MakeDefineChoice("WithEnvironments", node.IsAcrossEnvironments(), "1", "");
    return defines;
}

// The list goes into the R script bare, without quoting or escaping, so this test is what keeps
// other text out. It looks at characters only, not at the form of the list: "3, 17" passes and
// "3;17" does not. An empty text passes too, and means that no units are set missing.
bool IsUnitNumberList(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == ' '; });
}

} // namespace

// Each label is added with a comma behind it and the last comma is taken off at the end, so Mean
// and Min give 'Mean','Min'. With nothing selected the result is a pair of quotes, which keeps the
// engine list from being empty.
std::string FormatSummaryLabels(const QualityControlTraitOptions& settings)
{
    std::string labels;
    for (const SummaryStatistic& statistic : kStatistics)
    {
        if (IsOn(settings, statistic))
            labels += std::string(statistic.label) + ",";
    }
    if (labels.empty())
        return "''";
    labels.pop_back();
    return labels;
}

// Works like FormatSummaryLabels but walks kSelectionOrder, so the two texts can differ in order:
// with standard deviation and variance on, the labels have the standard deviation first while the
// selection reads var,sd. With nothing selected it gives "*", the engine's sign for no setting.
std::string FormatSummarySelection(const QualityControlTraitOptions& settings)
{
    std::string selection;
    for (const size_t entry : kSelectionOrder)
    {
        if (IsOn(settings, kStatistics[entry]))
            selection += std::string(kStatistics[entry].keyword) + ",";
    }
    if (selection.empty())
        return "*";
    selection.pop_back();
    return selection;
}

// Counts flags over the same table as the labels, so the number equals the number of labels,
// except that no selection gives 0 while the label text is still ''.
int CountSelectedStatistics(const QualityControlTraitOptions& settings)
{
    return static_cast<int>(std::count_if(kStatistics.begin(), kStatistics.end(),
                                          [&](const SummaryStatistic& s) { return IsOn(settings, s); }));
}

// Gives the 1-based place of the mean among the selected labels, or 0 when the mean is off. The
// place is one more than the number of commas before the label, which works because no label
// contains a comma itself. With number of values, number of observations and mean selected, two
// commas come first and the result is 3.
int SummarySortPosition(const QualityControlTraitOptions& settings)
{
    if (settings.Mean == 0)
        return 0;
    const std::string labels = FormatSummaryLabels(settings);
    // The search is case-sensitive, so 'Standard error of mean' cannot match. The test of the flag
    // above guarantees a hit, without which the iterator arithmetic below would run past the end.
    const size_t mean = labels.find("Mean");
    return 1 + static_cast<int>(
                   std::count(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(mean), ','));
}

// Unlike the engine lists, this names every statistic, on or off, as in NVals=T,NObs=F. The text
// is therefore never empty and the last comma can be removed without a test.
std::string FormatSummaryFlagsR(const QualityControlTraitOptions& settings, bool acrossEnvironments)
{
    std::string flags;
    for (size_t entry = 0; entry < kStatistics.size(); ++entry)
    {
        const SummaryStatistic& statistic = kStatistics[entry];
        // Across environments the count of observations goes by another argument name, NNVals in
        // place of NObs; the other names are the same for both scripts.
        const char* name = entry == kNonMissingEntry && acrossEnvironments ? "NNVals" : statistic.rArgument;
        flags += std::string(name) + (IsOn(settings, statistic) ? "=T," : "=F,");
    }
    flags.pop_back();
    return flags;
}

// The trait is passed twice: as quoted text for titles and names, and as the identifier of its
// subset, so that yield becomes _subyield. With no statistic selected the script is still built,
// with the label '', the selection *, a count of 0 and sort position 0.
std::string BuildPhenotypeSummaryScript(const CQualityControlTraitNode& node, const std::string& trait,
                                        int traitIndex)
{
    const QualityControlTraitOptions& settings = RequireSettings(node);
    const int count = CountSelectedStatistics(settings);
    const bool across = node.IsAcrossEnvironments();
    const bool correlation = settings.Correlation != 0;
    const bool correlationPlot = settings.CorrelationPlot != 0;

    std::string defines;
    defines += MakeDefine("Genotypes", node.GetGenotypeFactor());
    defines += MakeDefine("Envs", node.GetEnvironmentFactor());
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefine("SubTrait", "_sub" + trait);
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("UsingEnvironments", across ? "1" : "0");
    // The engine prints its own summaries only for a single environment with at least one
    // statistic on; "*" suppresses that printing.
    defines += MakeDefine("PrintOption", across || count == 0 ? "*" : "summaries");
    defines += MakeDefine("SummaryLabels", FormatSummaryLabels(settings));
    defines += MakeDefine("SummarySelectionLabels", FormatSummarySelection(settings));
    defines += MakeDefineInt("NumStatistics", count);
    defines += MakeDefine("SubGeno", "_subGeno");
    defines += MakeDefine("SubEnv", "_subEnv");
    defines += MakeDefine("SubMegaEnv", "_subMegaEnv");
    defines += MakeDefineInt("SortPosition", SummarySortPosition(settings));
    // Any one of the three correlation choices is enough to ask for the unstacked data, including
    // the scatter matrix, which does not set HasCorrelation below.
    defines += MakeDefineChoice("UnstackData", correlation || correlationPlot || settings.ScatterMatrix != 0,
                                "1", "");
    defines += MakeDefineChoice("PrintCorrelation", correlation, "1", "");
    // Choosing only the correlation plot sets this define but leaves PrintCorrelation empty, so
    // the two must stay separate.
    defines += MakeDefineChoice("HasCorrelation", correlationPlot || correlation, "1", "");
    return ProcessNodeTemplate("BuildPhenotypeSummaryScript", defines, kPhenotypeSummaryTemplate);
}

// Does not look at the Boxplot flag or require settings, so the caller has to test the user's
// choice first. The histogram builder works the same way from the same defines.
std::string BuildPhenotypeBoxplotScript(const CQualityControlTraitNode& node, const std::string& trait,
                                        int traitIndex)
{
    return ProcessNodeTemplate("BuildPhenotypeBoxplotScript", GraphDefines(node, trait, traitIndex),
                               kPhenotypeBoxplotTemplate);
}

std::string BuildPhenotypeHistogramScript(const CQualityControlTraitNode& node, const std::string& trait,
                                          int traitIndex)
{
    return ProcessNodeTemplate("BuildPhenotypeHistogramScript", GraphDefines(node, trait, traitIndex),
                               kPhenotypeHistogramTemplate);
}

std::string BuildPhenotypeNormalPlotScript(const CQualityControlTraitNode&, const std::string& trait,
                                           int traitIndex)
{
    std::string defines;
    defines += MakeDefine("Trait", trait);
    defines += MakeDefineInt("Index", traitIndex);
    return ProcessNodeTemplate("BuildPhenotypeNormalPlotScript", defines, kPhenotypeNormalPlotTemplate);
}

std::string BuildEnvironmentCorrelationPlotScript(const CQualityControlTraitNode&, const std::string& trait)
{
    return ProcessNodeTemplate("BuildEnvironmentCorrelationPlotScript",
                               MakeDefine("Trait", EngineStringText(trait)),
                               kEnvironmentCorrelationPlotTemplate);
}

// Receives the number of active environments but neither the environment nor the genotype factor,
// so the script depends on data already arranged by environment.
std::string BuildEnvironmentScatterPlotScript(const CQualityControlTraitNode& node, const std::string& trait,
                                              int traitIndex)
{
    std::string defines;
    defines += MakeDefineInt("NumActiveEnvs", node.GetActiveEnvironmentCount());
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", traitIndex);
    return ProcessNodeTemplate("BuildEnvironmentScatterPlotScript", defines, kEnvironmentScatterPlotTemplate);
}

// Texts that come from the project or the file system are escaped for R, while the flags and fixed
// names go in as they are. Boxplot, histogram and the three correlation choices travel as defines
// of this one script; the normal plot choice is not passed on here.
std::string BuildGxEPhenotypeSummaryScriptR(const CQualityControlTraitNode& node, const std::string& trait,
                                            int traitIndex, const std::string& dataStoreFile,
                                            const std::string& workFolder)
{
    const QualityControlTraitOptions& settings = RequireSettings(node);
    // One active mega-environment factor is enough. The script is told only that there is one and
    // gets the fixed name MegaEnvironments_, not the factor's own name.
    const bool hasMega = !node.GetMegaEnvironments().GetFirstActiveName().empty();

    std::string defines;
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("HasMegaName", hasMega ? "1" : "0");
    defines += MakeDefine("EnvName", EscapeForR(node.GetEnvironmentFactor()));
    defines += MakeDefine("MegaEnvName", "MegaEnvironments_");
    defines += MakeDefine("Genotypes", EscapeForR(node.GetGenotypeFactor()));
    defines += MakeDefine("Labels", FormatSummaryFlagsR(settings, true));
    defines += TestDefine("BoxplotTest", settings.Boxplot);
    defines += TestDefine("HistogramTest", settings.Histogram);
    defines += TestDefine("CorPlotTest", settings.CorrelationPlot);
    defines += TestDefine("ScatterPlotTest", settings.ScatterMatrix);
    defines += TestDefine("CorMatTest", settings.Correlation);
    return ProcessNodeTemplate("BuildGxEPhenotypeSummaryScriptR", defines, kGxEPhenotypeSummaryRTemplate);
}

// The single-environment counterpart of BuildGxEPhenotypeSummaryScriptR: it passes the normal plot
// choice in place of the correlation ones, and can set chosen units missing.
std::string BuildPhenotypeSummaryScriptR(const CQualityControlTraitNode& node, const std::string& trait,
                                         int traitIndex, const std::string& dataStoreFile,
                                         const std::string& workFolder, const std::string& environmentLabel,
                                         const std::string& unitNumbers)
{
    const QualityControlTraitOptions& settings = RequireSettings(node);
    // Tested before a define is made, so a refused list yields an exception and no script.
    if (!IsUnitNumberList(unitNumbers))
        ThrowRefusedValue(Value("list of units set missing"), unitNumbers);
    // An empty label would leave the environment without a name in the script, so a general word
    // stands in.
    const std::string environment = environmentLabel.empty() ? std::string("Environment") : environmentLabel;

    std::string defines;
    defines += MakeDefine("Trait", EscapeForR(trait));
    defines += MakeDefineInt("Index", traitIndex);
    defines += MakeDefine("DataStoreName", EscapeForR(dataStoreFile));
    defines += MakeDefine("WorkingFolder", EscapeForR(workFolder));
    defines += MakeDefine("EnvName", EscapeForR(environment));
    defines += MakeDefine("Labels", FormatSummaryFlagsR(settings, false));
    defines += TestDefine("BoxplotTest", settings.Boxplot);
    defines += TestDefine("HistogramTest", settings.Histogram);
    defines += TestDefine("NormalPlotTest", settings.NormalPlot);
    defines += MakeDefine("UnitNumbers", unitNumbers);
    // Both a trait and at least one character of unit numbers are needed: trait yield with "3,17"
    // gives "1", while an empty list gives "0".
    defines += MakeDefine("SetMissing", !trait.empty() && !unitNumbers.empty() ? "1" : "0");
    return ProcessNodeTemplate("BuildPhenotypeSummaryScriptR", defines, kPhenotypeSummaryRTemplate);
}

#pragma once

// The program-wide table of analysis options: ten records, one per configurable node kind,
// each an id (0 to 9) and the settings that every node of that kind shares. Nodes keep a
// pointer to their kind's settings and never own it; the option dialogs edit the settings in
// place, and a project file read overwrites the values its node elements carry. Nothing here
// is stored between runs of the program.
//
// Flags are 16-bit integers holding 0 (off) or 1 (on); any non-zero value counts as on. The
// default member values are the start values that InitAnalysisOptions puts into the table.

#include "core/limited_text.h"

#include <cstdint>
#include <variant>

using OptionFlag = std::int16_t;

// Id 0, quality control of phenotypes: which summary statistics and graphs to produce.
struct QualityControlTraitOptions
{
    OptionFlag NumberOfValues = 0;
    OptionFlag NumberNonMissing = 1;
    OptionFlag NumberMissing = 1;
    OptionFlag Mean = 1;
    OptionFlag Median = 1;
    OptionFlag Max = 1;
    OptionFlag Min = 1;
    OptionFlag Range = 0;
    OptionFlag LowerQuartile = 1;
    OptionFlag UpperQuartile = 1;
    OptionFlag Variance = 1;
    OptionFlag SD = 0;
    OptionFlag SEMean = 0;
    OptionFlag CV = 0;
    OptionFlag Sum = 0;
    OptionFlag CorrectedSS = 0;
    OptionFlag UncorrectedSS = 0;
    OptionFlag Skewness = 0;
    OptionFlag SESkewness = 0;
    OptionFlag Kurtosis = 0;
    OptionFlag SEKurtosis = 0;
    OptionFlag SEVariance = 0;
    OptionFlag Histogram = 0;
    OptionFlag Boxplot = 0;
    OptionFlag NormalPlot = 0;
    OptionFlag Correlation = 1;
    OptionFlag ScatterMatrix = 1;
    OptionFlag CorrelationPlot = 1;

    bool operator==(const QualityControlTraitOptions& other) const = default;
};

// Inside id 1: what the engine's model display prints, one flag per print keyword.
struct FieldTrialPrintOptions
{
    OptionFlag Model = 1;
    OptionFlag VarianceComponents = 1;
    OptionFlag Effects = 0;
    OptionFlag Means = 0;
    OptionFlag VCovariance = 0;
    OptionFlag Deviance = 0;
    OptionFlag WaldTests = 1;
    OptionFlag MissingValues = 0;
    OptionFlag CovarianceModels = 0;

    bool operator==(const FieldTrialPrintOptions& other) const = default;
};

// Id 1, the mixed-model field trial analysis.
struct FieldTrialAnalysisOptions
{
    OptionFlag Heritability = 1;
    OptionFlag TrySpatial = 1;
    FieldTrialPrintOptions PrintOptions;
    OptionFlag AIC = 0;
    OptionFlag BIC = 0;
    std::int32_t MaxCycle = 50;

    bool operator==(const FieldTrialAnalysisOptions& other) const = default;
};

// Id 2, QTL detection.
struct QTLScanOptions
{
    OptionFlag Summary = 1;
    OptionFlag ProfilePlot = 1;
    OptionFlag Progress = 1;
    // On: Haldane's mapping function; off: Kosambi's.
    OptionFlag HaldaneMapping = 1;
    OptionFlag IncludeDominance = 1;
    // -1 means that the user gave no threshold.
    double ThresholdValue = -1.0;
    double MaxCofactorProximity = 50.0;
    double MinSeparationForQtl = 30.0;
    double DistanceBetweenLoci = 4.0;
    double AlphaSignificance = 0.05;
    double MaximumStepsize = 1000000.0;
    // 0 Bonferroni, 1 Li and Ji, 2 the user's threshold value.
    std::int32_t ThresholdMethod = 1;
    std::int32_t WorkSpace = 100;
    std::int32_t NumberCofactorScans = 2;

    bool operator==(const QTLScanOptions& other) const = default;
};

// Id 3, stability coefficients.
struct StabilityCoeffOptions
{
    OptionFlag Superiority = 1;
    OptionFlag Static = 1;
    OptionFlag Wricke = 1;
    OptionFlag SortAscending = 1;
    OptionFlag BestIsMaximum = 1;
    OptionFlag PlotStability = 1;
    // 0 or less lists all genotypes.
    std::int32_t NumberBest = 0;

    bool operator==(const StabilityCoeffOptions& other) const = default;
};

// Id 4, Finlay-Wilkinson regression.
struct FinlayWilkinsonOptions
{
    OptionFlag Model = 1;
    OptionFlag Summary = 1;
    OptionFlag Estimates = 1;
    OptionFlag Sensitivities = 1;
    OptionFlag FittedLines = 0;
    OptionFlag TrellisFittedLines = 0;
    OptionFlag SensitivityPlot = 1;
    OptionFlag SortAscending = 1;
    // 0 or less lists all genotypes.
    std::int32_t NumberBest = 0;

    bool operator==(const FinlayWilkinsonOptions& other) const = default;
};

// Biplot scaling codes of the AMMI and GGE biplot settings.
enum EBiplotScaling : std::int32_t
{
    eScalingGenotype = 0,
    eScalingEnvironment = 1,
    eScalingSymmetric = 2,
};

// Id 5, AMMI.
struct AMMIOptions
{
    OptionFlag AovTable = 1;
    OptionFlag Estimates = 0;
    OptionFlag MeanPlot = 0;
    OptionFlag AmmiBiplot = 1;
    OptionFlag StabilityValues = 0;
    std::int32_t NumberOfScores = 2;
    std::int32_t Scaling = eScalingSymmetric;
    std::int32_t XDimension = 1;
    std::int32_t YDimension = 2;
    std::int32_t Dimension = 1;

    bool operator==(const AMMIOptions& other) const = default;
};

// Id 6, GGE biplot.
struct BiplotOptions
{
    OptionFlag Normalize = 0;
    OptionFlag ConvexHull = 0;
    OptionFlag Sectors = 1;
    OptionFlag MegaEnvironments = 1;
    OptionFlag ScatterOrigin = 1;
    OptionFlag ScatterPlot = 1;
    std::int32_t Scaling = eScalingEnvironment;

    bool operator==(const BiplotOptions& other) const = default;
};

// The longest trait name that a sort trait holds (the record's 200 bytes, terminator included).
inline constexpr std::size_t kSortTraitMaxLength = 199;
// The longest linkage-group list of the marker settings (1000 bytes, terminator included).
inline constexpr std::size_t kSubsetGroupsMaxLength = 999;

// Id 7, GxE report. The three settings pointers refer to the AMMI, Finlay-Wilkinson and GGE
// biplot records; the GxE run sets them just before the report runs.
struct GxEReportOptions
{
    OptionFlag Wricke = 1;
    OptionFlag Superiority = 1;
    OptionFlag Static = 1;
    OptionFlag SortAscending = 1;
    OptionFlag VarianceCovariance = 1;
    std::int32_t NumberBest = 20;
    LimitedText<kSortTraitMaxLength> SortTrait;
    OptionFlag BoxPlot = 0;
    OptionFlag IncludeAmmi = 1;
    AMMIOptions* AmmiOptions = nullptr;
    OptionFlag IncludeFinlayWilkinson = 1;
    ::FinlayWilkinsonOptions* FinlayWilkinsonOptions = nullptr;
    OptionFlag IncludeGgeBiplot = 1;
    ::BiplotOptions* BiplotOptions = nullptr;

    bool operator==(const GxEReportOptions& other) const = default;
};

// Id 8, the single-environment field trial report.
struct FieldTrialReportOptions
{
    OptionFlag Sort = 1;
    OptionFlag BLUEs = 1;
    OptionFlag SeBLUEs = 0;
    OptionFlag SedBLUEs = 1;
    OptionFlag BLUPs = 0;
    OptionFlag SeBLUPs = 0;
    OptionFlag SortAscending = 0;
    OptionFlag LSDs = 0;
    std::int32_t NumberBest = 20;
    LimitedText<kSortTraitMaxLength> SortTrait;
    // Percent, 0 to 100.
    double LSDSignificance = 5.0;

    bool operator==(const FieldTrialReportOptions& other) const = default;
};

// Id 9, quality control of marker data.
struct QualityControlMarkerOptions
{
    OptionFlag TableDensity = 1;
    OptionFlag ShowMissing = 1;
    OptionFlag AlleleFrequency = 1;
    OptionFlag GeneticMap = 0;
    OptionFlag GenotypePlot = 0;
    OptionFlag SubsetMissing = 1;
    double GenotypeMissingPercent = 50.0;
    double MarkerMissingPercent = 50.0;
    double MarkerExtreme = 10.0;
    double FrequencySignificance = 0.1;
    // 0 ascending, 1 descending.
    std::int32_t FrequencyDirection = 0;
    // First and last genotype of the genotype plot; -1 when not set.
    std::int32_t SubsetLower = -1;
    std::int32_t SubsetUpper = -1;
    OptionFlag MapVertical = 1;
    OptionFlag GenotypePlotAll = 1;
    LimitedText<kSubsetGroupsMaxLength> SubsetGroups;

    bool operator==(const QualityControlMarkerOptions& other) const = default;
};

// The settings of one record; the alternative's index is the record's id.
using AnalysisSettings =
    std::variant<QualityControlTraitOptions, FieldTrialAnalysisOptions, QTLScanOptions, StabilityCoeffOptions,
                 FinlayWilkinsonOptions, AMMIOptions, BiplotOptions, GxEReportOptions,
                 FieldTrialReportOptions, QualityControlMarkerOptions>;

inline constexpr std::int32_t kAnalysisOptionCount = 10;

struct AnalysisOptionRecord
{
    std::int32_t id = 0;
    AnalysisSettings settings;
};

// Gives record i the id i and the start values of its kind, for i = 0 to 9, and sets
// VarCovarUseAIC back to false. The program calls
// it once at start-up, before any node is made; until then every id is 0. The records keep
// their addresses, so pointers that nodes hold stay valid.
void InitAnalysisOptions();

// The first record whose id equals the argument; null when none does (any id outside 0 to 9,
// and before InitAnalysisOptions every id but 0).
AnalysisOptionRecord* FindAnalysisOptions(std::int32_t id);

// The settings of the record with that id when they are of the type asked for; else null.
template <class Options> Options* FindAnalysisSettings(std::int32_t id)
{
    AnalysisOptionRecord* record = FindAnalysisOptions(id);
    return record != nullptr ? std::get_if<Options>(&record->settings) : nullptr;
}

// The model-selection criterion of the variance-covariance modelling: true the Akaike
// criterion, false the Schwarz (Bayesian) one. False at program start.
extern bool VarCovarUseAIC;

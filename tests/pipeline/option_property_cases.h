/*
 * Pairs a small edit of an option record with the property text that the edit should produce, so
 * that a test can drive writing and reading from data. A test walks a list, applies one edit to
 * fresh options, and compares the written element with the expected text. ChangedOptions applies a
 * whole list to one record, and AllOptions gathers the ten records into a single comparable value.
 * AllOptions copies to and from the shared table by numeric id, so InitAnalysisOptions has to run
 * before those copies.
 */
#pragma once

// For each of the ten configurable node kinds: its properties in the order they are written,
// each with a change of one setting away from its start value and the value text that the
// change writes. Written from the settings tables of the option records, not from the code.

#include "pipeline/analysis_options.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"

#include <vector>

// Options is the record type that the change acts on. It is deduced from the list in
// ChangedOptions, so a list cannot be applied to another record by mistake.
template <class Options> struct PropertyCase
{
    const char* property;
    // A plain function pointer is enough because the lambdas from the macros capture nothing. A
    // change that needed a local variable would not convert to it.
    void (*change)(Options&);
    // Compared as exact text, so number formatting counts: 20.0 is expected as "20", not "20.0".
    const char* written;
};

// The generic parameter lets one macro serve all ten records. The field may be a path, as in
// PrintOptions.Model, because it is pasted after "o.".
#define SET_FIELD(field, value) [](auto& o) { o.field = value; }
// Text settings go through Set, which checks the length and throws when the text does not fit.
#define SET_TEXT(field, text) [](auto& o) { o.field.Set(text); }

// A flag that starts at 0 is changed to 1 and the reverse: Range starts at 0 and becomes "true",
// Mean starts at 1 and becomes "false". An entry that repeated the start value would prove
// nothing, so a new start value means turning its entry round. The order of the entries is checked
// against the written element.
inline const std::vector<PropertyCase<QualityControlTraitOptions>> kQualityControlTraitCases = {
    {"Number of values", SET_FIELD(NumberOfValues, 1), "true"},
    {"Number non-missing", SET_FIELD(NumberNonMissing, 0), "false"},
    {"Number missing", SET_FIELD(NumberMissing, 0), "false"},
    {"Mean", SET_FIELD(Mean, 0), "false"},
    {"Median", SET_FIELD(Median, 0), "false"},
    {"Min", SET_FIELD(Min, 0), "false"},
    {"Max", SET_FIELD(Max, 0), "false"},
    {"Range", SET_FIELD(Range, 1), "true"},
    {"Lower quartile", SET_FIELD(LowerQuartile, 0), "false"},
    {"Upper quartile", SET_FIELD(UpperQuartile, 0), "false"},
    {"SD", SET_FIELD(SD, 1), "true"},
    {"SE mean", SET_FIELD(SEMean, 1), "true"},
    {"Variance", SET_FIELD(Variance, 0), "false"},
    {"SE variance", SET_FIELD(SEVariance, 1), "true"},
    {"CV", SET_FIELD(CV, 1), "true"},
    {"Sum", SET_FIELD(Sum, 1), "true"},
    {"Corrected SS", SET_FIELD(CorrectedSS, 1), "true"},
    {"Uncorrected SS", SET_FIELD(UncorrectedSS, 1), "true"},
    {"Skewness", SET_FIELD(Skewness, 1), "true"},
    {"SE skewness", SET_FIELD(SESkewness, 1), "true"},
    {"Kurtosis", SET_FIELD(Kurtosis, 1), "true"},
    {"SE kurtosis", SET_FIELD(SEKurtosis, 1), "true"},
    {"Boxplot", SET_FIELD(Boxplot, 1), "true"},
    {"Histogram", SET_FIELD(Histogram, 1), "true"},
    {"Normal plot", SET_FIELD(NormalPlot, 1), "true"},
    {"Correlation", SET_FIELD(Correlation, 0), "false"},
    {"Scatter matrix", SET_FIELD(ScatterMatrix, 0), "false"},
    {"Correlation plot", SET_FIELD(CorrelationPlot, 0), "false"},
};

// The fields come from two levels, the record and its nested PrintOptions, and they alternate
// because the list follows the written order and not the structure. Settings such as
// PrintOptions.Means and PrintOptions.WaldTests have no entry and therefore keep their start
// values in ChangedOptions.
inline const std::vector<PropertyCase<FieldTrialAnalysisOptions>> kFieldTrialAnalysisCases = {
    {"Model", SET_FIELD(PrintOptions.Model, 0), "false"},
    {"Variance components", SET_FIELD(PrintOptions.VarianceComponents, 0), "false"},
    {"Effects", SET_FIELD(PrintOptions.Effects, 1), "true"},
    {"Heritability", SET_FIELD(Heritability, 0), "false"},
    {"Deviance", SET_FIELD(PrintOptions.Deviance, 1), "true"},
    {"AIC", SET_FIELD(AIC, 1), "true"},
    {"BIC", SET_FIELD(BIC, 1), "true"},
    {"Try spatial", SET_FIELD(TrySpatial, 0), "false"},
    {"MaxCycle", SET_FIELD(MaxCycle, 80), "80"},
};

// SortAscending starts at 0 in this record, so its change writes "ascending", while the three
// other lists with a sort order write "descending". The sort trait starts empty and is then left
// out, so its change adds a property instead of replacing a value.
inline const std::vector<PropertyCase<FieldTrialReportOptions>> kFieldTrialReportCases = {
    {"BLUEs", SET_FIELD(BLUEs, 0), "false"},
    {"Se BLUEs", SET_FIELD(SeBLUEs, 1), "true"},
    {"Sed BLUEs", SET_FIELD(SedBLUEs, 0), "false"},
    {"BLUPs", SET_FIELD(BLUPs, 1), "true"},
    {"Se BLUPs", SET_FIELD(SeBLUPs, 1), "true"},
    {"LSDs", SET_FIELD(LSDs, 1), "true"},
    {"LSD significance", SET_FIELD(LSDSignificance, 0.1), "0.1"},
    {"Sort", SET_FIELD(Sort, 0), "false"},
    {"Sort order", SET_FIELD(SortAscending, 1), "ascending"},
    {"Number best", SET_FIELD(NumberBest, -3), "-3"},
    {"Sort trait", SET_TEXT(SortTrait, "Yield"), "Yield"},
};

// The four numbers 3, 5, 6 and 7 differ from each other and from the start values 1, 1, 2 and 2.
// If reading mixed up two of these properties, the record read back would differ from the one
// written.
inline const std::vector<PropertyCase<AMMIOptions>> kAMMICases = {
    {"AOV table", SET_FIELD(AovTable, 0), "false"},
    {"Estimates", SET_FIELD(Estimates, 1), "true"},
    {"Stability values", SET_FIELD(StabilityValues, 1), "true"},
    {"Mean plot", SET_FIELD(MeanPlot, 1), "true"},
    {"Dimension", SET_FIELD(Dimension, 3), "3"},
    {"AMMI biplot", SET_FIELD(AmmiBiplot, 0), "false"},
    {"X-dimension", SET_FIELD(XDimension, 5), "5"},
    {"Y-dimension", SET_FIELD(YDimension, 6), "6"},
    {"Scaling", SET_FIELD(Scaling, eScalingGenotype), "genotype"},
    {"Number of scores", SET_FIELD(NumberOfScores, 7), "7"},
};

// Scaling starts at 1 here but at eScalingSymmetric in AMMIOptions. That is why this list can use
// symmetric as its change and the AMMI list has to use genotype.
inline const std::vector<PropertyCase<BiplotOptions>> kBiplotCases = {
    {"Scatter origin", SET_FIELD(ScatterOrigin, 0), "false"},
    {"Scatter plot", SET_FIELD(ScatterPlot, 0), "false"},
    {"Convex hull", SET_FIELD(ConvexHull, 1), "true"},
    {"Sectors", SET_FIELD(Sectors, 0), "false"},
    {"Mega-environments", SET_FIELD(MegaEnvironments, 0), "false"},
    {"Scaling", SET_FIELD(Scaling, eScalingSymmetric), "symmetric"},
    {"Normalize", SET_FIELD(Normalize, 1), "true"},
};

inline const std::vector<PropertyCase<FinlayWilkinsonOptions>> kFinlayWilkinsonCases = {
    {"Model", SET_FIELD(Model, 0), "false"},
    {"Summary", SET_FIELD(Summary, 0), "false"},
    {"Estimates", SET_FIELD(Estimates, 0), "false"},
    {"Sensitivities", SET_FIELD(Sensitivities, 0), "false"},
    {"Sort order", SET_FIELD(SortAscending, 0), "descending"},
    {"Number best", SET_FIELD(NumberBest, 12), "12"},
    {"Sensitivity plot", SET_FIELD(SensitivityPlot, 0), "false"},
    {"Fitted lines", SET_FIELD(FittedLines, 1), "true"},
    {"Trellis fitted lines", SET_FIELD(TrellisFittedLines, 1), "true"},
};

// BestIsMaximum is stored as a flag but written as a word, so 0 gives "minimum" and not "false".
inline const std::vector<PropertyCase<StabilityCoeffOptions>> kStabilityCoeffCases = {
    {"Superiority", SET_FIELD(Superiority, 0), "false"},
    {"Static", SET_FIELD(Static, 0), "false"},
    {"Wricke", SET_FIELD(Wricke, 0), "false"},
    {"Plot stability", SET_FIELD(PlotStability, 0), "false"},
    {"Best genotype", SET_FIELD(BestIsMaximum, 0), "minimum"},
    {"Sort order", SET_FIELD(SortAscending, 0), "descending"},
    {"Number best", SET_FIELD(NumberBest, 5), "5"},
};

// NumberBest starts at 20 in this record, so 0 is a real change, and it must be written as "0" and
// not be treated as absent.
inline const std::vector<PropertyCase<GxEReportOptions>> kGxEReportCases = {
    {"Superiority", SET_FIELD(Superiority, 0), "false"},
    {"Static", SET_FIELD(Static, 0), "false"},
    {"Wricke", SET_FIELD(Wricke, 0), "false"},
    {"Sort order", SET_FIELD(SortAscending, 0), "descending"},
    {"Number best", SET_FIELD(NumberBest, 0), "0"},
    {"Sort trait", SET_TEXT(SortTrait, "Height"), "Height"},
    {"Finlay-Wilkinson", SET_FIELD(IncludeFinlayWilkinson, 0), "false"},
    {"AMMI", SET_FIELD(IncludeAmmi, 0), "false"},
    {"GGE biplot", SET_FIELD(IncludeGgeBiplot, 0), "false"},
    {"Variance-covariance", SET_FIELD(VarianceCovariance, 0), "false"},
};

// The subset limits start at -1 and are left out at that value. The change to 0 shows that zero is
// a real limit that gets written. The value 1000000.0 must come out in plain digits, where a
// format with six significant digits would give "1e+06".
inline const std::vector<PropertyCase<QualityControlMarkerOptions>> kQualityControlMarkerCases = {
    {"Genetic map", SET_FIELD(GeneticMap, 1), "true"},
    {"Map direction", SET_FIELD(MapVertical, 0), "horizontal"},
    {"Genotype plot", SET_FIELD(GenotypePlot, 1), "true"},
    {"Genotype plot type", SET_FIELD(GenotypePlotAll, 0), "missing"},
    {"Subset lower", SET_FIELD(SubsetLower, 0), "0"},
    {"Subset upper", SET_FIELD(SubsetUpper, 25), "25"},
    {"Subset groups", SET_TEXT(SubsetGroups, "1,2,5"), "1,2,5"},
    {"Table density", SET_FIELD(TableDensity, 0), "false"},
    {"Allele frequency", SET_FIELD(AlleleFrequency, 0), "false"},
    {"Frequency significance", SET_FIELD(FrequencySignificance, 0.05), "0.05"},
    {"Show missing", SET_FIELD(ShowMissing, 0), "false"},
    {"Subset missing", SET_FIELD(SubsetMissing, 0), "false"},
    {"Marker%", SET_FIELD(MarkerMissingPercent, 12.5), "12.5"},
    {"Genotype%", SET_FIELD(GenotypeMissingPercent, 1000000.0), "1000000"},
};

// The threshold value is left out only at -1, so the change to -1.5 shows that other negative
// numbers are still written. The separation of 1e-5 fixes the exponent form "1e-05" for very small
// numbers.
inline const std::vector<PropertyCase<QTLScanOptions>> kQTLScanCases = {
    {"Maximum stepsize", SET_FIELD(MaximumStepsize, 2.5), "2.5"},
    {"Threshold method", SET_FIELD(ThresholdMethod, 2), "user defined"},
    {"Distance between loci", SET_FIELD(DistanceBetweenLoci, 7.25), "7.25"},
    {"Threshold value", SET_FIELD(ThresholdValue, -1.5), "-1.5"},
    {"Alpha significance", SET_FIELD(AlphaSignificance, 0.01), "0.01"},
    {"Number cofactor scans", SET_FIELD(NumberCofactorScans, 3), "3"},
    {"Max cofactor proximity", SET_FIELD(MaxCofactorProximity, 20.0), "20"},
    {"Min separation for QTL", SET_FIELD(MinSeparationForQtl, 1e-5), "1e-05"},
    {"Progress", SET_FIELD(Progress, 0), "false"},
    {"Summary", SET_FIELD(Summary, 0), "false"},
    {"Profile plot", SET_FIELD(ProfilePlot, 0), "false"},
    {"Include dominance", SET_FIELD(IncludeDominance, 0), "false"},
};

#undef SET_FIELD
#undef SET_TEXT

// The start values with every change of the list applied.
template <class Options> Options ChangedOptions(const std::vector<PropertyCase<Options>>& cases)
{
    Options options;
    // Within a list no two entries set the same field, so the result does not depend on the order
    // of the changes.
    for (const PropertyCase<Options>& c : cases)
        c.change(options);
    return options;
}

// The settings of the ten records, to set or compare the whole table at once.
struct AllOptions
{
    // The members stand in the order of the table ids, 0 to 9. Changed and FromTable fill them by
    // position, so a new member needs a matching initializer in both, and a line in StoreInTable.
    QualityControlTraitOptions qualityControlTrait;
    FieldTrialAnalysisOptions fieldTrialAnalysis;
    QTLScanOptions qtlScan;
    StabilityCoeffOptions stabilityCoeff;
    FinlayWilkinsonOptions finlayWilkinson;
    AMMIOptions ammi;
    BiplotOptions biplot;
    GxEReportOptions gxeReport;
    FieldTrialReportOptions fieldTrialReport;
    QualityControlMarkerOptions qualityControlMarker;

    // Compares member by member, which requires each record type to have its own equality
    // operator.
    bool operator==(const AllOptions& other) const = default;

    // Every stored setting changed; the settings that no property holds keep their start values.
    static AllOptions Changed()
    {
        return {ChangedOptions(kQualityControlTraitCases),
                ChangedOptions(kFieldTrialAnalysisCases),
                ChangedOptions(kQTLScanCases),
                ChangedOptions(kStabilityCoeffCases),
                ChangedOptions(kFinlayWilkinsonCases),
                ChangedOptions(kAMMICases),
                ChangedOptions(kBiplotCases),
                ChangedOptions(kGxEReportCases),
                ChangedOptions(kFieldTrialReportCases),
                ChangedOptions(kQualityControlMarkerCases)};
    }

    // Takes copies, so the result is a snapshot that later changes to the table do not touch. The
    // type and the id must belong together: a lookup with the wrong pair gives null, which is
    // dereferenced here unchecked.
    static AllOptions FromTable()
    {
        return {*FindAnalysisSettings<QualityControlTraitOptions>(0),
                *FindAnalysisSettings<FieldTrialAnalysisOptions>(1),
                *FindAnalysisSettings<QTLScanOptions>(2),
                *FindAnalysisSettings<StabilityCoeffOptions>(3),
                *FindAnalysisSettings<FinlayWilkinsonOptions>(4),
                *FindAnalysisSettings<AMMIOptions>(5),
                *FindAnalysisSettings<BiplotOptions>(6),
                *FindAnalysisSettings<GxEReportOptions>(7),
                *FindAnalysisSettings<FieldTrialReportOptions>(8),
                *FindAnalysisSettings<QualityControlMarkerOptions>(9)};
    }

    // Assigns into the existing records, so pointers to them that were fetched earlier stay valid
    // and see the new values. It is const because only the shared table changes.
    void StoreInTable() const
    {
        *FindAnalysisSettings<QualityControlTraitOptions>(0) = qualityControlTrait;
        *FindAnalysisSettings<FieldTrialAnalysisOptions>(1) = fieldTrialAnalysis;
        *FindAnalysisSettings<QTLScanOptions>(2) = qtlScan;
        *FindAnalysisSettings<StabilityCoeffOptions>(3) = stabilityCoeff;
        *FindAnalysisSettings<FinlayWilkinsonOptions>(4) = finlayWilkinson;
        *FindAnalysisSettings<AMMIOptions>(5) = ammi;
        *FindAnalysisSettings<BiplotOptions>(6) = biplot;
        *FindAnalysisSettings<GxEReportOptions>(7) = gxeReport;
        *FindAnalysisSettings<FieldTrialReportOptions>(8) = fieldTrialReport;
        *FindAnalysisSettings<QualityControlMarkerOptions>(9) = qualityControlMarker;
    }
};

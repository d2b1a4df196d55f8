/*
 * Checks the shared option table directly, without nodes or XML: lookup by id and type, the start
 * value of each numeric field listed, the reset, and the length limits of text settings. The
 * fixture refills the table before each test, so a test may change records freely. The start-value
 * tests fetch a record through Settings, turn its fields into rows with START and hand them to
 * ExpectStartValues. Null pointers and empty texts do not fit into those rows and are checked
 * separately.
 */
#include "core/exceptions.h"
#include "pipeline/analysis_options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One expected start value: the field's name, its value after InitAnalysisOptions and the
// value the option table is documented to start with.
struct StartValue
{
    // Points to the literal that START makes from the field's name, so it needs no storage of its
    // own.
    const char* field;
    // A double can hold the flags, the integer codes and the real settings alike, so one row type
    // covers every record.
    double actual;
    double expected;
};

// Uses a non-fatal check, so one run reports all wrong fields of a record. The message joins both
// names, for example "QTLScan.WorkSpace". Comparing doubles exactly works because a start value
// and its expectation are meant to be the same constant, not results of arithmetic.
void ExpectStartValues(const char* record, const std::vector<StartValue>& values)
{
    for (const StartValue& value : values)
        EXPECT_EQ(value.actual, value.expected) << record << "." << value.field;
}

class AnalysisOptionsTest : public ::testing::Test
{
protected:
    // The table is shared by the whole program, so without this call a test would see what an
    // earlier one had left behind.
    void SetUp() override { InitAnalysisOptions(); }
};

// Returns a reference into the table, not a copy. A failed lookup throws, which ends the test with
// a message before a null pointer could be used.
template <class Options> Options& Settings(std::int32_t id)
{
    Options* settings = FindAnalysisSettings<Options>(id);
    if (settings == nullptr)
        throw CQXException("no settings of that kind");
    return *settings;
}
} // namespace

// Uses the field twice, once as text and once as a member access, so the name in a failure cannot
// drift from the field tested. The cast is needed because braces do not allow an int variable to
// turn into a double by itself. START(p, Model, 1) gives the row "Model", the current value, 1.
#define START(object, field, expected)                                                                       \
    StartValue                                                                                               \
    {                                                                                                        \
#field, static_cast < double>(object.field), expected                                                \
    }

TEST_F(AnalysisOptionsTest, LookupByIdAndOutsideTheRange)
{
    for (std::int32_t id = 0; id < kAnalysisOptionCount; ++id)
    {
        const AnalysisOptionRecord* record = FindAnalysisOptions(id);
        // Fatal on purpose, since the next lines dereference the record.
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->id, id);
        // The id is also the position of the record's type in the variant. Reordering the types
        // without the ids would break lookups that name both a type and an id.
        EXPECT_EQ(static_cast<std::int32_t>(record->settings.index()), id);
    }
    // The valid ids are 0 to 9, so -1 and 10 are the nearest values outside on either side.
    for (const std::int32_t id : {-1, 10, 11, 1000})
        EXPECT_EQ(FindAnalysisOptions(id), nullptr) << id;
    // Id 6 exists but holds BiplotOptions, so asking for another type gives null. The next line
    // shows that the same type is found under its own id, 5.
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(6), nullptr);
    EXPECT_NE(FindAnalysisSettings<AMMIOptions>(5), nullptr);
}

TEST_F(AnalysisOptionsTest, QualityControlTraitStartValues)
{
    // The rows may stand in any order, because each is checked by itself. The order of the written
    // properties is a separate matter.
    const auto& o = Settings<QualityControlTraitOptions>(0);
    ExpectStartValues("QualityControlTrait", {START(o, NumberOfValues, 0),
                                              START(o, NumberNonMissing, 1),
                                              START(o, NumberMissing, 1),
                                              START(o, Mean, 1),
                                              START(o, Median, 1),
                                              START(o, Max, 1),
                                              START(o, Min, 1),
                                              START(o, Range, 0),
                                              START(o, LowerQuartile, 1),
                                              START(o, UpperQuartile, 1),
                                              START(o, Variance, 1),
                                              START(o, SD, 0),
                                              START(o, SEMean, 0),
                                              START(o, CV, 0),
                                              START(o, Sum, 0),
                                              START(o, CorrectedSS, 0),
                                              START(o, UncorrectedSS, 0),
                                              START(o, Skewness, 0),
                                              START(o, SESkewness, 0),
                                              START(o, Kurtosis, 0),
                                              START(o, SEKurtosis, 0),
                                              START(o, SEVariance, 0),
                                              START(o, Histogram, 0),
                                              START(o, Boxplot, 0),
                                              START(o, NormalPlot, 0),
                                              START(o, Correlation, 1),
                                              START(o, ScatterMatrix, 1),
                                              START(o, CorrelationPlot, 1)});
}

TEST_F(AnalysisOptionsTest, FieldTrialAnalysisStartValues)
{
    const auto& o = Settings<FieldTrialAnalysisOptions>(1);
    // Reaches the nested print settings, whose rows are reported under the outer record's name,
    // for example "FieldTrialAnalysis.Effects". Some of them, such as WaldTests, have no property
    // in the XML, so this is where their values are fixed.
    const auto& p = o.PrintOptions;
    ExpectStartValues("FieldTrialAnalysis",
                      {START(o, Heritability, 1), START(o, TrySpatial, 1), START(o, AIC, 0), START(o, BIC, 0),
                       START(o, MaxCycle, 50), START(p, Model, 1), START(p, VarianceComponents, 1),
                       START(p, Effects, 0), START(p, Means, 0), START(p, VCovariance, 0),
                       START(p, Deviance, 0), START(p, WaldTests, 1), START(p, MissingValues, 0),
                       START(p, CovarianceModels, 0)});
}

TEST_F(AnalysisOptionsTest, QTLScanStartValues)
{
    const auto& o = Settings<QTLScanOptions>(2);
    // The threshold value of -1 means "not set", which is why a node with start values writes no
    // such property. The threshold method 1 is the one written as "liji".
    ExpectStartValues("QTLScan", {START(o, Summary, 1), START(o, ProfilePlot, 1), START(o, Progress, 1),
                                  START(o, HaldaneMapping, 1), START(o, IncludeDominance, 1),
                                  START(o, ThresholdValue, -1.0), START(o, MaxCofactorProximity, 50.0),
                                  START(o, MinSeparationForQtl, 30.0), START(o, DistanceBetweenLoci, 4.0),
                                  START(o, AlphaSignificance, 0.05), START(o, MaximumStepsize, 1000000.0),
                                  START(o, ThresholdMethod, 1), START(o, WorkSpace, 100),
                                  START(o, NumberCofactorScans, 2)});
}

TEST_F(AnalysisOptionsTest, GxEModuleStartValues)
{
    const auto& s = Settings<StabilityCoeffOptions>(3);
    ExpectStartValues("StabilityCoeff", {START(s, Superiority, 1), START(s, Static, 1), START(s, Wricke, 1),
                                         START(s, SortAscending, 1), START(s, BestIsMaximum, 1),
                                         START(s, PlotStability, 1), START(s, NumberBest, 0)});
    const auto& f = Settings<FinlayWilkinsonOptions>(4);
    ExpectStartValues("FinlayWilkinson",
                      {START(f, Model, 1), START(f, Summary, 1), START(f, Estimates, 1),
                       START(f, Sensitivities, 1), START(f, FittedLines, 0), START(f, TrellisFittedLines, 0),
                       START(f, SensitivityPlot, 1), START(f, SortAscending, 1), START(f, NumberBest, 0)});
    // Scaling starts at 2, which is eScalingSymmetric, while the biplot record below starts at 1.
    // The two records share the codes but not the start value.
    const auto& a = Settings<AMMIOptions>(5);
    ExpectStartValues("AMMI", {START(a, AovTable, 1), START(a, Estimates, 0), START(a, MeanPlot, 0),
                               START(a, AmmiBiplot, 1), START(a, StabilityValues, 0),
                               START(a, NumberOfScores, 2), START(a, Scaling, 2), START(a, XDimension, 1),
                               START(a, YDimension, 2), START(a, Dimension, 1)});
    const auto& b = Settings<BiplotOptions>(6);
    ExpectStartValues("Biplot", {START(b, Normalize, 0), START(b, ConvexHull, 0), START(b, Sectors, 1),
                                 START(b, MegaEnvironments, 1), START(b, ScatterOrigin, 1),
                                 START(b, ScatterPlot, 1), START(b, Scaling, 1)});
}

TEST_F(AnalysisOptionsTest, ReportStartValues)
{
    const auto& g = Settings<GxEReportOptions>(7);
    ExpectStartValues("GxEReport", {START(g, Wricke, 1), START(g, Superiority, 1), START(g, Static, 1),
                                    START(g, SortAscending, 1), START(g, VarianceCovariance, 1),
                                    START(g, NumberBest, 20), START(g, BoxPlot, 0), START(g, IncludeAmmi, 1),
                                    START(g, IncludeFinlayWilkinson, 1), START(g, IncludeGgeBiplot, 1)});
    // An empty sort trait and null links to the other option records are the start state. A
    // leftover link would tie this report to settings chosen earlier.
    EXPECT_TRUE(g.SortTrait.IsEmpty());
    EXPECT_EQ(g.AmmiOptions, nullptr);
    EXPECT_EQ(g.FinlayWilkinsonOptions, nullptr);
    EXPECT_EQ(g.BiplotOptions, nullptr);

    // Unlike the GxE report above, this report starts with SortAscending at 0. Both start with the
    // best 20.
    const auto& r = Settings<FieldTrialReportOptions>(8);
    ExpectStartValues("FieldTrialReport",
                      {START(r, Sort, 1), START(r, BLUEs, 1), START(r, SeBLUEs, 0), START(r, SedBLUEs, 1),
                       START(r, BLUPs, 0), START(r, SeBLUPs, 0), START(r, SortAscending, 0),
                       START(r, LSDs, 0), START(r, NumberBest, 20), START(r, LSDSignificance, 5.0)});
    EXPECT_TRUE(r.SortTrait.IsEmpty());
}

TEST_F(AnalysisOptionsTest, QualityControlMarkerStartValues)
{
    const auto& m = Settings<QualityControlMarkerOptions>(9);
    // Both subset limits start at -1, which stands for no limit, because 0 is a limit that can be
    // set.
    ExpectStartValues("QualityControlMarker",
                      {START(m, TableDensity, 1), START(m, ShowMissing, 1), START(m, AlleleFrequency, 1),
                       START(m, GeneticMap, 0), START(m, GenotypePlot, 0), START(m, SubsetMissing, 1),
                       START(m, GenotypeMissingPercent, 50.0), START(m, MarkerMissingPercent, 50.0),
                       START(m, MarkerExtreme, 10.0), START(m, FrequencySignificance, 0.1),
                       START(m, FrequencyDirection, 0), START(m, SubsetLower, -1), START(m, SubsetUpper, -1),
                       START(m, MapVertical, 1), START(m, GenotypePlotAll, 1)});
    EXPECT_TRUE(m.SubsetGroups.IsEmpty());
}

TEST_F(AnalysisOptionsTest, InitRestoresStartValuesInPlace)
{
    // The pointers are taken before the reset on purpose, so that the test can tell a refill in
    // place from a newly built table.
    AMMIOptions* ammi = FindAnalysisSettings<AMMIOptions>(5);
    GxEReportOptions* report = FindAnalysisSettings<GxEReportOptions>(7);
    // Changes one setting of three different sorts, a code, a link to another record and a text,
    // since each has to be cleared in its own way.
    ammi->Scaling = eScalingGenotype;
    report->AmmiOptions = ammi;
    report->SortTrait.Set("Yield");

    InitAnalysisOptions();
    // The same address must come back. Code that keeps a pointer to a record across a reset
    // depends on this.
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5), ammi);
    EXPECT_EQ(ammi->Scaling, eScalingSymmetric);
    EXPECT_EQ(report->AmmiOptions, nullptr);
    EXPECT_TRUE(report->SortTrait.IsEmpty());
}

TEST_F(AnalysisOptionsTest, TextSettingsRefuseTooLongTexts)
{
    auto& report = Settings<FieldTrialReportOptions>(8);
    // The longest text that fits: 199 characters are stored whole and 200 are refused, not cut.
    report.SortTrait.Set(std::string(199, 't'));
    EXPECT_EQ(report.SortTrait.Get().size(), 199u);
    try
    {
        // The second argument is the name that the message uses for the setting. The different
        // letter makes even a partly stored text visible in the check after the catch.
        report.SortTrait.Set(std::string(200, 'u'), "sort trait");
        FAIL() << "a 200-character sort trait was accepted";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "The sort trait is longer than 199 characters.");
    }
    // A refused text leaves the old one untouched, so the length has to be checked before anything
    // is copied.
    EXPECT_EQ(report.SortTrait.Get(), std::string(199, 't'));

    auto& marker = Settings<QualityControlMarkerOptions>(9);
    // The limit belongs to the setting: the subset groups hold 999 characters, five times as many
    // as the sort trait and a little more. The refusal must again leave the stored text as it was.
    marker.SubsetGroups.Set(std::string(999, '1'));
    EXPECT_THROW(marker.SubsetGroups.Set(std::string(1000, '1')), CQXException);
    EXPECT_EQ(marker.SubsetGroups.Get().size(), 999u);
}

/*
 * Checks how outlier files are read, merged, sorted and looked up in a CSEAPipeline. Rows go by
 * environment label into a set keyed by trait and unit, so a second row for the same observation
 * is merged into the first. The merge combines the detection methods and keeps the first row's
 * other values. Tests on fixture files cover the whole path, small files written to a temporary
 * folder cover the parsing, and direct calls of MergeOutlierRow cover the merge rules and unit
 * numbers.
 */
#include "qa_report_fixture.h"
#include "tests/case_names.h"

#include <climits>
#include <gmock/gmock.h>

using namespace qa_report_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
std::vector<std::string> KeysOf(const CSEAPipeline& pipeline, const std::string& label)
{
    std::vector<std::string> keys;
    for (const auto& [key, outlier] : pipeline.GetOutlierSets().at(label))
        keys.push_back(key);
    return keys;
}

const COutlier& OutlierOf(const CSEAPipeline& pipeline, const std::string& label, const std::string& key)
{
    // The result refers to an outlier inside the pipeline, so the pipeline must outlive it.
    return pipeline.GetOutlierSets().at(label).at(key);
}

std::vector<std::int32_t> UnitsOf(const std::vector<COutlier>& outliers)
{
    std::vector<std::int32_t> units;
    for (const COutlier& outlier : outliers)
        units.push_back(outlier.GetUnit());
    return units;
}

TEST(OutlierFiles, RawAndResidualFilesMergePerObservation)
{
    CSEAPipeline pipeline;
    ReadFixtureOutliers(pipeline);

    // Byte order of the keys: "Yield-103" before "Yield-17".
    EXPECT_THAT(KeysOf(pipeline, "Env 1"),
                ElementsAre("Yield-103", "Yield-17", "Yield-21", "Yield-5", "Yield-8", "Yield-9"));

    // Listed in both files, so it carries the combined method and the residual from the residual
    // file.
    const COutlier& both = OutlierOf(pipeline, "Env 1", "Yield-5");
    EXPECT_EQ(both.GetMethod(), COutlier::eRawDataAndResidual);
    EXPECT_EQ(OutlierMethodText(both.GetMethod()), "Raw data and residual");
    EXPECT_EQ(both.GetResidual(), "3.41");
    EXPECT_EQ(both.GetValue(), "12.70");
    EXPECT_FALSE(both.IsSelected());

    const COutlier& residual = OutlierOf(pipeline, "Env 1", "Yield-21");
    EXPECT_EQ(residual.GetMethod(), COutlier::eResidual);
    EXPECT_EQ(residual.GetResidual(), "-3.02");
    EXPECT_EQ(residual.GetGenotypes().GetName(), "G12") << "from the column \"Genotypes\"";

    // Listed beside another genotype's residual outlier, a raw-data outlier stays one.
    EXPECT_EQ(OutlierOf(pipeline, "Env 1", "Yield-17").GetMethod(), COutlier::eRawData);
    EXPECT_EQ(OutlierOf(pipeline, "Env 1", "Yield-8").GetMethod(), COutlier::eAssociated);
    EXPECT_EQ(OutlierOf(pipeline, "Env 1", "Yield-9").GetMethod(), COutlier::eAssociated);

    const COutlier& raw = OutlierOf(pipeline, "Env 1", "Yield-103");
    EXPECT_EQ(raw.GetTraitName(), "Yield");
    EXPECT_EQ(raw.GetUnit(), 103);
    EXPECT_EQ(raw.GetGenotypes().GetName(), "Cross A&B");
    EXPECT_EQ(raw.GetGenotypes().GetEntry(), "31");
    EXPECT_EQ(raw.GetDesign().GetReplicates(), "2");
    EXPECT_EQ(raw.GetDesign().GetBlocks(), "1");
    EXPECT_EQ(raw.GetDesign().GetPlotNo(), "203");
    // The files set replicates, blocks and plot, but the design type stays at its default.
    EXPECT_EQ(raw.GetDesign().GetType(), CDesign::eNotChosen);
    EXPECT_EQ(raw.GetResidual(), "");
}

// Methods break ties within an entry: unit 17 (raw data) comes before unit 21 (residual), both of
// entry "12". All keys are compared as texts, which is why entry "4" comes last.
TEST(OutlierFiles, SortedByTraitEntryMethodAndPlotAsTexts)
{
    CSEAPipeline pipeline;
    ReadFixtureOutliers(pipeline);
    // Entries "12" < "31" < "4"; within entry 4 method 2 before 3; then plot "10" before "9".
    EXPECT_THAT(UnitsOf(pipeline.GetSortedOutliers("Env 1")), ElementsAre(17, 21, 103, 5, 9, 8));
    // A label that was never read gives an empty list, not an error.
    EXPECT_THAT(pipeline.GetSortedOutliers("Env 2"), IsEmpty());
}

TEST(OutlierFiles, SortKeepsKeyOrderAmongEqualsAndPutsTraitFirst)
{
    CSEAPipeline pipeline;
    // The three Yield rows agree in entry, method and plot, so nothing but the key can order them.
    // They are added as 30, 4, 100 and must come out as 100, 30, 4, which needs a sort that keeps
    // equal elements in place. Height comes first despite its higher entry "9", since the trait is
    // compared first.
    const std::vector<std::string> names = {"TraitName", "UnitNumber", "Entry", "PlotNo"};
    for (const std::vector<std::string>& values :
         std::vector<std::vector<std::string>>{{"Yield", "30", "1", "7"},
                                               {"Yield", "4", "1", "7"},
                                               {"Height", "2", "9", "7"},
                                               {"Yield", "100", "1", "7"}})
        pipeline.MergeOutlierRow("E", names, values, COutlier::eRawData);
    // Key order of the equal Yield outliers: "Yield-100", "Yield-30", "Yield-4".
    EXPECT_THAT(UnitsOf(pipeline.GetSortedOutliers("E")), ElementsAre(2, 100, 30, 4));
}

class OutlierFileTest : public TempFolderTest
{
protected:
    // The content must produce exactly one outlier, because the first element is returned even
    // after a failed size check. The checks are EXPECTs, as GoogleTest's ASSERT macros cannot be
    // used in a function that returns a value. The result refers into m_pipeline.
    const COutlier& ReadSingle(const std::string& content)
    {
        const std::string path = PathOf("QAReport.csv");
        WriteRaw(path, content);
        EXPECT_TRUE(m_pipeline.ReadOutlierFile(path, "E", false));
        const auto& set = m_pipeline.GetOutlierSets().at("E");
        EXPECT_EQ(set.size(), 1u);
        return set.begin()->second;
    }

    CSEAPipeline m_pipeline;
};

TEST_F(OutlierFileTest, ShortLinesKeepDefaultsForColumnsWithoutValue)
{
    // Seven columns but four values, the last of them empty: Entry, PlotNo and Similar get none
    // and keep their defaults.
    const COutlier& outlier = ReadSingle("TraitName,UnitNumber,TraitValue,Genotype,Entry,PlotNo,Similar\n"
                                         "Yield,7,3.5,\n");
    EXPECT_EQ(outlier.GetKey(), "Yield-7");
    EXPECT_EQ(outlier.GetValue(), "3.5");
    EXPECT_EQ(outlier.GetGenotypes().GetName(), "");
    EXPECT_EQ(outlier.GetDesign().GetPlotNo(), "");
    EXPECT_EQ(outlier.GetMethod(), COutlier::eRawData);
}

TEST_F(OutlierFileTest, ExtraValuesUnknownColumnsAndEmptyPiecesChangeNothing)
{
    // Values are matched to columns by position, so the empty piece must hold its place: "99"
    // falls to the unknown column Mean, "" to Entry and "0" to Similar. If empty pieces were
    // dropped, Entry would become "0" and Similar "surplus".
    const COutlier& outlier = ReadSingle("TraitName,Mean,UnitNumber,Entry,Similar\n"
                                         "Yield,99,12,,0,surplus,values\n");
    EXPECT_EQ(outlier.GetKey(), "Yield-12");
    EXPECT_EQ(outlier.GetGenotypes().GetEntry(), "");
    EXPECT_EQ(outlier.GetMethod(), COutlier::eRawData) << "only \"1\" in \"Similar\" marks an associate";
}

TEST_F(OutlierFileTest, BlankLinesAreNoObservations)
{
    // The result is not needed: ReadSingle itself checks that the four blank lines added no second
    // outlier.
    ReadSingle("TraitName,UnitNumber\n\nYield,3\n\n\n");
    EXPECT_EQ(m_pipeline.GetOutlierSets().at("E").count("Yield-3"), 1u);
}

TEST_F(OutlierFileTest, HeaderOnlyAddsNothing)
{
    const std::string path = PathOf("QAReport.csv");
    // A file with a header and no rows still counts as read. The line ends in CR LF, unlike those
    // in the tests above.
    WriteRaw(path, "TraitName,UnitNumber,TraitValue\r\n");
    EXPECT_TRUE(m_pipeline.ReadOutlierFile(path, "E", false));
    // Asked through GetSortedOutliers because at() would throw if the label had no set.
    EXPECT_TRUE(m_pipeline.GetSortedOutliers("E").empty());
}

TEST_F(OutlierFileTest, UnreadableFilesReturnFalseAndChangeNothing)
{
    ReadFixtureOutliers(m_pipeline);
    const std::vector<std::string> keysBefore = KeysOf(m_pipeline, "Env 1");
    EXPECT_FALSE(m_pipeline.ReadOutlierFile("", "Env 1", false));
    EXPECT_FALSE(m_pipeline.ReadOutlierFile(PathOf("missing.csv"), "Env 1", true));
    EXPECT_FALSE(m_pipeline.ReadOutlierFile(m_folder.string(), "Env 1", false)) << "a folder is no file";
    // The failed reads must leave both the labels and the keys as the fixture made them.
    EXPECT_EQ(m_pipeline.GetOutlierSets().size(), 1u);
    EXPECT_EQ(KeysOf(m_pipeline, "Env 1"), keysBefore);
}

using case_names::operator<<;

// One observation listed twice, as the raw-data file and then the residual file (or the other
// way round) list it.
struct MergeCase
{
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits and underscores.
    const char* name;
    std::int32_t firstMethod;
    // "1" makes the row an associated outlier, whatever method is passed with it.
    const char* firstSimilar;
    const char* firstResidual;
    std::int32_t secondMethod;
    const char* secondSimilar;
    const char* secondResidual;
    std::int32_t mergedMethod;
    const char* mergedResidual;
};

class MergeTest : public testing::TestWithParam<MergeCase>
{
};

// The same observation is merged twice. An associated row gives way to a direct finding, a direct
// finding is not weakened by an associated row, and raw data together with residual gives the
// combined method in either order. The residual text is taken from a second row that is a direct
// residual finding; otherwise the first one stays.
TEST_P(MergeTest, MergesMethods)
{
    const MergeCase& c = GetParam();
    const std::vector<std::string> names = {"TraitName", "UnitNumber", "TraitValue", "Residual", "Similar"};
    CSEAPipeline pipeline;
    pipeline.MergeOutlierRow("E", names, {"Yield", "5", "12.7", c.firstResidual, c.firstSimilar},
                             c.firstMethod);
    // The value differs from the first row's "12.7" so that overwriting it would be noticed.
    pipeline.MergeOutlierRow("E", names, {"Yield", "5", "other", c.secondResidual, c.secondSimilar},
                             c.secondMethod);
    const auto& set = pipeline.GetOutlierSets().at("E");
    ASSERT_EQ(set.size(), 1u);
    const COutlier& merged = set.at("Yield-5");
    EXPECT_EQ(merged.GetMethod(), c.mergedMethod);
    EXPECT_EQ(merged.GetResidual(), c.mergedResidual);
    EXPECT_EQ(merged.GetValue(), "12.7") << "merging keeps the first values";
}

// The methods appear as numbers: 0 raw data, 1 residual, 2 both and 3 associated. In
// "AssociatedTwice" the second row brings the residual "0.1", but being associated it changes
// nothing, so method 3 and an empty residual remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    testing::Values(MergeCase{"RawThenResidual", 0, "0", "", 1, "0", "3.41", 2, "3.41"},
                    MergeCase{"ResidualThenRaw", 1, "0", "3.41", 0, "0", "", 2, "3.41"},
                    MergeCase{"BothThenResidualAgain", 2, "0", "1.0", 1, "0", "2.0", 2, "2.0"},
                    MergeCase{"AssociatedThenResidual", 0, "1", "", 1, "0", "-2.5", 1, "-2.5"},
                    MergeCase{"AssociatedThenRaw", 1, "1", "", 0, "0", "", 0, ""},
                    MergeCase{"AssociatedTwice", 0, "1", "", 1, "1", "0.1", 3, ""},
                    MergeCase{"RawThenAssociatedInResiduals", 0, "0", "", 1, "1", "0.4", 0, ""},
                    MergeCase{"ResidualThenAssociatedInRaw", 1, "0", "-3", 0, "1", "", 1, "-3"},
                    MergeCase{"RawTwice", 0, "0", "", 0, "0", "", 0, ""}),
    [](const testing::TestParamInfo<MergeCase>& param) { return std::string(param.param.name); });

TEST(Outliers, MergingKeepsTheSelection)
{
    CSEAPipeline pipeline;
    COutlier outlier;
    outlier.SetTraitName("Yield");
    outlier.SetUnit(5);
    outlier.SetSelected(true);
    pipeline.AddOutlier("E", outlier);
    // No method was set on the outlier, so reaching the combined method also shows that a new one
    // starts as raw data.
    pipeline.MergeOutlierRow("E", {"TraitName", "UnitNumber", "Residual"}, {"Yield", "5", "1.5"},
                             COutlier::eResidual);
    const COutlier& merged = pipeline.GetOutlierSets().at("E").at("Yield-5");
    EXPECT_TRUE(merged.IsSelected());
    EXPECT_EQ(merged.GetMethod(), COutlier::eRawDataAndResidual);
}

TEST(Outliers, AddReplacesAndUpdateNeedsAnOutlier)
{
    CSEAPipeline pipeline;
    // UpdateOutlier changes an existing outlier and never creates one: it returns false for an
    // empty pipeline here, and below for another unit or label.
    EXPECT_FALSE(pipeline.UpdateOutlier("E", COutlier::eResidual, "Yield", 5, "1.0"));
    COutlier outlier;
    outlier.SetTraitName("Yield");
    outlier.SetUnit(5);
    outlier.SetValue("first");
    pipeline.AddOutlier("E", outlier);
    outlier.SetValue("second");
    // Adding under an existing key replaces the whole outlier, so the value becomes "second",
    // whereas MergeOutlierRow would keep "first".
    pipeline.AddOutlier("E", outlier);
    ASSERT_EQ(pipeline.GetOutlierSets().at("E").size(), 1u);
    EXPECT_EQ(pipeline.GetOutlierSets().at("E").at("Yield-5").GetValue(), "second");
    EXPECT_FALSE(pipeline.UpdateOutlier("E", COutlier::eResidual, "Yield", 6, "1.0"));
    EXPECT_FALSE(pipeline.UpdateOutlier("Other", COutlier::eResidual, "Yield", 5, "1.0"));
    EXPECT_TRUE(pipeline.UpdateOutlier("E", COutlier::eResidual, "Yield", 5, "1.0"));
}

TEST(Outliers, SetsAreNeitherCopiedNorCompared)
{
    CSEAPipeline pipeline;
    ReadFixtureOutliers(pipeline);
    // The copy starts without outliers, yet equals a pipeline that holds six, so neither the copy
    // constructor nor operator== may be relied on to carry or detect them.
    const CSEAPipeline copy(pipeline);
    EXPECT_TRUE(copy.GetOutlierSets().empty());
    EXPECT_TRUE(copy == pipeline);
}

struct UnitCase
{
    const char* text;
    std::int32_t unit;
};

class UnitNumberTest : public testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitNumberTest, ReadsLeadingDecimalInteger)
{
    CSEAPipeline pipeline;
    pipeline.MergeOutlierRow("E", {"TraitName", "UnitNumber"}, {"T", GetParam().text}, COutlier::eRawData);
    // Even text without a number must add an outlier; the ASSERT also protects the begin() below.
    ASSERT_EQ(pipeline.GetOutlierSets().at("E").size(), 1u);
    EXPECT_EQ(pipeline.GetOutlierSets().at("E").begin()->second.GetUnit(), GetParam().unit);
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit, so "12.9" gives 12. Without digits the result is 0. Numbers beyond 32 bits are held at
// the limit: 99999999999 becomes 2147483647 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Cases, UnitNumberTest,
                         testing::Values(UnitCase{"17", 17}, UnitCase{"  +12x", 12}, UnitCase{"\t-3", -3},
                                         UnitCase{"abc", 0}, UnitCase{"", 0}, UnitCase{"-", 0},
                                         UnitCase{"12.9", 12}, UnitCase{"99999999999", INT32_MAX},
                                         UnitCase{"-99999999999", INT32_MIN}));
} // namespace

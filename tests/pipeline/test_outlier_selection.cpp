/*
 * Checks how a submitted quality-report form turns into a selection of outliers in a CSEAPipeline.
 * A query string names the ticked outliers by key, such as "Yield-17", and the submit button names
 * the environment they apply to. ApplyQAFormSelection sets the selected flags, which
 * GetSelectedOutlierUnits, RemoveUnselectedOutliers and BuildOutlierForm then work from. The last
 * test follows the whole cycle: read, tick, drop the unticked, read again and rebuild the form.
 */
#include "qa_report_fixture.h"

#include <gmock/gmock.h>

using namespace qa_report_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// The button's field name is "submit-" plus the environment label, URL-encoded, so this one
// decodes to "submit-Env 1".
constexpr const char* kSubmitEnv1 = "submit-Env+1=Set+selected+to+missing";

class OutlierSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        for (std::int32_t unit : {5, 17, 103})
            Add("Env 1", "Yield", unit, false);
        Add("Env 1", "Plant height", 4, false);
        Add("Env 1", "Moisture %", 3, false);
        // This trait starts like the button's field name, so its tick "submit-rate-8=1" must still
        // be taken as an outlier.
        Add("Env 1", "submit-rate", 8, false);
        // Has the same key as an outlier of "Env 1" and starts selected, so that a submission
        // reaching the wrong environment can be noticed.
        Add("Env 2", "Yield", 17, true);
    }

    void Add(const std::string& label, const std::string& trait, std::int32_t unit, bool selected)
    {
        COutlier outlier;
        outlier.SetTraitName(trait);
        outlier.SetUnit(unit);
        outlier.SetSelected(selected);
        m_pipeline.AddOutlier(label, outlier);
    }

    std::vector<std::string> Selected(const std::string& label) const
    {
        std::vector<std::string> keys;
        for (const auto& [key, outlier] : m_pipeline.GetOutlierSets().at(label))
        {
            if (outlier.IsSelected())
                keys.push_back(key);
        }
        return keys;
    }

    CSEAPipeline m_pipeline;
};

TEST_F(OutlierSelection, TickedBoxesOfTheSubmittedEnvironmentBecomeTheSelection)
{
    // This query has no submit field. Yield-5 is not selected after the next call, whose ticks
    // make up the whole selection of "Env 1".
    m_pipeline.ApplyQAFormSelection("QAReport.html?Yield-5=1");
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-17=1&Yield-103=1&") + kSubmitEnv1);
    EXPECT_THAT(Selected("Env 1"), ElementsAre("Yield-103", "Yield-17"));
    // The units follow the text order of the keys, not their numeric order: "Yield-103" sorts
    // before "Yield-17".
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 1", "Yield"), "103,17");
    EXPECT_THAT(Selected("Env 2"), ElementsAre("Yield-17"));
}

TEST_F(OutlierSelection, EmptySubmissionClearsOnlyThatEnvironment)
{
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-17=1&") + kSubmitEnv1);
    // Browsers leave unticked boxes out of a submission, so clearing every box sends just the
    // button's field.
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?") + kSubmitEnv1);
    EXPECT_TRUE(Selected("Env 1").empty());
    EXPECT_THAT(Selected("Env 2"), ElementsAre("Yield-17"));
}

TEST_F(OutlierSelection, NamesAndLabelAreUrlDecoded)
{
    m_pipeline.ApplyQAFormSelection(
        std::string("QAReport.html?Plant+height-4=1&Moisture+%25-3=1&submit-rate-8=1&") + kSubmitEnv1);
    EXPECT_THAT(Selected("Env 1"), ElementsAre("Moisture %-3", "Plant height-4", "submit-rate-8"));

    Add("Env/1 %", "Yield", 9, false);
    // "%2F" decodes to "/", "+" to a space and "%25" to "%", giving the label "Env/1 %".
    m_pipeline.ApplyQAFormSelection("QAReport.html?Yield-9=1&submit-Env%2F1+%25=Set+selected+to+missing");
    EXPECT_THAT(Selected("Env/1 %"), ElementsAre("Yield-9"));
}

TEST_F(OutlierSelection, NamesThatAreNoOutlierAreIgnored)
{
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-999=1&Yield-5=1&") + kSubmitEnv1);
    EXPECT_THAT(Selected("Env 1"), ElementsAre("Yield-5"));
    // Still the six added in SetUp: the unknown "Yield-999" must not create an entry.
    EXPECT_EQ(m_pipeline.GetOutlierSets().at("Env 1").size(), 6u);
}

TEST_F(OutlierSelection, SelectedUnitsMatchTheTraitExactly)
{
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-5=1&Plant+height-4=1&") + kSubmitEnv1);
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 1", "Yield"), "5");
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 1", "Plant height"), "4");
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 1", "yield"), "");
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 1", "Moisture %"), "");
    // An unknown environment gives an empty text, just like a known trait with nothing selected.
    EXPECT_EQ(m_pipeline.GetSelectedOutlierUnits("Env 9", "Yield"), "");
}

TEST_F(OutlierSelection, RemoveUnselectedKeepsTheTickedOutliers)
{
    m_pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-103=1&") + kSubmitEnv1);
    m_pipeline.RemoveUnselectedOutliers("Env 1");
    EXPECT_EQ(m_pipeline.GetOutlierSets().at("Env 1").size(), 1u);
    EXPECT_THAT(Selected("Env 1"), ElementsAre("Yield-103"));
    EXPECT_EQ(m_pipeline.GetOutlierSets().at("Env 2").size(), 1u);
}

TEST(OutlierSelectionAcrossRuns, TickedOutliersSurviveTheNextQualityControl)
{
    CSEAPipeline pipeline;
    ReadFixtureOutliers(pipeline);
    pipeline.ApplyQAFormSelection(std::string("QAReport.html?Yield-17=1&") + kSubmitEnv1);

    pipeline.RemoveUnselectedOutliers("Env 1");
    ASSERT_EQ(pipeline.GetOutlierSets().at("Env 1").size(), 1u);
    // Reading the report again merges into the surviving outlier instead of replacing it, so
    // Yield-17 keeps its tick while the others come back unselected.
    ASSERT_TRUE(pipeline.ReadOutlierFile(FixturePath("QAReport.csv"), "Env 1", false));

    EXPECT_EQ(pipeline.GetOutlierSets().at("Env 1").size(), 5u);
    EXPECT_EQ(pipeline.GetSelectedOutlierUnits("Env 1", "Yield"), "17");
    // The checkbox name is the outlier's key and its value is 1, so a tick returns as
    // "Yield-17=1", the form ApplyQAFormSelection reads.
    EXPECT_THAT(pipeline.BuildOutlierForm("Env 1"),
                HasSubstr("name=\"Yield-17\" value=\"1\" checked=\"checked\">Yield</td><td>2.15</td>"));
    EXPECT_THAT(pipeline.BuildOutlierForm("Env 1"), HasSubstr("name=\"Yield-103\" value=\"1\">"));
}
} // namespace

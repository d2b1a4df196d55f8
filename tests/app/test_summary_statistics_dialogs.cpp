// The "Summary Statistics" dialogs of single-environment, QTL and GxE projects and their "More
// statistics..." dialog, run through the recording modal host with their controls found by id.

#include "app/summary_statistics_dialogs.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/case_names.h"

#include <algorithm>
#include <set>

namespace
{

using testsupport::kCancel;
using testsupport::kOk;
using testsupport::Press;
using testsupport::Tick;
using toolkit::Dialog;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SummaryStatisticsDialogTest : public testsupport::OptionDialogTest
{
};

using case_names::operator<<;

// One dialog with its check boxes divided into two sets. Together they must name all its boxes, so
// a box added to the dialog but not listed here fails the test.
struct StartCase
{
    const char* name;
    int dialogId;
    std::set<int> ticked;   // the boxes ticked with the start values
    std::set<int> unticked; // every other box of the dialog
};

class SummaryStatisticsStartTest : public SummaryStatisticsDialogTest,
                                   public testing::WithParamInterface<StartCase>
{
};

// Number non-missing, number missing, mean, median, maximum, minimum, the quartiles, variance.
const std::set<int> kWithinTicked = {3172, 3173, 2721, 3178, 3176, 3175, 2198, 3179, 2209};
// The boxes that start unticked in both dialogs. Dialog 922 adds 3184 to them, while 973 adds
// three boxes to the ticked set instead.
const std::set<int> kWithinUnticked = {2374, 3174, 3177, 3180, 3182, 3183};

// The first set is taken by value, so the shared constants stay as they are while the union is
// built.
std::set<int> Union(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST_P(SummaryStatisticsStartTest, OpensWithTheStartValuesTicked)
{
    const StartCase& c = GetParam();
    std::set<int> ticked;
    std::set<int> all;
    // The handler looks but presses nothing, so the dialog does not end with OK and Run gives
    // false.
    EXPECT_FALSE(Run(c.dialogId,
                     [&](Dialog& dialog)
                     {
                         EXPECT_EQ(dialog.Box()->windowTitle().toStdString(), "Summary Statistics");
                         for (int id : testsupport::CheckBoxIds(dialog))
                         {
                             // Ids are gathered and compared as sets afterwards, so one failure
                             // shows the missing and the unexpected boxes together.
                             all.insert(id);
                             if (dialog.IsControlChecked(id))
                                 ticked.insert(id);
                         }
                         // This is a push button, which the check box sets do not cover, so it is
                         // looked up separately.
                         EXPECT_NE(dialog.FindControl(3181), nullptr) << "the More statistics button";
                     }));
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_EQ(all, Union(c.ticked, c.unticked)) << "the dialog holds exactly its table's boxes";
}

// The last argument turns the case name into the end of the test name. GoogleTest requires such
// names to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SummaryStatisticsStartTest,
    testing::Values(StartCase{"SingleEnvironment", 922, kWithinTicked, Union(kWithinUnticked, {3184})},
                    StartCase{"GxE", 973, Union(kWithinTicked, {3187, 3185, 3186}), kWithinUnticked}),
    [](const testing::TestParamInfo<StartCase>& entry) { return std::string(entry.param.name); });

TEST_F(SummaryStatisticsDialogTest, UntickingEveryBoxStoresZeroInItsFieldsOnly)
{
    QualityControlTraitOptions& options = *FindAnalysisSettings<QualityControlTraitOptions>(0);
    const auto untickAll = [](Dialog& dialog)
    {
        for (int id : testsupport::CheckBoxIds(dialog))
            Tick(dialog, id, false);
        Press(dialog, kOk);
    };

    // Neither field has a box in dialog 973. They are set beforehand so that a dialog which
    // rebuilt the whole structure, instead of writing its own fields, would be caught.
    options.NormalPlot = 1;
    options.SEMean = 1;
    EXPECT_TRUE(Run(973, untickAll));
    // Starts from the default values, and the comparison covers the whole structure, so a stray
    // write to a field not named below also fails.
    QualityControlTraitOptions expected;
    expected.NumberOfValues = expected.NumberNonMissing = expected.NumberMissing = expected.Mean = 0;
    expected.Median = expected.Max = expected.Min = expected.Range = expected.LowerQuartile = 0;
    expected.UpperQuartile = expected.Variance = expected.SD = expected.Sum = expected.Histogram = 0;
    expected.Boxplot = expected.Correlation = expected.ScatterMatrix = expected.CorrelationPlot = 0;
    expected.NormalPlot = 1; // not in the GxE dialog
    expected.SEMean = 1;     // a field of More statistics
    EXPECT_EQ(options, expected);

    // Puts the start values back between the two runs. The reference taken above is used again
    // afterwards, so the options must stay at the same address.
    InitAnalysisOptions();
    options.SEMean = 1;
    EXPECT_TRUE(Run(922, untickAll));
    // The expectation is carried over from the first run, so just the differences are set here.
    expected.NormalPlot = 0;
    expected.Correlation = expected.ScatterMatrix = expected.CorrelationPlot = 1; // not in dialog 922
    EXPECT_EQ(options, expected);
}

TEST_F(SummaryStatisticsDialogTest, MoreStatisticsStoresOnItsOwnOkEvenWhenTheParentIsCancelled)
{
    QualityControlTraitOptions& options = *FindAnalysisSettings<QualityControlTraitOptions>(0);
    options.Kurtosis = 1;
    std::set<int> tickedOnOpen;
    std::vector<int> boxes;
    // The handlers are used in the order queued: this one for the parent, the next for the first
    // press of 3181 and the last for the second press. The nested dialog runs to its end inside
    // Press, so the parent continues with its results already stored.
    host.QueueDialog(
        [&](Dialog& parent)
        {
            Tick(parent, 2374, true); // a change of the parent, which is then cancelled
            Press(parent, 3181);
            EXPECT_FALSE(parent.HasEnded()) << "the parent stays open";
            Press(parent, 3181);
            Press(parent, kCancel);
            return parent.Result();
        });
    host.QueueDialog(
        [&](Dialog& more)
        {
            // Kept outside the handler because the dialog is gone when the checks run.
            boxes = testsupport::CheckBoxIds(more);
            for (int id : boxes)
            {
                if (more.IsControlChecked(id))
                    tickedOnOpen.insert(id);
            }
            // These three changes come back below as SEMean 1, SEKurtosis 1 and Kurtosis 0.
            // Turning one box off proves that OK stores cleared boxes too.
            Tick(more, 1328, true);
            Tick(more, 1684, true);
            Tick(more, 1682, false);
            Press(more, kOk);
            return more.Result();
        });
    host.QueueDialog(
        [&](Dialog& more)
        {
            // Ticks 1682 again, which the run before had cleared. Kurtosis still being 0 at the
            // end shows that Cancel dropped the change.
            for (int id : testsupport::CheckBoxIds(more))
                Tick(more, id, true);
            Press(more, kCancel);
            return more.Result();
        });
    EXPECT_FALSE(ShowAnalysisSettingsDialog(922));
    std::sort(boxes.begin(), boxes.end());
    // Sorted first, so the order of the controls does not matter. A vector is compared because,
    // unlike a set, it would also show an id that occurs twice.
    EXPECT_EQ(boxes, (std::vector<int>{1328, 1678, 1679, 1680, 1681, 1682, 1683, 1684, 1685}));
    EXPECT_EQ(tickedOnOpen, std::set<int>{1682}) << "kurtosis alone was on";
    EXPECT_EQ(options.SEMean, 1);
    EXPECT_EQ(options.SEKurtosis, 1);
    EXPECT_EQ(options.Kurtosis, 0);
    EXPECT_EQ(options.CV, 0) << "the second, cancelled run stored nothing";
    // The parent had ticked 2374 before it was cancelled, so a store on Cancel would show up here.
    EXPECT_EQ(options.NumberOfValues, 0) << "the cancelled parent stored nothing";
}

} // namespace

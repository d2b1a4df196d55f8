// The option dialogs of a QTL pipeline: the QTL scan, the quality control of marker data and
// the export of QTL results, run through the recording modal host with controls found by id.

#include "app/qtl_option_dialogs.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/qtl_step_size.h"
#include "project_files/project_xml.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/case_names.h"

#include <QApplication>
#include <QWidget>
#include <sstream>

namespace
{

using testsupport::Choose;
using testsupport::kCancel;
using testsupport::kOk;
using testsupport::Press;
using testsupport::Tick;
using testsupport::Type;
using toolkit::Dialog;

// Every test here follows one pattern: fill the option records or a project, open a dialog by its
// number through Run, work its controls by id in the lambda, then compare the records with what
// was expected. Run's result tells whether the dialog ended with OK.
class QtlOptionDialogTest : public testsupport::OptionDialogTest
{
protected:
    // Makes a new QTL project current and gives its pipeline one trait and a genotype set. The
    // population type is a parameter because the scan dialog offers different controls for F2 than
    // for RIL.
    CSEQTLPipeline& MakeProject(CQTLPopulation::EType population = CQTLPopulation::eRIL)
    {
        CSEQTLPipeline* pipeline = CreateCurrentProject(CProject::eSEQTL)->GetSEQTLPipeline();
        pipeline->population = CQTLPopulation(population, 6);
        pipeline->traits.Append("yield", true);
        pipeline->genotypes = CGenotypes("Line", "", "", "");
        return *pipeline;
    }

    // Both accessors dereference the lookup unchecked, so a record of that type must exist under
    // the number. They return the live record: tests write through it to prepare a dialog and read
    // it again afterwards. A test that needs the earlier state must take a copy.
    QTLScanOptions& Scan() { return *FindAnalysisSettings<QTLScanOptions>(2); }
    QualityControlMarkerOptions& Marker() { return *FindAnalysisSettings<QualityControlMarkerOptions>(9); }
};

// The bound is exclusive: 1.5 itself is refused and 1.6 is accepted. Text that is no number, here
// "*", gets the same message as a number that is too small.
TEST_F(QtlOptionDialogTest, TheStepSizeMustBeAboveOneAndAHalf)
{
    MakeProject();
    // A copy, not a reference, because pressing OK rewrites the record behind Scan().
    const QTLScanOptions before = Scan();
    std::string shown;
    EXPECT_TRUE(Run(959,
                    [&](Dialog& dialog)
                    {
                        shown = dialog.ControlText(2846);
                        // A refused OK leaves the dialog open, so all four entries are tried in a
                        // single run and the three refusals add up to three message boxes.
                        for (const char* text : {"1.5", "1", "*"})
                        {
                            Type(dialog, 2846, text);
                            Press(dialog, kOk);
                            EXPECT_FALSE(dialog.HasEnded()) << text;
                        }
                        Type(dialog, 2846, "1.6");
                        Press(dialog, kOk);
                    }));
    // Read before anything was typed: the stored maximum has to appear in plain digits, not in
    // exponent form such as 1e+06.
    EXPECT_EQ(shown, "1000000");
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>(3, "The step size must be greater than 1.5."));
    EXPECT_EQ(GetQtlMaxStepSize(), 1.6);
    // Changing one field of the earlier copy makes the comparison fail if OK also alters another
    // compared setting on its way from record to controls and back.
    QTLScanOptions expected = before;
    expected.MaximumStepsize = 1.6;
    EXPECT_EQ(Scan(), expected) << "the other settings are stored as they were shown";
}

// Edit field 3226 serves two quantities: the threshold under method 2 and the distance between
// loci under method 0, with label 3229 changing to match. The dialog therefore has to remember a
// text for each method while the user switches back and forth.
TEST_F(QtlOptionDialogTest, SwitchingTheMethodKeepsWhatWasTypedForEach)
{
    MakeProject();
    Scan().ThresholdMethod = 2;
    std::vector<std::string> shown;
    std::vector<std::string> labels;
    // Text and label are taken together, so the same index in both lists describes the same
    // moment.
    auto look = [&](Dialog& dialog)
    {
        shown.push_back(dialog.ControlText(3226));
        labels.push_back(dialog.ControlText(3229));
    };
    EXPECT_TRUE(Run(959,
                    [&](Dialog& dialog)
                    {
                        look(dialog); // no threshold given yet
                        Type(dialog, 3226, "7");
                        // Nothing was typed for the distance yet, so the field shows 4, while the
                        // 7 just typed has to be put aside for the return to method 2.
                        Choose(dialog, 2730, 0);
                        look(dialog);
                        Type(dialog, 3226, "6");
                        Choose(dialog, 2730, 2);
                        look(dialog);
                        Choose(dialog, 2730, 0);
                        look(dialog);
                        // Ending on method 2 means the field holds 7 when OK is pressed. The 6 is
                        // no longer on display, so it can reach the record only from what the
                        // dialog remembered.
                        Choose(dialog, 2730, 2);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(shown, (std::vector<std::string>{"", "4", "7", "6"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Threshol&d value:", "&Distance between loci:",
                                                "Threshol&d value:", "&Distance between loci:"}));
    EXPECT_EQ(Scan().ThresholdMethod, 2);
    EXPECT_EQ(Scan().ThresholdValue, 7.0);
    EXPECT_EQ(Scan().DistanceBetweenLoci, 6.0) << "the distance typed before the switch is kept";
}

// Method 1 uses neither quantity, so the shared field is disabled. The stored numbers must survive
// that, both when the user switches to the method and when the dialog opens with it already
// chosen.
TEST_F(QtlOptionDialogTest, LiAndJiDisablesTheThresholdAndKeepsTheStoredValues)
{
    MakeProject();
    Scan().ThresholdMethod = 2;
    Scan().ThresholdValue = 3.5;
    Scan().DistanceBetweenLoci = 9.0;
    std::vector<bool> enabled;
    EXPECT_TRUE(
        Run(959,
            [&](Dialog& dialog)
            {
                EXPECT_EQ(dialog.ControlText(3226), "3.5");
                // The 44 is typed while method 2 is still active, so the switch has to file it as
                // the threshold. The distance was never on display and stays 9.
                Type(dialog, 3226, "44");
                Choose(dialog, 2730, 1);
                // Both the label and the edit field are checked, since they are separate controls.
                enabled = {dialog.FindControl(3229)->isEnabled(), dialog.FindControl(3226)->isEnabled()};
                Press(dialog, kOk);
            }));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
    EXPECT_EQ(Scan().ThresholdMethod, 1);
    EXPECT_EQ(Scan().ThresholdValue, 44.0) << "the threshold typed before the switch is the kept one";
    EXPECT_EQ(Scan().DistanceBetweenLoci, 9.0);

    // The second run opens with method 1 already stored and nothing is typed. Going back to 3.5
    // first tells a value kept by this run from the 44 left by the previous one.
    Scan().ThresholdValue = 3.5;
    EXPECT_TRUE(Run(959, [&](Dialog& dialog) { Press(dialog, kOk); }));
    EXPECT_EQ(Scan().ThresholdValue, 3.5);
    EXPECT_EQ(Scan().DistanceBetweenLoci, 9.0);
}

// An empty field has a message of its own, while 0 and -2 share the other one. The bound is
// exclusive, so zero is refused.
TEST_F(QtlOptionDialogTest, AUserThresholdMustBeGivenAndAboveZero)
{
    MakeProject();
    Scan().ThresholdMethod = 2;
    EXPECT_TRUE(Run(959,
                    [&](Dialog& dialog)
                    {
                        for (const char* text : {"", "0", "-2"})
                        {
                            Type(dialog, 3226, text);
                            Press(dialog, kOk);
                            EXPECT_FALSE(dialog.HasEnded()) << text;
                        }
                        Type(dialog, 3226, "2.5");
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{"Please enter the threshold value.",
                                                         "The threshold value must be greater than zero.",
                                                         "The threshold value must be greater than zero."}));
    EXPECT_EQ(Scan().ThresholdValue, 2.5);
}

// One row holds the texts typed into three fields of the scan dialog and the numbers the record
// must hold after OK.
struct ScanFieldCase
{
    const char* alpha;
    const char* separation;
    const char* scans;
    double storedAlpha;
    double storedSeparation;
    int storedScans;
};

class QtlScanFieldTest : public QtlOptionDialogTest, public testing::WithParamInterface<ScanFieldCase>
{
};

// Unlike the step size and the threshold, these fields never hold the dialog open: a bad entry is
// replaced silently, so OK must succeed with no message box.
TEST_P(QtlScanFieldTest, OutOfRangeOrUnreadableFieldsFallBackWithoutAMessage)
{
    const ScanFieldCase& c = GetParam();
    MakeProject();
    EXPECT_TRUE(Run(959,
                    [&](Dialog& dialog)
                    {
                        Type(dialog, 3142, c.alpha);
                        Type(dialog, 3225, c.separation);
                        Type(dialog, 3224, c.scans);
                        Press(dialog, kOk);
                    }));
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(Scan().AlphaSignificance, c.storedAlpha);
    EXPECT_EQ(Scan().MinSeparationForQtl, c.storedSeparation);
    EXPECT_EQ(Scan().NumberCofactorScans, c.storedScans);
}

// Alpha must lie strictly between 0 and 1: "1", "0" and "1.5" all become 0.05. An empty or
// unreadable separation becomes 30. For the scans "-1" and "x" become 2, but "0" is a valid count
// and is stored. The third row shows that the fields fall back independently: alpha is replaced
// while 12 and 0 are kept.
INSTANTIATE_TEST_SUITE_P(Fields, QtlScanFieldTest,
                         testing::Values(ScanFieldCase{"1", "", "-1", 0.05, 30.0, 2},
                                         ScanFieldCase{"0", "abc", "x", 0.05, 30.0, 2},
                                         ScanFieldCase{"1.5", "12", "0", 0.05, 12.0, 0},
                                         ScanFieldCase{"0.01", "20.5", "5", 0.01, 20.5, 5}));

TEST_F(QtlOptionDialogTest, DominanceEffectsAreOfferedForAnF2PopulationOnly)
{
    for (const auto& [population, offered] : std::vector<std::pair<CQTLPopulation::EType, bool>>{
             {CQTLPopulation::eF2, true}, {CQTLPopulation::eRIL, false}})
    {
        MakeProject(population);
        bool hidden = true;
        // The lambda presses no button, so Run reports false. isHidden() reads the control's own
        // state, whereas isVisible() would also be false whenever the dialog itself is not on
        // screen.
        EXPECT_FALSE(Run(959, [&](Dialog& dialog) { hidden = dialog.FindControl(2374)->isHidden(); }));
        EXPECT_EQ(hidden, !offered) << population;
    }
}

// A bound of -1 means unset. The record starts with 3 and 8, so finding -1 afterwards proves that
// OK replaced them and did not merely leave them alone.
TEST_F(QtlOptionDialogTest, WithoutAPlotTheGenotypeBoundsAreStoredUnsetAndLeftOutOfTheProjectFile)
{
    MakeProject();
    Marker().GenotypePlot = 1;
    Marker().SubsetLower = 3;
    Marker().SubsetUpper = 8;
    EXPECT_TRUE(Run(956,
                    [&](Dialog& dialog)
                    {
                        EXPECT_EQ(dialog.ControlText(3193), "3");
                        EXPECT_EQ(dialog.ControlText(3142), "8");
                        // Only the plot box is cleared. The bounds were on display as 3 and 8 when
                        // the dialog opened and are given up because the plot is off.
                        Tick(dialog, 3188, false);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(Marker().SubsetLower, -1);
    EXPECT_EQ(Marker().SubsetUpper, -1);
    EXPECT_EQ(Marker().GenotypePlot, 0);

    pugi::xml_document document;
    WriteProjectXml(*GetCurrentProject(), document);
    std::ostringstream text;
    document.print(text);
    // This positive check gives the two below their meaning: if the marker settings were missing
    // from the file altogether, the bounds would be absent too and the test would pass for the
    // wrong reason.
    EXPECT_NE(text.str().find("\"Genotype plot\""), std::string::npos) << "the marker settings are written";
    EXPECT_EQ(text.str().find("Subset lower"), std::string::npos);
    EXPECT_EQ(text.str().find("Subset upper"), std::string::npos);
}

// The record says 0, yet box 1834 opens ticked. An OK without any edit therefore changes the
// record to 1, while Cancel must leave the 0 in place.
TEST_F(QtlOptionDialogTest, TheMissingValueListingIsSwitchedOnByOkOnly)
{
    Marker().ShowMissing = 0;
    // A non-default group list shows that a text setting also survives both Cancel and an
    // untouched OK.
    Marker().SubsetGroups.Set("1,3");
    const QualityControlMarkerOptions before = Marker();
    bool tickedOnOpen = false;
    EXPECT_FALSE(Run(956,
                     [&](Dialog& dialog)
                     {
                         tickedOnOpen = dialog.IsControlChecked(1834);
                         testsupport::ChangeEveryControl(dialog);
                         Press(dialog, kCancel);
                     }));
    EXPECT_TRUE(tickedOnOpen);
    EXPECT_EQ(Marker(), before) << "Cancel leaves the record as it was";

    EXPECT_TRUE(Run(956, [&](Dialog& dialog) { Press(dialog, kOk); }));
    QualityControlMarkerOptions expected = before;
    expected.ShowMissing = 1;
    EXPECT_EQ(Marker(), expected);
}

using case_names::operator<<;

// One row fills the marker dialog and names either the expected message or the expected bounds.
// The stored bounds are read for accepted rows only, so the zeros in refused rows have no effect.
// The name becomes part of the test's name and must be unique among the rows.
struct MarkerCheckCase
{
    const char* name;
    const char* markerPercent;
    const char* genotypePercent;
    const char* significance;
    bool plot;
    const char* lower;
    const char* upper;
    const char* message; // null: accepted
    std::int32_t storedLower;
    std::int32_t storedUpper;
};

class MarkerCheckTest : public QtlOptionDialogTest, public testing::WithParamInterface<MarkerCheckCase>
{
};

// Run's result is ignored because both outcomes occur. Whether OK was accepted is read inside the
// lambda, while the dialog is still at hand.
TEST_P(MarkerCheckTest, ChecksThePercentagesAndTheGenotypeBounds)
{
    const MarkerCheckCase& c = GetParam();
    const QualityControlMarkerOptions before = Marker();
    bool ended = false;
    Run(956,
        [&](Dialog& dialog)
        {
            Type(dialog, 3197, c.markerPercent);
            Type(dialog, 3199, c.genotypePercent);
            Type(dialog, 3241, c.significance);
            Tick(dialog, 3188, c.plot);
            Type(dialog, 3193, c.lower);
            Type(dialog, 3142, c.upper);
            Press(dialog, kOk);
            ended = dialog.HasEnded();
        });
    if (c.message != nullptr)
    {
        EXPECT_FALSE(ended);
        // Exactly one box is expected even when several fields are wrong, so checking has to stop
        // at the first failure.
        EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Marker(), before) << "nothing is stored";
        return;
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(Marker().SubsetLower, c.storedLower);
    EXPECT_EQ(Marker().SubsetUpper, c.storedUpper);
}

// Both ends of the percentage range are valid: 100 and 0 pass in rows refused for another field,
// while 100.5 fails. With 101 for markers and -1 for genotypes, the genotype message comes first.
// Equal bounds 5 and 5 are refused. A typed "0" is refused as a lower bound, but "abc" and an
// empty field are stored as 0 without a message. With the plot off, "0" and "-3" are not checked
// and both bounds become -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerCheckTest,
    testing::Values(
        MarkerCheckCase{"EmptyMarkerThreshold", "", "50", "0.1", false, "", "",
                        "Please enter the threshold percentage of missing values for markers.", 0, 0},
        MarkerCheckCase{
            "EmptySignificance", "50", "50", "", false, "", "",
            "Please enter the significance level for displaying marker frequencies and segregation ratios.",
            0, 0},
        MarkerCheckCase{"GenotypeThresholdFirst", "101", "-1", "0.1", false, "", "",
                        "The value for the threshold percentage of missing values for genotypes\nmust be in "
                        "the range 0 to 100.",
                        0, 0},
        MarkerCheckCase{"MarkerThreshold", "100.5", "100", "0.1", false, "", "",
                        "The value for the threshold percentage of missing values for markers\nmust be in "
                        "the range 0 to 100.",
                        0, 0},
        MarkerCheckCase{"Significance", "0", "0", "101", false, "", "",
                        "The significance level must be in the range 0 to 100.", 0, 0},
        MarkerCheckCase{"LowerBoundZero", "50", "50", "0.1", true, "0", "5",
                        "The lower value for the subset of genotypes must be greater than 0.", 0, 0},
        MarkerCheckCase{"UpperBoundNegative", "50", "50", "0.1", true, "2", "-5",
                        "The upper value for the subset of genotypes must be greater than 0.", 0, 0},
        MarkerCheckCase{"UpperNotAboveLower", "50", "50", "0.1", true, "5", "5",
                        "The upper value for the subset of genotypes must be greater than the lower value.",
                        0, 0},
        MarkerCheckCase{"Bounds", "50", "50", "0.1", true, "2", "9", nullptr, 2, 9},
        MarkerCheckCase{"UnreadableBoundsCountAsZero", "50", "50", "0.1", true, "abc", "", nullptr, 0, 0},
        MarkerCheckCase{"NoPlotNoBounds", "50", "50", "0.1", false, "0", "-3", nullptr, -1, -1}),
    [](const testing::TestParamInfo<MarkerCheckCase>& entry) { return std::string(entry.param.name); });

// Opening the dialog adds the export node to the pipeline, and Cancel does not take it away again.
// What Cancel protects is the node's settings, which must still equal the defaults.
TEST_F(QtlOptionDialogTest, TheExportNodeStoresItsThreeSettingsOnOkOnly)
{
    CSEQTLPipeline& pipeline = MakeProject();
    // Establishes that no node exists yet, so the one found after the first run must come from the
    // dialog.
    ASSERT_EQ(pipeline.GetNode(0), nullptr);
    // Moves all three settings away from a fresh node's values. Buttons 2924 and 2925 are the two
    // sides of the language choice, so pressing the first replaces the second, which is checked at
    // the start.
    auto changeAll = [](Dialog& dialog)
    {
        Tick(dialog, 2374, true);
        Tick(dialog, 3230, true);
        Press(dialog, 2924);
    };
    EXPECT_FALSE(Run(960,
                     [&](Dialog& dialog)
                     {
                         EXPECT_TRUE(dialog.IsControlChecked(2925)) << "the language setting of a fresh node";
                         changeAll(dialog);
                         Press(dialog, kCancel);
                     }));
    // The cast yields null both for an absent node and for one of another type, so one assertion
    // covers the two cases.
    auto* node = dynamic_cast<CExportQTLResultsNode*>(pipeline.GetNode(0));
    ASSERT_NE(node, nullptr) << "the export node is added when the pipeline has none";
    EXPECT_EQ(node->GetExportOptions(), CFlapjackExportOptions{});

    EXPECT_TRUE(Run(960,
                    [&](Dialog& dialog)
                    {
                        changeAll(dialog);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(node->GetExportOptions(), (CFlapjackExportOptions{true, true, true}));
    // Later runs must reuse the node. A second one would leave the pointer above looking at
    // outdated settings.
    EXPECT_EQ(pipeline.GetNodeCount(), 1);

    // Box 2374 is not touched in this run, so the one setting still true was carried over from the
    // previous OK through the reopened dialog.
    EXPECT_TRUE(Run(960,
                    [&](Dialog& dialog)
                    {
                        Tick(dialog, 3230, false);
                        Press(dialog, 2925);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(node->GetExportOptions(), (CFlapjackExportOptions{false, false, true}));
}

// The dialog is requested directly, with a queued handler that would note its opening. The false
// result alone could also mean a cancelled dialog, so the flag is needed to show that none
// appeared.
TEST_F(QtlOptionDialogTest, WithoutAQtlPipelineTheExportDialogDoesNotOpen)
{
    CreateCurrentProject(CProject::eGxE);
    bool opened = false;
    host.QueueDialog(
        [&](Dialog&)
        {
            opened = true;
            return kOk;
        });
    EXPECT_FALSE(ShowAnalysisSettingsDialog(960));
    EXPECT_FALSE(opened);
}

TEST_F(QtlOptionDialogTest, CancelAfterChangingEveryControlStoresNothing)
{
    // Copies of all records, taken once before the first dialog and compared after the last. A
    // change made by any dialog to any record shows up, even in a record that belongs to a
    // different dialog.
    std::vector<AnalysisOptionRecord> before;
    for (std::int32_t id = 0; id < kAnalysisOptionCount; ++id)
        before.push_back(*FindAnalysisOptions(id));
    // Dialogs are grouped by the kind of project they are opened with, and a new project is made
    // current for each group.
    for (const auto& [kind, dialogs] :
         std::vector<std::pair<std::int32_t, std::vector<int>>>{{CProject::eSEA, {922, 962, 958, 984, 961}},
                                                                {CProject::eGxE, {973}},
                                                                {CProject::eSEQTL, {959, 956, 960}}})
    {
        CProject* project = CreateCurrentProject(kind);
        if (kind == CProject::eSEA)
        {
            project->GetSEAPipeline()->traits.Append("yield", true);
            project->GetSEAPipeline()->traits.Append("height", true);
            project->GetSEAPipeline()->design.SetType(CDesign::eRowColumn);
            // The export file name lives in the pipeline and not in an option record, so the final
            // comparison would miss a change to it. It gets a check of its own after the group.
            project->GetSEAPipeline()->SetExportFileName("/data/kept.csv");
        }
        // F2 is the population for which the scan dialog offers dominance effects, so that box is
        // on offer during the sweep too.
        if (kind == CProject::eSEQTL)
            project->GetSEQTLPipeline()->population = CQTLPopulation(CQTLPopulation::eF2, 0);
        for (int dialogId : dialogs)
        {
            int controls = 0;
            EXPECT_FALSE(Run(dialogId,
                             [&](Dialog& dialog)
                             {
                                 testsupport::ChangeEveryControl(dialog);
                                 // Counting the child widgets guards against an empty success: a
                                 // dialog with hardly any controls would store nothing whatever
                                 // Cancel did.
                                 controls = static_cast<int>(dialog.Box()->findChildren<QWidget*>().size());
                                 Press(dialog, kCancel);
                             }))
                << dialogId;
            EXPECT_GT(controls, 3) << dialogId;
        }
        if (kind == CProject::eSEA)
        {
            EXPECT_EQ(project->GetSEAPipeline()->GetExportFileName(), "/data/kept.csv");
        }
        if (kind == CProject::eSEQTL)
        {
            // As in the export test, the node exists although the dialog was cancelled, so its
            // settings are compared with the defaults.
            auto* node = dynamic_cast<CExportQTLResultsNode*>(project->GetSEQTLPipeline()->GetNode(0));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetExportOptions(), CFlapjackExportOptions{});
        }
    }
    for (std::int32_t id = 0; id < kAnalysisOptionCount; ++id)
        EXPECT_TRUE(FindAnalysisOptions(id)->settings == before[static_cast<size_t>(id)].settings)
            << "record " << id;
    // Cancel must not run the checks that OK runs: even with every control changed, no message may
    // appear.
    EXPECT_TRUE(host.Boxes().empty());
}

// Each case types one refused value and expects the keyboard focus to land on that field once the
// message has been shown.
TEST_F(QtlOptionDialogTest, AFailedCheckPutsTheFocusOnTheOffendingField)
{
    struct FocusCase
    {
        int dialogId;
        int fieldId;
        const char* text;
    };
    CreateCurrentProject(CProject::eSEA);
    FindAnalysisSettings<FieldTrialReportOptions>(8)->LSDs = 1;
    std::vector<int> focused;
    std::vector<int> expected;
    for (const FocusCase& c :
         std::vector<FocusCase>{{958, 2846, "0"}, {984, 3241, "101"}, {956, 3199, "-4"}, {959, 2846, "1"}})
    {
        // The scan dialog needs a QTL project, so the current project is changed just before the
        // last case. The others run with the one created above.
        if (c.dialogId == 959)
            MakeProject();
        expected.push_back(c.fieldId);
        Run(c.dialogId,
            [&](Dialog& dialog)
            {
                dialog.Box()->show();
                dialog.Box()->activateWindow();
                // Qt reports a focus widget only for the active window, and activation arrives
                // through the event loop. Without the wait the focus could still be null when it
                // is read.
                EXPECT_TRUE(testsupport::WaitUntil([&] { return dialog.Box()->isActiveWindow(); }))
                    << c.dialogId;
                // Focus is moved to Cancel first, so a field that happened to have it on opening
                // cannot pass by accident.
                dialog.FindControl(kCancel)->setFocus();
                Type(dialog, c.fieldId, c.text);
                Press(dialog, kOk);
                QWidget* widget = QApplication::focusWidget();
                // Controls carry their id as object name. Zero stands for no focus at all or for a
                // name that is not a number, and matches none of the expected fields.
                focused.push_back(widget != nullptr ? widget->objectName().toInt() : 0);
                // The refused OK left the dialog open, so it has to be ended explicitly.
                Press(dialog, kCancel);
                dialog.Box()->hide();
            });
    }
    EXPECT_EQ(focused, expected);
    EXPECT_EQ(host.Boxes().size(), expected.size());
}

} // namespace

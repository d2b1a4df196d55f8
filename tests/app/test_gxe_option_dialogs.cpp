// The GxE option dialogs run through the recording modal host, their controls found by id, and
// the choice of the target trait before a GxE run.

#include "app/gxe_option_dialogs.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/gxe_pipeline.h"
#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>

namespace
{

using toolkit::Dialog;

// These numbers serve twice: as the control ids of the two buttons, and as the value a queued step
// hands back as the dialog's result, which the test of the unknown dialog number does with kOk.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// Clicks through Qt, so the dialog's own handlers run as they do for a user; Qt ignores click() on
// a disabled button. ASSERT_NE leaves only this helper, so after a missing button the test records
// the failure and goes on with its next step.
void Press(Dialog& dialog, int id)
{
    auto* button = dialog.FindControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

// Brings a check box to the wanted state. A click toggles, so it is sent only when the state
// differs: ticking a box that is already on would otherwise switch it off. Going through click()
// rather than setChecked() also runs the handlers tied to clicks.
void Tick(Dialog& dialog, int id, bool on)
{
    auto* button = dialog.FindControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no check box " << id;
    if (button->isChecked() != on)
        button->click();
}

// The lookup only proves that the id belongs to a line edit; the text itself goes in through the
// dialog's own setter. An empty text stands for a field the user has cleared.
void Type(Dialog& dialog, int id, const std::string& text)
{
    ASSERT_NE(dialog.FindControlAs<QLineEdit>(id), nullptr) << "no field " << id;
    dialog.SetControlText(id, text);
}

// The options and the current project are shared by the whole program, so SetUp and TearDown
// bracket each test with fresh options and no project. The host is a member: it exists before
// SetUp and outlives TearDown, so the boxes it recorded and the answers it holds belong to one
// test only.
class GxEOptionDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitAnalysisOptions();
        VarCovarUseAIC = false;
    }
    // Runs for tests that made no project too, so DeleteCurrentProject has to accept being called
    // when there is none.
    void TearDown() override { DeleteCurrentProject(); }

    // Runs the dialog with the steps; the steps see the running dialog.
    bool Run(int dialogId, std::function<void(Dialog&)> steps)
    {
        // The steps are queued before the dialog is asked for, because the call that shows it
        // returns only after the dialog is over. They are captured by copy, so the queued function
        // does not depend on this call's parameter.
        host.QueueDialog(
            [steps](Dialog& running)
            {
                steps(running);
                // The result is read only from a dialog that has ended. Steps that leave it open,
                // for instance because a check refused OK, hand 0 to the host instead.
                return running.HasEnded() ? running.Result() : 0;
            });
        // True means the dialog was accepted and its settings stored; the tests below expect false
        // after Cancel and for a number that has no dialog.
        return ShowAnalysisSettingsDialog(dialogId);
    }

    // Each pair is a trait name and whether the trait is active. The returned pipeline belongs to
    // the current project, so the reference is good only until DeleteCurrentProject.
    CGxEPipeline& MakeGxEProject(const std::vector<std::pair<std::string, bool>>& traits)
    {
        CGxEPipeline* pipeline = CreateCurrentProject(CProject::eGxE)->GetGxEPipeline();
        for (const auto& [name, active] : traits)
            pipeline->traits.Append(name, active);
        return *pipeline;
    }

    testsupport::RecordingModalHost host;
};

// With the starting 2 scores, an x-dimension of 3 is above the limit; x = 1 with y = 1 is within
// it but equal. Both presses of OK must leave the dialog open, and the Cancel at the end must
// leave the stored options as they were.
TEST_F(GxEOptionDialogTest, AmmiRefusesBiplotDimensionsBeyondTheScoresOrEqual)
{
    // This is a reference to the stored record, so it shows whatever a dialog writes; the copy
    // taken next is what it is compared with.
    AMMIOptions& options = *FindAnalysisSettings<AMMIOptions>(5);
    const AMMIOptions before = options;
    std::vector<std::string> texts;
    std::vector<bool> openAfterOk;
    EXPECT_FALSE(Run(980,
                     [&](Dialog& dialog)
                     {
                         EXPECT_EQ(dialog.ControlText(3258), "2");
                         EXPECT_TRUE(dialog.IsControlChecked(2721));
                         Type(dialog, 3241, "3");
                         Press(dialog, kOk);
                         // Collected here and compared after the run: if the steps did not run at
                         // all, the list would be empty and the comparison would fail.
                         openAfterOk.push_back(!dialog.HasEnded());
                         Type(dialog, 3241, "1");
                         Type(dialog, 3142, "1");
                         Press(dialog, kOk);
                         openAfterOk.push_back(!dialog.HasEnded());
                         Press(dialog, kCancel);
                     }));
    EXPECT_EQ(host.BoxTexts(),
              (std::vector<std::string>{"The x-axis dimension must be less than or equal to 2.",
                                        "The x- and y-dimensions should be different for the biplot."}));
    EXPECT_EQ(openAfterOk, (std::vector<bool>{true, true}));
    EXPECT_EQ(options, before);
}

// Provokes one refusal in each of two dialogs: an x-dimension of 9 against 2 scores in 980, and no
// graph selected in 976. The field that gets the focus is 3241 in the first and 2374 in the
// second.
TEST_F(GxEOptionDialogTest, AFailedCheckPutsTheFocusOnTheOffendingField)
{
    std::vector<std::string> focused;
    auto focusedId = []()
    {
        // Qt reports a focus widget only within the active window. The dialogs name each control
        // by its id, so the object name tells which field it is.
        QWidget* widget = QApplication::focusWidget();
        return widget != nullptr ? widget->objectName().toStdString() : std::string("none");
    };
    for (int dialogId : {980, 976})
    {
        // Dialog 976 asks a question during the press of OK, so the answer must be waiting before
        // the dialog runs.
        if (dialogId == 976)
            host.QueueAnswer(toolkit::BoxButton::No);
        Run(dialogId,
            [&](Dialog& dialog)
            {
                // The box has to be really shown and active before the focus can be read;
                // activation may come late from the window system, hence the wait.
                dialog.Box()->show();
                dialog.Box()->activateWindow();
                EXPECT_TRUE(testsupport::WaitUntil([&] { return dialog.Box()->isActiveWindow(); }))
                    << dialogId;
                // Moves the focus away first, so that finding it on the field afterwards proves
                // the failed check put it there.
                dialog.FindControl(kCancel)->setFocus();
                if (dialogId == 980)
                    Type(dialog, 3241, "9");
                else
                {
                    Tick(dialog, 2374, false);
                    Tick(dialog, 3198, false);
                }
                Press(dialog, kOk);
                focused.push_back(focusedId());
                Press(dialog, kCancel);
                dialog.Box()->hide();
            });
    }
    EXPECT_EQ(focused, (std::vector<std::string>{"3241", "2374"}));
}

// A score count of 0 is refused before anything else. With 4 scores and both plots off, the
// dimension fields no longer block OK: 0 and "abc" become 1, while the y-dimension of 7 is stored
// although it exceeds the 4 scores.
TEST_F(GxEOptionDialogTest, AmmiChecksTheScoresFirstAndTakesDimensionsOfPlotsThatAreOff)
{
    AMMIOptions& options = *FindAnalysisSettings<AMMIOptions>(5);
    EXPECT_TRUE(Run(980,
                    [&](Dialog& dialog)
                    {
                        Type(dialog, 3258, "0");
                        Press(dialog, kOk);
                        EXPECT_FALSE(dialog.HasEnded());
                        Type(dialog, 3258, "4");
                        Tick(dialog, 3196, false);
                        Type(dialog, 2846, "0");
                        Tick(dialog, 2721, false);
                        Type(dialog, 3241, "abc");
                        Type(dialog, 3142, "7");
                        Tick(dialog, 1834, true);
                        dialog.FindControlAs<QComboBox>(2730)->setCurrentIndex(0);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"The number of IPCA scores must be greater than 0."});
    EXPECT_EQ(options.NumberOfScores, 4);
    EXPECT_EQ(options.Dimension, 1) << "a means plot that is off takes 1 for 0, silently";
    EXPECT_EQ(options.XDimension, 1);
    EXPECT_EQ(options.YDimension, 7) << "an unchecked dimension of 2 or more is kept as typed";
    EXPECT_EQ(options.Estimates, 1);
    EXPECT_EQ(options.MeanPlot, 0);
    EXPECT_EQ(options.AmmiBiplot, 0);
    EXPECT_EQ(options.Scaling, 0);
}

// Calls the check directly, without a dialog, and changes one text at a time so that each call
// reaches the next rule. A failure carries the id of the field to focus and the message;
// std::nullopt means that all texts passed.
TEST_F(GxEOptionDialogTest, AmmiChecksTheMeansPlotDimensionAgainstTheScores)
{
    AmmiDimensionTexts texts{true, false, "3", "4", "1", "2"};
    AmmiDimensions result;
    EXPECT_EQ(CheckAmmiDimensions(texts, result),
              (OptionFieldFailure{2846, "The dimension must be less than or equal to 3."}));
    // 3 equals the number of scores and passes, so the limit is inclusive; the next failure
    // therefore comes from the biplot, which is switched on only now.
    texts.dimension = "3";
    texts.biplot = true;
    texts.y = "";
    EXPECT_EQ(CheckAmmiDimensions(texts, result), (OptionFieldFailure{3142, "Invalid value for dimension."}));
    texts.y = "1";
    EXPECT_EQ(CheckAmmiDimensions(texts, result),
              (OptionFieldFailure{3241, "The x- and y-dimensions should be different for the biplot."}))
        << "the focus goes to the x-dimension";
    // The result still holds its initial 0 after three failed calls, although the score text "3"
    // was valid each time.
    EXPECT_EQ(result.scores, 0) << "nothing is given back on a failure";
    texts.y = "3";
    ASSERT_EQ(CheckAmmiDimensions(texts, result), std::nullopt);
    EXPECT_EQ(result.scores, 3);
    EXPECT_EQ(result.dimension, 3);
    EXPECT_EQ(result.x, 1);
    EXPECT_EQ(result.y, 3);
}

// Runs the dialog twice with the same choice of no graphs. After No the dialog stays open and
// Cancel leaves the options alone; after Yes the same press of OK stores both plots as off.
TEST_F(GxEOptionDialogTest, GgeWithoutScatterPlotsAsksAndStoresOnlyOnYes)
{
    BiplotOptions& options = *FindAnalysisSettings<BiplotOptions>(6);
    const BiplotOptions before = options;
    host.QueueAnswer(toolkit::BoxButton::No);
    EXPECT_FALSE(Run(976,
                     [&](Dialog& dialog)
                     {
                         // Both boxes have to be off to bring up the question. Unticking 3198 also
                         // disables the three controls checked below.
                         Tick(dialog, 2374, false);
                         Tick(dialog, 3198, false);
                         EXPECT_FALSE(dialog.FindControl(1834)->isEnabled())
                             << "the scatter plot's parts follow it";
                         EXPECT_FALSE(dialog.FindControl(3196)->isEnabled());
                         EXPECT_FALSE(dialog.FindControl(2721)->isEnabled());
                         Press(dialog, kOk);
                         EXPECT_FALSE(dialog.HasEnded()) << "No keeps the dialog open";
                         Press(dialog, kCancel);
                     }));
    EXPECT_EQ(options, before);
    // Asserted before the box is read by index, and before the second run adds another one.
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "No graphs have been selected to display.\nDo you want to continue?");
    EXPECT_EQ(host.Boxes()[0].buttons,
              (std::vector<toolkit::BoxButton>{toolkit::BoxButton::Yes, toolkit::BoxButton::No}));

    host.QueueAnswer(toolkit::BoxButton::Yes);
    EXPECT_TRUE(Run(976,
                    [&](Dialog& dialog)
                    {
                        Tick(dialog, 2374, false);
                        Tick(dialog, 3198, false);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.ScatterOrigin, 0);
    EXPECT_EQ(options.ScatterPlot, 0);
    // The parts of the scatter plot are only disabled, not cleared: their stored values survive
    // switching the plot off.
    EXPECT_EQ(options.Sectors, before.Sectors);
}

// The two records get different numbers, 15 and 25, so a dialog that read or kept the other one's
// value would be noticed. An empty field is neither an error nor a 0: it leaves the stored number
// in place without a message.
TEST_F(GxEOptionDialogTest, AnEmptiedNumberFieldKeepsTheStoredNumberBest)
{
    FindAnalysisSettings<FinlayWilkinsonOptions>(4)->NumberBest = 15;
    FindAnalysisSettings<GxEReportOptions>(7)->NumberBest = 25;
    // The report dialog, 982, fills its trait list from the current project, so a project with an
    // active trait has to exist.
    MakeGxEProject({{"yield", true}});
    for (int dialogId : {981, 982})
    {
        EXPECT_TRUE(Run(dialogId,
                        [&](Dialog& dialog)
                        {
                            EXPECT_EQ(dialog.ControlText(2846), dialogId == 981 ? "15" : "25");
                            Type(dialog, 2846, "");
                            // Changes a second setting, so that SortAscending = 0 afterwards
                            // proves OK did store the rest and passed over only the emptied field.
                            Press(dialog, 2925);
                            Press(dialog, kOk);
                        }))
            << dialogId;
    }
    EXPECT_EQ(FindAnalysisSettings<FinlayWilkinsonOptions>(4)->NumberBest, 15);
    EXPECT_EQ(FindAnalysisSettings<FinlayWilkinsonOptions>(4)->SortAscending, 0);
    EXPECT_EQ(FindAnalysisSettings<GxEReportOptions>(7)->NumberBest, 25);
    EXPECT_EQ(FindAnalysisSettings<GxEReportOptions>(7)->SortAscending, 0);
    EXPECT_TRUE(host.Boxes().empty());
}

// The inactive trait in the middle is left out of the list, which puts "height" at position 1
// although it is the project's third trait. The stored sort trait is selected by name when the
// dialog opens.
TEST_F(GxEOptionDialogTest, ReportOptionsListTheActiveTraitsAndStoreTheSortTrait)
{
    GxEReportOptions& options = *FindAnalysisSettings<GxEReportOptions>(7);
    options.SortTrait.Set("height");
    MakeGxEProject({{"yield", true}, {"moisture", false}, {"height", true}});
    EXPECT_TRUE(Run(982,
                    [&](Dialog& dialog)
                    {
                        auto* list = dialog.FindControlAs<QComboBox>(2730);
                        ASSERT_NE(list, nullptr);
                        ASSERT_EQ(list->count(), 2);
                        EXPECT_EQ(list->itemText(0).toStdString(), "yield");
                        EXPECT_EQ(list->itemText(1).toStdString(), "height");
                        EXPECT_EQ(dialog.ControlText(2730), "height");
                        list->setCurrentIndex(0);
                        Tick(dialog, 3198, false);
                        Type(dialog, 2846, "5");
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.SortTrait.Get(), "yield");
    EXPECT_EQ(options.IncludeAmmi, 0);
    EXPECT_EQ(options.NumberBest, 5);

    // A stored name that matches no trait in the list, as after a trait is removed. The dialog
    // shows the first entry, and OK without any change replaces the stored name with it.
    options.SortTrait.Set("gone");
    EXPECT_TRUE(Run(982,
                    [&](Dialog& dialog)
                    {
                        EXPECT_EQ(dialog.ControlText(2730), "yield");
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.SortTrait.Get(), "yield") << "an unknown sort trait falls back to the first entry";
}

// Control ids are reused with different meanings: 2925 turns off BestIsMaximum in dialog 974, is
// the choice other than AIC in 975, and stands for descending order in 981 and 982. An id can be
// read only together with its dialog number.
TEST_F(GxEOptionDialogTest, StabilityAndVarCovarStoreTheirRadioButtons)
{
    StabilityCoeffOptions& options = *FindAnalysisSettings<StabilityCoeffOptions>(3);
    EXPECT_TRUE(Run(974,
                    [&](Dialog& dialog)
                    {
                        EXPECT_TRUE(dialog.IsControlChecked(2924));
                        EXPECT_TRUE(dialog.IsControlChecked(2926));
                        EXPECT_EQ(dialog.ControlText(2846), "") << "a NumberBest of 0 shows nothing";
                        // Only the first pair is touched. Were all radio buttons in one group,
                        // this press would also release 2926, and SortAscending would not stay 1.
                        Press(dialog, 2925);
                        Type(dialog, 2846, "12");
                        Tick(dialog, 2721, false);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.BestIsMaximum, 0);
    EXPECT_EQ(options.SortAscending, 1) << "the two pairs are apart";
    EXPECT_EQ(options.NumberBest, 12);
    EXPECT_EQ(options.PlotStability, 0);

    EXPECT_TRUE(Run(975,
                    [&](Dialog& dialog)
                    {
                        EXPECT_TRUE(dialog.IsControlChecked(2925));
                        Press(dialog, 2924);
                        Press(dialog, kOk);
                    }));
    EXPECT_TRUE(VarCovarUseAIC);
}

// The criterion chosen in the dialog reaches the pipeline's own modelling node and the
// project file, and reading that file gives it back after a restart (the program-wide choice
// is then false again).
TEST_F(GxEOptionDialogTest, TheVarCovarChoiceIsKeptInTheProjectFile)
{
    CGxEPipeline& pipeline = MakeGxEProject({{"Yield", true}});
    pipeline.genotypes.SetName("Geno");
    pipeline.environments.SetEnvironmentFactor("Env");
    pipeline.environments.Add(CEnvironment("E1", "", true));
    // The node is added before the dialog runs, because the test is about the choice reaching a
    // node that already stands in the pipeline.
    pipeline.AddNode(CVarCovarModellingNode(false, "Geno", "Env", CMegaEnvironments()));
    ASSERT_TRUE(Run(975,
                    [&](Dialog& dialog)
                    {
                        Press(dialog, 2924);
                        Press(dialog, kOk);
                    }));
    // The cast to a reference throws if the node has another type, so a wrong node fails the test
    // instead of being read through a null pointer.
    EXPECT_TRUE(dynamic_cast<const CVarCovarModellingNode&>(*pipeline.GetNode(0)).UsesAIC());

    pugi::xml_document document;
    pipeline.WriteXml(document);
    // Picks the property by its node type and its name, not by position. If nothing matches,
    // pugixml gives an empty node whose attribute reads as "", and the comparison fails without a
    // crash.
    const pugi::xml_node module = document
                                      .select_node("//PipelineNodes/PipelineNode[@type='Variance-covariance "
                                                   "modelling']/Property[@name='AIC']")
                                      .node();
    EXPECT_STREQ(module.attribute("value").as_string(), "true");

    // Stands in for a restart. The assertion after it matters: only if the choice is false here
    // can the true found after reading have come from the file.
    InitAnalysisOptions();
    ASSERT_FALSE(VarCovarUseAIC);
    // Builds a second pipeline apart from the project's own, owned by this test; its first node is
    // checked as well as the program-wide choice.
    const std::unique_ptr<CPipeline> read = CreatePipelineFromXml(document.first_child());
    EXPECT_TRUE(VarCovarUseAIC);
    EXPECT_TRUE(dynamic_cast<const CVarCovarModellingNode&>(*read->GetNode(0)).UsesAIC());
}

// Changes every check box, radio button, field and list of the running dialog.
void ChangeEveryControl(Dialog& dialog)
{
    for (QAbstractButton* button : dialog.Box()->findChildren<QAbstractButton*>())
    {
        const int id = button->objectName().toInt();
        // OK and Cancel would end the dialog in the middle of the loop, and a button that cannot
        // be checked holds no setting to change.
        if (id == kOk || id == kCancel || !button->isCheckable())
            continue;
        if (qobject_cast<QRadioButton*>(button) == nullptr || !button->isChecked())
            button->click();
    }
    for (QLineEdit* field : dialog.Box()->findChildren<QLineEdit*>())
        field->setText("1");
    // Moves to the next entry and wraps at the end: with 3 entries and the last selected, (2 + 1)
    // % 3 gives 0. A list with one entry or none has no other entry to go to, so its selection is
    // cleared with -1.
    for (QComboBox* list : dialog.Box()->findChildren<QComboBox*>())
        list->setCurrentIndex(list->count() > 1 ? (list->currentIndex() + 1) % list->count() : -1);
}

// Guards against a dialog that writes to the stored options while its controls change instead of
// waiting for OK. The project has two active traits so that a list of traits has another entry to
// move to.
TEST_F(GxEOptionDialogTest, CancelAfterChangingEveryControlWritesNothing)
{
    CGxEPipeline& pipeline = MakeGxEProject({{"yield", true}, {"height", true}});
    pipeline.megaEnvironments.SetTrait("yield");
    // The records are copied before the first dialog and compared only after the last, so a write
    // by one dialog into another's record is found too.
    std::vector<AnalysisOptionRecord> before;
    for (std::int32_t id = 0; id < kAnalysisOptionCount; ++id)
        before.push_back(*FindAnalysisOptions(id));
    for (int dialogId : {980, 976, 981, 974, 975, 982, 986})
    {
        int controls = 0;
        EXPECT_FALSE(Run(dialogId,
                         [&](Dialog& dialog)
                         {
                             ChangeEveryControl(dialog);
                             controls = static_cast<int>(dialog.Box()->findChildren<QWidget*>().size());
                             Press(dialog, kCancel);
                         }))
            << dialogId;
        // More than two child widgets means there was something besides OK and Cancel. It also
        // fails when the steps did not run, as the count then stays 0.
        EXPECT_GT(controls, 2) << dialogId;
    }
    for (std::int32_t id = 0; id < kAnalysisOptionCount; ++id)
    {
        const AnalysisOptionRecord& record = *FindAnalysisOptions(id);
        EXPECT_EQ(record.id, before[static_cast<size_t>(id)].id);
        EXPECT_TRUE(record.settings == before[static_cast<size_t>(id)].settings) << "record " << id;
    }
    // The AIC choice and the target trait are kept outside the option records, so the loop above
    // does not cover them.
    EXPECT_FALSE(VarCovarUseAIC);
    EXPECT_EQ(pipeline.megaEnvironments.GetTrait(), "yield");
    EXPECT_TRUE(host.Boxes().empty());
}

// The queued step would accept a dialog if one opened, so a wrong number that did open something
// would show in the flag.
TEST_F(GxEOptionDialogTest, AnUnknownDialogNumberOpensNothing)
{
    bool opened = false;
    host.QueueDialog(
        [&](Dialog&)
        {
            opened = true;
            return kOk;
        });
    EXPECT_FALSE(ShowAnalysisSettingsDialog(999)) << "no settings dialog has that number";
    EXPECT_FALSE(opened);
}

using case_names::operator<<;

// The target trait before a GxE run.
struct TargetCase
{
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    const char* name;
    // True puts a generated entry first among the mega-environments, false puts the named one
    // "north" there.
    bool generateFirst;
    std::vector<std::pair<std::string, bool>> traits;
    // The target trait set before the call. It may be empty or name an inactive trait, and neither
    // is kept when mega-environments are to be generated.
    const char* target;
    // The dialog: -1 must not open; else the trait to choose by position, or -2 to cancel.
    int choice;
    const char* selectedOnOpen; // the entry selected when the dialog opens
    bool result;
    const char* targetAfter;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ResolveTargetTraitTest : public GxEOptionDialogTest, public testing::WithParamInterface<TargetCase>
{
};

TEST_P(ResolveTargetTraitTest, KeepsTakesOrAsksForTheTargetTrait)
{
    const TargetCase& c = GetParam();
    CGxEPipeline& pipeline = MakeGxEProject(c.traits);
    if (c.generateFirst)
        pipeline.megaEnvironments.AddGenerate(true);
    else
        pipeline.megaEnvironments.Add(CMegaEnvironment("north", true));
    // Added in every case, so the case with "north" first also shows that a generated entry
    // further down does not bring up the question.
    pipeline.megaEnvironments.AddGenerate(false);
    pipeline.megaEnvironments.SetTrait(c.target);

    bool opened = false;
    std::string selected;
    // A starting value that is not empty keeps "read and found empty" apart from "not read at
    // all".
    std::string targetWhileOpen = "unset";
    // Queued even for the cases that expect no dialog: one that opens regardless sets the flag and
    // fails the comparison with the choice of -1.
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            opened = true;
            selected = dialog.ControlText(2730);
            targetWhileOpen = pipeline.megaEnvironments.GetTrait();
            if (c.choice == -2)
            {
                Press(dialog, kCancel);
            }
            else
            {
                // The position counts the dialog's entries, which are the active traits only, not
                // the project's traits.
                dialog.FindControlAs<QComboBox>(2730)->setCurrentIndex(c.choice);
                Press(dialog, kOk);
            }
            // No test for HasEnded is needed here, since both branches press a button that ends
            // the dialog.
            return dialog.Result();
        });
    EXPECT_EQ(ResolveTargetTrait(GetCurrentProject()), c.result);
    EXPECT_EQ(opened, c.choice != -1);
    if (opened)
    {
        EXPECT_EQ(selected, c.selectedOnOpen);
        EXPECT_EQ(targetWhileOpen, "") << "the target is emptied before the dialog";
    }
    // After Cancel the target stays empty: it was cleared before the dialog opened and the earlier
    // value is not put back.
    EXPECT_EQ(pipeline.megaEnvironments.GetTrait(), c.targetAfter);
}

// In the case with "height" inactive and two others active, the target "height" is dropped, the
// dialog lists "yield" and "moisture" with "yield" selected, and choice 1 makes "moisture" the
// target. With "yield" alone active the same target is replaced without asking. The lambda at the
// end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTargetTraitTest,
    testing::Values(
        TargetCase{"OneActiveTraitIsTakenWithoutADialog",
                   true,
                   {{"yield", true}, {"height", false}},
                   "",
                   -1,
                   "",
                   true,
                   "yield"},
        TargetCase{"TwoActiveTraitsAskWithTheFirstSelected",
                   true,
                   {{"yield", true}, {"height", true}},
                   "",
                   1,
                   "yield",
                   true,
                   "height"},
        TargetCase{
            "CancelStopsTheRun", true, {{"yield", true}, {"height", true}}, "", -2, "yield", false, ""},
        TargetCase{"AnActiveTargetIsKept",
                   true,
                   {{"yield", true}, {"height", true}},
                   "height",
                   -1,
                   "",
                   true,
                   "height"},
        TargetCase{"AnInactiveTargetIsReplacedByTheOnlyActiveTrait",
                   true,
                   {{"yield", true}, {"height", false}},
                   "height",
                   -1,
                   "",
                   true,
                   "yield"},
        TargetCase{"AnInactiveTargetIsReplacedThroughTheDialog",
                   true,
                   {{"yield", true}, {"height", false}, {"moisture", true}},
                   "height",
                   1,
                   "yield",
                   true,
                   "moisture"},
        TargetCase{"RealMegaEnvironmentsNeverAsk",
                   false,
                   {{"yield", true}, {"height", true}},
                   "",
                   -1,
                   "",
                   true,
                   ""}),
    [](const testing::TestParamInfo<TargetCase>& entry) { return std::string(entry.param.name); });

// A null project is answered with false, the same answer as a cancelled choice, so a caller needs
// only one test before it starts the run.
TEST_F(GxEOptionDialogTest, WithoutAProjectTheRunStops)
{
    DeleteCurrentProject();
    EXPECT_FALSE(ResolveTargetTrait(nullptr));
}

} // namespace

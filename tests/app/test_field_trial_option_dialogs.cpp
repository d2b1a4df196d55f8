// The option dialogs of a single-environment pipeline: the field trial analysis, the field
// trial report and the export of the predicted means, run through the recording modal host.

#include "app/field_trial_option_dialogs.h"
#include "core/environments.h"
#include "runs/result_folders.h"
#include "tests/app/app_test_support.h"
#include "tests/app/option_dialog_test_support.h"

#include <QFileDialog>
#include <QWidget>
#include <algorithm>
#include <cctype>

namespace
{

using testsupport::Choose;
using testsupport::kCancel;
using testsupport::kOk;
using testsupport::Press;
using testsupport::Tick;
using testsupport::Type;
using toolkit::Dialog;

// The dialog tests open a dialog by its number through Run, and a callback plays the user: it
// reads and sets controls by id and may press OK or Cancel. Run returns true after an accepted OK
// and false otherwise, also when the callback presses nothing. The option records come from
// FindAnalysisSettings as references, so a test can prepare them before a run and read there what
// the dialog stored. Traits, design and environments come from the current project, which has to
// be made before the dialog opens. The recording host keeps message boxes and file choosers for
// checks after the run.
constexpr const char kIterationsMessage[] = "The number of iterations must be greater than 0.";

class FieldTrialOptionDialogTest : public testsupport::OptionDialogTest
{
protected:
    // Makes a single-environment project the current one and appends the traits in the given
    // order, each with its active flag. The order matters to the report tests: the trait list
    // shows active traits in this order, and the first one replaces an unusable sort trait.
    CSEAPipeline& MakeProject(const std::vector<std::pair<std::string, bool>>& traits)
    {
        CSEAPipeline* pipeline = CreateCurrentProject(CProject::eSEA)->GetSEAPipeline();
        for (const auto& [name, active] : traits)
            pipeline->traits.Append(name, active);
        return *pipeline;
    }
};

TEST_F(FieldTrialOptionDialogTest, AStoredIterationCountOfZeroOrLessShowsAndStoresFifty)
{
    FieldTrialAnalysisOptions& options = *FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
    for (const auto& [stored, shown] :
         std::vector<std::pair<int, const char*>>{{80, "80"}, {0, "50"}, {-4, "50"}})
    {
        // Set anew on each pass, because the dialog changes this same object: after the pass with
        // 0 it holds 50, not 0.
        options.MaxCycle = stored;
        std::string text;
        // The callback presses nothing, so the run counts as cancelled. The options still hold 50
        // afterwards for 0 and -4, which shows that the replacement does not wait for OK.
        EXPECT_FALSE(Run(958, [&](Dialog& dialog) { text = dialog.ControlText(2846); })) << stored;
        EXPECT_EQ(text, shown) << stored;
        EXPECT_EQ(options.MaxCycle, stored > 0 ? stored : 50) << "a count the fitting cannot use is replaced";
    }
}

TEST_F(FieldTrialOptionDialogTest, AnIterationCountThatIsNotAWholeNumberAboveZeroIsRefused)
{
    FieldTrialAnalysisOptions& options = *FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
    // A full copy, so that the comparison after the run also covers the box ticked below: a
    // refused OK followed by Cancel must store no part of the input.
    const FieldTrialAnalysisOptions before = options;
    // "0" and "-3" are whole numbers outside the range, while "2.5" and "12x" start with a usable
    // number. Reading just the leading digits would wrongly take those two as 2 and 12.
    const std::vector<std::string> refused = {"", "abc", "0", "-3", "2.5", "12x"};
    std::vector<bool> open;
    EXPECT_FALSE(Run(958,
                     [&](Dialog& dialog)
                     {
                         Tick(dialog, 3218, true);
                         for (const std::string& text : refused)
                         {
                             Type(dialog, 2846, text);
                             Press(dialog, kOk);
                             // Noted after each OK: a refused text has to leave the dialog open,
                             // or the next one could not be typed in the same run.
                             open.push_back(!dialog.HasEnded());
                         }
                         Press(dialog, kCancel);
                     }));
    // One box for each refused text, six in a row with the same message; the Cancel at the end
    // adds none.
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>(refused.size(), kIterationsMessage));
    EXPECT_EQ(open, std::vector<bool>(refused.size(), true));
    EXPECT_EQ(options, before);

    // The same dialog with a usable count stores the number and the boxes together. One box is
    // cleared and two are ticked, so the stored flags must differ as well.
    EXPECT_TRUE(Run(958,
                    [&](Dialog& dialog)
                    {
                        Type(dialog, 2846, "120");
                        Tick(dialog, 3218, true);
                        Tick(dialog, 2374, false);
                        Tick(dialog, 3221, true);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.MaxCycle, 120);
    EXPECT_EQ(options.PrintOptions.Effects, 1);
    EXPECT_EQ(options.PrintOptions.Model, 0);
    EXPECT_EQ(options.BIC, 1);
}

TEST_F(FieldTrialOptionDialogTest, TheAutomaticModelChoiceIsOfferedOnlyWithAFieldLayout)
{
    FieldTrialAnalysisOptions& options = *FindAnalysisSettings<FieldTrialAnalysisOptions>(1);
    CSEAPipeline& pipeline = MakeProject({{"yield", true}});
    pipeline.design.SetType(CDesign::eRandomizedBlock);
    bool hidden = false;
    EXPECT_TRUE(Run(958,
                    [&](Dialog& dialog)
                    {
                        // isHidden reports that the control itself was hidden, whereas isVisible
                        // would also be false whenever the surrounding dialog is not on the
                        // screen.
                        hidden = dialog.FindControl(3259)->isHidden();
                        // Changes a box the user cannot see and then presses OK. TrySpatial has to
                        // stay 1, so a hidden box must not be read back.
                        Tick(dialog, 3259, false);
                        Press(dialog, kOk);
                    }));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(options.TrySpatial, 1) << "kept without a field layout";

    // The same project with a design that has a field layout. The dialog reads the design when it
    // opens, so a second run is enough to bring the box back.
    pipeline.design.SetType(CDesign::eRowColumn);
    EXPECT_TRUE(Run(958,
                    [&](Dialog& dialog)
                    {
                        hidden = dialog.FindControl(3259)->isHidden();
                        // Still ticked, because the first run left TrySpatial at 1; now the same
                        // untick is stored as 0.
                        EXPECT_TRUE(dialog.IsControlChecked(3259));
                        Tick(dialog, 3259, false);
                        Press(dialog, kOk);
                    }));
    EXPECT_FALSE(hidden);
    EXPECT_EQ(options.TrySpatial, 0);
}

TEST_F(FieldTrialOptionDialogTest, TheLsdLevelIsCheckedOnlyWithBluesAndLsdsTicked)
{
    FieldTrialReportOptions& options = *FindAnalysisSettings<FieldTrialReportOptions>(8);
    MakeProject({{"yield", true}});
    std::vector<bool> enabled;
    EXPECT_TRUE(Run(984,
                    [&](Dialog& dialog)
                    {
                        EXPECT_EQ(dialog.ControlText(3241), "5");
                        // Ticked before BLUEs is cleared on the next line, since this box is
                        // disabled from then on. LSDs is stored as 1 all the same, so disabling a
                        // box does not clear its value.
                        Tick(dialog, 3219, true);
                        Tick(dialog, 2374, false);
                        for (int id : {1834, 3196, 3219, 3263, 3241})
                            enabled.push_back(dialog.FindControl(id)->isEnabled());
                        // With BLUEs off the level is not read: the text raises no message, the
                        // dialog closes, and the stored level stays 5.
                        Type(dialog, 3241, "not a number");
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(enabled, std::vector<bool>(5, false)) << "the BLUE parts follow the BLUEs box";
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_EQ(options.LSDSignificance, 5.0);
    EXPECT_EQ(options.BLUEs, 0);
    EXPECT_EQ(options.LSDs, 1);

    // LSDs is still 1 from the first run, so setting BLUEs alone meets both conditions and the
    // level is checked from here on.
    options.BLUEs = 1;
    EXPECT_TRUE(Run(984,
                    [&](Dialog& dialog)
                    {
                        // "150" and "-1" lie outside the range, and "*" gets the same range
                        // message although it holds no number. Just the empty text has a message
                        // of its own, which is why the expected list has three equal entries and
                        // then a different one.
                        for (const char* text : {"150", "-1", "*", ""})
                        {
                            Type(dialog, 3241, text);
                            Press(dialog, kOk);
                            EXPECT_FALSE(dialog.HasEnded()) << text;
                        }
                        Type(dialog, 3241, "12.5");
                        Press(dialog, kOk);
                    }));
    const std::string range = "The value for the LSD significance level\nmust be in the range 0 to 100.";
    EXPECT_EQ(host.BoxTexts(),
              (std::vector<std::string>{
                  range, range, range,
                  "Please enter the significance level for calculating the approximate LSDs."}));
    // A fraction is accepted here, unlike in the iteration count of the analysis dialog.
    EXPECT_EQ(options.LSDSignificance, 12.5);
}

TEST_F(FieldTrialOptionDialogTest, TheReportSortControlsFollowTheirBoxes)
{
    MakeProject({{"yield", true}});
    // Set before the dialog opens, so that the sort controls start disabled and the ticks below
    // have something to change.
    FindAnalysisSettings<FieldTrialReportOptions>(8)->Sort = 0;
    EXPECT_FALSE(Run(984,
                     [&](Dialog& dialog)
                     {
                         EXPECT_FALSE(dialog.FindControl(2924)->isEnabled());
                         EXPECT_FALSE(dialog.FindControl(2846)->isEnabled());
                         EXPECT_FALSE(dialog.FindControl(2209)->isEnabled()) << "BLUPs are off";
                         // The controls must react to the ticks while the dialog is open, without
                         // OK. The two ticks cover both groups: the sort controls and the control
                         // that depends on BLUPs.
                         Tick(dialog, 3198, true);
                         Tick(dialog, 2721, true);
                         EXPECT_TRUE(dialog.FindControl(2925)->isEnabled());
                         EXPECT_TRUE(dialog.FindControl(2846)->isEnabled());
                         EXPECT_TRUE(dialog.FindControl(2209)->isEnabled());
                         EXPECT_TRUE(dialog.FindControl(2730)->isEnabled()) << "the trait list stays enabled";
                     }));
}

TEST_F(FieldTrialOptionDialogTest, ASortTraitNoLongerActiveIsReplacedByTheFirstActiveTrait)
{
    FieldTrialReportOptions& options = *FindAnalysisSettings<FieldTrialReportOptions>(8);
    options.SortTrait.Set("moisture");
    // The stored sort trait exists in the project but is inactive, so finding its name among the
    // traits is not enough to keep it.
    MakeProject({{"moisture", false}, {"yield", true}, {"height", true}});
    std::vector<std::string> entries;
    EXPECT_TRUE(Run(984,
                    [&](Dialog& dialog)
                    {
                        auto* list = dialog.FindControlAs<QComboBox>(2730);
                        for (int i = 0; i < list->count(); ++i)
                            entries.push_back(list->itemText(i).toStdString());
                        EXPECT_EQ(dialog.ControlText(2730), "yield");
                        Press(dialog, 2924);
                        // Emptied on purpose: this number is optional, so OK closes the dialog
                        // without a message, where an empty iteration count would be refused.
                        Type(dialog, 2846, "");
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(entries, (std::vector<std::string>{"yield", "height"}));
    EXPECT_EQ(options.SortTrait.Get(), "yield");
    EXPECT_EQ(options.SortAscending, 1);
    EXPECT_EQ(options.NumberBest, 20) << "an empty number keeps the stored one";

    // A new project whose one trait is inactive. The list is empty, and OK must overwrite the
    // "yield" stored by the run above instead of keeping a name that cannot be chosen.
    MakeProject({{"yield", false}});
    EXPECT_TRUE(Run(984,
                    [&](Dialog& dialog)
                    {
                        EXPECT_EQ(dialog.FindControlAs<QComboBox>(2730)->count(), 0);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(options.SortTrait.Get(), "") << "without active traits the sort trait is emptied";
}

// Prepares what the default export path is made of: an active trait, an environment, an output
// folder and a time stamp. Tests that need the dialog without a project have to use the base
// fixture, because the set-up here creates one.
class ExportMeansDialogTest : public FieldTrialOptionDialogTest
{
protected:
    void SetUp() override
    {
        FieldTrialOptionDialogTest::SetUp();
        CSEAPipeline& pipeline = MakeProject({{"yield", true}});
        pipeline.environments.Add(CEnvironment("Wag", "", true));
        GetCurrentProject()->SetOutputFolder(folder.Path());
        GetCurrentProject()->MakeTimeStamp();
    }

    // Types the name, presses OK and returns whether the dialog accepted it. The result is then
    // read from Pipeline(), since the name is stored there and not in an option record.
    bool RunTyping(const std::string& name)
    {
        return Run(961,
                   [&](Dialog& dialog)
                   {
                       Type(dialog, 2846, name);
                       Press(dialog, kOk);
                   });
    }

    // Looked up on each call through the current project, so no reference is kept. It needs the
    // project made in SetUp; without one it would dereference null.
    CSEAPipeline& Pipeline() { return *GetCurrentProject()->GetSEAPipeline(); }

    // A member, so that the folder lasts as long as the project of the test writes its paths from
    // it.
    testsupport::TemporaryFolder folder;
};

TEST_F(ExportMeansDialogTest, TheDefaultPathInAnotherLetterCaseClearsTheExportFileName)
{
    // Built with an unnamed environment, and the assertion below pins the result: output folder,
    // time stamp, then a file name that starts with the trait. "Wag" does not appear in it.
    const std::string defaultPath =
        ResultFilePath(GetCurrentProject(), "csv", true, CEnvironment("", "", true));
    ASSERT_EQ(defaultPath, folder.Path() + "/" + GetCurrentProject()->GetTimeStamp() +
                               "/yield_means_for_qtl_analysis.csv");
    std::string upper = defaultPath;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });

    // Another name is stored first. Otherwise the name would be empty from the start, and the
    // clearing below would prove nothing.
    EXPECT_TRUE(RunTyping("/data/means.csv"));
    EXPECT_EQ(Pipeline().GetExportFileName(), "/data/means.csv");
    EXPECT_EQ(Pipeline().GetExportFormat(), CSEAPipeline::kExportFormatCsv);

    std::string shown;
    EXPECT_TRUE(Run(961,
                    [&](Dialog& dialog)
                    {
                        shown = dialog.ControlText(2846);
                        EXPECT_EQ(dialog.ControlText(2730), "Comma-separated values files (*.csv)");
                        // The path now ends in "/YIELD_MEANS_FOR_QTL_ANALYSIS.CSV" but is still
                        // taken as the default. An empty stored name stands for the default path,
                        // so the name is cleared and not set to this text.
                        Type(dialog, 2846, upper);
                        Press(dialog, kOk);
                    }));
    EXPECT_EQ(shown, "/data/means.csv") << "the stored name is shown";
    EXPECT_EQ(Pipeline().GetExportFileName(), "");

    EXPECT_TRUE(RunTyping("/data/means.csv"));
    EXPECT_TRUE(RunTyping(""));
    EXPECT_EQ(Pipeline().GetExportFileName(), "") << "an empty name also uses the default path";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ExportMeansDialogTest, TheBrowseButtonPutsTheChosenFileIntoTheField)
{
    const testsupport::TemporaryFolder scratch;
    const std::string start = scratch.File("start.csv");
    const std::string chosen = scratch.File("chosen.csv");
    // One answer is queued for two presses of the browse button, so the second chooser finds none.
    host.QueueFileDialog(
        [&](QFileDialog& chooser, const toolkit::FileDialogRequest&)
        {
            chooser.selectFile(QString::fromStdString(chosen));
            return true;
        });
    std::vector<std::string> texts;
    EXPECT_FALSE(Run(961,
                     [&](Dialog& dialog)
                     {
                         Type(dialog, 2846, start);
                         Press(dialog, 3170);
                         texts.push_back(dialog.ControlText(2846));
                         Press(dialog, 3170); // nothing queued: cancelled
                         texts.push_back(dialog.ControlText(2846));
                         EXPECT_FALSE(dialog.HasEnded());
                     }));
    // The cancelled chooser is recorded too. The count is asserted because both entries are
    // indexed below.
    ASSERT_EQ(host.FileDialogs().size(), 2u);
    const toolkit::FileDialogRequest& first = host.FileDialogs()[0];
    EXPECT_EQ(first.mode, toolkit::FileDialogMode::Save);
    // The text of the field is split for the chooser: the folder keeps its trailing slash, and the
    // name goes separately.
    EXPECT_EQ(first.folder, scratch.Path() + "/");
    EXPECT_EQ(first.fileName, "start.csv");
    EXPECT_EQ(first.defaultSuffix, "csv");
    EXPECT_EQ(host.FileDialogs()[1].fileName, "chosen.csv") << "the next choice starts from the last";
    EXPECT_EQ(texts, (std::vector<std::string>{chosen, chosen})) << "a cancelled chooser leaves the field";
    EXPECT_EQ(Pipeline().GetExportFileName(), "") << "nothing is stored before OK";
}

TEST_F(FieldTrialOptionDialogTest, ANameForAProjectWithoutPipelineMakesAnEmptyOne)
{
    // Calls the storing function directly, without a dialog. The project starts with no pipeline,
    // so the function has to make one before it can keep the name and the format.
    CProject project(CProject::eNoSinglePipeline, "bare");
    StoreExportMeansFileName(&project, "/data/means.csv");
    ASSERT_NE(project.GetSEAPipeline(), nullptr);
    EXPECT_EQ(project.GetSEAPipeline()->GetExportFileName(), "/data/means.csv");
    EXPECT_EQ(project.GetSEAPipeline()->GetExportFormat(), CSEAPipeline::kExportFormatCsv);

    // This project already has a pipeline, so the name is dropped: making a single-environment
    // pipeline would change the kind of project.
    CProject gxe(CProject::eGxE, "other kind");
    StoreExportMeansFileName(&gxe, "/data/means.csv");
    EXPECT_NE(gxe.GetGxEPipeline(), nullptr) << "a pipeline of another kind is never replaced";
    EXPECT_EQ(gxe.GetSEAPipeline(), nullptr);
}

TEST_F(FieldTrialOptionDialogTest, WithoutAProjectTheExportDialogClosesAtOnce)
{
    // Read as the first thing in the callback, before any button is pressed, so a true value means
    // the dialog ended itself while opening.
    bool endedOnOpen = false;
    EXPECT_FALSE(Run(961, [&](Dialog& dialog) { endedOnOpen = dialog.HasEnded(); }));
    EXPECT_TRUE(endedOnOpen);
}

} // namespace

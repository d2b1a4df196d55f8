// The single-environment session as a new user makes it in the program's main window from
// examples/single-environment/trial.csv, against the stand-in engine server that the program
// starts itself: New Project (a resolvable incomplete block design), Add Data (the chooser, then
// Select Field Trial Data with the design factors guessed from the column names), Run pipeline,
// Save, and Exit with a changed project answered Cancel, then No. Each step is checked as the user sees
// it, and a screenshot of the window is kept for each.

#include "app/data_selection_lists.h"
#include "app/field_trial_data_dialog.h"
#include "app/project_dialogs.h"
#include "engine/engine_run.h"
#include "engine/engine_windows.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/engine_session_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMainWindow>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using toolkit::Dialog;
using Texts = std::vector<std::string>;

constexpr int kOk = 1;
constexpr long kNewProjectCommand = 1002;
constexpr long kSaveProjectCommand = 1009;
constexpr long kExitCommand = 1016;
constexpr long kAddDataCommand = 1026;
constexpr int kResolvableIncompleteBlockPosition = 2;

class FieldTrialSessionInTheWindow : public testsupport::EngineSessionTest
{
protected:
    void SetUp() override { StartSession(""); }
};

TEST_F(FieldTrialSessionInTheWindow, EachStepOfANewProjectFromTheExampleLooksRight)
{
    const std::string trial = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/trial.csv";
    ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();

    host.QueueDialog(
        [&](Dialog& dialog)
        {
            dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(0);
            testsupport::Type(dialog, kEnvironmentField, "WAG24");
            testsupport::Choose(dialog, kDesignList, kResolvableIncompleteBlockPosition);
            testsupport::Type(dialog, kProjectNameField, "trial");
            testsupport::Type(dialog, kLocationField, m_folder.File("work"));
            testsupport::Press(dialog, kOk);
            return dialog.Result();
        });
    MenuCommand(kNewProjectCommand);
    ASSERT_NE(GetCurrentProject(), nullptr) << testing::PrintToString(host.BoxTexts());
    CProject& project = *GetCurrentProject();
    ASSERT_EQ(project.GetKind(), CProject::eSEA);
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of New Project";
    Screenshot("field-trial-session-1-new-project");

    // Add Data: the chooser takes the example's file; the dialog opens with the guessed factors.
    host.QueueFileDialog(
        [&](QFileDialog& chooser, const toolkit::FileDialogRequest& request)
        {
            EXPECT_EQ(request.title, "Select file:");
            chooser.selectFile(QString::fromStdString(trial));
            return true;
        });
    Texts preselected;
    Texts chosenTraits;
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            for (int id : {kFieldLines, kFieldReplicates, kFieldBlocks, kFieldRowPositions,
                           kFieldColumnPositions, kFieldEnvironment})
                preselected.push_back(dialog.FindControlAs<QComboBox>(id)->currentText().toStdString());
            EXPECT_TRUE(toolkit::SaveScreenshot(dialog, testsupport::ScreenshotFolder() +
                                                            "/field-trial-session-2-select-data.png"));
            // The user picks the traits, and the plot positions, which the guess knows only as
            // "fieldRow" and "fieldColumn", as the example's own project has them.
            data_selection_test::Pick(dialog, kFieldCandidates, {"yield", "height", "flowering"},
                                      kFieldAddTrait);
            data_selection_test::ChooseText(dialog, kFieldRowPositions, "row");
            data_selection_test::ChooseText(dialog, kFieldColumnPositions, "column");
            chosenTraits = ListItemTexts(dialog, kFieldTraits);
            testsupport::Press(dialog, kOk);
            EXPECT_TRUE(dialog.HasEnded()) << (host.BoxTexts().empty() ? "" : host.BoxTexts().back());
            return 0;
        });
    MenuCommand(kAddDataCommand);
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of Add Data";
    EXPECT_EQ(preselected, (Texts{"genotype", "replicate", "block", "No row positions", "No column positions",
                                  "Single environment"}));
    EXPECT_EQ(chosenTraits, (Texts{"yield", "height", "flowering"}));
    CSEAPipeline& sea = *project.GetSEAPipeline();
    EXPECT_EQ(sea.genotypes.GetName(), "genotype");
    EXPECT_EQ(sea.design.GetReplicates(), "replicate");
    EXPECT_EQ(sea.design.GetBlocks(), "block");
    EXPECT_EQ(sea.design.GetRowPos(), "row");
    Screenshot("field-trial-session-3-data-added");

    RunPipelineFromTheDiagram();
    EXPECT_TRUE(WaitFor([] { return !IsEngineRunActive(); })) << m_shell->output;
    EXPECT_EQ(NewBoxes(), Texts{"Pipeline complete."}) << "the boxes of the run\n" << m_shell->output;
    EXPECT_EQ(m_shell->output.find("Fault "), std::string::npos) << m_shell->output;
    ASSERT_FALSE(m_shell->reportPages.empty()) << m_shell->output;
    EXPECT_EQ(fs::path(m_shell->reportPages.back()).filename(), "FieldTrial_report.htm");
    EXPECT_TRUE(fs::is_regular_file(m_shell->reportPages.back())) << m_shell->reportPages.back();
    Screenshot("field-trial-session-4-run");

    // Save: a project never saved goes to Save As, which proposes the project's name.
    std::string proposed;
    host.QueueFileDialog(
        [&](QFileDialog& chooser, const toolkit::FileDialogRequest& request)
        {
            proposed = request.fileName;
            chooser.selectFile(QString::fromStdString(m_folder.File("work/trial.xml")));
            return true;
        });
    MenuCommand(kSaveProjectCommand);
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of Save";
    EXPECT_TRUE(fs::is_regular_file(m_folder.File("work/trial.xml")));
    EXPECT_TRUE(fs::is_regular_file(m_folder.File("work/trial.qsv"))) << "the data store beside the project";
    const std::string saved = data_selection_test::ReadText(m_folder.File("work/trial.xml"));

    // Exit with a changed project: the save question, and Cancel keeps everything.
    project.GetSEAPipeline()->traits.SetSingleActive(1);
    host.QueueAnswer(toolkit::BoxButton::Cancel);
    MenuCommand(kExitCommand);
    EXPECT_EQ(NewBoxes(), Texts{"Save changes to the project trial?"});
    EXPECT_EQ(GetCurrentProject(), &project);
    EXPECT_TRUE(frame->Frame()->isVisible());
    Screenshot("field-trial-session-5-exit-cancelled");

    // Exit again, answered No: the program ends and the change is not saved.
    host.QueueAnswer(toolkit::BoxButton::No);
    MenuCommand(kExitCommand);
    EXPECT_EQ(NewBoxes(), Texts{"Save changes to the project trial?"});
    EXPECT_TRUE(WaitFor([&] { return frame.isNull(); }, std::chrono::seconds(10))) << "the window stayed";
    EXPECT_EQ(data_selection_test::ReadText(m_folder.File("work/trial.xml")), saved);
}

} // namespace

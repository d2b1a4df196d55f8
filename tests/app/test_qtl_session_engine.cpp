// The QTL session as a new user makes it in the program's main window from examples/qtl: New
// Project, Add Data with the marker dialog (the Flapjack genotype and map files), Add Data with
// the trait means (the chooser, then the data dialog), then Run pipeline, against the stand-in
// engine server that the program starts itself, in the conditions a user meets: an engine as it
// is, an engine that takes longer over the marker import than the loading notice's timer, an
// engine that faults on the import, and one that faults in a QTL step. What the user sees after
// each step is checked: the boxes, the loading notice, and whether the marker data count as
// loaded.

#include "app/add_data_dialog.h"
#include "app/marker_data_dialog.h"
#include "app/marker_loading_notice.h"
#include "app/phenotypic_data_dialog.h"
#include "app/project_dialogs.h"
#include "engine/engine_run.h"
#include "engine/engine_windows.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/qtl_run.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/engine_session_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QFileDialog>
#include <QListWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using toolkit::Dialog;
using Texts = std::vector<std::string>;

constexpr int kOk = 1;
constexpr long kNewProjectCommand = 1002;
constexpr long kAddDataCommand = 1026;

using case_names::operator<<;

struct EngineCondition
{
    const char* name;
    // The stand-in's scenario file engine_messages.txt; none when empty.
    std::string scenario;
    // The engine is still importing when the loading notice's timer has fired.
    bool slowImport;
    Texts boxesOfTheMarkerImport;
    bool markerDataLoaded;
    Texts boxesOfTheRun;
    // The engine's fault brings up the Command Error notice beside the box.
    bool commandErrorNotice = false;
};

const EngineCondition kConditions[] = {
    {"AsTheEngineIs", "", false, {}, true, {"Pipeline complete."}},
    {"SlowOverTheMarkerImport", "pause\t4500\tQIMPORT [", true, {}, true, {"Pipeline complete."}},
    {"FaultingOnTheMarkerImport",
     "fault\t99\tQIMPORT [",
     false,
     {kGenotypicDataNotLoadedText},
     false,
     {kMarkerDataNotLoadedText},
     true},
    // The scan's first pass, before it has cofactors.
    {"FaultingInTheQtlScan",
     "fault\t77\tQSQTLSCAN [PRINT=summary,progress; PLOT=*; POPULATIONTYPE=dh1; ALPHALEVEL=0.05; COFWINDOW",
     false,
     {},
     true,
     {EngineFaultRunText(1)},
     true},
};

// The scenario of each condition is in place before the program starts its engine server.
class QtlSessionInTheWindow : public testsupport::EngineSessionTest,
                              public testing::WithParamInterface<EngineCondition>
{
protected:
    void SetUp() override
    {
        StartSession(GetParam().scenario);
        ResetMarkerDialogState();
        // No Flapjack installation is looked for outside the test: the QTL export is skipped.
        SetFlapjackSearchPlaces({m_folder.File("no-flapjack")}, "");
    }

    void TearDown() override
    {
        CloseLoadingNotice();
        ResetMarkerDialogState();
        ResetFlapjackSearchPlaces();
        EngineSessionTest::TearDown();
    }
};

TEST_P(QtlSessionInTheWindow, TheUserIsToldWhatBecameOfEachStep)
{
    const EngineCondition& condition = GetParam();
    const std::string example = std::string(MIRELTA_SOURCE_DIR) + "/examples/qtl/";
    ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();

    host.QueueDialog(
        [&](Dialog& dialog)
        {
            dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(2);
            testsupport::Choose(dialog, kPopulationList, 2); // DH1, as the example's population
            testsupport::Type(dialog, kProjectNameField, "mapping");
            testsupport::Type(dialog, kLocationField, m_folder.File("work"));
            testsupport::Press(dialog, kOk);
            return dialog.Result();
        });
    MenuCommand(kNewProjectCommand);
    ASSERT_NE(GetCurrentProject(), nullptr);
    ASSERT_EQ(GetCurrentProject()->GetKind(), CProject::eSEQTL);
    CSEQTLPipeline& qtl = *GetCurrentProject()->GetSEQTLPipeline();
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of New Project";

    // Add Data, "Marker data", the example's Flapjack files, Open.
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            testsupport::Press(dialog, kAddToProjectMarkerButton);
            return dialog.Result();
        });
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            testsupport::Type(dialog, kMarkerFirstFileField, example + "genotypes.txt");
            testsupport::Type(dialog, kMarkerMapField, example + "map.txt");
            testsupport::Press(dialog, kOk);
            return dialog.Result();
        });
    MenuCommand(kAddDataCommand);
    ASSERT_NE(GetLoadingNotice(), nullptr) << "no loading notice";
    EXPECT_FALSE(GetLoadingNotice()->FindControl(kLoadingNoticeCancel)->isVisible()) << "not yet closable";
    if (condition.slowImport)
    {
        // The notice's timer has fired, the engine is still at the import: the notice stays, now
        // with its Cancel button, which ends the wait in front of the user only.
        const auto timerFired =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadingNoticeMilliseconds + 500);
        WaitFor([&] { return std::chrono::steady_clock::now() >= timerFired; }, 10s);
        ASSERT_NE(GetLoadingNotice(), nullptr) << "the notice went before the marker data were loaded";
        EXPECT_FALSE(qtl.IsMarkerDataLoaded());
        QWidget* cancel = GetLoadingNotice()->FindControl(kLoadingNoticeCancel);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_EQ(GetLoadingNotice()->ControlText(kLoadingNoticeCancel), "Cancel");
        testsupport::Press(*GetLoadingNotice(), kLoadingNoticeCancel);
        EXPECT_EQ(GetLoadingNotice(), nullptr) << "Cancel closes the notice";
    }
    const bool noticeGone = WaitFor([] { return GetLoadingNotice() == nullptr; });
    EXPECT_TRUE(noticeGone) << m_shell->output;
    EXPECT_EQ(NewBoxes(), condition.boxesOfTheMarkerImport) << "the boxes of the marker import\n"
                                                            << m_shell->output;
    // The engine's echo of the import comes after a fault too; what counts is what it leaves.
    EXPECT_TRUE(WaitFor([&] { return m_shell->loadingNoticeCloses > 0; })) << "no @qld came back\n"
                                                                           << m_shell->output;
    EXPECT_EQ(qtl.IsMarkerDataLoaded(), condition.markerDataLoaded) << m_shell->output;

    // Add Data, "Trait means", the example's phenotypes, the two traits and the genotype factor.
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            testsupport::Press(dialog, kAddToProjectTraitButton);
            return dialog.Result();
        });
    host.QueueFileDialog(
        [&](QFileDialog& chooser, const toolkit::FileDialogRequest&)
        {
            chooser.selectFile(QString::fromStdString(example + "phenotypes.csv"));
            return true;
        });
    host.QueueDialog(
        [&](Dialog& dialog)
        {
            data_selection_test::Pick(dialog, kPhenoCandidates, {"yield", "height"}, kPhenoAddTrait);
            data_selection_test::ChooseText(dialog, kPhenoGenotype, "genotype");
            testsupport::Press(dialog, kOk);
            EXPECT_TRUE(dialog.HasEnded());
            return 0;
        });
    MenuCommand(kAddDataCommand);
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of the trait means";
    EXPECT_TRUE(qtl.IsPhenotypicDataLoaded());

    // Run pipeline from the diagram; the run ends when the engine has answered its last request.
    RunPipelineFromTheDiagram();
    const bool ended = WaitFor([] { return !IsEngineRunActive(); }, 60s);
    EXPECT_TRUE(ended) << m_shell->output;
    EXPECT_EQ(NewBoxes(), condition.boxesOfTheRun) << "the boxes of the run\n" << m_shell->output;
    EXPECT_EQ(CloseCommandErrorNotices() > 0, condition.commandErrorNotice);
    if (condition.boxesOfTheRun == Texts{"Pipeline complete."})
    {
        EXPECT_EQ(m_shell->output.find("Fault "), std::string::npos) << m_shell->output;
        ASSERT_FALSE(m_shell->reportPages.empty()) << m_shell->output;
        // The data dialog leaves the first trait active: its report is the run's page.
        EXPECT_EQ(fs::path(m_shell->reportPages.back()).filename(), "yield_Report.htm");
        for (const std::string& page : m_shell->reportPages)
            EXPECT_TRUE(fs::is_regular_file(page)) << "the report page shown was not written: " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(EngineConditions, QtlSessionInTheWindow, testing::ValuesIn(kConditions),
                         [](const testing::TestParamInfo<EngineCondition>& each)
                         { return std::string(each.param.name); });

} // namespace

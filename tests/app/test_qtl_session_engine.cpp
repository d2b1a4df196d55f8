// The QTL session as a new user makes it in the program's main window from examples/qtl: New
// Project, Add Data with the marker dialog (the Flapjack genotype and map files), Add Data with
// the trait means (the chooser, then the data dialog), then Run pipeline, against the stand-in
// engine server that the program starts itself, in the conditions a user meets: an engine as it
// is, an engine that takes longer over the marker import than the loading notice's timer, an
// engine that faults on the import, and one that faults in a QTL step. What the user sees after
// each step is checked: the boxes, the loading notice, and whether the marker data count as
// loaded.

#include "app/add_data_dialog.h"
#include "app/command_error_notice.h"
#include "app/marker_data_dialog.h"
#include "app/marker_loading_notice.h"
#include "app/phenotypic_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "app/project_commands.h"
#include "app/project_dialogs.h"
#include "engine/engine_run.h"
#include "engine/engine_windows.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/qtl_run.h"
#include "runs/run_commands.h"
#include "tests/app/app_test_support.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/option_dialog_test_support.h"
#include "tests/app/watched_engine_shell.h"
#include "tests/engine/server_stopper.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/application.h"
#include "toolkit/dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QListWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::WatchedEngineShell;
using toolkit::Dialog;
using Texts = std::vector<std::string>;

constexpr int kOk = 1;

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
    {"FaultingOnTheMarkerImport", "fault\t99\tQIMPORT [", false, {kGenotypicDataNotLoadedText}, false,
     {kMarkerDataNotLoadedText}, true},
    // The scan's first pass, before it has cofactors.
    {"FaultingInTheQtlScan", "fault\t77\tQSQTLSCAN [PRINT=summary,progress; PLOT=*; POPULATIONTYPE=dh1; ALPHALEVEL=0.05; COFWINDOW",
     false, {}, true, {EngineFaultRunText(1)}, true},
};

// The program's main window with the program's own parts, so that the engine server's messages
// reach the frame's endpoint and the loading notice, the Output window and the tabs are the
// program's. The scenario is in the environment before the program starts its engine server.
class QtlSessionInTheWindow : public testsupport::MainWindowTest, public testing::WithParamInterface<EngineCondition>
{
protected:
    void SetUp() override
    {
        if (!GetParam().scenario.empty())
        {
            std::ofstream(m_folder.File("engine_messages.txt")) << GetParam().scenario << "\n";
            ::setenv("QUARNSERVER_SCENARIO", m_folder.Path().c_str(), 1);
        }
        fs::create_directories(m_folder.File("work"));
        InstallShellParts(&m_program);
        MainWindowTest::SetUp();
        ASSERT_TRUE(IsQuarnelEngine()) << "the default engine is the engine language";
        SetPipelineStage(0);
        m_shell = std::make_unique<WatchedEngineShell>(GetEngineShell());
        SetEngineShell(m_shell.get());
        ResetMarkerDialogState();
        // No Flapjack installation is looked for outside the test: the QTL export is skipped.
        SetFlapjackSearchPlaces({m_folder.File("no-flapjack")}, "");
    }

    void TearDown() override
    {
        m_stopper.Stop();
        CloseLoadingNotice();
        DeleteCurrentProject();
        ResetMarkerDialogState();
        ResetFlapjackSearchPlaces();
        SetEngineShell(nullptr);
        SetPipelineStage(0);
        MainWindowTest::TearDown();
        InstallShellParts(&parts);
        ::unsetenv("QUARNSERVER_SCENARIO");
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            toolkit::Application::ProcessPendingEvents();
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }

    // Closes each open Command Error notice with its Close button, as the user does; how many.
    int CloseCommandErrorNotices()
    {
        int closed = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (!window->isVisible() || window->windowTitle() != "Mirelta - Command Error")
                continue;
            if (auto* close = window->findChild<QPushButton*>(QString::number(kNoticeCloseButton)))
            {
                close->click();
                ++closed;
            }
        }
        toolkit::Application::ProcessPendingEvents();
        return closed;
    }

    // The boxes shown since the last call.
    Texts NewBoxes()
    {
        Texts all = host.BoxTexts();
        Texts fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_boxesSeen, all.size())), all.end());
        m_boxesSeen = all.size();
        return fresh;
    }

    testsupport::TemporaryFolder m_folder;
    ProgramShellParts m_program;
    std::unique_ptr<WatchedEngineShell> m_shell;
    engine_test::ServerStopper m_stopper;
    std::size_t m_boxesSeen = 0;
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
    NewProjectCommand();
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
    AddData();
    ASSERT_NE(GetLoadingNotice(), nullptr) << "no loading notice";
    if (condition.slowImport)
    {
        // The notice's timer has fired, the engine is still at the import: the notice stays.
        const auto timerFired = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadingNoticeMilliseconds + 500);
        WaitFor([&] { return std::chrono::steady_clock::now() >= timerFired; }, 10s);
        EXPECT_NE(GetLoadingNotice(), nullptr) << "the notice went before the marker data were loaded";
        EXPECT_FALSE(qtl.IsMarkerDataLoaded());
    }
    const bool noticeGone = WaitFor([] { return GetLoadingNotice() == nullptr; });
    EXPECT_TRUE(noticeGone) << m_shell->output;
    EXPECT_EQ(NewBoxes(), condition.boxesOfTheMarkerImport) << "the boxes of the marker import\n" << m_shell->output;
    // The engine's echo of the import comes after a fault too; what counts is what it leaves.
    EXPECT_TRUE(WaitFor([&] { return m_shell->loadingNoticeCloses > 0; })) << "no @qld came back\n" << m_shell->output;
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
    AddData();
    EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes of the trait means";
    EXPECT_TRUE(qtl.IsPhenotypicDataLoaded());

    // Run pipeline from the diagram; the run ends when the engine has answered its last request.
    RunPipelineFromButton(0);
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

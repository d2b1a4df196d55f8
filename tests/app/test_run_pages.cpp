// The Graphs, Report and Quality Assurance tabs after "Run pipeline" of the running program under
// the real Rscript with the ZIRAD stand-in: a run that completes shows its pages; a run that ends
// early (here its report job fails after the quality control and the analysis showed their
// graphs and the quality-assurance page) leaves the tabs with the last completed run's pages, or
// with none when no run has completed.

#include "app/html_pages.h"
#include "app/instance_link.h"
#include "app/pipeline_button_menu.h"
#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "app/program_start.h"
#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_completion.h"
#include "tests/app/app_test_support.h"
#include "tests/app/r_trial_support.h"
#include "tests/outside_programs.h"
#include "toolkit/application.h"
#include "toolkit/window.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kQualityControlButton = 101;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class RunPagesTest : public testsupport::ProgramWindowTest
{
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        parts.InitAnalysisOptions();
        SetPipelineStage(0);

        m_output = m_folder.File("out");
        testsupport::ImportOneTraitTrialUnderR(m_folder, m_output);
        if (HasFatalFailure())
            return;
        host.Clear();
    }

    void TearDown() override
    {
        toolkit::DestroyWindow(m_diagram);
        ProgramWindowTest::TearDown();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        SetPipelineStage(0);
    }

    // "Run pipeline" from the first module's button; the boxes the run showed.
    std::vector<std::string> RunPipeline()
    {
        host.Clear();
        host.QueueMenuChoice(kRunPipelineCommand);
        EXPECT_EQ(PipelineButtonMenu(m_diagram, 300, 200, kQualityControlButton), 1);
        toolkit::Application::ProcessPendingEvents();
        return host.BoxTexts();
    }

    // The next run's report job fails.
    void PlantReportFailure() const
    {
        std::ofstream(m_output + "/ZIRAD_exit_codes.txt") << "ST.generate.report 1\n";
    }

    static std::vector<std::string> Graphs() { return GetCurrentProject()->GetGraphList().GetPaths(); }

    testsupport::TemporaryFolder m_folder;
    toolkit::Window* m_diagram = new toolkit::Window(new QWidget, nullptr);
    std::string m_output;
};

} // namespace

void PrintTo(const ShownPage& page, std::ostream* stream)
{
    *stream << (page.open ? "open" : "closed") << " url=" << page.url << " html=" << page.html.size()
            << " bytes";
}

TEST_F(RunPagesTest, AFailedRunLeavesTheTabsWithTheLastCompletedRunsPages)
{
    ASSERT_EQ(RunPipeline(), std::vector<std::string>{"Pipeline complete."});
    const std::string firstStamp = GetCurrentProject()->GetTimeStamp();
    const ShownPage report = GetShownPage(EPageTab::eReport);
    const ShownPage graphs = GetShownPage(EPageTab::eGraphs);
    const ShownPage qualityAssurance = GetShownPage(EPageTab::eQualityAssurance);
    const std::vector<std::string> firstGraphs = Graphs();
    // The completed run showed its own pages.
    ASSERT_TRUE(report.open);
    EXPECT_TRUE(Contains(report.url, firstStamp)) << report.url;
    ASSERT_TRUE(qualityAssurance.open);
    EXPECT_TRUE(Contains(qualityAssurance.url, firstStamp)) << qualityAssurance.url;
    ASSERT_TRUE(graphs.open);
    ASSERT_FALSE(firstGraphs.empty());
    for (const std::string& graph : firstGraphs)
        EXPECT_TRUE(Contains(graph, firstStamp)) << graph;

    // A second run in a time-stamp folder of its own, whose report job fails.
    std::this_thread::sleep_for(1100ms);
    PlantReportFailure();
    const std::vector<std::string> boxes = RunPipeline();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Pipeline complete."), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(GetCurrentProject()->GetTimeStamp(), firstStamp);

    EXPECT_EQ(GetShownPage(EPageTab::eReport), report);
    EXPECT_EQ(GetShownPage(EPageTab::eQualityAssurance), qualityAssurance);
    EXPECT_EQ(GetShownPage(EPageTab::eGraphs), graphs);
    EXPECT_EQ(Graphs(), firstGraphs);
    // The graph list page lists the completed run's graphs again.
    const std::string page = ReadText(GetCurrentProject()->GetGraphListPath());
    EXPECT_TRUE(Contains(page, firstStamp)) << page;
    EXPECT_FALSE(Contains(page, GetCurrentProject()->GetTimeStamp())) << page;
}

TEST_F(RunPagesTest, AFailedFirstRunLeavesNoPagesOpen)
{
    PlantReportFailure();
    const std::vector<std::string> boxes = RunPipeline();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Pipeline complete."), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_FALSE(GetShownPage(EPageTab::eReport).open);
    EXPECT_FALSE(GetShownPage(EPageTab::eQualityAssurance).open);
    EXPECT_FALSE(GetShownPage(EPageTab::eGraphs).open);
    EXPECT_TRUE(Graphs().empty());
}

// A whole QTL run of two active environments against the stand-in engine server QUARNSERVER,
// with the real node runs and the program's run steps: the server lists every statement it
// receives, so its output shows what the run queued, and its answers (the scan plots' graph
// notices, the report page, the pipeline-complete notice) reach the shell.

#include "core/environments.h"
#include "core/qtl_population.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/node_run_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/flapjack_export.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/run_commands.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"
#include "tests/runs/run_tree_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(QtlRunWithTheEngineServer, TwoEnvironmentsAreCombinedAndTheScanGraphsListed)
{
    InstallNodeRuns();
    CProgramRunSteps steps;
    SetRunSteps(&steps);
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    platform::EndpointServer& client = serverLink.client();
    // Each environment's results go to its own folder, as the program's shell gives them, so that
    // the combination finds every environment's files.
    run_tree::ResultsFolderShell shell;
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();
    // No Flapjack installation: the export is skipped.
    SetFlapjackSearchPlaces({}, "");

    const std::string output = serverLink.scratch() / "out";
    fs::create_directories(output);
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->SetName("Mapping");
    project->SetOutputFolder(output);
    project->SetDataStoreFile(output + "/Datastore.qsv");
    // The data an earlier session imported and stored, with the marker structures that its
    // marker import stored.
    engine_test::WriteStoredData(output + "/Datastore.qsv",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber", "m_linkage", "m_positions", "m_names",
                                  "m_scores", "m_id", "m_parent", "m_parentid"});
    CSEQTLPipeline& qtl = *project->GetSEQTLPipeline();
    qtl.genotypes.SetName("Geno");
    qtl.population = CQTLPopulation(CQTLPopulation::eDH1, 0);
    qtl.traits.Append("Yield", true);
    qtl.traits.Append("Height", true);
    qtl.environments.SetEnvironmentFactor("Env");
    qtl.environments.Add(CEnvironment("North", "", true));
    qtl.environments.Add(CEnvironment("Mid", "", false));
    qtl.environments.Add(CEnvironment("South", "", true));
    qtl.SetMarkerDataLoaded(true);

    RunPipelineFromButton(0);
    EXPECT_TRUE(shell.messages.empty());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const auto completed = [&] {
        return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
               shell.stagesStored.end();
    };
    while (!completed() && std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ResetFlapjackSearchPlaces();
    SetRunSteps(nullptr);
    SetNodeRuns(nullptr);
    ASSERT_TRUE(completed()) << shell.output;
    for (int round = 0; round < 10; ++round)
        client.ProcessPending(20ms);
    const std::string seen = engine_test::JoinContinuations(shell.output);

    const std::string stamp = project->GetTimeStamp();
    const std::string combined = output + "/Combined/" + stamp;
    const auto append = [](const std::string& method, const std::string& source, const std::string& target) {
        return "QXAPPENDFILE [METHOD=" + method + "] FILENAME='" + source + "'; APPENDFILENAME='" + target +
               "'";
    };
    // The predictions: the first environment's overwrite the combined file, the second's follow.
    const std::string predictions = combined + "/QTLPredictions.csv";
    const std::size_t overwrite =
        seen.find(append("overwrite", output + "/North/" + stamp + "/QTLPredictions.csv", predictions));
    const std::size_t appended =
        seen.find(append("append", output + "/South/" + stamp + "/QTLPredictions.csv", predictions));
    ASSERT_NE(overwrite, std::string::npos) << seen;
    ASSERT_NE(appended, std::string::npos) << seen;
    EXPECT_LT(overwrite, appended);
    EXPECT_EQ(seen.find("/Mid/"), std::string::npos) << seen;
    // The scans wrote their predictions where the combination takes them.
    EXPECT_NE(seen.find("'" + output + "/North/" + stamp + "/QTLPredictions.csv'"), std::string::npos);
    // The QTL files are gathered in a ".tab" file that then gets the extension "txt".
    const std::size_t rename =
        seen.find("FRENAME '" + combined + "/FJQTLfile.tab'; NEW='" + combined + "/FJQTLfile.txt'");
    ASSERT_NE(rename, std::string::npos) << seen;
    EXPECT_LT(seen.find(append("append", output + "/South/" + stamp + "/FJQTLfile.txt",
                               combined + "/FJQTLfile.tab")),
              rename);
    EXPECT_GT(seen.find("FJTRAITFILENAME='" + combined + "/FJTraitsfile.txt'"), rename);
    EXPECT_TRUE(fs::is_directory(combined));

    // Each environment's scans sent their profile plots back as "@qxg id=...": the graph list
    // holds them, and the combined report page is shown.
    const std::string scanGraph = output + "/North/" + stamp + "/Yield_scan001.png";
    EXPECT_TRUE(fs::exists(scanGraph));
    EXPECT_GE(CountOf(seen, "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxg id=''',_dfilename,''' ref=1'"), 4u)
        << seen;
    const std::string page = project->WriteGraphList(false);
    EXPECT_NE(page.find("Yield_scan001.png"), std::string::npos) << page;
    EXPECT_NE(page.find("Height_scan001.png"), std::string::npos) << page;
    EXPECT_GT(shell.graphPagesShown, 0);
    EXPECT_EQ(shell.reportPages.back(), combined + "/Report.htm");
}

} // namespace

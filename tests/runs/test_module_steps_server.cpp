// The environment preparation of a single-environment run against the stand-in engine server
// QUARNSERVER, started by the program's own code: the server lists every statement it receives,
// so its output shows which scripts reached the engine and in which order.

#include "core/environments.h"
#include "core/registry_settings.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/fault_counter.h"
#include "engine/graph_files.h"
#include "engine/script_dispatch.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"
#include "platform/settings_store.h"
#include "runs/module_steps.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Preparation only queues scripts, so the test sends them to a real server process and then
// searches the recorded output for one landmark text per step. The order is proved by comparing
// the positions of these landmarks, not by matching whole scripts.
TEST(ModuleStepsWithTheEngineServer, ThePreparationReachesTheServerInOrder)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    const std::string results = serverLink.scratch() / "results";
    std::filesystem::create_directory(results);
    shell.resultsFolder = results;

    CProject* project = CreateCurrentProject(CProject::eSEA);
    // The project names the same store file that is written next. The retrieval landmark below is
    // this file name.
    project->SetDataStoreFile(serverLink.scratch() / "store.gsh");
    // The data an earlier session imported and stored.
    engine_test::WriteStoredData(serverLink.scratch() / "store.gsh",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber"});
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.genotypes.SetEntry("Entry");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.traits.Append("Yield", true);
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.Add(CEnvironment("North", "", true));

    ASSERT_TRUE(PrepareEnvironmentData(project, CEnvironment("North", "", true)));
    // The status request is queued behind the preparation, so stage 77 coming back shows that the
    // server has worked through what was queued before it. Without it the test could not tell when
    // the output is complete.
    SendStatusRequest("qxp", "77");
    FlushPendingScript();
    // Replies arrive only while the client handles pending messages, so the loop does that in 20
    // ms slices until 77 appears or ten seconds have passed. The assertion after the loop tells
    // the two endings apart.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77) == shell.stagesSet.end() &&
           std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_NE(std::find(shell.stagesSet.begin(), shell.stagesSet.end(), 77), shell.stagesSet.end())
        << shell.output;

    // The retrieval, the plot numbers and their store, the unit numbering, the subset and the
    // genotype labels, in that order.
    const std::string& output = shell.output;
    const std::size_t retrieval = output.find("store.gsh");
    const std::size_t plotNumbers = output.find("PlotNumber");
    const std::size_t units = output.find("CALCULATE _nunits = NVALUES(Geno)");
    // The search starts at the unit numbering, so an earlier mention of the environment does not
    // count. If the unit numbering was not found, the search starts at 0 and the assertion on
    // units reports the failure.
    const std::size_t subset = output.find("'North'", units == std::string::npos ? 0 : units);
    // Entry is also a column of the stored data, so only a mention after the subset is accepted as
    // the labels step.
    const std::size_t labels = output.find("Entry", subset == std::string::npos ? 0 : subset);
    ASSERT_NE(retrieval, std::string::npos) << output;
    ASSERT_NE(plotNumbers, std::string::npos) << output;
    ASSERT_NE(units, std::string::npos) << output;
    ASSERT_NE(subset, std::string::npos) << output;
    ASSERT_NE(labels, std::string::npos) << output;
    EXPECT_LT(retrieval, plotNumbers);
    EXPECT_LT(plotNumbers, units);
    EXPECT_LT(units, subset);
    EXPECT_LT(subset, labels);
}

} // namespace

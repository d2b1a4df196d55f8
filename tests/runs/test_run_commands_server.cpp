// A whole single-environment run against the stand-in engine server QUARNSERVER, started by the
// program's own code. The module steps' nodes and the steps other parts bring queue markers; the
// server lists every statement it receives and answers the status requests, so its output shows
// the run in order and its answer to the pipeline-complete request reaches the shell.

#include "core/environments.h"
#include "engine/engine_messages.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/gxe_run.h"
#include "runs/program_run_steps.h"
#include "runs/run_commands.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

using namespace std::chrono_literals;

TEST(RunCommandsWithTheEngineServer, AWholeRunEndsWithOnePipelineCompleteNotice)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    run_test::RecordingRunSteps steps;
    run_test::RecordingNodeRuns nodes;
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();

    const std::string output = serverLink.scratch() / "out";
    std::filesystem::create_directories(output);
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetOutputFolder(output);
    project->SetDataStoreFile(serverLink.scratch() / "store.gsh");
    // The data an earlier session imported and stored.
    engine_test::WriteStoredData(serverLink.scratch() / "store.gsh",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber"});
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.traits.Append("Yield", true);
    sea.traits.Append("Height", false);
    sea.traits.Append("Moist", true);
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.Add(CEnvironment("North", "", true));
    sea.environments.Add(CEnvironment("South", "", true));

    ASSERT_TRUE(RunSingleEnvironmentPipeline());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto completed = [&] {
        return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
               shell.stagesStored.end();
    };
    while (!completed() && std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_TRUE(completed()) << shell.output;
    // Whatever else the server still sends adds no second notice.
    for (int round = 0; round < 10; ++round)
        client.ProcessPending(20ms);

    const auto notices = std::count_if(shell.messages.begin(), shell.messages.end(),
                                       [](const engine_test::MessageBoxCall& box)
                                       { return box.text == "Pipeline complete." && box.kind == 0; });
    EXPECT_EQ(notices, 1) << shell.output;
    EXPECT_EQ(shell.stagesStored, std::vector<std::int32_t>{300});

    // The server saw the environments and traits in order, the active traits numbered 1 and 2.
    const std::string seen = engine_test::JoinContinuations(shell.output);
    std::size_t from = 0;
    for (const std::string label : {"North", "South"})
        for (const std::string part : {"quality control Yield 1 ", "export for qtl Yield 1 ",
                                       "quality control Moist 2 ", "export for qtl Moist 2 ", "report  3 "})
        {
            const std::size_t at = seen.find(part + label, from);
            ASSERT_NE(at, std::string::npos) << part << label << " after " << from << "\n" << seen;
            from = at;
        }
    EXPECT_NE(seen.find("combine results", from), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Height 2"), std::string::npos) << seen;
}

// A whole GxE run with the program's run steps: the server defines the message procedure, so its
// progress lines move the diagram trait by trait, and its answer to the notice ends the run.
TEST(RunCommandsWithTheEngineServer, AWholeGxERunFollowsTheServersProgressLines)
{
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    CProgramRunSteps steps;
    SetRunSteps(&steps);
    run_test::RecordingNodeRuns nodes;
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();

    const std::string output = serverLink.scratch() / "out";
    std::filesystem::create_directories(output);
    CProject* project = CreateCurrentProject(CProject::eGxE);
    project->SetOutputFolder(output);
    project->SetDataStoreFile(serverLink.scratch() / "store.gsh");
    // The data an earlier session imported and stored.
    engine_test::WriteStoredData(serverLink.scratch() / "store.gsh",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber"});
    CGxEPipeline& gxe = *project->GetGxEPipeline();
    gxe.genotypes.SetName("Geno");
    gxe.environments.SetEnvironmentFactor("Env");
    for (const char* trait : {"Yield", "Moist", "Tillers"})
        gxe.traits.Append(trait, true);
    for (const char* name : {"North", "South", "East"})
        gxe.environments.Add(CEnvironment(name, "", true));
    gxe.megaEnvironments.AddGenerate(true);
    gxe.megaEnvironments.Add(CMegaEnvironment("M1", true));
    gxe.megaEnvironments.SetTrait("Yield");

    const bool ran = RunGxEPipeline();
    SetRunSteps(nullptr);
    ASSERT_TRUE(ran);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto completed = [&] {
        return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
               shell.stagesStored.end();
    };
    while (!completed() && std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_TRUE(completed()) << shell.output;
    for (int round = 0; round < 10; ++round)
        client.ProcessPending(20ms);

    const auto notices = std::count_if(shell.messages.begin(), shell.messages.end(),
                                       [](const engine_test::MessageBoxCall& box)
                                       { return box.text == "Pipeline complete." && box.kind == 0; });
    EXPECT_EQ(notices, 1) << shell.output;
    // Quality control, the four modules, the stability coefficients: trait by trait.
    std::vector<std::int32_t> stages;
    for (int trait = 0; trait < 3; ++trait)
        stages.insert(stages.end(), {1, 2, 2, 2, 2, 6});
    EXPECT_EQ(shell.stagesSet, stages) << shell.output;
    // The status lines come back as the server reaches them; the notice ends them with "Ready".
    EXPECT_EQ(shell.statusTexts, (std::vector<std::string>{"Running: trait=Yield", "Running: trait=Moist",
                                                           "Running: trait=Tillers", "Ready"}));
    std::vector<std::pair<int, int>> flags;
    for (int trait = 0; trait < 3; ++trait)
        for (int k = 0; k < 5; ++k)
            flags.emplace_back(1, k);
    EXPECT_EQ(runShell.buttonStates, flags);

    // The server saw each trait's chain in order, then the report once for all three traits.
    const std::string seen = engine_test::JoinContinuations(shell.output);
    std::size_t from = 0;
    int number = 0;
    for (const std::string trait : {"Yield", "Moist", "Tillers"})
    {
        const std::string n = " " + std::to_string(++number) + " ";
        for (const std::string node : {"mega-environments", "subset[_MegaEnvironments]", "quality control",
                                       "finlay-wilkinson", "ammi", "gge biplot", "varcov", "stability"})
        {
            const std::size_t at = seen.find("\"" + node + " " + trait + n + "\"", from);
            ASSERT_NE(at, std::string::npos) << node << " " << trait << " after " << from << "\n" << seen;
            from = at;
        }
    }
    const std::size_t procedure = seen.find("PROCEDURE [WORDLENGTH=long] 'AGXEMEANTABLES'", from);
    ASSERT_NE(procedure, std::string::npos) << seen;
    EXPECT_NE(seen.find("\"gxe report  3 \"", procedure), std::string::npos) << seen;
    EXPECT_EQ(std::count(nodes.runs.begin(), nodes.runs.end(), "gxe report  3 "), 1);
}

} // namespace

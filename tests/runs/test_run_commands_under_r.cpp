// The whole single-environment run under R with the real Rscript and the ZIRAD stand-in: the
// run queues each trait's jobs, the program's job services run them, and the node completion
// moves the diagram on, lists the graphs and shows the texts. A control file in the output
// folder makes a chosen ZIRAD call end its job with an exit code.

#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test starts from a project whose data store a real import job has already written. SetUp
// then empties the recorded steps and stages, so a test's exact comparisons see only what its own
// run adds.
class RunCommandsUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp; googletest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        // The last argument, 1, replaces an R_LIBS that is already set. Processes started from
        // here inherit it, which is how Rscript finds the ZIRAD package.
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        // Under R a marker would be queued as a job of its own.
        m_steps.queueMarkers = false;
        InitAnalysisOptions();
        FindAnalysisSettings<QualityControlTraitOptions>(0)->Boxplot = 1;
        InstallNodeRuns();
        InstallRJobServices();
        SetStatsEngine(std::make_unique<CRStatsEngine>());

        m_scratch = m_environment.scratch().path();
        m_output = m_scratch / "out";
        fs::create_directories(m_output);
        // The jobs' folder is kept apart from the output folder. Log() reads output.txt from it,
        // and the R error test counts the outputs kept there.
        m_environment.shell().resultsFolder = (m_scratch / "jobs").string();
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before the import's job reads it.
        std::ofstream(m_scratch / "trial.csv")
            << "Geno,Rep,A,B\nG1,1,5.1,10\nG2,1,4.8,11\nG1,2,5.3,12\nG2,2,4.9,9\nG3,1,4.4,10\nG3,2,4.6,13\n";

        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetOutputFolder(m_output.string());
        project.SetDataStoreFile((m_scratch / "store.RData").string());
        project.SetProjectFile((m_scratch / "trial.mirp").string());
        project.MakeTimeStamp();
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        // The order of the traits gives their numbers in the expected texts and file names: A is 1
        // and B is 2, as in "caption B 2 Ede".
        sea.traits.Append("A", true);
        sea.traits.Append("B", true);
        sea.environments.Add(CEnvironment("Ede", "", true));

        // The data store that every analysis reads, written by the import's job.
        CImportNode import((m_scratch / "trial.csv").string(), "",
                           {CColumnSpec("Geno!", 1, true), CColumnSpec("Rep!", 1, true),
                            CColumnSpec("A", 0, true), CColumnSpec("B", 0, true)});
        // RunNode queues the import and RunDispatchList carries it out, so both must succeed
        // before a test can run an analysis on the store.
        ASSERT_TRUE(GetStatsEngine()->RunNode(&project, &import, "", 0, CEnvironment("Ede", "", true)));
        ASSERT_TRUE(RunDispatchList()) << Log();
        ASSERT_EQ(m_steps.calls, std::vector<std::string>{"missing traits"});
        m_steps.calls.clear();
        m_environment.shell().stagesSet.clear();
    }

    void TearDown() override
    {
        // The job services and the installation path are held outside the fixture and would
        // otherwise last into the next test.
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    // Must be called before the run. A call such as ExitWith("ST.run.model", 1) writes the line
    // "ST.run.model 1"; a second call replaces the file, so one function at a time can be planted.
    // The import has already run in SetUp and is not affected.
    void ExitWith(const std::string& function, int code)
    {
        std::ofstream(m_output / "ZIRAD_exit_codes.txt") << function << " " << code << "\n";
    }

    // The run's result folder and its call log.
    std::string Folder() { return ResultPath(GetCurrentProject(), ""); }
    std::string Log()
    {
        return engine_test::ReadFile(Folder() + "/ZIRAD_calls.log") + "\n--- R output ---\n" +
               engine_test::ReadFile(m_environment.shell().resultsFolder + "/output.txt");
    }

    engine_test::EngineLinkEnvironment m_environment;
    run_test::RecordingRunSteps m_steps;
    run_test::RecordingRunShell m_runShell;
    fs::path m_scratch;
    fs::path m_output;
};

TEST_F(RunCommandsUnderR, EveryJobEndingWellMovesTheDiagramOnAndListsTheGraphs)
{
    ASSERT_TRUE(RunSingleEnvironmentPipeline()) << Log();
    const engine_test::CRecordingShell& shell = m_environment.shell();
    // The streamed text is evaluated only when the expectation fails, so messages[0] is not read
    // while the list is empty.
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text;
    // Quality control, analysis, export, export for further analysis, report: per trait.
    EXPECT_EQ(shell.stagesSet, (std::vector<std::int32_t>{1, 2, 4, 3, 5, 1, 2, 4, 3, 5})) << Log();
    const std::vector<std::string>& graphs = GetCurrentProject()->GetGraphList().GetPaths();
    const std::string folder = Folder();
    EXPECT_NE(std::find(graphs.begin(), graphs.end(), folder + "/A_boxplot1.png"), graphs.end());
    EXPECT_NE(std::find(graphs.begin(), graphs.end(), folder + "/B_boxplot2.png"), graphs.end());
    // The number in the name is the trait's place in the run, so this file would mean that the
    // count started again for B.
    EXPECT_EQ(std::find(graphs.begin(), graphs.end(), folder + "/B_boxplot1.png"), graphs.end());
    EXPECT_NE(std::find(m_runShell.insertedFiles.begin(), m_runShell.insertedFiles.end(),
                        folder + "/summary_statistics_B.txt"),
              m_runShell.insertedFiles.end());
    // The whole list is compared, so the order counts too. The report page comes once, after the
    // last trait, although stage 5 is set for each trait.
    EXPECT_EQ(m_steps.calls,
              (std::vector<std::string>{"caption A 1 Ede", "environment summary Ede one", "caption B 2 Ede",
                                        "environment summary Ede all", "report page "}));
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
    // Under R the status line is shown at once, trait by trait.
    EXPECT_EQ(shell.statusTexts, (std::vector<std::string>{"Running: environment=Ede, trait=A",
                                                           "Running: environment=Ede, trait=B"}));
}

TEST_F(RunCommandsUnderR, ATraitWithoutValuesStopsItsJobsQuietly)
{
    // Exit code 3 from this check ends the trait's jobs without failing the run: the run still
    // returns true and shows no box.
    ExitWith("ST.check.alltrtmissing", 3);
    EXPECT_TRUE(RunSingleEnvironmentPipeline()) << Log();
    EXPECT_TRUE(m_environment.shell().messages.empty());
    // The control names a function and not a trait, so A and B both stop and the text comes twice.
    EXPECT_EQ(m_runShell.output,
              "Trait does not contain any values.\n\nTrait does not contain any values.\n\n");
    // Each trait's later jobs never ran.
    EXPECT_EQ(Log().find("ST.run.model("), std::string::npos) << Log();
    EXPECT_TRUE(m_environment.shell().stagesSet.empty());
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

// The parameter is the exit code with which the planted call ends its job.
class RunFailureUnderR : public RunCommandsUnderR, public testing::WithParamInterface<int>
{
};

TEST_P(RunFailureUnderR, AFailingJobEndsTheRunOnceAndLeavesNothingQueued)
{
    ExitWith("ST.summary.trait", GetParam());
    EXPECT_FALSE(RunSingleEnvironmentPipeline());
    const auto& messages = m_environment.shell().messages;
    ASSERT_EQ(messages.size(), 1u) << Log();
    EXPECT_EQ(messages[0].text, "Failed to run the quality control node.");
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(Log().find("ST.run.model("), std::string::npos) << Log();
    EXPECT_TRUE(m_environment.shell().stagesSet.empty());
    // Only A's caption was made: the failure in the first trait ends the run before B is begun.
    EXPECT_EQ(m_steps.calls, std::vector<std::string>{"caption A 1 Ede"});
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

// Code 3 is left out because the test above has it as the quiet ending.
INSTANTIATE_TEST_SUITE_P(RunCommands, RunFailureUnderR, testing::Values(1, 2, 4));

TEST_F(RunCommandsUnderR, AnRErrorReachesTheUserAndTheNextRunCompletes)
{
    // A trait the data do not hold: the quality control's R code stops with an R error.
    CSEAPipeline& sea = *GetCurrentProject()->GetSEAPipeline();
    // Added after the import, so the store has no such column. A and B come before it and run
    // first, which gives the earlier outputs counted below.
    sea.traits.Append("Nope", true);
    RunPipelineFromButton(0);
    engine_test::CRecordingShell& shell = m_environment.shell();
    ASSERT_EQ(shell.messages.size(), 1u) << Log();
    const std::string& box = shell.messages[0].text;
    const std::string place = "\nThe whole output of R is in ";
    const std::size_t at = box.find(place);
    ASSERT_NE(at, std::string::npos) << box;
    EXPECT_EQ(box.substr(0, at), "Failed to run the quality control node.");
    // The box ends with one character after the path, which the final 1 takes off. Here at is 39
    // and place has 29 characters, so the path starts at 68; in a box of 89 characters it is 89 -
    // 39 - 29 - 1 = 20 long.
    const std::string kept = box.substr(at + place.size(), box.size() - at - place.size() - 1);
    const std::string whole = engine_test::ReadFile(kept);
    EXPECT_NE(whole.find("Error"), std::string::npos) << whole;
    EXPECT_NE(whole.find("Nope"), std::string::npos) << whole;
    // The Output window holds the jobs' output: the failed job's last lines, R's error in them.
    const std::size_t failed =
        m_runShell.output.find("Failed to run the quality control node. The last lines of its output:\n");
    ASSERT_NE(failed, std::string::npos) << m_runShell.output;
    // The search starts at the failure's heading, so an earlier mention of the trait does not
    // count.
    EXPECT_NE(m_runShell.output.find("Nope", failed), std::string::npos) << m_runShell.output;
    // The earlier jobs' outputs are kept beside, each in a file of its own.
    int keptFiles = 0;
    // Calling rfind with position 0 tests for a prefix. The file output.txt is left out, so only
    // the outputs kept under other names are counted.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_environment.shell().resultsFolder))
        if (entry.path().filename().string().rfind("output", 0) == 0 &&
            entry.path().filename() != "output.txt")
            ++keptFiles;
    EXPECT_GT(keptFiles, 1);
    // A stage is stored only when the run completes: nothing after this failure, 300 after the
    // second run.
    EXPECT_TRUE(shell.stagesStored.empty());
    ASSERT_FALSE(shell.statusTexts.empty());
    EXPECT_EQ(shell.statusTexts.back(), "Ready");
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);

    // Without the trait the next run completes.
    for (CTrait* trait = sea.traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        trait->SetActive(trait->GetName() != "Nope");
    // Only the boxes need clearing, since stagesStored was just found empty and the status is
    // checked by its last text.
    shell.messages.clear();
    RunPipelineFromButton(0);
    ASSERT_EQ(shell.messages.size(), 1u) << shell.messages[0].text;
    EXPECT_EQ(shell.messages[0].text, kPipelineCompleteText);
    EXPECT_EQ(shell.stagesStored, std::vector<std::int32_t>{300});
    EXPECT_EQ(shell.statusTexts.back(), "Ready");
}

TEST_F(RunCommandsUnderR, AStageRunWaitsForTheJobStillRunning)
{
    // The script sleeps for 3 seconds so that its job is still running when the stage is asked
    // for.
    RunRScript(GetCurrentProject(), "Sys.sleep(3)\n", kNoNodeType);
    std::thread runner([] { GetDispatchQueue().RunAll(); });
    // The deadline makes a job that never starts fail the test instead of holding it for ever.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!IsDispatchJobRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const bool running = IsDispatchJobRunning();
    if (running)
        RunSingleEnvironmentStage(0, true);
    // The join comes before any fatal assertion, because an early return would destroy a joinable
    // std::thread and end the whole program. The result is therefore kept in running and asserted
    // afterwards.
    runner.join();
    ASSERT_TRUE(running);
    const auto& messages = m_environment.shell().messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kPipelineRunningText);
    EXPECT_EQ(messages[0].kind, 0);
    // The stage was refused, not put off: even with the queue run out, none of its steps was
    // called.
    EXPECT_TRUE(m_steps.calls.empty());
}

} // namespace

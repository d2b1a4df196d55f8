// The run command of the running program under R: the program's own parts give the R job queue
// its results folder and its completion hook, so "Run pipeline" of a single-environment project
// reaches the real Rscript with the ZIRAD stand-in, offscreen.

#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "runs/module_steps.h"
#include "runs/node_completion.h"
#include "runs/run_commands.h"
#include "tests/app/r_trial_support.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ProgramRunUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallShellParts(&m_parts);
        m_parts.InitAnalysisOptions();
        SetPipelineStage(0);
        m_output = m_folder.File("out");
        testsupport::ImportOneTraitTrialUnderR(m_folder, m_output);
        if (HasFatalFailure())
            return;
        m_host.Clear();
    }

    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        SetPipelineStage(0);
        InstallShellParts(nullptr);
    }

    std::vector<std::string> Boxes() const { return m_host.BoxTexts(); }
    std::string RunLog() const
    {
        return ReadText(m_output + "/" + GetCurrentProject()->GetTimeStamp() + "/ZIRAD_calls.log");
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    ProgramShellParts m_parts;
    std::string m_output;
};

TEST_F(ProgramRunUnderR, RunPipelineReachesRscriptAndCompletes)
{
    RunPipelineFromButton(0);
    // Every box of the run: the text results each job wrote were shown without "Cannot open
    // file", no job failed, and the run completed once.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Pipeline complete."}) << RunLog();
    EXPECT_EQ(GetPipelineStage(), kPipelineComplete);
    const std::string folder = m_output + "/" + GetCurrentProject()->GetTimeStamp();
    for (const char* result :
         {"/summary_statistics_A.txt", "/summary_model_random_A_Ede.txt", "/summary_model_fixed_A_Ede.txt"})
        EXPECT_TRUE(fs::exists(folder + result)) << result;
    const std::string log = RunLog();
    EXPECT_NE(log.find("ST.summary.trait("), std::string::npos) << log;
    EXPECT_NE(log.find("ST.run.model("), std::string::npos) << log;
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

TEST_F(ProgramRunUnderR, AFailingJobShowsItsNodeOnceAndTheRunDoesNotComplete)
{
    std::ofstream(m_output + "/ZIRAD_exit_codes.txt") << "ST.summary.trait 1\n";
    RunPipelineFromButton(0);
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Failed to run the quality control node."), 1);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Pipeline complete."), 0);
    EXPECT_NE(GetPipelineStage(), kPipelineComplete);
    EXPECT_EQ(RunLog().find("ST.run.model("), std::string::npos);
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

using case_names::operator<<;

// Faults planted in the R scripts that the nodes' builders wrote, before the queue runs them:
// each ends in the node's failure box and in no "Pipeline complete."; without the plant the same
// jobs end cleanly.
struct RPlant
{
    const char* name;
    const char* from;
    const char* to;
    const char* failure; // the box of the failed job
};

const RPlant kRPlants[] = {
    {"QualityControl_EnvironmentNotInData", "envname=\"Ede\"", "envname=\"Edam\"",
     "Failed to run the quality control node."},
    {"QualityControl_TraitNotInData", "traitnames=\"A\"", "traitnames=\"B\"",
     "Failed to run the quality control node."},
    {"FieldTrialAnalysis_EnvironmentNotInData", "), env=\"Ede\"", "), env=\"Edam\"",
     "Failed to run the field trial analysis node."},
    {"Report_WrongOptionType", "pred.BLUEs=T", "pred.BLUEs=\"T\"", "Failed to run the generate report node."},
    {"Report_WrongOptionTypeInList", "LSD.signif = ", "LSD.signif = \"5\"; ",
     "Failed to run the generate report node."},
};

class PlantedRFault : public ProgramRunUnderR, public testing::WithParamInterface<RPlant>
{
protected:
    // Queues the jobs of the quality control, the analysis and the report of trait A, plants the
    // fault in the script that holds `from`, and runs the queue; whether it ran through.
    bool RunJobs(bool planted)
    {
        CProject& project = *GetCurrentProject();
        project.MakeTimeStamp();
        const CEnvironment ede("Ede", "", true);
        EXPECT_TRUE(RunQualityControlTraitNode(&project, "A", 1, ede));
        EXPECT_TRUE(RunFieldTrialAnalysisNode(&project, "A", 1, ede));
        EXPECT_TRUE(RunFieldTrialReportNode(&project, "A", 1, ede));
        bool found = false;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_output))
        {
            if (!entry.path().filename().string().starts_with("Rscript"))
                continue;
            std::string script = ReadText(entry.path());
            const std::size_t at = script.find(GetParam().from);
            if (at == std::string::npos)
                continue;
            found = true;
            if (planted)
            {
                // Every occurrence: a script may call the function in each branch of an if.
                const std::string from = GetParam().from;
                const std::string to = GetParam().to;
                for (std::size_t next = at; next != std::string::npos;
                     next = script.find(from, next + to.size()))
                    script.replace(next, from.size(), to);
                std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << script;
            }
        }
        EXPECT_TRUE(found) << "no script holds " << GetParam().from << " among the "
                           << GetDispatchQueue().GetJobCount() << " jobs";
        return RunDispatchList();
    }
};

TEST_P(PlantedRFault, EndsInTheNodesFailure)
{
    EXPECT_FALSE(RunJobs(true)) << RunLog();
    // One box: the node's failure and where R's whole output of the job is kept.
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << RunLog();
    const std::string where = std::string(GetParam().failure) + "\nThe whole output of R is in ";
    ASSERT_EQ(boxes[0].rfind(where, 0), 0u) << boxes[0];
    const std::string kept = boxes[0].substr(where.size(), boxes[0].size() - where.size() - 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(kept)) << kept;
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

TEST_P(PlantedRFault, WithoutThePlantEndsCleanly)
{
    EXPECT_TRUE(RunJobs(false)) << RunLog();
    EXPECT_EQ(Boxes(), std::vector<std::string>{}) << RunLog();
}

INSTANTIATE_TEST_SUITE_P(Builders, PlantedRFault, testing::ValuesIn(kRPlants),
                         [](const testing::TestParamInfo<RPlant>& each)
                         { return std::string(each.param.name); });

} // namespace

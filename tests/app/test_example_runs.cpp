// The examples as a new user meets them under R: a copy of each example folder, set up as
// scripts/run.sh sets it up (its data store written by write_example_data_store through the
// program's own import and save), opened through the program's parts and run with "Run pipeline"
// with the real Rscript and the ZIRAD and pellix stand-ins, offscreen: the run completes with no
// other box. Without its data store the opened project says so and names Project > Add Data.

#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "runs/run_commands.h"
#include "tests/case_names.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using case_names::operator<<;

struct Example
{
    const char* folder;
    const char* project;
    const char* data;
};

class ExampleRunUnderR : public testing::TestWithParam<Example>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_PELLIX_RLIB_DIR, "pellix", "mirelta_pellix_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR ":" MIRELTA_PELLIX_RLIB_DIR, 1);
        InstallShellParts(&m_parts);
        m_parts.InitAnalysisOptions();
        SetRInstallationPath(MIRELTA_R_FOLDER);
        SetStatsEngine(std::make_unique<CRStatsEngine>());
        SetPipelineStage(0);
        for (const fs::directory_entry& file :
             fs::directory_iterator(std::string(MIRELTA_SOURCE_DIR) + "/examples/" + GetParam().folder))
            fs::copy_file(file.path(), m_folder.File(file.path().filename().string()));
    }

    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        SetPipelineStage(0);
        InstallShellParts(nullptr);
    }

    std::string Project() const { return m_folder.File(GetParam().project); }

    // What scripts/run.sh runs when it sets the example up.
    int WriteDataStore() const
    {
        const std::string command = std::string("'") + MIRELTA_BIN_DIR + "/write_example_data_store' '" +
                                    Project() + "' '" + m_folder.File(GetParam().data) +
                                    "' '" MIRELTA_R_FOLDER "'";
        return std::system(command.c_str());
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    ProgramShellParts m_parts;
};

TEST_P(ExampleRunUnderR, TheExampleRunsAsOpened)
{
    ASSERT_EQ(WriteDataStore(), 0);
    const std::string store = fs::path(Project()).replace_extension("Rdata").string();
    ASSERT_TRUE(fs::is_regular_file(store));

    ASSERT_EQ(m_parts.OpenProjectFile(Project()), 0);
    EXPECT_TRUE(m_host.BoxTexts().empty()) << m_host.BoxTexts().front();
    ASSERT_NE(GetCurrentProject(), nullptr);
    RunPipelineFromButton(0);
    // Every box of the run counts: a text result that node completion cannot open is a fault too.
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{"Pipeline complete."}) << "the boxes of the run";
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

TEST_P(ExampleRunUnderR, WithoutItsDataStoreTheOpenedProjectSaysHowToAddTheData)
{
    ASSERT_EQ(m_parts.OpenProjectFile(Project()), 0);
    const std::string name = fs::path(GetParam().project).replace_extension("Rdata").string();
    EXPECT_EQ(m_host.BoxTexts(),
              std::vector<std::string>{"The project's data were not found: there is no " + name +
                                       " beside its project file.\nAdd the data with Project > "
                                       "Add Data before running the pipeline."});
    EXPECT_NE(GetCurrentProject(), nullptr) << "the project is open, to add its data to";
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRunUnderR,
                         testing::Values(Example{"single-environment", "trial.xml", "trial.csv"},
                                         Example{"gxe", "trials.xml", "trials.csv"}),
                         [](const testing::TestParamInfo<Example>& example) {
                             return example.param.folder[0] == 'g' ? std::string("GxE")
                                                                   : std::string("SingleEnvironment");
                         });

} // namespace

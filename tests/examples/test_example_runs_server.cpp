// The single-environment and GxE examples run whole, as opened, against the stand-in engine
// server: the data file beside the project file is imported, "Run pipeline" of the diagram's
// first button runs every node, and the run ends cleanly with "Pipeline complete.", its report
// page written and shown.

#include "project_files/project_files.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "tests/examples/server_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct ExampleCase
{
    const char* name;
    const char* folder;
    const char* projectFile;
    const char* dataFile;
    bool (*import)(CProject*);
    const char* reportPage;
};

const ExampleCase kExamples[] = {
    {"SingleEnvironment", "single-environment", "trial.xml", "trial.csv", ImportPhenotypicData,
     "FieldTrial_report.htm"},
    {"GxE", "gxe", "trials.xml", "trials.csv", ImportGxEData, "GxE_report.htm"},
};

class ExampleRunAgainstTheEngineServer : public testing::TestWithParam<ExampleCase>
{
};

TEST_P(ExampleRunAgainstTheEngineServer, EndsCleanlyWithItsReportPageShown)
{
    const ExampleCase& example = GetParam();
    const std::string folder = std::string(MIRELTA_SOURCE_DIR) + "/examples/" + example.folder + "/";
    example_test::ServerRun run;
    ASSERT_TRUE(run.Ready()) << GetEngineServerPath();

    ASSERT_EQ(ParseProjectFile(folder + example.projectFile), eProjectFileRead);
    CProject& project = *GetCurrentProject();
    const fs::path output = run.scratch() / "out";
    fs::create_directories(output);
    run.shell().resultsFolder = (output / "results").string();
    fs::create_directories(run.shell().resultsFolder);
    project.SetDataFile(folder + example.dataFile);
    project.SetOutputFolder(output.string());
    project.SetDataStoreFile((output / "Datastore.qsv").string());
    project.SetProjectFile((run.scratch() / example.projectFile).string());
    project.ArmFaultStatus();
    ASSERT_TRUE(example.import(&project));

    RunPipelineFromButton(0);
    const bool completed = run.WaitFor([&] { return run.PipelineCompleted(); });
    run.Drain();
    const std::string seen = engine_test::JoinContinuations(run.shell().output);
    ASSERT_TRUE(completed) << seen;
    EXPECT_TRUE(project.IsFaultPending()) << "the engine reported fault " << project.GetFaultText() << "\n"
                                          << seen;
    EXPECT_EQ(example_test::Lines(run.Problems()), "") << seen;

    // The report page of the run is shown, and it is there.
    ASSERT_FALSE(run.shell().reportPages.empty()) << seen;
    const std::string page = run.shell().reportPages.back();
    EXPECT_EQ(fs::path(page).filename(), example.reportPage);
    EXPECT_TRUE(fs::exists(page)) << page;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRunAgainstTheEngineServer, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<ExampleCase>& each)
                         { return std::string(each.param.name); });

} // namespace

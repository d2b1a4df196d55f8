// The single-environment and GxE examples run whole, as opened, against the stand-in engine
// server: the data file beside the project file is imported, "Run pipeline" of the diagram's
// first button runs every node, and the run ends cleanly with "Pipeline complete.", its report
// page written and shown.

#include "project_files/project_files.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "tests/case_names.h"
#include "tests/examples/server_run.h"
#include "tests/platform/scratch_environment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

namespace fs = std::filesystem;

using case_names::operator<<;

// One row of the parameterized run. The import is a function pointer, so the same test body drives
// both project kinds.
struct ExampleCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and usable as
    // a GoogleTest name.
    const char* name;
    const char* folder;
    const char* projectFile;
    const char* dataFile;
    bool (*import)(CProject*);
    // A bare file name, compared with the last component of the page shown.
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
    // Created before the project is parsed: its constructor resets the options, and its destructor
    // deletes the current project, also when an ASSERT leaves the test early. The `project`
    // reference below is therefore valid until the test ends.
    example_test::ServerRun run;
    ASSERT_TRUE(run.Ready()) << GetEngineServerPath();

    ASSERT_EQ(ParseProjectFile(folder + example.projectFile), eProjectFileRead);
    CProject& project = *GetCurrentProject();
    // Output, data store and project file are pointed at the scratch folder, so the run does not
    // write them into the checked-in example; the data file is still read from there.
    const fs::path output = run.scratch() / "out";
    fs::create_directories(output);
    run.shell().resultsFolder = (output / "results").string();
    fs::create_directories(run.shell().resultsFolder);
    project.SetDataFile(folder + example.dataFile);
    project.SetOutputFolder(output.string());
    project.SetDataStoreFile((output / "Datastore.qsv").string());
    project.SetProjectFile((run.scratch() / example.projectFile).string());
    // Arms the fault status before the import. The check after the run expects it to be still
    // pending, which stands for a run without a fault.
    project.ArmFaultStatus();
    ASSERT_TRUE(example.import(&project));

    RunPipelineFromButton(0);
    // Completion arrives in server messages, so the wait has to process them until stage 300 is
    // stored or the default 30 seconds are up. A reported fault does not end this wait early.
    const bool completed = run.WaitFor([&] { return run.PipelineCompleted(); });
    // Takes messages sent after the completion in 15 more rounds, so that a late box or warning is
    // in the shell's records before they are judged.
    run.Drain();
    const std::string seen = engine_test::JoinContinuations(run.shell().output);
    ASSERT_TRUE(completed) << seen;
    EXPECT_TRUE(project.IsFaultPending()) << "the engine reported fault " << project.GetFaultText() << "\n"
                                          << seen;
    // Comparing the joined text with an empty string makes a failure print each problem on its own
    // line.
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

// A scenario that asks the engine for a box and a warning: the run still completes, and the
// clean-run checks name both.
TEST(ExampleRunAgainstTheEngineServerWithMessages, TheBoxAndTheWarningTheScenarioAsksForAreSeen)
{
    const std::string folder = std::string(MIRELTA_SOURCE_DIR) + "/examples/single-environment/";
    test_support::ScratchFolder scenario;
    // Tab-separated lines, each with a kind, a number and a text of the statement at which the
    // engine reports. The box line adds its caption and message, which are expected back unchanged
    // below.
    engine_test::WriteFile(scenario / "engine_messages.txt",
                           "box\t2\tFILE='" + folder +
                               "trial.csv'\tQuarnel\tThe data has 2 empty rows\n"
                               "warning\t21\tFILE='" +
                               folder + "trial.csv'\n");
    // The server takes the scenario from its environment when the run's first script starts it.
    struct ScenarioVariable
    {
        explicit ScenarioVariable(const std::string& folder)
        {
            ::setenv("QUARNSERVER_SCENARIO", folder.c_str(), 1);
        }
        // Unsetting in a destructor keeps the scenario away from servers started by later tests,
        // even when an assertion returns early.
        ~ScenarioVariable() { ::unsetenv("QUARNSERVER_SCENARIO"); }
    } variable(scenario.path());
    {
        // The inner block ends the run before the variable is unset and the scenario folder is
        // destroyed.
        example_test::ServerRun run;
        ASSERT_TRUE(run.Ready());
        ASSERT_EQ(ParseProjectFile(folder + "trial.xml"), eProjectFileRead);
        CProject& project = *GetCurrentProject();
        const fs::path output = run.scratch() / "out";
        fs::create_directories(output);
        run.shell().resultsFolder = (output / "results").string();
        fs::create_directories(run.shell().resultsFolder);
        project.SetDataFile(folder + "trial.csv");
        project.SetOutputFolder(output.string());
        project.SetDataStoreFile((output / "Datastore.qsv").string());
        project.SetProjectFile((run.scratch() / "trial.xml").string());
        project.ArmFaultStatus();
        const bool imported = ImportPhenotypicData(&project);
        RunPipelineFromButton(0);
        const bool completed = run.WaitFor([&] { return run.PipelineCompleted(); });
        ASSERT_TRUE(imported);
        ASSERT_TRUE(completed) << run.shell().output;
        run.Drain();
        ASSERT_EQ(run.shell().engineBoxes.size(), 1u);
        EXPECT_EQ(run.shell().engineBoxes[0].caption, "Quarnel");
        EXPECT_EQ(run.shell().engineBoxes[0].message, "The data has 2 empty rows");
        // A single notice holding false goes with the warning; a fault is expected as true in the
        // planted-fault tests.
        EXPECT_EQ(run.shell().errorNotices, std::vector<bool>{false});
        EXPECT_EQ(project.GetFaultText(), "Warning 21, code");
        // Problems() lists engine boxes before the fault-or-warning line, so the expected text
        // follows that order. The "Pipeline complete." message box is not counted as a problem.
        EXPECT_EQ(
            example_test::Lines(run.Problems()),
            "engine box: Quarnel: The data has 2 empty rows\nthe engine reported a fault or a warning\n");
    }
}

} // namespace

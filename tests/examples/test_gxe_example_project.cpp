// The GxE example (examples/gxe): the checked-in project file is what the program writes, it
// reads as a GxE project of the data file's columns, and its whole pipeline runs under the real
// Rscript with the ZIRAD and pellix stand-ins, from the import of trials.csv to the report page.

#include "core/environments.h"
#include "core/file_helpers.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "project_files/project_files.h"
#include "runs/gxe_run.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/project_data_import.h"
#include "runs/result_folders.h"
#include "tests/core/scratch_folder.h"
#include "tests/engine/engine_test_support.h"
#include "tests/examples/csv_header.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string kExample = std::string(MIRELTA_SOURCE_DIR) + "/examples/gxe/";
// The order matters: the graph file names checked below carry each trait's position here, with
// yield as 1, height as 2 and flowering as 3.
const std::vector<std::string> kTraits = {"yield", "height", "flowering"};

TEST(GxEExampleProject, TheCheckedInProjectFileIsWhatTheProgramWrites)
{
    const ScratchFolder scratch;
    const std::string written = scratch.PathOf("trials.xml");
    // Single quotes keep each path one shell argument even when it contains spaces.
    const std::string command =
        std::string("'") + MIRELTA_BIN_DIR + "/write_example_project' --gxe '" + written + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string checkedIn = ScratchFolder::ReadBytes(kExample + "trials.xml");
    // Without this, an empty checked-in file would match an empty written one.
    ASSERT_FALSE(checkedIn.empty());
    EXPECT_EQ(ScratchFolder::ReadBytes(written), checkedIn);
}

TEST(GxEExampleProject, TheProjectFileReadsAsAGxEProjectOfTheDataColumns)
{
    InitAnalysisOptions();
    ASSERT_EQ(ParseProjectFile(kExample + "trials.xml"), eProjectFileRead);
    const CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetKind(), CProject::eGxE);
    const CGxEPipeline* gxe = project->GetGxEPipeline();
    ASSERT_NE(gxe, nullptr);
    EXPECT_EQ(gxe->GetNodeCount(), 8);

    // Built as environment factor, genotype, then the traits in list order, and compared unsorted,
    // so a column that moved in either file fails the test as well as a missing one.
    std::vector<std::string> used = {gxe->environments.GetEnvironmentFactor(), gxe->genotypes.GetName()};
    for (const CTrait* trait = gxe->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        used.push_back(trait->GetName());
    EXPECT_EQ(used, CsvHeader(kExample + "trials.csv")) << "the columns in the order of the data file";
    EXPECT_EQ(gxe->environments.GetActiveNames(),
              (std::vector<std::string>{"NOR24", "SOU24", "EAS24", "WES24"}));
    DeleteCurrentProject();
    InitAnalysisOptions();
}

TEST(GxEExampleProject, TheWholePipelineRunsUnderR)
{
    // These checks come first, so a missing Rscript or package ends the test before any global
    // service is replaced.
    ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
    ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
    ASSERT_TRUE(HaveRPackage(MIRELTA_PELLIX_RLIB_DIR, "pellix", "mirelta_pellix_rlib"));
    engine_test::EngineLinkEnvironment environment;
    CProgramRunSteps steps;
    // The global keeps the address of a local object, so it must be cleared before `steps` goes
    // out of scope.
    SetRunSteps(&steps);
    run_test::RecordingRunShell runShell;
    setenv("R_LIBS", MIRELTA_RLIB_DIR ":" MIRELTA_PELLIX_RLIB_DIR, 1);
    SetRInstallationPath(MIRELTA_R_FOLDER);
    InitAnalysisOptions();
    InstallNodeRuns();
    InstallRJobServices();
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    const fs::path scratch = environment.scratch().path();
    // A sibling of the "out" folder, not a child of it, since the test later expects exactly one
    // directory inside "out".
    environment.shell().resultsFolder = (scratch / "jobs").string();

    // The project as the program opens it, with the data of the file beside it.
    ASSERT_EQ(ParseProjectFile(kExample + "trials.xml"), eProjectFileRead);
    CProject& project = *GetCurrentProject();
    const fs::path output = scratch / "out";
    fs::create_directories(output);
    project.SetDataFile(kExample + "trials.csv");
    project.SetOutputFolder(output.string());
    project.SetDataStoreFile((output / "trials.Rdata").string());
    project.SetProjectFile((scratch / "trials.xml").string());
    ASSERT_TRUE(ImportGxEData(&project));

    // The result comes back from the call itself, so no message loop is needed here as in the
    // tests against the engine server.
    const bool ran = RunGxEPipeline();
    // The services are taken back before the outcome is asserted, so a failed run does not leave
    // the pointer to `steps` behind.
    SetRunSteps(nullptr);
    SetRJobServices(nullptr);
    SetRInstallationPath("");
    const std::string folder = ResultPath(&project, "");
    const std::string log = engine_test::ReadFile(folder + "/ZIRAD_calls.log") + "\n--- R output ---\n" +
                            engine_test::ReadFile(environment.shell().resultsFolder + "/output.txt");
    ASSERT_TRUE(ran) << log;
    EXPECT_TRUE(environment.shell().messages.empty()) << log;

    // The run ended cleanly: every text result the Output window was given exists, pellix was
    // found for the variance-covariance models, and the report page shown exists.
    EXPECT_FALSE(runShell.insertedFiles.empty());
    for (const std::string& file : runShell.insertedFiles)
        EXPECT_TRUE(fs::exists(file)) << file << "\n" << log;
    EXPECT_EQ(runShell.output.find("unable to locate the pellix engine"), std::string::npos)
        << runShell.output;
    // Three traits with two prefixes give six expected texts, for example "/GE_vcov_height.txt"
    // under the result folder.
    for (const std::string& trait : kTraits)
        for (const std::string prefix : {"/GE_summary_statistics_", "/GE_vcov_"})
        {
            const std::string path = ResultPath(&project, "") + prefix + trait + ".txt";
            // The search compares whole strings, so the path must be spelt exactly as the run
            // passed it to the shell; an equivalent path with a doubled separator would not match.
            EXPECT_NE(std::find(runShell.insertedFiles.begin(), runShell.insertedFiles.end(), path),
                      runShell.insertedFiles.end())
                << path;
        }
    ASSERT_FALSE(environment.shell().reportPages.empty());
    for (const std::string& page : environment.shell().reportPages)
        EXPECT_TRUE(fs::exists(page)) << page;

    // One result folder, named by the run's time stamp, with each module's texts per trait and
    // the report page with its workbooks.
    std::vector<fs::path> folders;
    // Plain files directly in the output folder, where the data store's path also points, are
    // passed over; only directories count as result folders.
    for (const fs::directory_entry& entry : fs::directory_iterator(output))
        if (entry.is_directory())
            folders.push_back(entry.path());
    // Stops the test on any other count, because the next lines index the first entry.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], fs::path(folder));
    EXPECT_EQ(folders[0].filename(), project.GetTimeStamp());
    for (const std::string& trait : kTraits)
        for (const std::string prefix : {"GE_FW_", "GE_ammi_"})
            EXPECT_TRUE(fs::exists(folder + "/" + prefix + trait + ".txt")) << prefix << trait << "\n" << log;
    for (const char* file : {"GxE_report.html", "GxE_Means.xlsx", "GxE_BLUPs.xlsx"})
        EXPECT_TRUE(fs::exists(folder + "/" + file)) << file << "\n" << log;
    std::string page;
    ASSERT_TRUE(ReadTextFile(page, folder + "/GxE_report.html"));
    // The tag is searched without its closing bracket, so attributes on it do not matter.
    EXPECT_NE(page.find("<html"), std::string::npos) << page;

    // The graph list holds each trait's module graphs, numbered by the trait.
    const std::vector<std::string>& graphs = project.GetGraphList().GetPaths();
    int number = 0;
    for (const std::string& trait : kTraits)
    {
        // The number is raised before use, so the first trait gets 1: yield_heatmap1.png, then
        // height_heatmap2.png. With five graphs for each of three traits, 15 paths are looked up.
        const std::string n = std::to_string(++number);
        for (const std::string graph :
             {"heatmap", "sensitivities", "ammi2_biplot", "GGEbiplot", "stability_means"})
        {
            const std::string path = folder + "/" + trait + "_" + graph + n + ".png";
            // Checks that the path is listed in the project, not that the picture exists on disk.
            EXPECT_NE(std::find(graphs.begin(), graphs.end(), path), graphs.end()) << path;
        }
    }
    // Looks at the last stage set; the earlier ones are not checked.
    EXPECT_EQ(environment.shell().stagesSet.back(), 6);
    // Comes last because `project` and `graphs` refer to what is deleted here. Resetting the
    // options then gives a later test in the same process the start values.
    DeleteCurrentProject();
    InitAnalysisOptions();
}

} // namespace

// The hostile project and session files of tests/fixtures/project_files/hostile as a user meets
// them under R: a copy of the fixture opened with the program's own Open, its data imported by
// the real Rscript with the ZIRAD stand-in, and "Run pipeline". A session whose names and paths
// hold quotes, blanks, slashes, backslashes, "$", "#", "<", ">", semicolons, text written to end
// an R string and call file.create, and non-ASCII letters runs to "Pipeline complete.", writes
// only into its results folder and creates nothing that a name holds; so does a project file
// with such names, in a folder and under a file name that hold them too, from its saved data. A
// file whose name, label, path or text property holds a control character is refused on opening
// with one box: no project is left open, nothing is imported or run and nothing is written,
// under either engine.

#include "app/pipeline_stage.h"
#include "app/program_parts.h"
#include "core/environments.h"
#include "core/tvx_information.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/process.h"
#include "project_files/project_files.h"
#include "runs/missing_trait_check.h"
#include "runs/run_commands.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kHostileFixtures = fs::path(MIRELTA_FIXTURES_DIR) / "project_files" / "hostile";

// The names of session_legal_hostile_names.xml, as its XML reader gives them.
const std::string kEnvironment = "E1\"); file.create(\"injected\"); (\" 'a'/b\\c $HOME #d <e>; \xc3\xa9";
const std::string kCovariate = "Stand \"n\"'); file.create('injected'); (' $x #y <z>; \xc3\xa9";
const std::string kDataFile = "data/trial \"b\"); file.create(\"injected\"); (\" <FileName> #define X ;%CD% "
                              "$(touch injected) \xc3\xa9.csv";
// The output directory; the session's backslash separates its two folders.
const std::string kResultsFolder =
    "results 'a' \"b\" $HOME #1 <x>; \xc3\xa9/run'); file.create('injected'); ('";

// A text as R's deparse writes it in the ZIRAD stand-in's call log: in double quotes, with its
// backslashes and double quotes escaped.
std::string Deparsed(const std::string& text)
{
    std::string deparsed = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            deparsed += '\\';
        deparsed += c;
    }
    return deparsed + "\"";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files.insert(entry.path().string());
    return files;
}

// Every file or folder named "injected" below the folder, and in the folders a script or a
// command could have been run in: the program's current folder and the temporary folder.
std::vector<std::string> InjectedFiles(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const std::string& path : FilesBelow(folder))
        if (fs::path(path).filename() == "injected")
            found.push_back(path);
    for (const fs::path& place : {fs::current_path(), fs::temp_directory_path()})
        if (fs::exists(place / "injected"))
            found.push_back((place / "injected").string());
    return found;
}

class HostileFixturesUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        InstallShellParts(&m_parts);
        m_parts.InitAnalysisOptions();
        SetRInstallationPath(MIRELTA_R_FOLDER);
        SetStatsEngine(std::make_unique<CRStatsEngine>());
        SetPipelineStage(0);
        ASSERT_TRUE(InjectedFiles(m_folder.Path()).empty()) << "left by an earlier run";
    }

    void TearDown() override
    {
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRInstallationPath("");
        SetPipelineStage(0);
        InstallShellParts(nullptr);
    }

    // A copy of the fixture in the scratch folder, so that its relative paths lie there.
    std::string CopyFixture(const std::string& name) const
    {
        fs::copy_file(kHostileFixtures / name, m_folder.File(name));
        return m_folder.File(name);
    }

    testsupport::RecordingModalHost m_host;
    testsupport::TemporaryFolder m_folder;
    ProgramShellParts m_parts;
};

TEST_F(HostileFixturesUnderR, ASessionWithLegalHostileNamesRunsAndWritesOnlyIntoItsResultsFolder)
{
    const std::string session = CopyFixture("session_legal_hostile_names.xml");
    fs::copy(kHostileFixtures / "data", m_folder.File("data"));
    const std::set<std::string> before = FilesBelow(m_folder.Path());

    ASSERT_EQ(m_parts.OpenProjectFile(session), eProjectFileRead);
    EXPECT_TRUE(m_host.BoxTexts().empty()) << m_host.BoxTexts().front();
    CProject* project = GetCurrentProject();
    ASSERT_NE(project, nullptr);
    // Every text comes back exactly, and the relative paths lie beside the session file.
    EXPECT_EQ(project->GetName(), "Wageningen \"trial\" 'x' $HOME #1 <w>; \xc3\xa9");
    EXPECT_EQ(project->GetDataFile(), m_folder.File(kDataFile));
    const std::string results = m_folder.File(kResultsFolder);
    EXPECT_EQ(project->GetTVXInformation().GetOutputDirectory(), results);
    const CSEAPipeline& sea = *project->GetSEAPipeline();
    ASSERT_EQ(sea.environments.GetAll().size(), 1u);
    EXPECT_EQ(sea.environments.GetAll().front().GetName(), kEnvironment);
    ASSERT_EQ(sea.covariates.GetNames(), std::vector<std::string>{kCovariate});
    // The import at opening wrote the data store into the results folder.
    EXPECT_TRUE(fs::is_regular_file(project->GetDataStoreFile())) << project->GetDataStoreFile();

    RunPipelineFromButton(0);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{"Pipeline complete."});
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);

    // The run's files: the analysis's residual plot of the one trait, in the environment's folder
    // below the results folder, its slash and backslash made "_". Besides the results folder and
    // the folder above it, only the import's list of traits without values lies beside the
    // session, in the file the program names after it.
    const std::set<std::string> made = {m_folder.File("results 'a' \"b\" $HOME #1 <x>; \xc3\xa9"), results,
                                        MissingTraitFile(*project)};
    bool residualPlot = false;
    for (const std::string& path : FilesBelow(m_folder.Path()))
    {
        if (before.count(path) != 0 || made.count(path) != 0)
            continue;
        EXPECT_EQ(path.rfind(results + "/", 0), 0u) << "written outside the results folder: " << path;
        residualPlot = residualPlot || fs::path(path).filename() == "ResidualPlot1.png";
    }
    EXPECT_TRUE(residualPlot) << "no residual plot below " << results;
    // R received every name as the text it is: the stand-in logs each call's arguments as R read them.
    std::string calls;
    for (const std::string& path : FilesBelow(results))
        if (fs::path(path).filename() == "ZIRAD_calls.log")
            calls += ReadText(path);
    for (const std::string& argument :
         {"ST.read.TVX.csv(file=" + Deparsed(m_folder.File(kDataFile)),
          "numeric.names=c(" + Deparsed(kCovariate) + ", \"Yield\")",
          "covariate=" + Deparsed(kCovariate) + ", env=" + Deparsed(kEnvironment)})
        EXPECT_NE(calls.find(argument), std::string::npos) << argument << "\n" << calls;
    EXPECT_TRUE(
        fs::is_directory(results + "/E1\"); file.create(\"injected\"); (\" 'a'_b_c $HOME #d <e>; \xc3\xa9"));
    EXPECT_EQ(InjectedFiles(m_folder.Path()), std::vector<std::string>{});
}

// A project file with legal hostile names in a folder and under a file name that hold them too,
// set up as scripts/run.sh sets up an example (its data store written by write_example_data_store
// through the program's own import and save), then opened and run: the run completes, the
// environment reaches R as its exact text, and everything it writes lies in the project's folder.
TEST_F(HostileFixturesUnderR, AProjectWithLegalHostileNamesRunsInItsOwnFolder)
{
    const std::string environment =
        "North 'a' \"b\"); file.create(\"injected\"); (\" 1 || 1 <Other> #define X $HOME ;/x\\y \xc3\xa9";
    const fs::path folder =
        fs::path(m_folder.Path()) / "trials 'a' \"b\"); file.create(\"injected\"); (\" $HOME #1; \xc3\xa9";
    fs::create_directories(folder);
    const std::string project = (folder / "trial 'a' \"b\" <x> ; $(touch injected) \xc3\xa9.xml").string();
    fs::copy_file(kHostileFixtures / "project_legal_hostile_names.xml", project);
    const std::string data = m_folder.File("trial.csv");
    fs::copy_file(kHostileFixtures / "project_legal_hostile_names.csv", data);

    platform::Process writer;
    platform::ProcessOptions options;
    options.program = MIRELTA_BIN_DIR "/write_example_data_store";
    options.arguments = {project, data, MIRELTA_R_FOLDER};
    options.outputFile = m_folder.File("store-writer.txt");
    ASSERT_TRUE(writer.Start(options)) << writer.Error();
    ASSERT_TRUE(writer.WaitFor(std::chrono::seconds(120)));
    ASSERT_EQ(writer.ExitCode(), std::optional<int>(0)) << ReadText(options.outputFile);
    const std::set<std::string> before = FilesBelow(m_folder.Path());

    ASSERT_EQ(m_parts.OpenProjectFile(project), eProjectFileRead);
    EXPECT_TRUE(m_host.BoxTexts().empty()) << m_host.BoxTexts().front();
    ASSERT_NE(GetCurrentProject(), nullptr);
    EXPECT_EQ(GetCurrentProject()->GetSEAPipeline()->environments.GetAll().front().GetName(), environment);
    RunPipelineFromButton(0);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{"Pipeline complete."});
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);

    bool residualPlot = false;
    std::string calls;
    for (const std::string& path : FilesBelow(m_folder.Path()))
    {
        if (before.count(path) != 0)
            continue;
        EXPECT_EQ(path.rfind(folder.string() + "/", 0), 0u)
            << "written outside the project's folder: " << path;
        residualPlot = residualPlot || fs::path(path).filename() == "ResidualPlot1.png";
        if (fs::path(path).filename() == "ZIRAD_calls.log")
            calls += ReadText(path);
    }
    EXPECT_TRUE(residualPlot) << "no residual plot below " << folder;
    EXPECT_NE(calls.find("env=" + Deparsed(environment)), std::string::npos) << calls;
    EXPECT_EQ(InjectedFiles(m_folder.Path()), std::vector<std::string>{});
}

// The refusals of opening, each with a data file beside the fixture that an import would read:
// opening shows the refusal alone, leaves no project, and neither writes nor runs anything,
// under R nor under the engine language.
TEST_F(HostileFixturesUnderR, ControlCharactersAreRefusedOnOpeningAndNothingRuns)
{
    const struct
    {
        const char* file;
        const char* element; // the element the box names
    } cases[] = {
        {"environment_line_feed.xml", "'Environment'"},
        {"covariate_line_feed.xml", "'Covariate'"},
        {"trait_carriage_return.xml", "'Trait'"},
        {"genotype_entry_tab.xml", "'Genotypes'"},
        {"design_block_line_feed.xml", "'Blocks'"},
        {"project_name_line_feed.xml", "'MireltaProject'"},
        {"sort_trait_line_feed.xml", "'Property'"},
        {"export_file_line_feed.xml", "'Pipeline'"},
        {"session_data_file_line_feed.xml", "'Datafile'"},
        {"session_output_directory_line_end.xml", "'KORB'"},
        {"session_genotype_file_line_feed.xml", "'Genofile'"},
    };
    std::ofstream(m_folder.File("trial.csv"))
        << "Variety,Site,Rep,Block,Plot,Entry,Yield,Height,Stand\nG1,Wag2021,1,1,1,1,5.1,80,10\n";
    // Under the engine language an import would wait in the pending engine input.
    for (const bool underR : {true, false})
    {
        if (underR)
            SetStatsEngine(std::make_unique<CRStatsEngine>());
        else
            SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.file) + (underR ? " under R" : " under the engine language"));
            m_host.Clear();
            const std::string file = CopyFixture(c.file);
            const std::set<std::string> before = FilesBelow(m_folder.Path());
            EXPECT_EQ(m_parts.OpenProjectFile(file), eProjectFileRefused);
            const std::vector<std::string> boxes = m_host.BoxTexts();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("of element " + std::string(c.element) + " holds a control character: '"),
                      std::string::npos)
                << boxes[0];
            EXPECT_EQ(GetCurrentProject(), nullptr);
            EXPECT_EQ(FilesBelow(m_folder.Path()), before);
            EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
            EXPECT_EQ(GetPendingScript(), "");
            fs::remove(file);
        }
    }
    EXPECT_EQ(InjectedFiles(m_folder.Path()), std::vector<std::string>{});
}

} // namespace

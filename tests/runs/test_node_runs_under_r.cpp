// The node runs under R with the real Rscript and the ZIRAD stand-in: the run queues its jobs
// through the engine link's own dispatcher, the job queue runs them, and the stand-in's call log
// shows what reached R.

#include "core/environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_runs.h"
#include "runs/result_folders.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no exception, because a stream iterator
// on a failed stream equals the end iterator. A log that was never written therefore shows up
// below as a failed search in empty text.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class JobServices final : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject*) override { return resultsFolder; }
    void EchoToInputWindow(const std::string&) override {}
    // Pairs are appended as the jobs finish, so the list holds both their outcomes and their
    // order.
    int OnNodeFinished(int exitCode, int nodeType) override
    {
        finished.emplace_back(exitCode, nodeType);
        return 0;
    }
    std::string resultsFolder;
    std::vector<std::pair<int, int>> finished;
};

class NodeRunsUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here returns from SetUp at once; googletest then skips the test body
        // but still calls TearDown.
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        // The Rscript process inherits this variable and R adds the folder to its library search;
        // the 1 replaces a value that is already set.
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        m_services.resultsFolder = m_environment.scratch() / "results";
        fs::create_directories(m_services.resultsFolder);
        SetRJobServices(&m_services);
        InitAnalysisOptions();
        InstallNodeRuns();
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    }

    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the link no longer points
        // at m_services when that object goes away.
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    engine_test::EngineLinkEnvironment m_environment;
    JobServices m_services;
};

TEST_F(NodeRunsUnderR, TheImportAndTheFieldTrialAnalysisRunAsTwoJobs)
{
    // An environment name with both quote characters must reach R as it stands.
    const std::string environmentName = "Ede \"North\" 'x'";
    const fs::path scratch = m_environment.scratch().path();
    const fs::path output = scratch / "out";
    fs::create_directories(output);
    // The temporary stream closes at the end of this statement, so the rows are on disk before a
    // job reads them.
    std::ofstream(scratch / "trial.csv")
        << "Geno,Rep,Yield\nG1,1,5.1\nG2,1,4.8\nG1,2,5.3\nG2,2,4.9\nG3,1,4.4\nG3,2,4.6\n";

    CProject& project = *CreateCurrentProject(CProject::eSEA);
    project.SetOutputFolder(output.string());
    project.SetDataStoreFile((scratch / "store.RData").string());
    project.SetProjectFile((scratch / "trial.mirp").string());
    project.MakeTimeStamp();
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.traits.Append("Yield", true);
    const CEnvironment environment(environmentName, "", true);
    sea.environments.Add(environment);
    // The analysis works in the run's result folder, which the run commands make before the run.
    const std::string resultFolder = ResultPath(&project, environment.GetName());
    ASSERT_TRUE(CreateFolderPath(resultFolder)) << resultFolder;

    CImportNode import(
        (scratch / "trial.csv").string(), "",
        {CColumnSpec("Geno!", 1, true), CColumnSpec("Rep!", 1, true), CColumnSpec("Yield", 0, true)});
    CPhenotypicFieldTrialAnalysisNode analysis;
    // RunNode only queues the job here: true means that it was accepted, and whether R succeeded
    // is known after RunAll.
    ASSERT_TRUE(GetStatsEngine()->RunNode(&project, &import, "", 0, environment));
    ASSERT_TRUE(GetStatsEngine()->RunNode(&project, &analysis, "Yield", 1, environment));
    ASSERT_EQ(GetDispatchQueue().GetJobCount(), 2u);

    // The exception's text is kept instead of ending the test, so that the check below can print
    // R's own output beside it.
    std::string failure;
    try
    {
        GetDispatchQueue().RunAll();
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    const std::string rOutput = ReadText(fs::path(m_services.resultsFolder) / "output.txt");
    EXPECT_EQ(failure, "") << rOutput;
    // Each pair is an exit code and a node type: both jobs end with 0, first the import as type 0,
    // then the analysis as type 3.
    EXPECT_EQ(m_services.finished, (std::vector<std::pair<int, int>>{{0, 0}, {0, 3}})) << rOutput;

    const std::string importLog = ReadText(output / "ZIRAD_calls.log");
    const std::string analysisLog = ReadText(fs::path(resultFolder) / "ZIRAD_calls.log");
    EXPECT_NE(importLog.find("ST.read.csv(file=\"" + (scratch / "trial.csv").string() + "\""),
              std::string::npos)
        << importLog;
    // Without the C++ escapes the text sought is env="Ede \"North\" 'x'": the double quotes carry
    // a backslash inside the R string, while the single quotes stay bare.
    EXPECT_NE(importLog.find("env=\"Ede \\\"North\\\" 'x'\""), std::string::npos) << importLog;
    // This path is the data file's with its extension replaced, trial.csv giving trial.txt in the
    // same folder.
    EXPECT_NE(importLog.find("file.missing.traits=\"" + (scratch / "trial.txt").string() + "\""),
              std::string::npos)
        << importLog;
    EXPECT_NE(analysisLog.find("ST.run.model("), std::string::npos) << analysisLog << importLog;
    EXPECT_NE(analysisLog.find("trait=\"Yield\""), std::string::npos) << analysisLog;
    EXPECT_NE(analysisLog.find("\"Ede \\\"North\\\" 'x'\""), std::string::npos) << analysisLog;
}

} // namespace

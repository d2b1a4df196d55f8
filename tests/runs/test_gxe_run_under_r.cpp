// The whole GxE run under R with the real Rscript and the ZIRAD stand-in: the run queues each
// trait's chain, the program's job services run the jobs after the trait, and the node
// completion moves the diagram on and sets the module flags. The stand-in's call log shows which
// functions each job called, with which argument names and values.

#include "core/environments.h"
#include "core/mega_environments.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "runs/gxe_run.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/project_data_import.h"
#include "runs/result_folders.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The calls of the log in order, each as its function name.
std::vector<std::string> CalledFunctions(const std::string& log)
{
    std::vector<std::string> names;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find('(')));
    return names;
}

class GxERunUnderR : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        // The variance-covariance modelling needs pellix.
        ASSERT_TRUE(HaveRPackage(MIRELTA_PELLIX_RLIB_DIR, "pellix", "mirelta_pellix_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR ":" MIRELTA_PELLIX_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        SetRunSteps(&m_steps);
        InitAnalysisOptions();
        InstallNodeRuns();
        InstallRJobServices();
        SetStatsEngine(std::make_unique<CRStatsEngine>());

        m_scratch = m_environment.scratch().path();
        m_output = m_scratch / "out";
        fs::create_directories(m_output);
        m_environment.shell().resultsFolder = (m_scratch / "jobs").string();
        std::ofstream data(m_scratch / "trials.csv");
        data << "Env,Geno,Yield,Height\n";
        for (const char* env : {"North", "South", "East"})
            for (int g = 1; g <= 4; ++g)
                data << env << ",G" << g << "," << 4 + g * 0.3 << "," << 90 + g << "\n";
        data.close();

        CProject& project = *CreateCurrentProject(CProject::eGxE);
        project.SetDataFile((m_scratch / "trials.csv").string());
        project.SetOutputFolder(m_output.string());
        project.SetDataStoreFile((m_output / "Datastore.rData").string());
        project.SetProjectFile((m_scratch / "trials.mirp").string());
        CGxEPipeline& gxe = *project.GetGxEPipeline();
        gxe.genotypes.SetName("Geno");
        gxe.environments.SetEnvironmentFactor("Env");
        gxe.traits.Append("Yield", true);
        gxe.traits.Append("Height", true);
        for (const char* env : {"North", "South", "East"})
            gxe.environments.Add(CEnvironment(env, "", true));
        ASSERT_TRUE(ImportGxEData(&project)) << Log();
        ASSERT_EQ(GetDispatchQueue().GetJobCount(), 0u);
        m_environment.shell().stagesSet.clear();
    }

    void TearDown() override
    {
        SetRunSteps(nullptr);
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    std::string Folder() { return ResultPath(GetCurrentProject(), ""); }
    std::string Log()
    {
        return engine_test::ReadFile(Folder() + "/ZIRAD_calls.log") + "\n--- R output ---\n" +
               engine_test::ReadFile(m_environment.shell().resultsFolder + "/output.txt");
    }

    engine_test::EngineLinkEnvironment m_environment;
    CProgramRunSteps m_steps;
    run_test::RecordingRunShell m_runShell;
    fs::path m_scratch;
    fs::path m_output;
};

TEST_F(GxERunUnderR, EachTraitsChainAndReportRunAfterTheTrait)
{
    ASSERT_TRUE(RunGxEPipeline()) << Log();
    const engine_test::CRecordingShell& shell = m_environment.shell();
    EXPECT_TRUE(shell.messages.empty()) << shell.messages[0].text << "\n" << Log();
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);

    // Without an active mega-environment no mega-environment job is queued; each trait's
    // modules, then the report of all traits at the last one.
    const std::string log = engine_test::ReadFile(Folder() + "/ZIRAD_calls.log");
    std::vector<std::string> expected;
    for (int trait = 0; trait < 2; ++trait)
        expected.insert(expected.end(),
                        {"GE.summary.trait", "GE.FW", "GE.AMMI", "GE.GGE", "GE.VarComp", "GE.stability"});
    expected.insert(expected.end(), {"GE.GxESummary", "GE.GxESummary", "GE.generate.report"});
    EXPECT_EQ(CalledFunctions(log), expected) << log;
    for (const std::string trait : {"Yield", "Height"})
        for (const std::string function : {"GE.FW", "GE.AMMI", "GE.GGE", "GE.VarComp", "GE.stability"})
            EXPECT_NE(log.find(function + "(Y=<data.frame 12x4>, trait=\"" + trait +
                               "\", genotype=\"Geno\", env=\"Env\""),
                      std::string::npos)
                << function << " " << trait << "\n"
                << log;
    EXPECT_NE(log.find("GE.generate.report(trait=c(\"Yield\", \"Height\"), reportFile=\"GxE_report.html\""),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(Folder() + "/GxE_report.html"));

    // The completion of each job moves the diagram: quality control, the four modules, the
    // stability coefficients and the report after each trait.
    EXPECT_EQ(shell.stagesSet, (std::vector<std::int32_t>{1, 2, 2, 2, 2, 5, 6, 1, 2, 2, 2, 2, 5, 6}))
        << Log();
    EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(shell.statusTexts, (std::vector<std::string>{"Running: trait=Yield", "Running: trait=Height"}));

    // The jobs' scripts, as the Input window received them, are R that parses.
    ASSERT_NE(shell.inputEcho.find("GE.generate.report("), std::string::npos) << shell.inputEcho;
    const std::string scripts = (m_scratch / "scripts.r").string();
    engine_test::WriteFile(scripts, shell.inputEcho);
    const std::string command = std::string(MIRELTA_R_FOLDER "/Rscript") +
                                " --vanilla -e 'invisible(parse(file=commandArgs(TRUE)[1]))' '" + scripts +
                                "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << shell.inputEcho;
}

// An active mega-environment name queues the mega-environment job before each trait's chain.
TEST_F(GxERunUnderR, AnActiveMegaEnvironmentQueuesItsJob)
{
    CGxEPipeline& gxe = *GetCurrentProject()->GetGxEPipeline();
    gxe.megaEnvironments.AddGenerate(true);
    gxe.megaEnvironments.SetTrait("Yield");
    RunGxEStage(0, true);
    const std::string log = engine_test::ReadFile(Folder() + "/ZIRAD_calls.log");
    const std::vector<std::string> called = CalledFunctions(log);
    ASSERT_FALSE(called.empty()) << Log();
    EXPECT_EQ(called.front(), "GE.megaenvironment") << log;
    EXPECT_NE(std::find(called.begin(), called.end(), "GE.summary.trait"), called.end()) << log;
    EXPECT_EQ(std::find(called.begin(), called.end(), "GE.FW"), called.end()) << log;
}

} // namespace

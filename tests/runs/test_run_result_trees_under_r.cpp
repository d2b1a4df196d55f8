// The folder tree that a single-environment run leaves under R, with the real Rscript, the ZIRAD
// stand-in and the program's run steps, compared whole for a table of projects: one and two
// environments, with and without trials, a TVX session, environments named "X/Y" and "Combined",
// two labels of one cleaned name ("X/Y" and "X_Y"), module runs, a run that fails in its first
// environment run twice, a folder that cannot be made and an environment whose trait holds no
// values. Each tree holds every file its scripts name, no
// script names a file outside it, and the project's output folders are as before the run.

#include "core/environments.h"
#include "core/tvx_information.h"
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
#include "runs/program_run_steps.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_steps.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"
#include "tests/runs/run_test_support.h"
#include "tests/runs/run_tree_support.h"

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

struct EnvironmentCase
{
    const char* name;
    const char* trial;
};

enum class ERun
{
    eWhole,          // "Run pipeline"
    eModules,        // "Run module only" of the first two stages
    eFailingTwice,   // "Run pipeline" twice, the first environment's quality control failing
    eBlockedFolder,  // "Run pipeline" with a file where the first environment's folder goes
    eWritingNothing, // "Run pipeline", the first environment's quality control ending with 0 unwritten
};

struct TreeCase
{
    const char* name;
    std::vector<EnvironmentCase> environments;
    bool tvx;
    ERun run;
    std::vector<std::string> tree;
    // The message boxes, "<out>" standing for the output folder and "<stamp>" for the time stamp.
    std::vector<std::string> messages;
    std::string output;               // the Output window holds this
    std::vector<std::int32_t> stages; // the pipeline stages set, in order
};

void PrintTo(const TreeCase& c, std::ostream* stream)
{
    *stream << c.name;
}

using run_tree::Joined;
using run_tree::Replaced;
using run_tree::Sorted;
using Tree = run_tree::Entries;

// What a whole run writes for an environment (its folder, empty for none; E its name in file
// names) with the one trait A: the analysis, the exports and the environment's summary.
Tree EnvironmentResults(const std::string& folder, const std::string& e, std::string label = "")
{
    // The analysis's model summaries carry the environment's label, as the analysis was given it.
    if (label.empty())
        label = e;
    const std::string in = folder.empty() ? "<stamp>/" : folder + "/<stamp>/";
    Tree entries = {in,
                    in + "A_boxplot1.png",
                    in + e + "_A_means_for_qtl_analysis.csv",
                    in + "FieldTrial_Report.html",
                    in + "ResidualPlot1.png",
                    in + "Results_" + e + "_A_means.csv",
                    in + "ST_model_results1.RData",
                    in + "ZIRAD_calls.log",
                    in + "output.txt",
                    in + "output*.txt",
                    in + "rawstats.csv",
                    in + "summary.csv",
                    in + "summary_model_fixed_A_" + label + ".txt",
                    in + "summary_model_random_A_" + label + ".txt",
                    in + "summary_statistics_A.txt",
                    in + "summxlsx.csv",
                    in + "trait_means.csv",
                    in + "trait_means.xlsx",
                    in + "traits_blues_biplot.png"};
    if (!folder.empty())
        entries.push_back(folder + "/");
    return entries;
}

// The combination of several environments, which runs in the base folder.
const Tree kCombined = {"Combined/",
                        "Combined/<stamp>/",
                        "Combined/<stamp>/FieldTrial_Report.html",
                        "Combined/<stamp>/QAReport.html",
                        "Combined/<stamp>/Results_trait_means_for_qtl_analysis.csv",
                        "Combined/<stamp>/summary.csv",
                        "Combined/<stamp>/trait_means.csv",
                        "ZIRAD_calls.log"};

class RunTreesUnderR : public testing::TestWithParam<TreeCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        InitAnalysisOptions();
        InstallNodeRuns();
        InstallRJobServices();
        SetRunSteps(&m_steps);
        SetStatsEngine(std::make_unique<CRStatsEngine>());

        m_scratch = m_environment.scratch().path();
        m_output = (m_scratch / "out").string();
        fs::create_directories(m_output);
        fs::create_directories(m_scratch / "import");
    }

    void TearDown() override
    {
        GetDispatchQueue().DiscardJobsAfter(0);
        DeleteCurrentProject();
        SetStatsEngine(std::make_unique<CQuarnelStatsEngine>());
        SetRunSteps(nullptr);
        SetRJobServices(nullptr);
        SetRInstallationPath("");
    }

    // A project of the environments with the trait A, imported from a file in which the
    // environment "Dry" holds no values. The import works in a folder of its own, so that the
    // output folder holds only what the run writes.
    // Environments of trials come with a column Trial, so that each (site, trial) holds its own
    // four units and a site of two trials eight.
    void MakeProject(const TreeCase& c)
    {
        const bool trials = std::any_of(c.environments.begin(), c.environments.end(),
                                        [](const EnvironmentCase& place) { return *place.trial != '\0'; });
        // A TVX session's results go back by entry number: its data have an entry column.
        std::string csv =
            std::string(c.tvx ? "Entry," : "") + (trials ? "Geno,Env,Trial,Rep,A\n" : "Geno,Env,Rep,A\n");
        for (const EnvironmentCase& place : c.environments)
            for (const char* row : {"G1,1,5.1", "G2,1,4.8", "G1,2,5.3", "G2,2,4.9"})
            {
                std::string line = row;
                if (std::string(place.name) == "Dry")
                    line = line.substr(0, line.rfind(',')) + ",NA";
                csv += (c.tvx ? line.substr(1, 1) + "," : std::string()) + line.substr(0, 2) + "," +
                       place.name + (trials ? std::string(",") + place.trial : "") + line.substr(2) + "\n";
            }
        std::ofstream(m_scratch / "trial.csv") << csv;

        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetName("Trees");
        project.SetOutputFolder((m_scratch / "import").string());
        project.SetDataStoreFile((m_scratch / "store.RData").string());
        project.SetProjectFile((m_scratch / "trial.mirp").string());
        project.MakeTimeStamp();
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.environments.SetEnvironmentFactor("Env");
        if (trials)
            sea.environments.SetTrialFactor("Trial");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        sea.traits.Append("A", true);
        for (const EnvironmentCase& place : c.environments)
            sea.environments.Add(CEnvironment(place.name, place.trial, true));
        std::vector<CColumnSpec> columns;
        if (c.tvx)
        {
            sea.genotypes.SetEntry("Entry");
            columns.push_back(CColumnSpec("Entry!", 1, true));
        }
        columns.push_back(CColumnSpec("Geno!", 1, true));
        columns.push_back(CColumnSpec("Env!", 1, true));
        if (trials)
            columns.push_back(CColumnSpec("Trial!", 1, true));
        columns.push_back(CColumnSpec("Rep!", 1, true));
        columns.push_back(CColumnSpec("A", 0, true));
        CImportNode import((m_scratch / "trial.csv").string(), "", columns);
        ASSERT_TRUE(
            GetStatsEngine()->RunNode(&project, &import, "", 0, sea.environments.GetEnvironment(0, false)));
        ASSERT_TRUE(RunDispatchList()) << engine_test::ReadFile(
            MakeScriptPath((m_scratch / "import").string(), project.GetTimeStamp(), "") + "/output.txt");
        m_shell.messages.clear();

        project.SetOutputFolder(m_output);
        if (c.tvx)
            project.SetTVXInformation(CTVXInformation("http://tvx/api", m_output, "", 7, 1, false));
    }

    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& message : m_shell.messages)
            texts.push_back(message.text);
        return texts;
    }

    engine_test::EngineLinkEnvironment m_environment;
    run_tree::ResultsFolderShell m_shell;
    run_test::RecordingRunShell m_runShell;
    CProgramRunSteps m_steps;
    fs::path m_scratch;
    std::string m_output;
};

TEST_P(RunTreesUnderR, TheRunLeavesTheTreeOfItsFolders)
{
    const TreeCase& c = GetParam();
    MakeProject(c);
    std::string firstStamp;
    CProject& project = *GetCurrentProject();
    const std::string firstFolder =
        Replaced(project.GetSEAPipeline()->environments.GetEnvironment(0, false).GetLabel(), "/", "_");
    switch (c.run)
    {
    case ERun::eWhole:
        RunPipelineFromButton(0);
        break;
    case ERun::eModules:
        RunModuleFromButton(0);
        m_runShell.stage = 1;
        RunModuleFromButton(1);
        break;
    case ERun::eFailingTwice:
        fs::create_directories(m_output + "/" + firstFolder);
        std::ofstream(m_output + "/" + firstFolder + "/ZIRAD_exit_codes.txt") << "ST.summary.trait 1\n";
        RunPipelineFromButton(0);
        EXPECT_EQ(project.GetOutputFolder(), m_output);
        EXPECT_EQ(project.GetRunOutputFolder(), "");
        firstStamp = project.GetTimeStamp();
        // A new time stamp for the second run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        RunPipelineFromButton(0);
        break;
    case ERun::eBlockedFolder:
        std::ofstream(m_output + "/" + firstFolder) << "not a folder\n";
        RunPipelineFromButton(0);
        break;
    case ERun::eWritingNothing:
        // The job logs its call and ends with 0 before it writes a file.
        fs::create_directories(m_output + "/" + firstFolder);
        std::ofstream(m_output + "/" + firstFolder + "/ZIRAD_exit_codes.txt") << "ST.summary.trait 0\n";
        RunPipelineFromButton(0);
        break;
    }
    const std::string stamp = project.GetTimeStamp();
    Tree tree;
    for (const std::string& entry : run_tree::Tree(m_output, stamp))
        tree.push_back(firstStamp.empty() ? entry : Replaced(entry, firstStamp, "<first stamp>"));
    tree = Sorted(tree);
    EXPECT_EQ(tree, c.tree) << run_tree::Listed(tree);

    // The combined quality-assurance page links each environment's own results folder.
    if (std::find(c.tree.begin(), c.tree.end(), "Combined/<stamp>/QAReport.html") != c.tree.end())
        run_tree::ExpectCombinedPageLinks(CombinedResultPath(&project) + "/QAReport.html", m_output, stamp,
                                          tree, c.environments.size());

    std::vector<std::string> expectedMessages;
    for (const std::string& text : c.messages)
        expectedMessages.push_back(Replaced(Replaced(text, "<out>", m_output), "<stamp>", stamp));
    EXPECT_EQ(Messages(), expectedMessages) << m_runShell.output;
    EXPECT_NE(m_runShell.output.find(c.output), std::string::npos) << m_runShell.output;
    // The stage moves on only as far as the results go, and the run is stored as complete only
    // when it says so.
    EXPECT_EQ(m_shell.stagesSet, c.stages);
    const bool complete = std::find(c.messages.begin(), c.messages.end(),
                                    std::string(kPipelineCompleteText)) != c.messages.end();
    EXPECT_EQ(std::find(m_shell.stagesStored.begin(), m_shell.stagesStored.end(), 300) !=
                  m_shell.stagesStored.end(),
              complete);

    // Each environment is analysed on its own four units: a site's trials are never pooled.
    for (const std::string& entry : tree)
    {
        const bool summary = entry.find("/summary_statistics_A.txt") != std::string::npos ||
                             entry.find("/summary_model_fixed_A_") != std::string::npos;
        const std::string file =
            m_output + "/" + Replaced(Replaced(entry, "<first stamp>", firstStamp), "<stamp>", stamp);
        if (summary)
        {
            EXPECT_NE(engine_test::ReadFile(file).find("Number of values:  4\n"), std::string::npos)
                << entry << ":\n"
                << engine_test::ReadFile(file);
        }
    }

    // The project's folders are as before the run (a TVX session keeps the folder of its last
    // environment); nothing is left queued.
    EXPECT_EQ(project.GetOutputFolder(), c.tvx ? m_output + "/" + firstFolder : m_output);
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);

    // Every path below the scratch folder that a script names lies in the tree or is one of the
    // project's own files; after a run that went through, every file a script names is there.
    const bool wentThrough = c.run == ERun::eWhole && c.output.empty();
    for (const std::string& path : run_tree::PathsNamedBelow(m_shell.inputEcho, m_scratch.string()))
    {
        if (path.rfind(m_output + "/", 0) == 0 || path == m_output)
        {
            EXPECT_TRUE(!wentThrough || fs::exists(path)) << path;
            continue;
        }
        EXPECT_TRUE(
            path == (m_scratch / "store.RData").string() || path == (m_scratch / "trial.txt").string() ||
            path.rfind((m_scratch / "import").string(), 0) == 0 || path == (m_scratch / "trial.csv").string())
            << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Projects, RunTreesUnderR,
    testing::Values(
        TreeCase{"OneEnvironment",
                 {{"Ede", ""}},
                 false,
                 ERun::eWhole,
                 Sorted(EnvironmentResults("", "Ede")),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5}},
        TreeCase{"TwoEnvironments",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("E1", "E1"), EnvironmentResults("E2", "E2"), kCombined}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        TreeCase{"TwoEnvironmentsWithTrials",
                 {{"North", "T1"}, {"South", "T2"}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("North - T1", "North", "North - T1"),
                         EnvironmentResults("South - T2", "South", "South - T2"), kCombined}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        TreeCase{"TwoTrialsOfOneSite",
                 {{"Ede", "T1"}, {"Ede", "T2"}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("Ede - T1", "Ede", "Ede - T1"),
                         EnvironmentResults("Ede - T2", "Ede", "Ede - T2"), kCombined}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        TreeCase{"TvxSessionWithATrial",
                 {{"North", "T1"}},
                 true,
                 ERun::eWhole,
                 Joined({EnvironmentResults("North - T1", "North", "North - T1"),
                         {"TVXOutlier_7_1.csv", "TVXOutput_7_1.csv", "TVXSummary_7_1.csv"}}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5}},
        TreeCase{"AnEnvironmentNamedWithASlash",
                 {{"X/Y", ""}, {"E2", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("X_Y", "X_Y"), EnvironmentResults("E2", "E2"), kCombined}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        // Two labels of one cleaned name: the changed one gets another folder.
        TreeCase{"TwoLabelsOfOneFolderName",
                 {{"X/Y", ""}, {"X_Y", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("X_Y_", "X_Y"), EnvironmentResults("X_Y", "X_Y"), kCombined}),
                 {kPipelineCompleteText},
                 "",
                 {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        TreeCase{
            "AnEnvironmentNamedCombined",
            {{"Combined", ""}, {"E2", ""}},
            false,
            ERun::eWhole,
            Joined({EnvironmentResults("Combined_", "Combined"), EnvironmentResults("E2", "E2"), kCombined}),
            {kPipelineCompleteText},
            "",
            {1, 2, 4, 3, 5, 1, 2, 4, 3, 5}},
        // Quality control, then the analysis, of the first environment, in its folder.
        TreeCase{"ModuleRuns",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eModules,
                 Sorted({"E1/", "E1/<stamp>/", "E1/<stamp>/A_boxplot1.png", "E1/<stamp>/ResidualPlot1.png",
                         "E1/<stamp>/ST_model_results1.RData", "E1/<stamp>/ZIRAD_calls.log",
                         "E1/<stamp>/output.txt", "E1/<stamp>/output*.txt",
                         "E1/<stamp>/summary_model_fixed_A_E1.txt",
                         "E1/<stamp>/summary_model_random_A_E1.txt", "E1/<stamp>/summary_statistics_A.txt"}),
                 {},
                 "",
                 {1, 2}},
        // Each run stops at the first job; the second does not nest its folder in the first's.
        TreeCase{"FailingInTheFirstEnvironmentTwice",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eFailingTwice,
                 // The failed jobs wrote no output: their empty output files go.
                 Sorted({"E1/", "E1/<first stamp>/", "E1/<first stamp>/ZIRAD_calls.log", "E1/<stamp>/",
                         "E1/<stamp>/ZIRAD_calls.log", "E1/ZIRAD_exit_codes.txt"}),
                 {"Failed to run the quality control node.", "Failed to run the quality control node."},
                 "",
                 {}},
        TreeCase{"AFolderThatCannotBeMade",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eBlockedFolder,
                 {"E1"},
                 {"Cannot create output location folder.\n<out>/E1/<stamp>"},
                 "",
                 {}},
        // A job that ends with 0 without its results stops the run with one box naming them.
        TreeCase{"AJobThatWritesNothing",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eWritingNothing,
                 // R wrote no output: the run's empty output files go, the stand-in's call log stays.
                 Sorted({"E1/", "E1/<stamp>/", "E1/<stamp>/ZIRAD_calls.log", "E1/ZIRAD_exit_codes.txt"}),
                 {"The quality control node ended without writing its "
                  "results:\n<out>/E1/<stamp>/summary_statistics_A.txt"},
                 "",
                 {}},
        // The environment whose trait holds no values has its summary but no means to combine.
        TreeCase{
            "AnEnvironmentWithoutValues",
            {{"E1", ""}, {"Dry", ""}},
            false,
            ERun::eWhole,
            Joined({EnvironmentResults("E1", "E1"),
                    kCombined,
                    {"Dry/", "Dry/<stamp>/", "Dry/<stamp>/FieldTrial_Report.html",
                     "Dry/<stamp>/ZIRAD_calls.log", "Dry/<stamp>/output.txt", "Dry/<stamp>/output*.txt",
                     "Dry/<stamp>/rawstats.csv", "Dry/<stamp>/summxlsx.csv", "Dry/<stamp>/trait_means.csv",
                     "Dry/<stamp>/trait_means.xlsx", "Dry/<stamp>/traits_blues_biplot.png"}}),
            {kPipelineCompleteText},
            "Environment Dry produced no results and is left out of the combined results.\n",
            {1, 2, 4, 3, 5}}),
    [](const testing::TestParamInfo<TreeCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace

// The folder tree that a single-environment run leaves under the engine, against the stand-in
// engine server QUARNSERVER with the real node runs and the program's run steps, compared whole
// for a table of projects: one and two environments, with and without trials, a TVX session,
// environments named "X/Y" and "Combined", two labels of one cleaned name, module runs, a run
// whose builder fails in its first environment run twice, an environment whose trait holds no
// values (the stored data carry their values, so the server skips that environment's exports),
// and a folder that cannot be made. The program makes the folders and the
// server writes the graphs; every path the scripts name lies in a folder of the tree, and the
// project's output folder is as before the run.

#include "core/environments.h"
#include "core/tvx_information.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/script_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_steps.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"
#include "tests/runs/run_tree_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using run_tree::Joined;
using run_tree::Replaced;
using run_tree::Sorted;
using Tree = run_tree::Entries;

struct EnvironmentCase
{
    const char* name;
    const char* trial;
};

enum class ERun
{
    eWhole,          // "Run pipeline"
    eModules,        // "Run module only" of the first two stages
    eFailingTwice,   // "Run pipeline" twice, the export's builder refusing its input
    eBlockedFolder,  // "Run pipeline" with a file where the first environment's folder goes
    eNoOutputFolder, // "Run pipeline" of a project without an output folder
};

// The export's refusal of the excluded-trait list that the failing runs plant.
constexpr const char* kExportRefusal =
    "The export results module cannot run for environment 'E1', trait 'A': "
    "Invalid data: the list of traits without values cannot be \"not a list\".";

struct TreeCase
{
    const char* name;
    std::vector<EnvironmentCase> environments;
    bool tvx;
    ERun run;
    Tree tree;
    // The message boxes, "<out>" standing for the output folder and "<stamp>" for the time stamp.
    std::vector<std::string> messages;
    std::string output; // the Output window holds this
};

void PrintTo(const TreeCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// What a whole engine run leaves for an environment (its folder, empty for none; E its name in
// file names) with the one trait A: the graphs of quality control and analysis, the outlier
// files, the report page, the result tables and the environment's summaries. The copy of its
// workbook that the combined results' BLUPs sheet is made from ("BLUPsToCombine.xlsx") is
// deleted by the combination once read, and at once when no combination follows: it never
// stays.
Tree EnvironmentResults(const std::string& folder, const std::string& e)
{
    const std::string in = folder.empty() ? "<stamp>/" : folder + "/<stamp>/";
    Tree entries = {in,
                    in + "A_boxplot001.png",
                    in + e + "_A_means_for_qtl_analysis.csv",
                    in + "FieldTrial_report.htm",
                    in + "QAReport.csv",
                    in + "QAReportResidual.csv",
                    in + "ResidualPlot1.png",
                    in + "Results_" + e + "_A_means.csv",
                    in + "Results_" + e + "_A_means.xlsx",
                    in + "SummaryGenetic.csv",
                    in + "SummaryRaw.csv"};
    if (!folder.empty())
        entries.push_back(folder + "/");
    return entries;
}

// The combined results, and the summary of the traits beside the folders. The summaries of the
// environments ("Summary_traits_<n>.csv") are deleted once joined into it, and the table of BLUEs
// once added to the workbook as its sheet.
const Tree kCombined = {"Combined/",
                        "Combined/<stamp>/",
                        "Combined/<stamp>/FieldTrial_report.htm",
                        "Combined/<stamp>/QAReport.html",
                        "Combined/<stamp>/Results_trait_means.csv",
                        "Combined/<stamp>/Results_trait_means.xlsx",
                        "Combined/<stamp>/Results_trait_means_for_qtl_analysis.csv",
                        "Combined/<stamp>/SummaryGenetic.csv",
                        "Combined/<stamp>/SummaryRaw.csv",
                        "Summary_traits.csv"};

class RunTreesWithTheEngineServer : public testing::TestWithParam<TreeCase>
{
protected:
    RunTreesWithTheEngineServer()
    {
        InstallNodeRuns();
        SetRunSteps(&m_steps);
    }
    ~RunTreesWithTheEngineServer() override
    {
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.Listen());
        InitAnalysisOptions();
        m_output = m_environment.scratch() / "out";
        fs::create_directories(m_output);
    }

    CProject& MakeProject(const TreeCase& c)
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetName("Trees");
        project.SetOutputFolder(m_output);
        project.SetDataStoreFile(m_environment.scratch() / "store.qsv");
        if (c.tvx)
            project.SetTVXInformation(CTVXInformation("http://tvx.test/api", m_output, "", 7, 1, false));
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        // Data from a TVX session are keyed on entry numbers.
        if (c.tvx)
            sea.genotypes.SetEntry("Entry");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        sea.design.SetPlotNo("Plot");
        sea.traits.Append("A", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.SetTrialFactor("Trial");
        for (const EnvironmentCase& place : c.environments)
            sea.environments.Add(CEnvironment(place.name, place.trial, true));
        // The data an earlier session imported and stored, which each run retrieves: two plots
        // of each environment, whose trait has values unless the environment is called "Dry".
        const std::vector<std::string> columns = sea.GetUsedColumnNames();
        std::string data;
        for (std::size_t i = 0; i < columns.size(); ++i)
            data += (i == 0 ? "" : ",") + columns[i];
        data += "\n";
        int plot = 0;
        for (const EnvironmentCase& place : c.environments)
            for (int rep = 1; rep <= 2; ++rep)
            {
                ++plot;
                for (std::size_t i = 0; i < columns.size(); ++i)
                {
                    const std::string& column = columns[i];
                    std::string cell = column == "Env"     ? std::string(place.name)
                                       : column == "Trial" ? std::string(place.trial)
                                       : column == "A"     ? (std::string(place.name) == "Dry" ? "" : "5.1")
                                                           : std::to_string(column == "Rep" ? rep : plot);
                    data += (i == 0 ? "" : ",") + cell;
                }
                data += "\n";
            }
        const std::string dataFile = m_environment.scratch() / "stored.csv";
        std::ofstream(dataFile) << data;
        engine_test::WriteStoredData(project.GetDataStoreFile(), columns, dataFile);
        return project;
    }

    // Takes the server's answers until the condition holds, then a little more.
    template <class Condition> bool WaitFor(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            m_server.client().ProcessPending(20ms);
        for (int round = 0; round < 10; ++round)
            m_server.client().ProcessPending(20ms);
        return condition();
    }

    bool Completed()
    {
        return std::find(m_shell.stagesStored.begin(), m_shell.stagesStored.end(), 300) !=
               m_shell.stagesStored.end();
    }

    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& message : m_shell.messages)
            texts.push_back(message.text);
        return texts;
    }

    engine_test::EngineLinkEnvironment m_environment{MIRELTA_BIN_DIR};
    run_tree::ResultsFolderShell m_shell;
    run_test::RecordingRunShell m_runShell;
    engine_test::ServerEndpoint m_server; // last, so that its stopper runs first
    CProgramRunSteps m_steps;
    std::string m_output;
};

TEST_P(RunTreesWithTheEngineServer, TheRunLeavesTheTreeOfItsFolders)
{
    const TreeCase& c = GetParam();
    CProject& project = MakeProject(c);
    const std::string firstFolder =
        Replaced(project.GetSEAPipeline()->environments.GetEnvironment(0, false).GetLabel(), "/", "_");
    std::string firstStamp;
    switch (c.run)
    {
    case ERun::eWhole:
        RunPipelineFromButton(0);
        ASSERT_TRUE(WaitFor([&] { return Completed(); })) << m_shell.output;
        break;
    case ERun::eModules:
        RunModuleFromButton(0);
        ASSERT_TRUE(WaitFor([&] { return !m_shell.stagesSet.empty() && m_shell.stagesSet.back() == 1; }))
            << m_shell.output;
        m_runShell.stage = 1;
        RunModuleFromButton(1);
        ASSERT_TRUE(WaitFor([&] { return !m_shell.stagesSet.empty() && m_shell.stagesSet.back() == 2; }))
            << m_shell.output;
        m_runShell.stage = 2;
        RunModuleFromButton(2);
        ASSERT_TRUE(WaitFor([&] { return !m_shell.stagesSet.empty() && m_shell.stagesSet.back() == 3; }))
            << m_shell.output;
        break;
    case ERun::eFailingTwice:
    {
        // The export refuses an excluded-trait list of another form.
        CTVXInformation tvx = project.GetTVXInformation();
        tvx.SetExcludedTraits("not a list");
        project.SetTVXInformation(tvx);
        RunPipelineFromButton(0);
        EXPECT_EQ(project.GetOutputFolder(), m_output);
        EXPECT_EQ(GetPendingScript(), "");
        firstStamp = project.GetTimeStamp();
        std::this_thread::sleep_for(1100ms);
        RunPipelineFromButton(0);
        break;
    }
    case ERun::eBlockedFolder:
        std::ofstream(m_output + "/" + firstFolder) << "not a folder\n";
        RunPipelineFromButton(0);
        break;
    case ERun::eNoOutputFolder:
        project.SetOutputFolder("");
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
    EXPECT_EQ(Messages(), expectedMessages);
    EXPECT_NE(m_runShell.output.find(c.output), std::string::npos) << m_runShell.output;

    // The project's folders are as before the run (a TVX session keeps the folder of its last
    // environment), and a run that ended early left nothing for the engine.
    const std::string before = c.run == ERun::eNoOutputFolder ? std::string() : m_output;
    EXPECT_EQ(project.GetOutputFolder(), c.tvx ? m_output + "/" + firstFolder : before);
    // A run that went through keeps its run output folder (none in a TVX session); one that ended
    // early gives it back.
    const bool wentThrough = (c.run == ERun::eWhole || c.run == ERun::eModules) && !c.tvx;
    EXPECT_EQ(project.GetRunOutputFolder(), wentThrough ? before : "");
    EXPECT_EQ(GetPendingScript(), "");

    // Every path below the scratch folder that the scripts the engine got name is in a folder of
    // the tree, or is the data store.
    const std::string scratch = m_environment.scratch().path();
    for (const std::string& path : run_tree::PathsNamedBelow(m_shell.output, scratch))
    {
        if (path == project.GetDataStoreFile() || path == m_output)
            continue;
        ASSERT_EQ(path.rfind(m_output + "/", 0), 0u) << path;
        const std::string relative = Replaced(path.substr(m_output.size() + 1), stamp, "<stamp>");
        const std::size_t slash = relative.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
        EXPECT_TRUE(folder.empty() || std::find(tree.begin(), tree.end(), folder) != tree.end()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Projects, RunTreesWithTheEngineServer,
    testing::Values(
        TreeCase{"OneEnvironment",
                 {{"Ede", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("", "Ede"), {"Summary_traits.csv"}}),
                 {kPipelineCompleteText},
                 ""},
        TreeCase{"TwoEnvironments",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("E1", "E1"), EnvironmentResults("E2", "E2"), kCombined}),
                 {kPipelineCompleteText},
                 ""},
        TreeCase{"TwoEnvironmentsWithTrials",
                 {{"North", "T1"}, {"South", "T2"}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("North - T1", "North"), EnvironmentResults("South - T2", "South"),
                         kCombined}),
                 {kPipelineCompleteText},
                 ""},
        TreeCase{
            "TvxSessionWithATrial",
            {{"North", "T1"}},
            true,
            ERun::eWhole,
            Joined({EnvironmentResults("North - T1", "North"), {"TVXOutput_7_1.csv", "TVXSummary_7_1.csv"}}),
            {kPipelineCompleteText},
            ""},
        TreeCase{"AnEnvironmentNamedWithASlash",
                 {{"X/Y", ""}, {"E2", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("X_Y", "X_Y"), EnvironmentResults("E2", "E2"), kCombined}),
                 {kPipelineCompleteText},
                 ""},
        // Two labels of one cleaned name: the changed one gets another folder.
        TreeCase{"TwoLabelsOfOneFolderName",
                 {{"X/Y", ""}, {"X_Y", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("X_Y_", "X_Y"), EnvironmentResults("X_Y", "X_Y"), kCombined}),
                 {kPipelineCompleteText},
                 ""},
        TreeCase{
            "AnEnvironmentNamedCombined",
            {{"Combined", ""}, {"E2", ""}},
            false,
            ERun::eWhole,
            Joined({EnvironmentResults("Combined_", "Combined"), EnvironmentResults("E2", "E2"), kCombined}),
            {kPipelineCompleteText},
            ""},
        // Quality control, analysis and export of the first environment, one module at a time: the
        // export's workbook copy, which only the combination reads, is gone.
        TreeCase{
            "ModuleRuns",
            {{"E1", ""}, {"E2", ""}},
            false,
            ERun::eModules,
            Sorted({"E1/", "E1/<stamp>/", "E1/<stamp>/A_boxplot001.png", "E1/<stamp>/QAReport.csv",
                    "E1/<stamp>/QAReportResidual.csv", "E1/<stamp>/ResidualPlot1.png",
                    "E1/<stamp>/Results_E1_A_means.csv", "E1/<stamp>/Results_E1_A_means.xlsx",
                    "E1/<stamp>/SummaryGenetic.csv", "E1/<stamp>/SummaryRaw.csv", "Summary_traits_1.csv"}),
            {},
            ""},
        // Each run ends at the export with the builder's text, and gives back the folders it made.
        TreeCase{"FailingInTheFirstEnvironmentTwice",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eFailingTwice,
                 {},
                 {kExportRefusal, kExportRefusal},
                 ""},
        TreeCase{"AFolderThatCannotBeMade",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eBlockedFolder,
                 {"E1"},
                 {"Cannot create output location folder.\n<out>/E1/<stamp>"},
                 ""},
        // The environment whose trait holds no values has no means to combine, and the Output
        // window says so.
        TreeCase{"AnEnvironmentWithoutValues",
                 {{"E1", ""}, {"Dry", ""}},
                 false,
                 ERun::eWhole,
                 Joined({EnvironmentResults("E1", "E1"),
                         kCombined,
                         {"Dry/", "Dry/<stamp>/", "Dry/<stamp>/A_boxplot001.png",
                          "Dry/<stamp>/FieldTrial_report.htm", "Dry/<stamp>/QAReport.csv",
                          "Dry/<stamp>/ResidualPlot1.png"}}),
                 {kPipelineCompleteText},
                 "Environment Dry produced no results and is left out of the combined results.\n"},
        TreeCase{"NoOutputFolder",
                 {{"E1", ""}, {"E2", ""}},
                 false,
                 ERun::eNoOutputFolder,
                 {},
                 {kNoOutputFolderText},
                 ""}),
    [](const testing::TestParamInfo<TreeCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace

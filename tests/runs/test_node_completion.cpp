// What the node completion makes of a finished R job, found through the run state: the folder,
// trait and environment of the job, the diagram, the Output window and the graph list.

#include "core/environments.h"
#include "core/exceptions.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/node_completion.h"
#include "runs/result_folders.h"
#include "runs/run_state.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Each test builds a project, puts files where a job would have left them, and calls
// OnNodeFinished with an exit code and a node type. The effects are then read from two recorders:
// the engine shell holds stages, graph pages and quality reports, and the run shell holds inserted
// files, output text and button states.
class NodeCompletionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests count on the default settings, for example for which graphs are listed, so the
        // options are set up before each one.
        InitAnalysisOptions();
        m_output = m_environment.scratch() / "out";
        m_steps.queueMarkers = false;
    }
    void TearDown() override
    {
        // The run positions are set through free functions and outlive the fixture. Without the
        // reset a test that moves them would change which trait or environment the next test works
        // on.
        SetRunTraitIndex(0);
        SetRunEnvironmentIndex(0);
    }

    CProject& MakeProject(std::int32_t kind)
    {
        // This replaces the current project, which OnNodeFinished works on. The output folder and
        // time stamp must be in place before a test asks for ResultPath, because the expected file
        // names are built from its answer.
        CProject& project = *CreateCurrentProject(kind);
        project.SetOutputFolder(m_output);
        project.MakeTimeStamp();
        return project;
    }

    // Writes the files a job wrote, making their folders.
    static void Wrote(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
        {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path) << "result\n";
        }
    }

    bool Listed(const std::string& path)
    {
        // Paths are compared as exact text, so a test has to spell a graph's path just as the
        // completion builds it.
        const std::vector<std::string>& graphs = GetCurrentProject()->GetGraphList().GetPaths();
        return std::find(graphs.begin(), graphs.end(), path) != graphs.end();
    }

    engine_test::EngineLinkEnvironment m_environment;
    run_test::RecordingRunSteps m_steps;
    run_test::RecordingRunShell m_runShell;
    std::string m_output;
};

// Two of the three traits are active. Run position 1 counts active traits from zero, so it skips X
// and means B, which is why the expected files carry that name.
TEST_F(NodeCompletionTest, GxEQualityControlShowsAndDeletesTheGroupingAndNumbersTheGraphsByTrait)
{
    CProject& project = MakeProject(CProject::eGxE);
    project.GetGxEPipeline()->traits.Append("A", true);
    project.GetGxEPipeline()->traits.Append("X", false);
    project.GetGxEPipeline()->traits.Append("B", true);
    const std::string folder = ResultPath(&project, "");
    ASSERT_TRUE(CreateFolderPath(folder));
    // The grouping belongs to the whole run and has no trait in its name, unlike the summary
    // statistics, so it is written apart from the files of trait B.
    std::ofstream(folder + "/GE_grouping.txt") << "groups\n";
    Wrote({folder + "/GE_summary_statistics_B.txt"});
    SetRunTraitIndex(1);

    EXPECT_EQ(OnNodeFinished(0, 2), 0);
    // The whole list is compared, which fixes the order as well: the grouping is shown before the
    // statistics of the trait.
    EXPECT_EQ(m_runShell.insertedFiles, (std::vector<std::string>{folder + "/GE_grouping.txt",
                                                                  folder + "/GE_summary_statistics_B.txt"}));
    // The completion removes the grouping once it is shown. This is what keeps the second job
    // below from showing it again.
    EXPECT_FALSE(fs::exists(folder + "/GE_grouping.txt"));
    EXPECT_EQ(m_runShell.buttonStates,
              (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(m_environment.shell().stagesSet, std::vector<std::int32_t>{1});
    // The default settings ask for the correlation heat map and the scatter matrix.
    EXPECT_TRUE(Listed(folder + "/B_heatmap2.png"));
    // The 2 in the name is the zero-based run position 1 plus one, so the inactive X uses up no
    // number. The test writes no heat map or scatter plot, so their listing does not depend on the
    // files being on disk.
    EXPECT_TRUE(Listed(folder + "/B_scatterplot2.png"));
    EXPECT_FALSE(Listed(folder + "/B_boxplot2.png"));
    EXPECT_EQ(m_environment.shell().graphPagesShown, 1);

    // A second job shows the grouping only when R writes it again.
    m_runShell.insertedFiles.clear();
    // The statistics of B are still on disk and are shown again. The recorder was cleared first
    // because it keeps adding to its list.
    OnNodeFinished(0, 2);
    EXPECT_EQ(m_runShell.insertedFiles, std::vector<std::string>{folder + "/GE_summary_statistics_B.txt"});
}

// For node type 8 a missing result is not refused with an exception. The completion writes an
// explanation to the output, inserts no file, and still sets a button state and stage 2.
TEST_F(NodeCompletionTest, GxEVarianceModellingWithoutItsFileNamesThePellixEngine)
{
    CProject& project = MakeProject(CProject::eGxE);
    project.GetGxEPipeline()->traits.Append("A", true);
    OnNodeFinished(0, 8);
    EXPECT_EQ(m_runShell.output,
              "\nModelling genetic variance and covariance\n\nCannot perform variance-covariance "
              "modelling as unable to locate the pellix engine.\n\n");
    EXPECT_TRUE(m_runShell.insertedFiles.empty());
    EXPECT_EQ(m_runShell.buttonStates, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(m_environment.shell().stagesSet, std::vector<std::int32_t>{2});
}

// North is inactive, so the active environments are South and West, and the position is counted
// among these two. A completion that counted all three would look for North's files.
TEST_F(NodeCompletionTest, SingleEnvironmentAnalysisUsesTheEnvironmentBeingRun)
{
    CProject& project = MakeProject(CProject::eSEA);
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.traits.Append("Yield", true);
    sea.environments.Add(CEnvironment("North", "", false));
    sea.environments.Add(CEnvironment("South", "", true));
    sea.environments.Add(CEnvironment("West", "", true));

    // A negative position counts as the first active environment.
    SetRunEnvironmentIndex(-1);
    // With more than one active environment the results lie in a folder for the environment, so
    // the expected path is built with the label South.
    const std::string south = ResultPath(&project, "South");
    Wrote({south + "/summary_model_random_Yield_South.txt", south + "/summary_model_fixed_Yield_South.txt",
           south + "/ResidualPlot1.png"});
    OnNodeFinished(0, 3);
    // The model with random genotypes comes before the one with fixed genotypes, and the residual
    // plot is not among the inserted text files.
    EXPECT_EQ(m_runShell.insertedFiles,
              (std::vector<std::string>{south + "/summary_model_random_Yield_South.txt",
                                        south + "/summary_model_fixed_Yield_South.txt"}));
    ASSERT_EQ(m_environment.shell().qaReports.size(), 1u);
    EXPECT_EQ(m_environment.shell().qaReports[0].folder, south);
    EXPECT_EQ(m_environment.shell().qaReports[0].label, "South");
    // A finished analysis asks for the residuals to be merged into the report and not the
    // outliers. The quality control in ExitCodesDecideWhatIsShown asks for the outliers.
    EXPECT_FALSE(m_environment.shell().qaReports[0].mergeOutliers);
    EXPECT_TRUE(m_environment.shell().qaReports[0].mergeResiduals);
    EXPECT_EQ(m_environment.shell().stagesSet, std::vector<std::int32_t>{2});
}

TEST_F(NodeCompletionTest, OneEnvironmentShowsTheFirstEnvironmentsFilesWhateverThePosition)
{
    CProject& project = MakeProject(CProject::eSEA);
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.traits.Append("Yield", true);
    sea.environments.Add(CEnvironment("Ede", "", true));
    // Position 4 lies past the end of a list with one environment. The completion must still find
    // Ede rather than fail or build a name without an environment.
    SetRunEnvironmentIndex(4);
    // A single environment has no folder of its own, so the empty label gives the folder of the
    // run itself.
    const std::string folder = ResultPath(&project, "");
    ASSERT_TRUE(CreateFolderPath(folder));
    std::ofstream(folder + "/ResidualPlot1.png") << "png";
    Wrote({folder + "/summary_model_random_Yield_Ede.txt", folder + "/summary_model_fixed_Yield_Ede.txt"});
    OnNodeFinished(0, 3);
    EXPECT_EQ(m_runShell.insertedFiles,
              (std::vector<std::string>{folder + "/summary_model_random_Yield_Ede.txt",
                                        folder + "/summary_model_fixed_Yield_Ede.txt"}));
    EXPECT_TRUE(Listed(folder + "/ResidualPlot1.png"));
}

// A job that ended with 0 but left out results its script names is refused with one message that
// names the node and every missing file; nothing is shown and the stage stays.
TEST_F(NodeCompletionTest, AJobWithoutItsResultsIsRefusedNamingThem)
{
    // The first entries of a case's files, as many as written says, are put on disk and the rest
    // must be named as missing. With three files and written at 2, only ResidualPlot1.png is
    // reported.
    const struct
    {
        const char* name;
        std::int32_t kind;
        int nodeType;
        const char* node;
        std::vector<std::string> files; // in the results folder
        std::size_t written;            // how many of them the job wrote
    } cases[] = {
        {"quality control, nothing written",
         CProject::eSEA,
         2,
         "quality control",
         {"summary_statistics_Yield.txt"},
         0},
        {"analysis, nothing written",
         CProject::eSEA,
         3,
         "field trial analysis",
         {"summary_model_random_Yield_Ede.txt", "summary_model_fixed_Yield_Ede.txt", "ResidualPlot1.png"},
         0},
        {"analysis, the plot left out",
         CProject::eSEA,
         3,
         "field trial analysis",
         {"summary_model_random_Yield_Ede.txt", "summary_model_fixed_Yield_Ede.txt", "ResidualPlot1.png"},
         2},
        {"GxE quality control", CProject::eGxE, 2, "quality control", {"GE_summary_statistics_Yield.txt"}, 0},
        {"export of the results", CProject::eSEA, 4, "export results", {"Results_Ede_Yield_means.csv"}, 0},
        {"export for QTL analysis",
         CProject::eSEA,
         11,
         "export results for QTL analysis",
         {"Ede_Yield_means_for_qtl_analysis.csv"},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorders live as long as the test, so they are emptied for each case. Otherwise the
        // effects of the accepted job at the end of one case would fail the emptiness checks of
        // the next.
        m_environment.shell().stagesSet.clear();
        m_runShell.insertedFiles.clear();
        CProject& project = MakeProject(c.kind);
        if (c.kind == CProject::eSEA)
        {
            project.GetSEAPipeline()->traits.Append("Yield", true);
            project.GetSEAPipeline()->environments.Add(CEnvironment("Ede", "", true));
        }
        else
            project.GetGxEPipeline()->traits.Append("Yield", true);
        const std::string folder = ResultPath(&project, "");
        fs::remove_all(folder); // the case before may have written into the folder of this second
        std::vector<std::string> paths;
        for (const std::string& file : c.files)
            paths.push_back(folder + "/" + file);
        Wrote(std::vector<std::string>(paths.begin(), paths.begin() + static_cast<long>(c.written)));
        // The expected message lists the missing files in table order, each on a new line with its
        // full path, so a completion that stopped at the first missing file would not match.
        std::string missing;
        for (std::size_t i = c.written; i < paths.size(); ++i)
            missing += "\n" + paths[i];
        try
        {
            OnNodeFinished(0, c.nodeType);
            // This is reached only when the call returns without throwing. ADD_FAILURE does not
            // end the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const CQXException& refused)
        {
            EXPECT_EQ(std::string(refused.what()),
                      "The " + std::string(c.node) + " node ended without writing its results:" + missing);
        }
        // Both lists being empty shows that the files are checked before anything is shown or any
        // stage is set, so a refusal leaves no half-finished completion behind.
        EXPECT_TRUE(m_environment.shell().stagesSet.empty());
        EXPECT_TRUE(m_runShell.insertedFiles.empty());

        // With every file written the same job goes through.
        Wrote(paths);
        // The same project and run positions are used again, so a refusal must not leave anything
        // that blocks a later completion of the same node.
        EXPECT_EQ(OnNodeFinished(0, c.nodeType), 0);
        EXPECT_FALSE(m_environment.shell().stagesSet.empty());
    }
}

// The first part varies the exit code for node type 2, and the second keeps exit code 0 and varies
// the node type. A nonzero code is handed back unchanged in each case tried.
TEST_F(NodeCompletionTest, ExitCodesDecideWhatIsShown)
{
    CProject& project = MakeProject(CProject::eSEA);
    project.GetSEAPipeline()->traits.Append("Yield", true);
    project.GetSEAPipeline()->environments.Add(CEnvironment("Ede", "", true));

    // Code 3 is the one failure handled here: it prints a message about the trait and still asks
    // for a quality report with the outliers merged, but sets no stage.
    EXPECT_EQ(OnNodeFinished(3, 2), 3);
    EXPECT_EQ(m_runShell.output, "Trait does not contain any values.\n\n");
    ASSERT_EQ(m_environment.shell().qaReports.size(), 1u);
    EXPECT_TRUE(m_environment.shell().qaReports[0].mergeOutliers);

    // Failures show nothing here: the queue reports them.
    for (const int code : {1, 2, 4, -1})
        EXPECT_EQ(OnNodeFinished(code, 2), code);
    // The text is the same as after code 3, so none of the four other codes added output. The
    // stages have not been cleared since the start, so code 3 is covered by the next check too.
    EXPECT_EQ(m_runShell.output, "Trait does not contain any values.\n\n");
    EXPECT_TRUE(m_environment.shell().stagesSet.empty());

    // The data import checks the traits and reads the environment names the engine wrote.
    m_environment.shell().environmentNamesLoaded = true;
    // Node type 0 sets no stage: the full stage list compared at the end of the test holds nothing
    // from it.
    OnNodeFinished(0, 0);
    EXPECT_EQ(m_steps.calls, std::vector<std::string>{"missing traits"});
    EXPECT_EQ(m_environment.shell().environmentRefreshes, 1);
    // The stages of the exports and the report, once the exports wrote the tables they name.
    const std::string folder = GetEnvironmentResultFolder(&project, 0);
    // The exports are refused when their tables are missing, so both tables are written first, the
    // plain one for node type 4 and the QTL one for node type 11.
    std::filesystem::create_directories(folder);
    const CEnvironment ede = project.GetSEAPipeline()->environments.GetEnvironment(0, true);
    for (const bool forQtl : {false, true})
        std::ofstream(folder + "/" + ResultFileName(&project, "csv", forQtl, ede)) << "Genotype,Yield\n";
    // The loop values are node types, each finished with exit code 0. Types 4, 11 and 10 set the
    // stages 4, 3 and 5 in that order, so stage and node type are not the same number.
    for (const int code : {4, 11, 10})
        OnNodeFinished(0, code);
    EXPECT_EQ(m_environment.shell().stagesSet, (std::vector<std::int32_t>{4, 3, 5}));
}

// A QTL project and a null project both give an empty text, so callers have to check for it before
// they build a path from the result.
TEST_F(NodeCompletionTest, QtlProjectsHaveNoEnvironmentResultFolder)
{
    MakeProject(CProject::eSEQTL);
    EXPECT_EQ(GetEnvironmentResultFolder(GetCurrentProject(), 0), "");
    EXPECT_EQ(GetEnvironmentResultFolder(nullptr, 0), "");
}

} // namespace

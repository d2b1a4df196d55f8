// The single-environment module steps and the environment's data preparation, with the runs
// installed and a recording set of calls in place of the engine link.

#include "core/covariates.h"
#include "core/environments.h"
#include "engine/stats_engine.h"
#include "nodes/data_subset_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/module_steps.h"
#include "runs/node_runs.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/node_run_recorder.h"
#include "tests/runs/run_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Each test starts from one project with an active trait Yield, one active environment North and a
// randomized block design that has replicates but no plot numbers. Tests that need another shape
// change the pipeline through Sea() before they call a step. What a step did is read from the
// scripts that m_calls recorded, not from engine results.
class ModuleStepsTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the scratch folder and the recorder already
    // exist when the project is given its paths.
    ModuleStepsTest()
    {
        // The options are reached without the project, as FindAnalysisSettings shows in the report
        // test, so a new project alone would not reset them. They are initialised here and again
        // in the destructor to keep one test's settings out of the next.
        InitAnalysisOptions();
        InstallNodeRuns();
        m_project = CreateCurrentProject(CProject::eSEA);
        m_project->SetOutputFolder(m_environment.scratch() / "out");
        m_project->SetRunOutputFolder(m_environment.scratch() / "out");
        m_project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
        m_project->MakeTimeStamp();
        CSEAPipeline& sea = Sea();
        sea.genotypes.SetName("Geno");
        sea.genotypes.SetEntry("Entry");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        sea.traits.Append("Yield", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
    }
    ~ModuleStepsTest() override { InitAnalysisOptions(); }

    CSEAPipeline& Sea() { return *m_project->GetSEAPipeline(); }

    // Returns the recorded scripts in the order they were queued. A call of another kind fails the
    // test but still adds its script, so the positions match those in m_calls.calls.
    std::vector<std::string> Scripts() const
    {
        std::vector<std::string> scripts;
        for (const auto& call : m_calls.calls)
        {
            // An ASSERT would not compile here, because it returns without a value and this
            // function returns a vector.
            EXPECT_EQ(call.what, "dispatch");
            scripts.push_back(call.script);
        }
        return scripts;
    }

    // Declared first, so it is built before the recorder and destroyed after it.
    engine_test::EngineLinkEnvironment m_environment;
    node_run_test::RecordingNodeRunCalls m_calls;
    CProject* m_project = nullptr;
};

TEST_F(ModuleStepsTest, ThePreparationQueuesRetrievalPlotNumbersUnitsSubsetAndLabelsInOrder)
{
    const CEnvironment north("North", "", true);
    // Taken before the preparation, which gives the design a plot number column. The expected
    // subset list adds that name itself further down, so a later snapshot could hold it twice.
    const std::vector<std::string> used = Sea().GetUsedColumnNames();
    ASSERT_TRUE(PrepareEnvironmentData(m_project, north));
    const std::vector<std::string> scripts = Scripts();
    // Stops the test on a wrong count, since the lines below index up to scripts[4].
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_NE(scripts[0].find("Yield"), std::string::npos) << scripts[0];
    EXPECT_NE(scripts[1].find("PlotNumber"), std::string::npos) << scripts[1];
    // Compared as a whole because the text depends only on the genotype name: with six values in
    // Geno the units are numbered 1 to 6.
    EXPECT_EQ(scripts[2],
              "CALCULATE _nunits = NVALUES(Geno)\nVARIATE _unitnumber; VALUES = !(1...#_nunits)\n");
    std::vector<std::string> subsetNames = used;
    subsetNames.push_back("PlotNumber");
    subsetNames.push_back("_unitnumber");
    // The subset must carry the two columns made by the earlier steps as well as the used ones, in
    // this order, which is why it comes after them.
    EXPECT_EQ(scripts[3], BuildSubsetScript(subsetNames, "Env", "", "North", ""));
    EXPECT_NE(scripts[4].find("Entry"), std::string::npos) << scripts[4];
    // The design keeps its plot numbers: the next preparation makes none.
    EXPECT_EQ(Sea().design.GetPlotNo(), "PlotNumber");
    // Without this the second run would add to the first five scripts and the count would be nine.
    m_calls.calls.clear();
    ASSERT_TRUE(PrepareEnvironmentData(m_project, north));
    EXPECT_EQ(Scripts().size(), 4u);
}

TEST_F(ModuleStepsTest, WithoutAnEnvironmentFactorNoSubsetIsQueued)
{
    Sea().environments.SetEnvironmentFactor("");
    // Each of these three settings drops one script: no factor means no subset, an existing plot
    // number column means none is made, and no entry means no labels. Of the five, only the
    // retrieval and the unit numbers remain.
    Sea().design.SetPlotNo("Plot");
    Sea().genotypes.SetEntry("");
    ASSERT_TRUE(PrepareEnvironmentData(m_project, CEnvironment("North", "", true)));
    const std::vector<std::string> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests that the script begins with
    // the text.
    EXPECT_EQ(scripts[1].rfind("CALCULATE _nunits", 0), 0u) << scripts[1];
    EXPECT_FALSE(PrepareEnvironmentData(nullptr, CEnvironment("North", "", true)));
}

TEST_F(ModuleStepsTest, TheExportOfOneActiveEnvironmentWritesTheUnnumberedSummaryAndStartsItAfresh)
{
    const fs::path summary = fs::path(m_environment.scratch().path()) / "out" / "Summary_traits.csv";
    fs::create_directories(summary.parent_path());
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before the step runs.
    std::ofstream(summary) << "old\n";
    const CEnvironment north("North", "", true);
    ASSERT_TRUE(RunExportFieldTrialResultsNode(m_project, "Yield", 1, north));
    // The recorder only notes the script and nothing writes a new file, so the removal of the old
    // summary stays visible.
    EXPECT_FALSE(fs::exists(summary));
    const std::vector<std::string> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("Summary_traits.csv"), std::string::npos) << scripts[0];

    // With two active environments the second environment's number is 2.
    m_calls.calls.clear();
    Sea().environments.Add(CEnvironment("South", "", true));
    ASSERT_TRUE(RunExportFieldTrialResultsNode(m_project, "Yield", 2, CEnvironment("South", "", true)));
    EXPECT_NE(Scripts()[0].find("Summary_traits_2.csv"), std::string::npos) << Scripts()[0];
}

TEST_F(ModuleStepsTest, TheReportStepKeepsOnlyASortTraitThatIsActive)
{
    // A reference to the shared settings, not a copy, so changes made by CheckReportSortTrait show
    // up in it.
    FieldTrialReportOptions& report = *FindAnalysisSettings<FieldTrialReportOptions>(8);
    Sea().traits.Append("Height", false);
    const struct
    {
        const char* sortTrait;
        // Height is in the list but not active, and yield differs from Yield in case; both are
        // cleared. An empty choice stays empty.
        const char* after;
    } cases[] = {{"Yield", "Yield"}, {"Height", ""}, {"yield", ""}, {"", ""}};
    for (const auto& item : cases)
    {
        report.SortTrait.Set(item.sortTrait);
        CheckReportSortTrait(Sea().traits);
        EXPECT_EQ(report.SortTrait.Get(), item.after) << item.sortTrait;
    }
    // Shows that the report step applies the same check itself: the inactive Height is gone after
    // the run.
    report.SortTrait.Set("Height");
    EXPECT_TRUE(RunFieldTrialReportNode(m_project, "Yield", 1, CEnvironment("North", "", true)));
    EXPECT_EQ(report.SortTrait.Get(), "");
    EXPECT_FALSE(RunFieldTrialReportNode(nullptr, "Yield", 1, CEnvironment("North", "", true)));
}

TEST_F(ModuleStepsTest, TheOtherStepsRunTheirNodes)
{
    const CEnvironment north("North", "", true);
    EXPECT_TRUE(RunQualityControlTraitNode(m_project, "Yield", 1, north));
    EXPECT_TRUE(RunFieldTrialAnalysisNode(m_project, "Yield", 1, north));
    EXPECT_TRUE(RunExportForQTLNode(m_project, "Yield", 1, north));
    EXPECT_FALSE(m_calls.calls.empty());
    EXPECT_FALSE(RunQualityControlTraitNode(nullptr, "Yield", 1, north));
    EXPECT_FALSE(RunExportForQTLNode(nullptr, "Yield", 1, north));
}

// The means for QTL analysis go to the file chosen in the export dialog; with two active
// environments each gets its own file beside it; without a choice the environment's result file.
TEST_F(ModuleStepsTest, TheMeansForQTLAnalysisGoToTheChosenFile)
{
    const CEnvironment north("North", "", true);
    // Runs the export for one environment and returns the last script queued. The recorder is
    // cleared first so that a script from an earlier call cannot be returned.
    const auto exported = [&](const CEnvironment& environment)
    {
        m_calls.calls.clear();
        EXPECT_TRUE(RunExportForQTLNode(m_project, "Yield", 1, environment));
        const std::vector<std::string> scripts = Scripts();
        return scripts.empty() ? std::string() : scripts.back();
    };
    // Has to come before SetExportFileName, because the chosen name stays on the pipeline for the
    // later calls.
    const std::string byDefault = exported(north);
    EXPECT_EQ(byDefault.find("/data/means"), std::string::npos);

    Sea().SetExportFileName("/data/means.csv");
    EXPECT_NE(exported(north).find("'/data/means.csv'"), std::string::npos) << exported(north);

    // A second active environment changes the file of the first one too: North moves from
    // means.csv to means_North.csv.
    Sea().environments.Add(CEnvironment("South Hill", "", true));
    EXPECT_NE(exported(north).find("'/data/means_North.csv'"), std::string::npos);
    EXPECT_NE(exported(CEnvironment("South Hill", "", true)).find("'/data/means_South Hill.csv'"),
              std::string::npos);
}

// With several environments each gets a file of its own, named as its result folder is: two
// trials of one site, and two labels that clean to one name, never share a file.
TEST_F(ModuleStepsTest, EachEnvironmentsMeansGoToAFileOfItsOwn)
{
    const struct
    {
        const char* name;
        std::vector<CEnvironment> environments;
        // files[i] belongs to environments[i]. In the last case X/Y cleans to X_Y, which is the
        // other environment's own name, so X/Y takes an extra underscore although it comes first
        // in the list.
        std::vector<std::string> files;
    } cases[] = {
        {"two trials of one site",
         {CEnvironment("Ames", "T1", true), CEnvironment("Ames", "T2", true)},
         {"/data/means_Ames - T1.csv", "/data/means_Ames - T2.csv"}},
        {"a blank and an underscore",
         {CEnvironment("North field", "", true), CEnvironment("North_field", "", true)},
         {"/data/means_North field.csv", "/data/means_North_field.csv"}},
        {"a slash and an underscore",
         {CEnvironment("X/Y", "", true), CEnvironment("X_Y", "", true)},
         {"/data/means_X_Y_.csv", "/data/means_X_Y.csv"}},
    };
    for (const auto& c : cases)
    {
        // Removes North and the environments of the previous case, which would otherwise count
        // among the active ones.
        Sea().environments.Clear();
        for (const CEnvironment& environment : c.environments)
            Sea().environments.Add(environment);
        Sea().SetExportFileName("/data/means.csv");
        for (std::size_t i = 0; i < c.environments.size(); ++i)
        {
            m_calls.calls.clear();
            EXPECT_TRUE(RunExportForQTLNode(m_project, "Yield", 1, c.environments[i]));
            const std::vector<std::string> scripts = Scripts();
            ASSERT_FALSE(scripts.empty()) << c.name;
            EXPECT_NE(scripts.back().find("'" + c.files[i] + "'"), std::string::npos) << c.name << ":\n"
                                                                                      << scripts.back();
        }
    }
}

TEST_F(ModuleStepsTest, AFieldLayoutComesFromRowColumnDesignsOrBothPositions)
{
    const struct
    {
        CDesign::EType type;
        const char* rowPos;
        const char* colPos;
        // The two row-column types have a layout without any positions; the other types tested
        // need both the row and the column position.
        bool layout;
    } cases[] = {
        {CDesign::eRowColumn, "", "", true},
        {CDesign::eResolvableRowColumn, "", "", true},
        {CDesign::eRandomizedBlock, "R", "C", true},
        {CDesign::eRandomizedBlock, "R", "", false},
        {CDesign::ePRep, "", "C", false},
        {CDesign::eIncompleteBlock, "", "", false},
    };
    for (const auto& item : cases)
    {
        // All three values are set on each pass because the design is kept between cases; the R
        // and C of the third case would otherwise carry over to the fourth.
        Sea().design.SetType(item.type);
        Sea().design.SetRowPos(item.rowPos);
        Sea().design.SetColPos(item.colPos);
        EXPECT_EQ(HasFieldLayout(m_project), item.layout) << item.type << " " << item.rowPos << item.colPos;
    }
    EXPECT_FALSE(HasFieldLayout(nullptr));
}

} // namespace

namespace
{

// Builds the list in the order given; the second value of each pair says whether the covariate is
// active.
CCovariates CovariatesOf(std::initializer_list<std::pair<const char*, bool>> items)
{
    CCovariates covariates;
    for (const auto& [name, active] : items)
        covariates.Add(CCovariate(name, active));
    return covariates;
}

TEST_F(ModuleStepsTest, TheCaptionIsQueuedWithEchoUnderTheEngineAndRefusedWithoutATrait)
{
    const CEnvironment north("North", "", true);
    // An empty trait name is refused before anything is queued, so the recorder stays empty.
    EXPECT_FALSE(WriteAnalysisCaption("", 1, north, false, CCovariates()));
    EXPECT_TRUE(m_calls.calls.empty());

    ASSERT_TRUE(WriteAnalysisCaption("Yield", 2, north, false, CovariatesOf({{"Stand", true}})));
    const std::vector<std::string> scripts = Scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("Analysis for pipeline"), std::string::npos) << scripts[0];
    EXPECT_NE(scripts[0].find("Stand"), std::string::npos) << scripts[0];

    // With the recorder refusing the dispatch, the caption must report the failure to its caller.
    m_calls.dispatchSucceeds = false;
    EXPECT_FALSE(WriteAnalysisCaption("Yield", 2, north, false, CCovariates()));
}

TEST_F(ModuleStepsTest, UnderRTheCaptionGoesAsTextToTheOutputWindow)
{
    // The caption chooses its route by the current engine, so the engine is replaced before the
    // first call.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    // The caption call is not given this object, yet its text arrives in shell.output, so the
    // shell must exist before the loop.
    run_test::RecordingRunShell shell;
    struct Case
    {
        const char* environmentName;
        CCovariates covariates;
        const char* expected;
    };
    // In the first case Yield is both the trait and an active covariate, and only Stand is listed.
    // In the last, an empty environment name and an empty covariate list each leave out their
    // whole line.
    const Case cases[] = {
        {"North", CovariatesOf({{"Stand", true}, {"Yield", true}}),
         "Analysis for pipeline\nEnvironment: North\nTrait: Yield\nCovariates: Stand\n\n"},
        // Covariates but none active: the line stays, with nothing after it.
        {"North", CovariatesOf({{"Stand", false}}),
         "Analysis for pipeline\nEnvironment: North\nTrait: Yield\nCovariates: \n\n"},
        {"", CCovariates(), "Analysis for pipeline\nTrait: Yield\n\n"},
    };
    for (const Case& c : cases)
    {
        // Each case compares the entire output, so text from the previous one has to go first.
        shell.output.clear();
        EXPECT_TRUE(
            WriteAnalysisCaption("Yield", 1, CEnvironment(c.environmentName, "", true), false, c.covariates));
        EXPECT_EQ(shell.output, c.expected);
    }
    // Under R the text goes only to the shell; no case may have queued an engine call.
    EXPECT_TRUE(m_calls.calls.empty());
}

} // namespace

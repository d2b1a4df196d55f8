// The node runs under either engine, reached as the run commands reach them: through the current
// engine's RunNode. A recording set of calls stands in for the engine link, so each test sees
// which scripts, graphs and report requests a run queued and in which order.

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/tvx_information.h"
#include "engine/engine_requests.h"
#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/node_factory.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/node_runs.h"
#include "runs/node_type_codes.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/node_run_recorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using node_run_test::RecordingNodeRunCalls;
using Strings = std::vector<std::string>;

// The settings of a kind, put back when the test ends.
template <class Options> class SettingsScope
{
public:
    // The settings must exist under the id with exactly this options type, as the result of the
    // lookup is dereferenced at once. The copy is taken before the test can change anything.
    explicit SettingsScope(std::int32_t id)
        : m_settings(*FindAnalysisSettings<Options>(id)), m_saved(m_settings)
    {
    }
    ~SettingsScope() { m_settings = m_saved; }
    // A copy would write the saved values back a second time, at the end of its own life and
    // possibly over later changes.
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    // Changes go straight into the shared settings that the node runs read, so a test can alter a
    // flag between two runs without any further step.
    Options* operator->() { return &m_settings; }

private:
    // The reference has to be declared before the saved copy. Members are initialised in the order
    // of declaration, and the copy is read through the reference.
    Options& m_settings;
    Options m_saved;
};

// A test makes a project, builds a node, and runs it through the current engine. The recorder
// keeps each request in order, and its Summary gives one short text per request, so most tests
// compare a whole run with a list of texts.
class NodeRunsTest : public testing::Test
{
protected:
    NodeRunsTest()
    {
        // Default options and installed runs are set up for each test, so one that changes either,
        // such as the test that takes the runs away, does not affect those after it.
        InitAnalysisOptions();
        InstallNodeRuns();
    }

    // The current project of the kind, with an output folder, a data store and a time stamp; a
    // single-environment or QTL project gets the environments (active, no trial).
    CProject& MakeProject(std::int32_t kind, const Strings& environments = {"North"})
    {
        CProject* project = CreateCurrentProject(kind);
        project->SetOutputFolder(m_environment.scratch() / "out");
        project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
        project->MakeTimeStamp();
        // The pipeline getters give null for a project of another kind, so list ends up pointing
        // to the environments of the pipeline that exists. It stays null for a GxE project, which
        // gets only the name of its environment factor.
        CEnvironments* list = nullptr;
        if (CSEAPipeline* sea = project->GetSEAPipeline())
        {
            sea->genotypes.SetName("Genotype");
            sea->design.SetType(CDesign::eRandomizedBlock);
            sea->design.SetReplicates("Rep");
            list = &sea->environments;
        }
        if (CSEQTLPipeline* seqtl = project->GetSEQTLPipeline())
            list = &seqtl->environments;
        if (list != nullptr)
        {
            for (const std::string& name : environments)
                list->Add(CEnvironment(name, "", true));
        }
        if (CGxEPipeline* gxe = project->GetGxEPipeline())
        {
            gxe->genotypes.SetName("Genotype");
            gxe->environments.SetEnvironmentFactor("Env");
        }
        return *project;
    }

    // The trait index counts from one here, unlike the zero-based position of the run state: index
    // 1 is the first trait, and the import is run with index 0 and no trait.
    bool Run(CPipelineNode& node, const char* trait = "Yield", std::int32_t index = 1,
             const CEnvironment& environment = CEnvironment("North", "", true))
    {
        return GetStatsEngine()->RunNode(GetCurrentProject(), &node, trait, index, environment);
    }

    // Members are destroyed in reverse order, so the recorder goes before the engine link
    // environment it was created after.
    engine_test::EngineLinkEnvironment m_environment;
    RecordingNodeRunCalls m_calls;
};

// The dispatch

TEST_F(NodeRunsTest, ANodeOfTheFactoryReachesTheRunOfItsOwnClass)
{
    // A node class without its runs does not compile; a node made by type name must still find
    // the row of its class rather than the answer for an unknown class (false, nothing queued).
    MakeProject(CProject::eSEA);
    std::unique_ptr<CPipelineNode> node = MakeNodeOfType("QTLReport");
    // An assertion that ends the test is needed here because the node is dereferenced on the next
    // line.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(Run(*node));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "report skip when several"}));
}

// The same node fails without the table of runs and succeeds once it is installed again, so the
// false comes from the missing table and not from the node or project.
TEST_F(NodeRunsTest, WithoutTheRunsInstalledNoNodeRuns)
{
    MakeProject(CProject::eSEA);
    SetNodeRuns(nullptr);
    CExportQTLResultsNode node;
    EXPECT_FALSE(Run(node));
    InstallNodeRuns();
    EXPECT_TRUE(Run(node));
}

// Under the engine

struct ImportCase
{
    // A row holds the arguments of one run. The expected result also decides the number of
    // recorded calls: one for true and none for false.
    const char* trait;
    std::int32_t index;
    std::int32_t dataType;
    bool result;
};

// The last row is the accepted one, and each row before it departs from it in one value: a trait
// name, an index above or below zero, or a data type outside the known ones.
TEST_F(NodeRunsTest, TheImportRunsOnlyWithoutTraitAndIndexAndForKnownDataTypes)
{
    MakeProject(CProject::eSEA);
    const ImportCase cases[] = {
        {"Yield", 0, CImportNode::eDataStore, false},
        {"", 1, CImportNode::eDataStore, false},
        {"", -1, CImportNode::eDataStore, false},
        {"", 0, 3, false},
        {"", 0, -1, false},
        {"", 0, CImportNode::eDataStore, true},
    };
    for (const ImportCase& item : cases)
    {
        // The recorder adds to its list across runs, so it is emptied for each row to make the
        // count belong to that row alone.
        m_calls.calls.clear();
        CImportNode node(item.dataType, "data.csv", "Sheet1",
                         {CColumnSpec("Yield", CColumnSpec::eVariate, true)}, "", "", "");
        EXPECT_EQ(Run(node, item.trait, item.index), item.result) << item.trait << " " << item.index;
        EXPECT_EQ(m_calls.calls.size(), item.result ? 1u : 0u) << item.trait << " " << item.index;
    }
}

TEST_F(NodeRunsTest, TheGgeBiplotQueuesOnlyTheGraphsItsFlagsAskFor)
{
    MakeProject(CProject::eGxE);
    SettingsScope<BiplotOptions> settings(6);
    CBiplotNode node("Genotype", "Env", CMegaEnvironments());

    // With both flags off the run still succeeds. Having nothing to draw is not a failure, so true
    // must not be read as a sign that something was queued.
    settings->ScatterOrigin = 0;
    settings->ScatterPlot = 0;
    EXPECT_TRUE(Run(node));
    EXPECT_TRUE(m_calls.calls.empty());

    settings->ScatterOrigin = 1;
    settings->ScatterPlot = 1;
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(m_calls.Summary(),
              (Strings{"graph Yield vectorggebiplot shown", "graph Yield megaggebiplot shown"}));
}

// The run queues three things in turn: the analysis, the first biplot as a graph request, and the
// second biplot as a script of its own. A failure in a later step does not take back the earlier
// ones.
TEST_F(NodeRunsTest, TheAmmiAnalysisComesBeforeItsBiplotsAndAFailureKeepsWhatWasQueued)
{
    MakeProject(CProject::eGxE);
    SettingsScope<AMMIOptions> settings(5);
    settings->MeanPlot = 1;
    settings->AmmiBiplot = 1;
    CAMMINode node("Genotype", "Env", CMegaEnvironments());

    EXPECT_TRUE(Run(node));
    // This has to be an assertion that ends the test, because the checks below index into the
    // recorded calls.
    ASSERT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "graph Yield ammi1biplot shown", "dispatch 12"}));
    EXPECT_NE(m_calls.calls[0].script.find("AmmiFittedValues.csv"), std::string::npos)
        << m_calls.calls[0].script;
    EXPECT_NE(m_calls.calls[2].script.find("/results/Yield_ammi2biplot001.png"), std::string::npos)
        << m_calls.calls[2].script;

    // The third build (the AMMI2 biplot) fails.
    m_calls.calls.clear();
    // The counter has already moved during the first run, so it is set back to 0 to make failAt
    // count from the start of the second. Otherwise the third build of this run would not be the
    // one that fails.
    m_calls.nodeTrait.calls = 0;
    m_calls.nodeTrait.failAt = 3;
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "graph Yield ammi1biplot shown"}));
}

// With the engine link's own calls, the AMMI and stability scripts start from the node's copy of
// the trait data, "_node<Trait>", made from the trait's subset.
TEST_F(NodeRunsTest, TheEngineLinksOwnCallsGiveTheNodeTraitStatements)
{
    MakeProject(CProject::eGxE);
    // Taking the recorder away makes the runs use the engine link's own calls, so the script text
    // is read from the pending script instead of from m_calls.
    SetNodeRunCalls(nullptr);
    SettingsScope<AMMIOptions> ammiSettings(5);
    CAMMINode ammi("Genotype", "Env", CMegaEnvironments());
    SettingsScope<StabilityCoeffOptions> stabilitySettings(3);
    stabilitySettings->Superiority = 1;
    CStabilityCoeffNode stability("Genotype", "Env", CMegaEnvironments());
    // Both nodes are checked by the same loop because each must begin from the trait copy. The
    // pending script is flushed on each pass, so the text found for the stability node cannot be
    // left over from the AMMI node.
    for (CPipelineNode* node : std::initializer_list<CPipelineNode*>{&ammi, &stability})
    {
        FlushPendingScript(); // no server here: what was pending goes nowhere
        EXPECT_TRUE(Run(*node));
        const std::string queued = GetPendingScript();
        EXPECT_NE(queued.find("DUMMY IDENTIFIER=_nodeYield; VALUE=_subYield"), std::string::npos) << queued;
        EXPECT_NE(queued.find("The missing values will be estimated."), std::string::npos) << queued;
    }
    // The recorder is put back for the rest of the fixture's life. The checks above are EXPECT,
    // which do not leave the test early, so this line is reached even when one of them fails.
    SetNodeRunCalls(&m_calls);
}

// Two measures are switched on, but only one dispatch is recorded. The recorder notes the attempt
// even though it refuses it, and the run stops there instead of trying the second measure.
TEST_F(NodeRunsTest, AScriptThatCannotBeQueuedEndsTheRunWithFalse)
{
    MakeProject(CProject::eGxE);
    SettingsScope<StabilityCoeffOptions> settings(3);
    settings->Superiority = 1;
    settings->Static = 1;
    CStabilityCoeffNode node("Genotype", "Env", CMegaEnvironments());
    m_calls.dispatchSucceeds = false;
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12"}));
}

// Superiority and Wricke are on and Static is off, which gives two scripts. The plot is a graph
// request and follows all the measures.
TEST_F(NodeRunsTest, StabilityMeasuresGoOneScriptEachAndTheirPlotLast)
{
    MakeProject(CProject::eGxE);
    SettingsScope<StabilityCoeffOptions> settings(3);
    settings->Superiority = 1;
    settings->Static = 0;
    settings->Wricke = 1;
    settings->PlotStability = 1;
    CStabilityCoeffNode node("Genotype", "Env", CMegaEnvironments());
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "dispatch 12", "graph Yield stability shown"}));
}

// Graphs and analysis are controlled by separate flags. With the four output flags at 0 only the
// two graphs are queued, and the run still returns true.
TEST_F(NodeRunsTest, FinlayWilkinsonGraphsComeBeforeTheAnalysisWhichNeedsAnOutputFlag)
{
    MakeProject(CProject::eGxE);
    SettingsScope<FinlayWilkinsonOptions> settings(4);
    settings->FittedLines = 1;
    settings->TrellisFittedLines = 1;
    settings->SensitivityPlot = 0;
    settings->Model = 0;
    settings->Summary = 0;
    settings->Estimates = 0;
    settings->Sensitivities = 0;
    CFinlayWilkinsonNode node("Genotype", "Env", CMegaEnvironments());
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(m_calls.Summary(), (Strings{"graph Yield fwline shown", "graph Yield fwtrellis shown"}));

    m_calls.calls.clear();
    // One output flag is enough to bring in the analysis, and it is queued after the graphs, not
    // before them.
    settings->Estimates = 1;
    EXPECT_TRUE(Run(node));
    EXPECT_EQ(m_calls.Summary(),
              (Strings{"graph Yield fwline shown", "graph Yield fwtrellis shown", "dispatch 12"}));
}

// The name goes into the script as a quoted text, so an apostrophe in it has to be doubled: Ede's
// becomes 'Ede''s'. An empty name and the label Single environment are both written as
// 'Environment1'.
TEST_F(NodeRunsTest, TheQtlScanNamesTheSingleEnvironmentEnvironment1)
{
    MakeProject(CProject::eSEQTL);
    CQTLScanNode node(1, 0, "Genotype", false);
    struct
    {
        const char* environment;
        const char* name;
    } cases[] = {{"Single environment", "'Environment1'"}, {"", "'Environment1'"}, {"Ede's", "'Ede''s'"}};
    for (const auto& item : cases)
    {
        m_calls.calls.clear();
        EXPECT_TRUE(Run(node, "Yield", 1, CEnvironment(item.environment, "", true))) << item.environment;
        ASSERT_EQ(m_calls.Summary(), (Strings{"dispatch 12"}));
        EXPECT_NE(m_calls.calls[0].script.find(item.name), std::string::npos) << item.environment << "\n"
                                                                              << m_calls.calls[0].script;
    }
    // The recorder is emptied on each pass, so after the loop it holds only the run for Ede's. A
    // real environment name must not come with the replacement name as well.
    EXPECT_EQ(m_calls.calls[0].script.find("Environment1"), std::string::npos);
}

// The marker data are the same whichever trait is run, so the map and genotype plots are tied to
// index 1. Index 2 gives the script alone, which keeps a run over several traits from drawing them
// again.
TEST_F(NodeRunsTest, MarkerPlotsComeOnlyWithTheFirstTrait)
{
    MakeProject(CProject::eSEQTL);
    SettingsScope<QualityControlMarkerOptions> settings(9);
    settings->GeneticMap = 1;
    settings->GenotypePlot = 1;
    CQualityControlMarkerNode node(1, 0, "Genotype");
    EXPECT_TRUE(Run(node, "Yield", 2));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12"}));
    m_calls.calls.clear();
    EXPECT_TRUE(Run(node, "Yield", 1));
    EXPECT_EQ(m_calls.Summary(),
              (Strings{"dispatch 12", "graph Yield gmap shown", "graph Yield gplot shown"}));
}

TEST_F(NodeRunsTest, TheQtlResultsExportRunsOnlyWhenFlapjackFilesAreAsked)
{
    MakeProject(CProject::eSEQTL);
    CExportQTLResultsNode node("", "", "", 1, 0, true);
    // The node was built with the export on, and the flag is then changed through its options. The
    // run reads the flag when it starts, returns true and queues nothing.
    node.GetExportOptions().exportFlapjack = false;
    EXPECT_TRUE(Run(node));
    EXPECT_TRUE(m_calls.calls.empty());
}

// The recorded requests look the same for one and for two environments, so the difference can be
// seen only in the report path, which is set when the report is to be shown.
TEST_F(NodeRunsTest, TheFieldTrialReportIsShownForOneEnvironmentOnlyAndTheGxEReportAlways)
{
    for (const Strings& environments : {Strings{"North"}, Strings{"North", "South"}})
    {
        m_calls.calls.clear();
        CProject& project = MakeProject(CProject::eSEA, environments);
        project.GetSEAPipeline()->traits.Append("Yield", true);
        CFieldTrialReportNode node({"Yield"}, 1, "");
        ASSERT_TRUE(Run(node)) << environments.size();
        ASSERT_EQ(m_calls.Summary(),
                  (Strings{"dispatch 12", "field trial graphs 1", "report skip when several"}));
        // For a report request the recorder keeps the path of the report in the script member.
        const std::string& path = m_calls.calls[2].script;
        EXPECT_NE(path.find("FieldTrial_report.htm"), std::string::npos);
        // The two sides must agree: with one environment the stored path equals the requested one,
        // and with two it must not have been set to it.
        EXPECT_EQ(GetReportPath() == path, environments.size() == 1) << path;
    }

    m_calls.calls.clear();
    CProject& gxe = MakeProject(CProject::eGxE);
    (void)gxe;
    CGxEReportNode report({"Yield"}, "Genotype", "Env");
    ASSERT_TRUE(Run(report));
    // The GxE request carries no condition, which is why the text after the word report is empty,
    // and its path is always taken over.
    ASSERT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "report "}));
    EXPECT_EQ(GetReportPath(), m_calls.calls[1].script);
}

// Where the GxE and QTL nodes put their results under the engine: the run's own folder, base "/"
// time stamp, also in a TVX session, where a GxE run and a QTL run of the one pseudo-environment
// have no environment folder; an environment's folder by its label, trial included.
TEST_F(NodeRunsTest, TheGxEAndQtlResultsGoIntoTheFoldersOfTheRun)
{
    // A case gives the project, its environments and the environment being run, together with the
    // folder expected for them. The time stamp is known only after the project is made, so folder
    // holds just the part before it.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        bool tvx;
        std::vector<CEnvironment> environments;
        CEnvironment environment;
        const char* folder; // below the scratch folder, before the time stamp
    };
    // In the last row, the environment North with the trial T1 gives the folder "out/North - T1/"
    // followed by the time stamp. In the TVX rows the base is tvx, although the project's output
    // folder is still out.
    const Case cases[] = {
        {"GxE", CProject::eGxE, false, {}, CEnvironment("", "", true), "out/"},
        {"GxE in a TVX session", CProject::eGxE, true, {}, CEnvironment("", "", true), "tvx/"},
        {"QTL of the pseudo-environment in a TVX session",
         CProject::eSEQTL,
         true,
         {CEnvironment("Single environment", "", true)},
         CEnvironment("Single environment", "", true),
         "tvx/"},
        {"QTL of an environment with a trial",
         CProject::eSEQTL,
         false,
         {CEnvironment("North", "T1", true), CEnvironment("South", "", true)},
         CEnvironment("North", "T1", true),
         "out/North - T1/"},
    };
    // With both plots off the AMMI node queues just its analysis. The report's calls then follow
    // directly, which keeps the indexes used below fixed.
    SettingsScope<AMMIOptions> ammi(5);
    ammi->MeanPlot = 0;
    ammi->AmmiBiplot = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The empty list keeps MakeProject from adding its default North, so a QTL project has
        // exactly the environments of the case. Their number matters, as a lone pseudo-environment
        // gets no folder of its own.
        CProject& project = MakeProject(c.kind, {});
        if (c.tvx)
            project.SetTVXInformation(
                CTVXInformation("http://tvx/api", m_environment.scratch() / "tvx", "", 7, 1, false));
        if (CSEQTLPipeline* seqtl = project.GetSEQTLPipeline())
            for (const CEnvironment& environment : c.environments)
                seqtl->environments.Add(environment);
        // The expected folder is worked out from the time stamp of the project just made. It must
        // be read after MakeProject, which stamps each project anew.
        const std::string folder = (m_environment.scratch() / c.folder) + project.GetTimeStamp();
        m_calls.calls.clear();
        if (c.kind == CProject::eGxE)
        {
            CAMMINode fit("Genotype", "Env", CMegaEnvironments());
            ASSERT_TRUE(Run(fit, "Yield", 1, c.environment));
            CGxEReportNode report({"Yield"}, "Genotype", "Env");
            ASSERT_TRUE(Run(report, "Yield", 1, c.environment));
            ASSERT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "dispatch 12", "report "}));
            // The quotes are part of the text searched for, so the file has to lie directly in the
            // run's folder, with nothing before or after the path.
            EXPECT_NE(m_calls.calls[0].script.find("'" + folder + "/AmmiFittedValues.csv'"),
                      std::string::npos)
                << m_calls.calls[0].script;
            EXPECT_EQ(m_calls.calls[2].script, folder + "/GxE_report.htm");
        }
        else
        {
            CQTLScanNode scan(1, 0, "Genotype", false);
            ASSERT_TRUE(Run(scan, "Yield", 1, c.environment));
            CQTLReportNode report(1, false);
            ASSERT_TRUE(Run(report, "Yield", 1, c.environment));
            // The assertion on the whole summary comes first because the next checks read the
            // calls at positions 0 and 2.
            ASSERT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "dispatch 12", "report skip when several"}));
            EXPECT_NE(m_calls.calls[0].script.find(folder + "/QTLPredictions.csv"), std::string::npos)
                << m_calls.calls[0].script;
            EXPECT_EQ(m_calls.calls[2].script, folder + "/Report.htm");
        }
    }
}

// The trait index becomes the number in the plot files: index 3 gives ResidualPlot3.png and
// FieldLayoutPlot3.png. The model script comes before both.
TEST_F(NodeRunsTest, TheFieldTrialAnalysisQueuesItsModelThenResidualAndLayoutPlots)
{
    CProject& project = MakeProject(CProject::eSEA);
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.traits.Append("Yield", true);
    CPhenotypicFieldTrialAnalysisNode node;
    EXPECT_TRUE(Run(node, "Yield", 3));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "graph Yield ResidualPlot3.png file shown"}));

    m_calls.calls.clear();
    // The layout plot is queued once the design has row and column positions. The node is not
    // built again, so the run must take the design from the project each time it runs.
    sea.design.SetRowPos("Row");
    sea.design.SetColPos("Col");
    EXPECT_TRUE(Run(node, "Yield", 3));
    EXPECT_EQ(m_calls.Summary(), (Strings{"dispatch 12", "graph Yield ResidualPlot3.png file shown",
                                          "graph Yield FieldLayoutPlot3.png file shown"}));
}

// A GxE project has no single-environment pipeline, and both nodes need one. They have to return
// false before anything is queued, under the engine and under R alike.
TEST_F(NodeRunsTest, NodesThatNeedTheirPipelineOrSettingsDoNotRunWithout)
{
    MakeProject(CProject::eGxE);
    CFieldTrialReportNode report({"Yield"}, 1, "");
    CPhenotypicFieldTrialAnalysisNode analysis;
    EXPECT_FALSE(Run(report));
    EXPECT_FALSE(Run(analysis));
    // The second half repeats the check under R. Ownership of the new engine passes to
    // SetStatsEngine.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    EXPECT_FALSE(Run(report));
    EXPECT_FALSE(Run(analysis));
    EXPECT_TRUE(m_calls.calls.empty());
}

// Under R

struct RCase
{
    // The result and the queued text are separate expectations because a run may succeed without
    // queuing anything, as the QTL nodes do under R.
    const char* name;
    std::int32_t projectKind;
    // A function is kept rather than a node, so that each node is built only after the project of
    // its row has become the current one.
    std::function<std::unique_ptr<CPipelineNode>()> make;
    const char* trait;
    std::int32_t index;
    bool result;
    const char* queued; // the recorded calls joined by "|"
};

// The separator is added only once there is text before it, so {"dispatch 12", "report "} gives
// "dispatch 12|report " and an empty list gives an empty text, which stands for nothing queued.
std::string Joined(const Strings& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

template <class Node, class... Arguments>
std::function<std::unique_ptr<CPipelineNode>()> Maker(Arguments... arguments)
{
    // The arguments are captured by copy because the function is called long after Maker has
    // returned. Each call passes the copies on to a new node, so the function can be used more
    // than once.
    return [=] { return std::unique_ptr<CPipelineNode>(std::make_unique<Node>(arguments...)); };
}

CEnvironments TwoEnvironments()
{
    CEnvironments environments;
    environments.SetEnvironmentFactor("Env");
    environments.Add(CEnvironment("North", "", true));
    environments.Add(CEnvironment("South", "", true));
    return environments;
}

// Under R the number after dispatch is the code of the node type, while under the engine the
// scripts all went out with 12. The two report classes share code 10. The four QTL classes return
// true with nothing queued, and the subset node returns false.
TEST_F(NodeRunsTest, UnderREachClassQueuesOneJobWithItsNodeTypeCode)
{
    const CMegaEnvironments megas;
    const CGenotypes genotypes("Genotype", "", "", "");
    const RCase cases[] = {
        {"import", CProject::eSEA,
         []
         {
             return std::make_unique<CImportNode>(CImportNode::eDataStore, "data.csv", "Sheet1",
                                                  std::vector<CColumnSpec>{}, "", "", "");
         },
         "", 0, true, "dispatch 0"},
        {"mega-environment", CProject::eGxE,
         Maker<CMegaEnvironmentNode>(std::string("Genotype"), TwoEnvironments(), Strings{"Yield"}, megas),
         "Yield", 1, true, "dispatch 1"},
        {"quality control", CProject::eSEA, Maker<CQualityControlTraitNode>(), "Yield", 1, true,
         "dispatch 2"},
        {"field trial analysis", CProject::eSEA, Maker<CPhenotypicFieldTrialAnalysisNode>(), "Yield", 1, true,
         "dispatch 3"},
        {"export results", CProject::eSEA,
         Maker<CExportFieldTrialResultsNode>(std::string("out.csv"), genotypes, std::string("North"),
                                             std::string(), std::string(), std::string(), std::string("Env"),
                                             std::string()),
         "Yield", 1, true, "dispatch 4"},
        {"Finlay-Wilkinson", CProject::eGxE,
         Maker<CFinlayWilkinsonNode>(std::string("Genotype"), std::string("Env"), megas), "Yield", 1, true,
         "dispatch 5"},
        {"AMMI", CProject::eGxE, Maker<CAMMINode>(std::string("Genotype"), std::string("Env"), megas),
         "Yield", 1, true, "dispatch 6"},
        {"GGE biplot", CProject::eGxE, Maker<CBiplotNode>(std::string("Genotype"), std::string("Env"), megas),
         "Yield", 1, true, "dispatch 7"},
        {"variance-covariance", CProject::eGxE,
         Maker<CVarCovarModellingNode>(true, std::string("Genotype"), std::string("Env"), megas), "Yield", 1,
         true, "dispatch 8"},
        {"stability", CProject::eGxE,
         Maker<CStabilityCoeffNode>(std::string("Genotype"), std::string("Env"), megas), "Yield", 1, true,
         "dispatch 9"},
        {"field trial report", CProject::eSEA,
         Maker<CFieldTrialReportNode>(Strings{"Yield"}, 1, std::string()), "Yield", 1, true, "dispatch 10"},
        {"GxE report", CProject::eGxE,
         Maker<CGxEReportNode>(Strings{"Yield"}, std::string("Genotype"), std::string("Env")), "Yield", 1,
         true, "dispatch 10"},
        {"export for QTL", CProject::eSEA,
         Maker<CExportForQTLAnalysisNode>(std::string("out.csv"), genotypes, std::string("North")), "Yield",
         1, true, "dispatch 11"},
        {"QTL report", CProject::eSEQTL, Maker<CQTLReportNode>(1, false), "Yield", 1, true, ""},
        {"QTL results export", CProject::eSEQTL,
         Maker<CExportQTLResultsNode>(std::string(), std::string(), std::string(), 1, 0, true), "Yield", 1,
         true, ""},
        {"QTL scan", CProject::eSEQTL, Maker<CQTLScanNode>(1, 0, std::string("Genotype"), false), "Yield", 1,
         true, ""},
        {"marker quality", CProject::eSEQTL, Maker<CQualityControlMarkerNode>(1, 0, std::string("Genotype")),
         "Yield", 1, true, ""},
        {"subset", CProject::eGxE, Maker<CSubsetDataForAnalysisNode>(), "Yield", 1, false, ""},
    };
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    for (const RCase& item : cases)
    {
        m_calls.calls.clear();
        CProject& project = MakeProject(item.projectKind);
        // The trait is added to the pipeline for single-environment projects only. The GxE rows
        // get the trait as the argument of the run.
        if (CSEAPipeline* sea = project.GetSEAPipeline())
            sea->traits.Append("Yield", true);
        const std::unique_ptr<CPipelineNode> node = item.make();
        // Both checks carry the name of the row and do not stop the loop, so one run of the test
        // lists every class that differs.
        EXPECT_EQ(Run(*node, item.trait, item.index), item.result) << item.name;
        EXPECT_EQ(Joined(m_calls.Summary()), item.queued) << item.name;
    }
}

// The blocks, rows and columns are set for each row of the table, so an NA in the script shows
// that the design type leaves that factor out and not that it was missing.
TEST_F(NodeRunsTest, UnderRTheSingleEnvironmentImportPassesTheDesignFactorsOfItsType)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    struct
    {
        // For ePRep the factor goes to subblock and never to rep: without replicates the subblock
        // is "Block", and with "Rep" set that name takes its place. eRowColumn leaves rep at NA
        // although replicates are given.
        CDesign::EType type;
        const char* replicates;
        const char* factors;
    } cases[] = {
        {CDesign::ePRep, "", "rep=NA, subblock=\"Block\", row=NA, col=NA"},
        {CDesign::ePRep, "Rep", "rep=NA, subblock=\"Rep\", row=NA, col=NA"},
        {CDesign::eRandomizedBlock, "Rep", "rep=\"Rep\", subblock=NA, row=NA, col=NA"},
        {CDesign::eResolvableIncompleteBlock, "Rep", "rep=\"Rep\", subblock=\"Block\", row=NA, col=NA"},
        {CDesign::eRowColumn, "Rep", "rep=NA, subblock=NA, row=\"Row\", col=\"Col\""},
        {CDesign::eResolvableRowColumn, "Rep", "rep=\"Rep\", subblock=NA, row=\"Row\", col=\"Col\""},
    };
    for (const auto& item : cases)
    {
        m_calls.calls.clear();
        CProject& project = MakeProject(CProject::eSEA);
        CDesign& design = project.GetSEAPipeline()->design;
        design.SetType(item.type);
        design.SetReplicates(item.replicates);
        design.SetBlocks("Block");
        design.SetRows("Row");
        design.SetColumns("Col");
        // The column import is used here, and it is run without a trait and with index 0, as an
        // import must be.
        CImportNode node(CImportNode::eColumns, "data.csv", "Sheet1",
                         {CColumnSpec("Yield", CColumnSpec::eVariate, true)}, "", "", "");
        ASSERT_TRUE(Run(node, "", 0)) << item.factors;
        ASSERT_EQ(m_calls.calls.size(), 1u);
        EXPECT_NE(m_calls.calls[0].script.find(item.factors), std::string::npos) << item.factors << "\n"
                                                                                 << m_calls.calls[0].script;
    }
}

TEST_F(NodeRunsTest, UnderRTheMissingTraitFileIsNeverTheProjectFile)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    struct
    {
        const char* projectFile;
        const char* missingTraits;
    } cases[] = {
        {"", "file.missing.traits=\"\""},
        {"/data/trial.mirp", "file.missing.traits=\"/data/trial.txt\""},
        {"/data/trial.xy", "file.missing.traits=\"/data/trial.txt\""},
        {"/data/trial.txt", "file.missing.traits=\"/data/trial_missing.txt\""},
    };
    for (const auto& item : cases)
    {
        m_calls.calls.clear();
        CProject& project = MakeProject(CProject::eSEA);
        project.SetProjectFile(item.projectFile);
        CImportNode node(CImportNode::eColumns, "data.csv", "Sheet1",
                         {CColumnSpec("Yield", CColumnSpec::eVariate, true)}, "", "", "");
        ASSERT_TRUE(Run(node, "", 0)) << item.projectFile;
        ASSERT_EQ(m_calls.calls.size(), 1u);
        EXPECT_NE(m_calls.calls[0].script.find(item.missingTraits), std::string::npos)
            << item.projectFile << "\n"
            << m_calls.calls[0].script;
    }
}

// Whether a data type is accepted depends on the kind of project: eColumns works for the
// single-environment projects above but fails for a QTL project.
TEST_F(NodeRunsTest, UnderRTheImportOfAnUnknownKindAndDataTypeFails)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    MakeProject(CProject::eGxE);
    CImportNode units(CImportNode::eColumnsWithUnits, "data.csv", "Sheet1", {}, "", "", "");
    EXPECT_FALSE(Run(units, "", 0));
    MakeProject(CProject::eSEQTL);
    CImportNode columns(CImportNode::eColumns, "data.csv", "Sheet1", {}, "", "", "");
    EXPECT_FALSE(Run(columns, "", 0));
    // Nothing has been cleared since the start, so this one check covers both failed imports.
    EXPECT_TRUE(m_calls.calls.empty());
}

TEST_F(NodeRunsTest, UnderRWithoutAnOutputFolderTheScriptsWorkInThePrivateTemporaryFolder)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    CProject& project = MakeProject(CProject::eSEA);
    project.GetSEAPipeline()->traits.Append("Yield", true);
    // MakeProject has set an output folder, so it is emptied afterwards to reach the fallback.
    project.SetOutputFolder("");
    CPhenotypicFieldTrialAnalysisNode node;
    ASSERT_TRUE(Run(node));
    ASSERT_EQ(m_calls.calls.size(), 1u);
    const std::string& script = m_calls.calls[0].script;
    const std::string privateFolder = GetTempFolder();
    // Searching for an empty text succeeds at position 0, so without this assertion the next check
    // would pass even if there were no private folder.
    ASSERT_FALSE(privateFolder.empty());
    EXPECT_NE(script.find(privateFolder), std::string::npos) << script;
    // The closing quote matters: it rules out the shared folder itself as the working folder but
    // still allows a private folder that lies below it.
    EXPECT_EQ(script.find("\"/tmp\""), std::string::npos) << script;
}

// The setting is checked after a successful run and after one whose script is refused, so it has
// to be put back on both ways out. A flag left at 1 would change what the user chose for later
// runs.
TEST_F(NodeRunsTest, UnderRTheQualityControlDrawsTheBoxplotAndPutsTheSettingBack)
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SettingsScope<QualityControlTraitOptions> settings(0);
    settings->Boxplot = 0;
    CProject& project = MakeProject(CProject::eSEA);
    project.GetSEAPipeline()->traits.Append("Yield", true);
    CQualityControlTraitNode node;
    ASSERT_TRUE(Run(node));
    // The scope object reads the live settings, not its saved copy, so this sees what the run left
    // behind.
    EXPECT_EQ(settings->Boxplot, 0);
    m_calls.dispatchSucceeds = false;
    EXPECT_FALSE(Run(node));
    EXPECT_EQ(settings->Boxplot, 0);
}

} // namespace

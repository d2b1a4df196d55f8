// The run commands of a single-environment project under the engine language, with the module
// steps' nodes and the steps that other parts bring recorded: each queues a marker, so the
// scripts that reach the engine show which steps ran, with which trait numbers, in which order.
// An endpoint in this process plays the engine server and receives every flush.

#include "core/exceptions.h"
#include "core/tvx_information.h"
#include "engine/r_job_queue.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "runs/run_state.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/run_test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using engine_test::MessageBoxCall;

// The position of each text in `text`, each found after the one before; a failure names the first
// text not found in its place.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    // Each search starts where the last match ended, so a text listed twice must occur twice. The
    // two "qxp 3" entries of the stage run test rely on this.
    std::size_t from = 0;
    for (const std::string& part : parts)
    {
        const std::size_t at = text.find(part, from);
        // A fatal check leaves only this helper: the rest of the list is skipped, but the calling
        // test goes on to its next statement.
        ASSERT_NE(at, std::string::npos) << "\"" << part << "\" not found after position " << from << " in\n"
                                         << text;
        from = at + part.size();
    }
}

// Puts the flushes together in the order given and joins continued lines only afterwards, so a
// search sees one text whatever the line or flush boundaries were.
std::string Joined(const std::vector<std::string>& scripts)
{
    std::string all;
    for (const std::string& script : scripts)
        all += script;
    return engine_test::JoinContinuations(all);
}

// Shared starting point: a project with two active environments and three traits, two of them
// active. Tests narrow this down or replace the project before they start a run.
class RunCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no run starts without a
        // server to receive its flushes.
        ASSERT_TRUE(m_server.listening);
        InitAnalysisOptions();
        m_output = m_environment.scratch() / "out";
        fs::create_directories(m_output);
        CProject* project = CreateCurrentProject(CProject::eSEA);
        project->SetOutputFolder(m_output);
        project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
        CSEAPipeline& sea = *project->GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetType(CDesign::eRandomizedBlock);
        sea.design.SetReplicates("Rep");
        // The inactive Height stands between two active traits. Moist is therefore third in the
        // list but second among the active ones, which shows whether a run numbers by list
        // position or by active trait.
        sea.traits.Append("Yield", true);
        sea.traits.Append("Height", false);
        sea.traits.Append("Moist", true);
        sea.environments.SetEnvironmentFactor("Env");
        sea.environments.Add(CEnvironment("North", "", true));
        sea.environments.Add(CEnvironment("South", "", true));
    }

    // Looks up the current project at each call, so after a test creates another project this
    // gives the new one and not the one from SetUp.
    CProject& Project() { return *GetCurrentProject(); }
    CSEAPipeline& Sea() { return *Project().GetSEAPipeline(); }

    // Nothing was queued, sent, run or changed.
    void ExpectNothingStarted(const std::string& timeStampBefore)
    {
        // Checks each place where a started run leaves a trace: the queue, the server, the nodes,
        // the steps, the graph resets and the time stamp. The caller must read the stamp before it
        // starts the run.
        EXPECT_EQ(GetPendingScript(), "");
        EXPECT_TRUE(m_server.TakeScripts().empty());
        EXPECT_TRUE(m_nodes.runs.empty());
        EXPECT_TRUE(m_steps.calls.empty());
        EXPECT_EQ(m_runShell.graphResets, 0);
        EXPECT_EQ(Project().GetTimeStamp(), timeStampBefore);
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the server and the recorders and outlives them.
    engine_test::EngineLinkEnvironment m_environment;
    engine_test::FakeEngineServer m_server;
    run_test::RecordingRunSteps m_steps;
    run_test::RecordingNodeRuns m_nodes;
    run_test::RecordingRunShell m_runShell;
    // Base folder that the expected paths are built from; an environment name and the time stamp
    // are added below it.
    std::string m_output;
};

TEST_F(RunCommandsTest, AWholeRunQueuesEveryStepInOrderAndFlushesAtTheEnd)
{
    ASSERT_TRUE(RunSingleEnvironmentPipeline());
    // A successful run leaves nothing waiting: what it queued has been sent by the time it
    // returns.
    EXPECT_EQ(GetPendingScript(), "");
    const std::vector<std::string> scripts = m_server.TakeScripts();
    // The body of the run, then its end: the working folder, the combined results, the notice.
    ASSERT_EQ(scripts.size(), 2u);
    const std::string all = Joined(scripts);
    // Read after the run, because the folders of a run carry the stamp that the project holds once
    // the run has started.
    const std::string stamp = Project().GetTimeStamp();
    const std::string north = m_output + "/North/" + stamp;
    const std::string south = m_output + "/South/" + stamp;

    std::vector<std::string> expected;
    for (const std::string label : {"North", "South"})
    {
        const std::string folder = label == std::string("North") ? north : south;
        // The procedures are expected again for South: each environment's part of the script
        // brings its own set, ahead of the SUBSET and the traits.
        for (const char* part : {"\"blue summary procedure\"", "\"wald procedure\"", "\"message procedure\""})
            expected.push_back(part);
        expected.push_back("SUBSET");
        // Restarts for each environment and counts active traits only, so both environments expect
        // Yield 1 and Moist 2.
        int number = 0;
        for (const std::string trait : {"Yield", "Moist"})
        {
            const std::string n = std::to_string(++number);
            const std::string at = trait + " " + n + " " + label;
            // The twelve texts of one trait, in order. The qxp lines fall between the steps: 0
            // before the caption, 1 after quality control and its outliers, 2 after the analysis
            // and its residual outliers, 3 after the export and before the export for QTL.
            for (const std::string& part :
                 {"\"qxsb Running: environment=" + label + ", trait=" + trait + "\"",
                  std::string("\"qxp 0\""), "\"caption " + at + "\"", "\"quality control " + at + "\"",
                  "\"outliers " + trait + " " + n + "\"", std::string("\"qxp 1\""), "\"analysis " + at + "\"",
                  "\"residual outliers " + trait + " " + n + "\"", std::string("\"qxp 2\""),
                  "\"export " + at + "\"", std::string("\"qxp 3\""), "\"export for qtl " + at + "\""})
                expected.push_back(part);
        }
        // The statement is itself in single quotes, so the quotes inside it are doubled. It ends
        // in three: two close the folder and one closes the whole text.
        expected.push_back("'@qxqb =''" + label + "'', Work=''" + folder + "'''");
        // The report comes once per environment, after its last trait. The double space is where
        // the other markers have a trait name.
        expected.push_back("\"report  3 " + label + "\"");
        expected.push_back("\"blue workbook " + label + "\"");
    }
    ExpectInOrder(scripts[0], expected);
    // The second flush is searched from its own start, so nothing in the first can satisfy it. The
    // output folder comes first: the run must be back in the base folder before it combines the
    // results of both environments.
    ExpectInOrder(scripts[1],
                  {m_output, "\"combine results\"", "\"combined report\"",
                   "'@qxqc =''Combined'', Work=''" + m_output + "/Combined/" + stamp + "'''", "@qxe id=1"});
    for (const std::string& run : m_nodes.runs)
        EXPECT_EQ(run.find("Height"), std::string::npos) << run;
    // Two environments times two active traits times four nodes (quality control, analysis,
    // export, export for QTL) makes 16, and one report per environment brings it to 18.
    EXPECT_EQ(m_nodes.runs.size(), 2u * 2u * 4u + 2u);
    EXPECT_EQ(all.find("tvx outlier file"), std::string::npos);

    // The run state is left at the last environment and trait; the base folder is the output
    // folder again; the Input window's colouring was off for the run.
    EXPECT_EQ(RunEnvironmentIndex(), 1);
    // Index 1 is the place of Moist among the active traits, counted from zero; in the full list
    // it would be 2.
    EXPECT_EQ(RunTraitIndex(), 1);
    EXPECT_EQ(Project().GetOutputFolder(), m_output);
    EXPECT_EQ(Project().GetRunOutputFolder(), m_output);
    EXPECT_EQ(m_runShell.colouring, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_runShell.graphResets, 1);
    EXPECT_TRUE(m_environment.shell().messages.empty());
}

TEST_F(RunCommandsTest, OneEnvironmentHasNoEnvironmentFoldersAndNoCombinedResults)
{
    Sea().environments.SetActive("South", false);
    Sea().environments.Clear();
    Sea().environments.Add(CEnvironment("North", "", true));
    ASSERT_TRUE(RunSingleEnvironmentPipeline());
    const std::string all = Joined(m_server.TakeScripts());
    // With a single environment the time stamp folder lies directly under the output folder, with
    // no North level between. The pipeline-complete request is still sent, as the last check
    // shows.
    EXPECT_NE(all.find("'@qxqb =''North'', Work=''" + m_output + "/" + Project().GetTimeStamp() + "'''"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("combine results"), std::string::npos);
    EXPECT_EQ(all.find("@qxqc"), std::string::npos);
    EXPECT_NE(all.find("@qxe id=1"), std::string::npos);
}

TEST_F(RunCommandsTest, AFailedStepEndsTheRunAndTakesBackWhatItQueued)
{
    // The second trait's quality control fails.
    m_nodes.failAt = 6;
    EXPECT_FALSE(RunSingleEnvironmentPipeline());
    // The failing node is recorded too, and none runs after it. Runs 1 to 4 belong to Yield in
    // North, 5 and 6 to the quality control and analysis of Moist.
    EXPECT_EQ(m_nodes.runs.size(), 6u);
    EXPECT_EQ(GetPendingScript(), "");
    // Taking everything back is possible because the body of the run goes out in one flush after
    // its last step; at the failure, nothing has left the queue yet.
    EXPECT_TRUE(m_server.TakeScripts().empty());
    EXPECT_TRUE(m_environment.shell().messages.empty());

    // The next command sends only its own scripts.
    m_nodes.failAt = 0;
    // Stage 2 is the lowest that lets a run start at module 4. Without it the stage guard would
    // refuse, and there would be no script to look at.
    m_runShell.stage = 2;
    RunSingleEnvironmentStage(4, true);
    const std::string all = Joined(m_server.TakeScripts());
    EXPECT_NE(all.find("\"export for qtl Yield 1 North\""), std::string::npos) << all;
    // Quality control was queued by the failed run only, so finding it here would mean that
    // leftovers of that run were sent along.
    EXPECT_EQ(all.find("quality control"), std::string::npos) << all;
}

TEST_F(RunCommandsTest, AFailedCaptionEndsTheRun)
{
    // The caption comes before a trait's first node but after the environment's procedures. No
    // node has run when it fails, yet there are already queued lines to take back.
    m_steps.captionResult = false;
    EXPECT_FALSE(RunSingleEnvironmentPipeline());
    EXPECT_TRUE(m_nodes.runs.empty());
    EXPECT_EQ(GetPendingScript(), "");
}

// The guards, in order, each before anything changes.
struct GuardCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::function<void(CProject&)> setUp;
    const char* wholeRunMessage; // null: the whole run refuses without a message
    // Must not be null: the stage run shows a message in each case, and the test compares its text
    // with this directly.
    const char* stageRunMessage;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of GuardCase. It
// prints the case name instead of the raw bytes of the object.
void PrintTo(const GuardCase& guardCase, std::ostream* stream)
{
    *stream << guardCase.name;
}

class RunGuardTest : public RunCommandsTest, public testing::WithParamInterface<GuardCase>
{
};

TEST_P(RunGuardTest, RefusesBeforeAnythingChanges)
{
    const GuardCase& guard = GetParam();
    // The case changes the project before the stamp is read, so only changes made by the refused
    // run itself can fail the check.
    guard.setUp(Project());
    const std::string stamp = Project().GetTimeStamp();
    EXPECT_FALSE(RunSingleEnvironmentPipeline());
    std::vector<MessageBoxCall> expected;
    if (guard.wholeRunMessage != nullptr)
        expected.push_back({guard.wholeRunMessage, 2});
    ASSERT_EQ(m_environment.shell().messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(m_environment.shell().messages[i].text, expected[i].text);
        EXPECT_EQ(m_environment.shell().messages[i].kind, expected[i].kind);
    }
    ExpectNothingStarted(stamp);

    // The messages of the whole run are dropped so that the count below belongs to the stage run
    // alone.
    m_environment.shell().messages.clear();
    // This command returns nothing, so the message is the sign of a refusal. Module 0 needs no
    // earlier stage, which leaves the guard under test as the one that refuses.
    RunSingleEnvironmentStage(0, false);
    ASSERT_EQ(m_environment.shell().messages.size(), 1u);
    EXPECT_EQ(m_environment.shell().messages[0].text, guard.stageRunMessage);
    EXPECT_EQ(m_environment.shell().messages[0].kind, 2);
    ExpectNothingStarted(stamp);
}

INSTANTIATE_TEST_SUITE_P(
    RunCommands, RunGuardTest,
    testing::Values(
        GuardCase{"ServerPathWithForwardSlashes", [](CProject& p) { p.SetOutputFolder("//srv/share/p"); },
                  kUncOutputFolderText, kUncOutputFolderText},
        GuardCase{"ServerPathWithBackslashes", [](CProject& p) { p.SetOutputFolder("\\\\srv\\share\\p"); },
                  kUncOutputFolderText, kUncOutputFolderText},
        GuardCase{"ServerPathBeforeNoTraits",
                  [](CProject& p)
                  {
                      // Two reasons to refuse at once show the order of the guards. The whole run
                      // stays silent, as it does when there are no traits, so it looks at the
                      // traits first; the stage run names the server path, so it looks at the
                      // folder first.
                      p.SetOutputFolder("//srv/share/p");
                      p.GetSEAPipeline()->traits.Clear();
                  },
                  nullptr, kUncOutputFolderText},
        GuardCase{"NoTraitsAtAll", [](CProject& p) { p.GetSEAPipeline()->traits.Clear(); }, nullptr,
                  kDataNotImportedText},
        GuardCase{"NoTraitSelected",
                  [](CProject& p)
                  {
                      // The traits stay in the list and are only switched off, which must give a
                      // different message from an empty list.
                      for (CTrait* trait = p.GetSEAPipeline()->traits.GetFirst(); trait != nullptr;
                           trait = trait->GetNext())
                          trait->SetActive(false);
                  },
                  kNoTraitsSelectedText, kNoTraitsSelectedText},
        GuardCase{"NoEnvironmentSelected",
                  [](CProject& p) { p.GetSEAPipeline()->environments.SetAllActive(false); },
                  kNoEnvironmentsSelectedText, kNoEnvironmentsSelectedText},
        // TVX takes a session's results back by entry number.
        GuardCase{"ATvxSessionWithoutAnEntryColumn",
                  [](CProject& p)
                  { p.SetTVXInformation(CTVXInformation("http://tvx/api", "/tvx/out", "", 7, 1, false)); },
                  kTvxSessionWithoutEntryText, kTvxSessionWithoutEntryText}),
    [](const testing::TestParamInfo<GuardCase>& caseInfo) { return caseInfo.param.name; });

using case_names::operator<<;

// The stage guard of a module run: the pipeline stage that each starting stage needs.
struct StageGuardCase
{
    // Module to start with, 0 to 4; it is also the index into the list of node names in the test.
    int start;
    std::int32_t pipelineStage;
    bool passes;
};

class StageGuardTest : public RunCommandsTest, public testing::WithParamInterface<StageGuardCase>
{
};

TEST_P(StageGuardTest, ModuleRunsOnlyAfterTheEarlierModules)
{
    const StageGuardCase& guard = GetParam();
    // The order must match the module numbers, since the starting module picks the name that the
    // one recorded node has to begin with.
    static const char* const kinds[] = {"quality control", "analysis", "export", "report", "export for qtl"};
    m_runShell.stage = guard.pipelineStage;
    RunSingleEnvironmentStage(guard.start, true);
    const std::string all = Joined(m_server.TakeScripts());
    // A module alone never queues the pipeline-complete notice.
    EXPECT_EQ(all.find("@qxe"), std::string::npos) << all;
    if (!guard.passes)
    {
        ASSERT_EQ(m_environment.shell().messages.size(), 1u);
        EXPECT_EQ(m_environment.shell().messages[0].text, kPreviousModulesText);
        EXPECT_EQ(m_environment.shell().messages[0].kind, 2);
        EXPECT_TRUE(m_nodes.runs.empty());
        EXPECT_EQ(all, "");
        // A refused run has no node, so the checks below apply only to cases that pass.
        return;
    }
    EXPECT_TRUE(m_environment.shell().messages.empty());
    ASSERT_EQ(m_nodes.runs.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. For module 0 the record reads "quality control Yield 1 North".
    EXPECT_EQ(m_nodes.runs[0].rfind(kinds[guard.start], 0), 0u) << m_nodes.runs[0];
}

// The cases sit on both sides of each limit: modules 1, 2 and 3 need a stage equal to their own
// number, while module 4 needs only 2. Stage 300, which is stored when a pipeline completes,
// passes too, so the limit is a minimum and not an exact match.
INSTANTIATE_TEST_SUITE_P(RunCommands, StageGuardTest,
                         testing::Values(StageGuardCase{0, 0, true}, StageGuardCase{1, 0, false},
                                         StageGuardCase{1, 1, true}, StageGuardCase{2, 1, false},
                                         StageGuardCase{2, 2, true}, StageGuardCase{3, 2, false},
                                         StageGuardCase{3, 3, true}, StageGuardCase{4, 1, false},
                                         StageGuardCase{4, 2, true}, StageGuardCase{1, 300, true},
                                         StageGuardCase{3, 300, true}, StageGuardCase{4, 300, true}));

TEST_F(RunCommandsTest, AStageRunGoesToTheEndAndQueuesTheNoticeAfterTheLastStep)
{
    m_runShell.stage = 2;
    // False means going on from module 2 to the last one. Only the first active trait in the first
    // active environment is run, so the report marker names Yield here, unlike in a whole run.
    RunSingleEnvironmentStage(2, false);
    EXPECT_EQ(m_nodes.runs, (std::vector<std::string>{"export Yield 1 North", "report Yield 1 North",
                                                      "export for qtl Yield 1 North"}));
    const std::string all = Joined(m_server.TakeScripts());
    ExpectInOrder(all,
                  {"\"export Yield 1 North\"", "\"blue workbook North\"", "\"qxp 3\"",
                   "\"report Yield 1 North\"", "\"qxp 3\"", "\"export for qtl Yield 1 North\"", "@qxe id=1"});
    // Under the engine a stage run shows no status line.
    EXPECT_EQ(all.find("qxsb"), std::string::npos);
}

TEST_F(RunCommandsTest, AStageRunFromTheStartPreparesTheEnvironment)
{
    RunSingleEnvironmentStage(0, true);
    const std::string all = Joined(m_server.TakeScripts());
    ExpectInOrder(all, {"\"blue summary procedure\"", "SUBSET", "\"caption Yield 1 North\"",
                        "\"quality control Yield 1 North\"", "\"outliers Yield 1\"", "\"qa echo qxqa North\"",
                        "\"qxp 1\""});
    // The caption and the outliers are steps and not nodes, so the single node here is quality
    // control; the module run stops after it.
    EXPECT_EQ(m_nodes.runs.size(), 1u);
    EXPECT_FALSE(Project().GetTimeStamp().empty());
    // Starting at module 0 gives the project a time stamp and creates the folder on disk.
    EXPECT_TRUE(fs::is_directory(m_output + "/North/" + Project().GetTimeStamp()));
}

TEST_F(RunCommandsTest, TheWorkingFolderBracketsAModuleRunOfSeveralEnvironments)
{
    // An empty folder means entering that of the first active environment, with no time stamp
    // level. Passing the base folder afterwards goes back to it and queues a statement that names
    // it.
    SetEngineWorkingFolder(&Project(), "");
    EXPECT_EQ(Project().GetOutputFolder(), m_output + "/North");
    SetEngineWorkingFolder(&Project(), m_output);
    EXPECT_EQ(Project().GetOutputFolder(), m_output);
    EXPECT_NE(engine_test::JoinContinuations(GetPendingScript()).find(m_output), std::string::npos)
        << GetPendingScript();

    // One environment: nothing changes.
    Sea().environments.Clear();
    Sea().environments.Add(CEnvironment("North", "", true));
    // Empties what the two calls above queued, so the last check sees only what the call with one
    // environment adds.
    TruncatePendingScript(0);
    SetEngineWorkingFolder(&Project(), "");
    EXPECT_EQ(Project().GetOutputFolder(), m_output);
    EXPECT_EQ(GetPendingScript(), "");
}

TEST_F(RunCommandsTest, TheFirstActiveEnvironmentAndItsFailures)
{
    // North is still first in the list but inactive, so the search has to pass over it to South.
    Sea().environments.SetActive("North", false);
    EXPECT_EQ(GetFirstActiveEnvironment(&Sea()).GetLabel(), "South");
    Sea().environments.SetAllActive(false);
    try
    {
        GetFirstActiveEnvironment(&Sea());
        // Reached only when nothing was thrown; without it, a call that returns normally would let
        // the test pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "No active environments");
    }
    try
    {
        GetFirstActiveEnvironment(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "Null CSEAPipeline in get active environment");
    }
}

// Which run the diagram's buttons start, by kind, engine and counts.
struct ChoiceCase
{
    const char* name;
    std::int32_t kind;
    bool rEngine;
    // How many of the three traits T0 to T2 are active; the others are added as inactive.
    int activeTraits;
    bool module;
    std::vector<std::string> calls;
    // Whether the notice is expected as soon as the button's command returns.
    bool complete;
    bool runSucceeds; // what the run started answers
};

void PrintTo(const ChoiceCase& choice, std::ostream* stream)
{
    *stream << choice.name;
}

class RunChoiceTest : public RunCommandsTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(RunChoiceTest, TheButtonStartsTheRunOfTheKind)
{
    const ChoiceCase& choice = GetParam();
    m_steps.queueMarkers = false;
    // Replaces the single-environment project from SetUp, so the buttons see a project of the kind
    // under test.
    CProject* project = CreateCurrentProject(choice.kind);
    CTraits& traits = choice.kind == CProject::eGxE ? project->GetGxEPipeline()->traits
                                                    : project->GetSEQTLPipeline()->traits;
    // With a count of 1, T0 is active and T1 and T2 are not. The list holds three traits in each
    // case, so the choice between a stage run and the pipeline can depend only on the active ones.
    for (int trait = 0; trait < 3; ++trait)
        traits.Append("T" + std::to_string(trait), trait < choice.activeTraits);
    if (choice.rEngine)
        SetStatsEngine(std::make_unique<CRStatsEngine>());
    m_steps.gxeResult = choice.runSucceeds;
    if (choice.module)
        RunModuleFromButton(2);
    else
        RunPipelineFromButton(2);
    EXPECT_EQ(m_steps.calls, choice.calls);
    const auto& messages = m_environment.shell().messages;
    // Under R, a successful pipeline run shows the notice at once. Under the engine it comes
    // later, with the server's answer, so none is expected here; a module run or a failed run
    // shows none either.
    ASSERT_EQ(messages.size(), choice.complete ? 1u : 0u);
    if (choice.complete)
    {
        EXPECT_EQ(messages[0].text, kPipelineCompleteText);
        EXPECT_EQ(messages[0].kind, 0);
    }
}

// Rows differ in few values to isolate one rule. The first and third have the same single active
// trait, but under R the whole pipeline runs instead of starting at the stage.
INSTANTIATE_TEST_SUITE_P(
    RunCommands, RunChoiceTest,
    testing::Values(
        ChoiceCase{"GxEOneTraitRunsFromTheStage",
                   CProject::eGxE,
                   false,
                   1,
                   false,
                   {"gxe stage 2 onward"},
                   false,
                   true},
        ChoiceCase{
            "GxESeveralTraitsRunThePipeline", CProject::eGxE, false, 2, false, {"gxe pipeline"}, false, true},
        ChoiceCase{"GxEUnderRRunsThePipeline", CProject::eGxE, true, 1, false, {"gxe pipeline"}, true, true},
        ChoiceCase{"GxEUnderRFailedRunIsNotComplete",
                   CProject::eGxE,
                   true,
                   1,
                   false,
                   {"gxe pipeline"},
                   false,
                   false},
        ChoiceCase{"GxEModule", CProject::eGxE, false, 2, true, {"gxe stage 2 module"}, false, true},
        ChoiceCase{"QtlOneTraitRunsFromTheStage",
                   CProject::eSEQTL,
                   false,
                   1,
                   false,
                   {"qtl stage 2 onward"},
                   false,
                   true},
        ChoiceCase{"QtlSeveralTraitsRunThePipeline",
                   CProject::eSEQTL,
                   false,
                   2,
                   false,
                   {"qtl pipeline"},
                   false,
                   true},
        ChoiceCase{"QtlModule", CProject::eSEQTL, true, 1, true, {"qtl stage 2 module"}, false, true}),
    [](const testing::TestParamInfo<ChoiceCase>& caseInfo) { return caseInfo.param.name; });

TEST_F(RunCommandsTest, AGuardThrownByAnotherKindIsShownAsAnError)
{
    // Overrides only the step that this test reaches; the rest is inherited.
    class ThrowingSteps final : public CSilentRunSteps
    {
    public:
        bool RunGxEPipeline() override { throw CQXException("Two environments needed"); }
    } throwing;
    SetRunSteps(&throwing);
    CProject* project = CreateCurrentProject(CProject::eGxE);
    // Two active traits are needed: with one, the button would start a stage run and never reach
    // the step that throws.
    project->GetGxEPipeline()->traits.Append("A", true);
    project->GetGxEPipeline()->traits.Append("B", true);
    RunPipelineFromButton(0);
    // The registered object is local to this test, so the recorder is put back before it goes out
    // of scope.
    SetRunSteps(&m_steps);
    ASSERT_EQ(m_environment.shell().messages.size(), 1u);
    // The text of the exception arrives unchanged in the message box, so the button's command
    // catches it and does not let it through to its caller.
    EXPECT_EQ(m_environment.shell().messages[0].text, "Two environments needed");
    EXPECT_EQ(m_environment.shell().messages[0].kind, 2);
}

} // namespace

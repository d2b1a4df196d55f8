// The GxE run commands under the engine language with the chain's nodes recorded: each node
// queues a marker, as do the caption and the message scripts, so the scripts that reach the
// engine show which nodes ran, with which trait numbers, in which order. An endpoint in this
// process plays the engine server and receives every flush. The guards are driven through the
// diagram button's commands, which show them as errors.

#include "core/environments.h"
#include "core/mega_environments.h"
#include "engine/script_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "runs/gxe_run.h"
#include "runs/program_run_steps.h"
#include "runs/run_commands.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using run_test::Marker;

// The program's GxE entries with the caption and the message scripts as markers.
class GxEMarkerSteps final : public CProgramRunSteps
{
public:
    // The constructor registers this object through SetRunSteps and the destructor puts a null
    // pointer in its place, so the run commands reach the markers for as long as the fixture
    // member lives.
    GxEMarkerSteps() { SetRunSteps(this); }
    ~GxEMarkerSteps() override { SetRunSteps(nullptr); }
    // The registration holds the address of one object, and the destructor of a copy would take
    // that registration away while the first object is still in use.
    GxEMarkerSteps(const GxEMarkerSteps&) = delete;
    GxEMarkerSteps& operator=(const GxEMarkerSteps&) = delete;

    std::string QxPMessageProcedure() override { return Marker("message procedure"); }
    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override
    {
        // Code and id are joined by a single space, the form that TraitChain expects in "qxp 1",
        // "qxp 2" and "qxp 6".
        return Marker(code + " " + id);
    }
    std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) override
    {
        return Marker(code + " " + text);
    }
    bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool gxe,
                              const CCovariates&) override
    {
        // Trait Yield with number 1, an empty environment label and the GxE flag gives "caption
        // Yield 1 [] gxe". An unexpected environment would show between the brackets.
        const std::string what = "caption " + trait + " " + std::to_string(number) + " [" +
                                 environment.GetLabel() + "]" + (gxe ? " gxe" : "");
        // The two builders above return their text to the caller, but the caption has to dispatch
        // its own script. Its marker thereby takes its place in the queue between the markers of
        // the nodes around it.
        DispatchScript(Marker(what), true, kNoNodeType);
        return captionResult;
    }
    bool captionResult = true;
};

// The scripts are put together in the order in which the server received them, and continuation
// lines are joined, so that a search does not miss a marker or a trait list because it was broken
// over two lines.
std::string Joined(const std::vector<std::string>& scripts)
{
    std::string all;
    for (const std::string& script : scripts)
        all += script;
    return engine_test::JoinContinuations(all);
}

// The parts must follow one another without overlap, but other text may stand between them. A
// failed ASSERT leaves this helper at the first missing part, while the calling test goes on.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t from = 0;
    for (const std::string& part : parts)
    {
        const std::size_t at = text.find(part, from);
        ASSERT_NE(at, std::string::npos) << "\"" << part << "\" not found after position " << from << " in\n"
                                         << text;
        // The next search starts behind this match, so a repeated part needs an occurrence of its
        // own: the four "qxp 2" of a chain must be four separate markers.
        from = at + part.size();
    }
}

// The markers that one trait of a complete run leaves, in queue order. The progress text comes
// first, the caption stands between the mega-environment and subset nodes, and a message call
// follows quality control and each later module.
std::vector<std::string> TraitChain(const std::string& trait, int number)
{
    // The number has a blank on both sides, as the recorded nodes write it: "ammi Yield 1 ". The
    // closing blank keeps number 1 from matching the start of 10.
    const std::string n = " " + std::to_string(number) + " ";
    return {"qxsb Running: trait=" + trait,
            "mega-environments " + trait + n,
            "caption " + trait + n + "[] gxe",
            "subset[] " + trait + n,
            "quality control " + trait + n,
            "qxp 1",
            "finlay-wilkinson " + trait + n,
            "qxp 2",
            "ammi " + trait + n,
            "qxp 2",
            "gge biplot " + trait + n,
            "qxp 2",
            "varcov " + trait + n,
            "qxp 2",
            "stability " + trait + n,
            "qxp 6"};
}

// The fixture holds a GxE project with three active environments and four traits, one of them
// inactive. The tests change this state before they start a command, then compare the recorded
// nodes, the shell's flag calls and the scripts at the server.
class GxERunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits for scripts
        // from an endpoint that does not listen.
        ASSERT_TRUE(m_server.listening);
        InitAnalysisOptions();
        m_output = m_environment.scratch() / "out";
        fs::create_directories(m_output);
        CProject* project = CreateCurrentProject(CProject::eGxE);
        project->SetOutputFolder(m_output);
        project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
        CGxEPipeline& gxe = Gxe();
        gxe.genotypes.SetName("Geno");
        gxe.environments.SetEnvironmentFactor("Env");
        gxe.traits.Append("Yield", true);
        // Height is inactive and stands second, which shows how numbers are given: Yield, Moist
        // and Tillers must get 1, 2 and 3, not 1, 3 and 4.
        gxe.traits.Append("Height", false);
        gxe.traits.Append("Moist", true);
        gxe.traits.Append("Tillers", true);
        for (const char* name : {"North", "South", "East"})
            gxe.environments.Add(CEnvironment(name, "", true));
    }

    CProject& Project() { return *GetCurrentProject(); }
    CGxEPipeline& Gxe() { return *Project().GetGxEPipeline(); }
    // The recording shell notes these calls like those of a run. The record is emptied afterwards,
    // so that a test sees just the calls that the command under test makes, starting from known
    // flags.
    void SetFlags(const std::array<std::int16_t, 5>& flags)
    {
        for (int k = 0; k < 5; ++k)
            m_runShell.SetStageButtonState(flags[static_cast<std::size_t>(k)], k);
        m_runShell.buttonStates.clear();
    }
    // True when the recorded calls are exactly five zeros for modules 0 to 4 in rising order and
    // all flags are now zero. A command that leaves the flags alone, or sets one after clearing,
    // gives false.
    bool FlagsCleared() const
    {
        std::vector<std::pair<int, int>> cleared;
        for (int k = 0; k < 5; ++k)
            cleared.emplace_back(0, k);
        return m_runShell.buttonStates == cleared && m_runShell.flags == std::array<std::int16_t, 5>{};
    }

    // Members are built in this order and destroyed in reverse, so the engine environment is there
    // before the server, the steps and the recorders, and outlives them.
    engine_test::EngineLinkEnvironment m_environment;
    engine_test::FakeEngineServer m_server;
    GxEMarkerSteps m_steps;
    run_test::RecordingNodeRuns m_nodes;
    run_test::RecordingRunShell m_runShell;
    std::string m_output;
};

TEST_F(GxERunTest, AWholeRunQueuesEachTraitsChainAndOneReportForAllTraits)
{
    ASSERT_TRUE(RunGxEPipeline());
    // Nothing may be left in the queue when the run returns. Together with the single script
    // below, this shows that the whole run is sent in one flush at its end.
    EXPECT_EQ(GetPendingScript(), "");
    const std::vector<std::string> scripts = m_server.TakeScripts();
    ASSERT_EQ(scripts.size(), 1u);
    const std::string all = Joined(scripts);

    std::vector<std::string> expected = {"message procedure"};
    int number = 0;
    // Height is left out here, and the number goes up by one for each active trait, so the
    // expected chains carry 1, 2 and 3.
    for (const std::string trait : {"Yield", "Moist", "Tillers"})
    {
        const std::vector<std::string> chain = TraitChain(trait, ++number);
        expected.insert(expected.end(), chain.begin(), chain.end());
    }
    // The report on several traits has an empty trait name, which leaves two blanks before the 3.
    // With one active trait its marker would be "gxe report Yield 1 ".
    for (const char* part : {"PROCEDURE [WORDLENGTH=long] 'GXEMEANTABLES'", "gxe report  3 ", "@qxe id=1"})
        expected.push_back(part);
    ExpectInOrder(all, expected);

    // The inactive trait takes no number; the report runs once, after the traits.
    EXPECT_EQ(all.find("Height"), all.find("Height,")) << all;
    EXPECT_EQ(std::count_if(m_nodes.runs.begin(), m_nodes.runs.end(),
                            [](const std::string& run) { return run.starts_with("gxe report"); }),
              1);
    // Eight nodes for each of three traits and one report make 25. The captions and message calls
    // come from the steps object and are not counted as nodes.
    EXPECT_EQ(m_nodes.runs.size(), 3u * 8u + 1u);
    // The data subset and the mega-environment factor of all traits go once, at the first trait.
    ExpectInOrder(all,
                  {"qxsb Running: trait=Yield", "Yield,Height,Moist,Tillers", "mega-environments Yield 1 "});
    // The search begins at the progress text of the second trait, so a trait list sent again for
    // Moist or Tillers would be found.
    EXPECT_EQ(all.find("Yield,Height,Moist,Tillers", all.find("qxsb Running: trait=Moist")),
              std::string::npos);
    EXPECT_EQ(m_runShell.graphResets, 1);
    // Each trait's modules set their flags as they are queued.
    std::vector<std::pair<int, int>> flags;
    // The list is exact: fifteen calls, modules 0 to 4 set to 1 three times over. A clearing call
    // between the traits would also make the comparison fail.
    for (int trait = 0; trait < 3; ++trait)
        for (int k = 0; k < 5; ++k)
            flags.emplace_back(1, k);
    EXPECT_EQ(m_runShell.buttonStates, flags);
}

TEST_F(GxERunTest, AFailingNodeDoesNotStopTheWholeRun)
{
    m_nodes.failAt = 1;
    ASSERT_TRUE(RunGxEPipeline());
    const std::string all = Joined(m_server.TakeScripts());
    // Every node fails: the data subset ends the first step of each trait, yet every later step,
    // every trait and the report are still tried, and the run still ends with the notice.
    std::vector<std::string> expected;
    int number = 0;
    for (const std::string trait : {"Yield", "Moist", "Tillers"})
    {
        const std::string n = " " + std::to_string(++number) + " ";
        // Seven nodes are expected instead of eight. The failed mega-environment node does not
        // keep the subset from being tried, but the failed subset keeps quality control from
        // running. Three traits and the report make 22 runs.
        for (const std::string node : {"mega-environments", "subset[]", "finlay-wilkinson", "ammi",
                                       "gge biplot", "varcov", "stability"})
            expected.push_back(node + " " + trait + n);
    }
    expected.push_back("gxe report  3 ");
    EXPECT_EQ(m_nodes.runs, expected);
    EXPECT_NE(all.find("@qxe id=1"), std::string::npos);
    EXPECT_EQ(all.find("qxp "), std::string::npos) << all;
    EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{}));
    // Calls that clear flags are allowed here, in whatever number. A call that sets one would
    // report a module as done although its node failed.
    EXPECT_EQ(std::count_if(m_runShell.buttonStates.begin(), m_runShell.buttonStates.end(),
                            [](const std::pair<int, int>& call) { return call.first != 0; }),
              0);
}

using case_names::operator<<;

// The subset field is the start of the expected subset marker, with the chosen mega-environment in
// brackets. The test adds the trait and its number to it.
struct MegaCase
{
    const char* name;
    std::vector<std::pair<std::string, bool>> megaEnvironments;
    std::string subset;
};

class GxEMegaEnvironmentTest : public GxERunTest, public testing::WithParamInterface<MegaCase>
{
};

TEST_P(GxEMegaEnvironmentTest, TheDataSubsetUsesTheFirstActiveMegaEnvironment)
{
    for (const auto& [name, active] : GetParam().megaEnvironments)
        Gxe().megaEnvironments.Add(CMegaEnvironment(name, active));
    // Module 0 alone covers three nodes and ends with quality control, so the exact list below
    // also shows that no later module follows.
    RunModuleFromButton(0);
    EXPECT_TRUE(m_environment.shell().messages.empty());
    EXPECT_EQ(m_nodes.runs,
              (std::vector<std::string>{"mega-environments Yield 1 ", GetParam().subset + " Yield 1 ",
                                        "quality control Yield 1 "}));
}

// In the first case M1 is active too, but "@Generate" stands before it and selects the
// _MegaEnvironments factor. In the second, two inactive entries are passed over to reach M2. With
// none active the brackets stay empty.
INSTANTIATE_TEST_SUITE_P(
    GxERun, GxEMegaEnvironmentTest,
    testing::Values(MegaCase{"Generate", {{"@Generate", true}, {"M1", true}}, "subset[_MegaEnvironments]"},
                    MegaCase{"Named", {{"@Generate", false}, {"M1", false}, {"M2", true}}, "subset[M2]"},
                    MegaCase{"NoneActive", {{"M1", false}}, "subset[]"}),
    [](const testing::TestParamInfo<MegaCase>& param) { return std::string(param.param.name); });

TEST_F(GxERunTest, AStageRunFromTheStartClearsTheFlagsAndRunsToTheReport)
{
    // All flags start at 1, so the final flags alone would not show that anything happened. The
    // first five recorded calls prove that they were cleared before the modules set them again.
    SetFlags({1, 1, 1, 1, 1});
    m_runShell.stage = 300;
    Gxe().traits.Find("Moist")->SetActive(false);
    Gxe().traits.Find("Tillers")->SetActive(false);
    RunPipelineFromButton(0);
    const std::string all = Joined(m_server.TakeScripts());
    EXPECT_TRUE(m_environment.shell().messages.empty());
    std::vector<std::string> expected = {"message procedure"};
    const std::vector<std::string> chain = TraitChain("Yield", 1);
    expected.insert(expected.end(), chain.begin(), chain.end());
    for (const char* part :
         {"PROCEDURE [WORDLENGTH=long] 'GXEMEANTABLES'", "gxe report Yield 1 ", "@qxe id=1"})
        expected.push_back(part);
    // One trait active besides the inactive ones: the button runs from the stage.
    ExpectInOrder(all, expected);
    // Without five calls the range built below would reach past the end of the vector, so the test
    // has to stop here.
    ASSERT_GE(m_runShell.buttonStates.size(), 5u);
    using Calls = std::vector<std::pair<int, int>>;
    const Calls first(m_runShell.buttonStates.begin(), m_runShell.buttonStates.begin() + 5);
    EXPECT_EQ(first, (Calls{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{1, 1, 1, 1, 1}));
}

TEST_F(GxERunTest, AModuleAfterQualityControlRunsAloneAndAFailureClearsTheFlags)
{
    SetFlags({1, 0, 0, 0, 0});
    m_runShell.stage = 2;
    RunModuleFromButton(2);
    std::string all = Joined(m_server.TakeScripts());
    EXPECT_EQ(m_nodes.runs, std::vector<std::string>{"ammi Yield 1 "});
    EXPECT_EQ(all.find("@qxe"), std::string::npos) << all;
    EXPECT_EQ(all.find("message procedure"), std::string::npos) << all;
    // Module 2 sets flag 1, one less than its own number, because quality control has stage 0 and
    // no flag. Flag 0 keeps its earlier value, as running one module does not clear the others.
    EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{1, 1, 0, 0, 0}));

    // From the GGE biplot on, the variance-covariance node fails: the flags are cleared, the
    // queued scripts are still flushed and no notice follows.
    m_nodes.runs.clear();
    // The record was just emptied, so the GGE biplot is the first run and succeeds, and the
    // variance-covariance node is the second.
    m_nodes.failAt = 2;
    // With false as second argument the run goes on from stage 3 to the later stages instead of
    // ending after that module. The stability node would come next and must be missing from the
    // list.
    RunGxEStage(3, false);
    all = Joined(m_server.TakeScripts());
    EXPECT_EQ(m_nodes.runs, (std::vector<std::string>{"gge biplot Yield 1 ", "varcov Yield 1 "}));
    EXPECT_NE(all.find("gge biplot Yield 1 "), std::string::npos) << all;
    EXPECT_EQ(all.find("@qxe"), std::string::npos) << all;
    // The flags that the AMMI step left earlier are cleared as well, not just those of the stages
    // in this run.
    EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{}));
}

// Each case spoils one condition in prepare and then presses the module or the pipeline button. An
// empty error means that the command ends without a message. The flagsCleared field tells whether
// the refusal also resets the module flags.
struct GuardCase
{
    const char* name;
    std::function<void(CProject&, run_test::RecordingRunShell&)> prepare;
    bool module;
    int stage;
    std::string error;
    bool flagsCleared;
};

class GxEGuardTest : public GxERunTest, public testing::WithParamInterface<GuardCase>
{
};

TEST_P(GxEGuardTest, TheButtonShowsTheGuardAndNothingRuns)
{
    const GuardCase& c = GetParam();
    SetFlags({1, 1, 0, 0, 0});
    m_runShell.stage = 2;
    c.prepare(Project(), m_runShell);
    // The stamp is read after prepare has changed the project, so a difference at the end can come
    // from the refused command alone.
    const std::string stamp = Project().GetTimeStamp();
    if (c.module)
        RunModuleFromButton(c.stage);
    else
        RunPipelineFromButton(c.stage);

    const auto& messages = m_environment.shell().messages;
    if (c.error.empty())
        EXPECT_TRUE(messages.empty());
    else
    {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.error);
        EXPECT_EQ(messages[0].kind, 2);
    }
    EXPECT_EQ(FlagsCleared(), c.flagsCleared);
    // A refusal that does not clear the flags must leave them exactly as SetFlags put them, not
    // half changed.
    if (!c.flagsCleared)
    {
        EXPECT_EQ(m_runShell.flags, (std::array<std::int16_t, 5>{1, 1, 0, 0, 0}));
    }
    EXPECT_TRUE(m_nodes.runs.empty());
    EXPECT_EQ(GetPendingScript(), "");
    EXPECT_TRUE(m_server.TakeScripts().empty());
    EXPECT_EQ(m_runShell.graphResets, 0);
    EXPECT_EQ(Project().GetTimeStamp(), stamp);
}

// Two environments are in the list but one is active, so a guard that counted the entries instead
// of the active ones would let the run through.
void OneActiveEnvironment(CProject& project, run_test::RecordingRunShell&)
{
    CGxEPipeline& gxe = *project.GetGxEPipeline();
    gxe.environments.Clear();
    gxe.environments.Add(CEnvironment("North", "", true));
    gxe.environments.Add(CEnvironment("South", "", false));
}

// The UNC folder is the one case that leaves the flags alone. The stability case changes nothing:
// the starting flags 1, 1, 0, 0, 0 already lack the GGE and variance-covariance modules it builds
// on.
INSTANTIATE_TEST_SUITE_P(
    GxERun, GxEGuardTest,
    testing::Values(GuardCase{"OneActiveEnvironmentWholeRun", OneActiveEnvironment, false, 0,
                              kTwoEnvironmentsNeededText, true},
                    GuardCase{"OneActiveEnvironmentModule", OneActiveEnvironment, true, 2,
                              kTwoEnvironmentsNeededText, true},
                    GuardCase{"NoTraits",
                              [](CProject& project, run_test::RecordingRunShell&)
                              { project.GetGxEPipeline()->traits.Clear(); },
                              false, 0, kDataNotImportedText, true},
                    GuardCase{"NoActiveTrait",
                              [](CProject& project, run_test::RecordingRunShell&)
                              {
                                  // Height is inactive from the start, so no active trait is left.
                                  // The list itself is not empty, which is why the text differs
                                  // from that of the case without traits.
                                  for (const char* trait : {"Yield", "Moist", "Tillers"})
                                      project.GetGxEPipeline()->traits.Find(trait)->SetActive(false);
                              },
                              true, 1, kNoTraitsSelectedText, true},
                    GuardCase{"UncFolderUnderTheEngine",
                              [](CProject& project, run_test::RecordingRunShell&)
                              { project.SetOutputFolder("//server/share/out"); },
                              false, 0, kUncOutputFolderText, false},
                    GuardCase{"StabilityAfterARunThatStoppedAtAmmi",
                              [](CProject&, run_test::RecordingRunShell&) {}, true, 5, kPreviousModulesText,
                              true},
                    GuardCase{"ReportBeforeTheStabilityCoefficients",
                              [](CProject&, run_test::RecordingRunShell& shell)
                              {
                                  // Flags 0 to 3 are set and flag 4, that of the stability
                                  // coefficients, stays 0. The report is refused for that flag
                                  // although the stage is already 6.
                                  for (int k = 0; k < 4; ++k)
                                      shell.SetStageButtonState(1, k);
                                  // This runs after SetFlags has emptied the record. Left in
                                  // place, the four calls above would precede the clearing calls
                                  // and FlagsCleared would give false.
                                  shell.buttonStates.clear();
                                  shell.stage = 6;
                              },
                              true, 6, kPreviousModulesText, true},
                    GuardCase{"AModuleBeforeQualityControl",
                              [](CProject&, run_test::RecordingRunShell& shell) { shell.stage = 0; }, true, 1,
                              kPreviousModulesText, true},
                    GuardCase{"TargetTraitDeclined",
                              [](CProject&, run_test::RecordingRunShell& shell)
                              { shell.targetTraitResult = false; },
                              false, 0, "", true}),
    [](const testing::TestParamInfo<GuardCase>& param) { return std::string(param.param.name); });

// The stage guard lets a module run once the stages and modules it builds on are there.
TEST_F(GxERunTest, TheStageGuardPassesWithTheModulesBefore)
{
    struct Pass
    {
        int stage;
        std::int32_t reached;
        std::array<std::int16_t, 5> flags;
        const char* node;
    };
    // Modules 1 and 4 need just stage 1 and no flags. Stability needs the first four flags, and
    // the report all five, with the stage at 3 or at 300.
    for (const Pass& pass :
         {Pass{1, 1, {0, 0, 0, 0, 0}, "finlay-wilkinson Yield 1 "},
          Pass{4, 1, {0, 0, 0, 0, 0}, "varcov Yield 1 "}, Pass{5, 2, {1, 1, 1, 1, 0}, "stability Yield 1 "},
          Pass{6, 3, {1, 1, 1, 1, 1}, "gxe report Yield 1 "},
          Pass{6, 300, {1, 1, 1, 1, 1}, "gxe report Yield 1 "}})
    {
        SetFlags(pass.flags);
        m_runShell.stage = pass.reached;
        // The passes share one fixture, so the nodes are cleared here and the scripts are taken
        // from the server at the end of each pass.
        m_nodes.runs.clear();
        RunModuleFromButton(pass.stage);
        EXPECT_TRUE(m_environment.shell().messages.empty()) << pass.stage;
        EXPECT_EQ(m_nodes.runs, std::vector<std::string>{pass.node}) << pass.stage;
        m_server.TakeScripts();
    }
}

} // namespace

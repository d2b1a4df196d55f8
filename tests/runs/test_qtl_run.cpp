// The QTL run commands under the engine language with the step nodes recorded: each node queues
// a marker, as do the caption and the message scripts, so the scripts that reach the engine show
// which steps ran, with which trait numbers and environments, in which order, between the data
// scripts the run builds itself. An endpoint in this process plays the engine server and receives
// every flush.

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/qtl_population.h"
#include "engine/engine_requests.h"
#include "engine/script_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/seqtl_pipeline.h"
#include "runs/flapjack_export.h"
#include "runs/program_run_steps.h"
#include "runs/project_data_import.h"
#include "runs/qtl_run.h"
#include "runs/qtl_steps.h"
#include "runs/run_commands.h"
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
using run_test::Marker;

// The program's QTL entries with the caption and the message scripts as markers.
class QtlMarkerSteps final : public CProgramRunSteps
{
public:
    // Registers the object as the run steps in force, so a fixture needs no more than to hold one
    // as a member.
    QtlMarkerSteps() { SetRunSteps(this); }
    // Takes the registration back, so that no pointer to a destroyed object stays behind for the
    // next test.
    ~QtlMarkerSteps() override { SetRunSteps(nullptr); }
    // The registration holds the address of this object. A copy would not be registered itself,
    // yet its destructor would clear the registration of the original.
    QtlMarkerSteps(const QtlMarkerSteps&) = delete;
    QtlMarkerSteps& operator=(const QtlMarkerSteps&) = delete;

    std::string QxPMessageProcedure() override { return Marker("message procedure"); }
    // The code and the id stay readable in the script, so a test can look for "qxp 1" instead of
    // the engine's call.
    std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id) override
    {
        return Marker(code + " " + id);
    }
    std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text) override
    {
        return Marker(code + " " + text);
    }
    // Unlike the message builders, which return text for the run to send, a caption step sends its
    // own script. The marker is therefore queued here, and true tells the run that the step
    // succeeded.
    bool WriteAnalysisCaption(const std::string& trait, int number, const CEnvironment& environment, bool,
                              const CCovariates&) override
    {
        DispatchScript(
            Marker("caption " + trait + " " + std::to_string(number) + " [" + environment.GetLabel() + "]"),
            true, kNoNodeType);
        return true;
    }
};

// Checks that the parts occur one after the other, with anything in between. A failed assertion
// leaves this helper only; the calling test goes on with its next check.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t from = 0;
    for (const std::string& part : parts)
    {
        const std::size_t at = text.find(part, from);
        ASSERT_NE(at, std::string::npos) << "\"" << part << "\" not found after position " << from << " in\n"
                                         << text;
        // Continues behind the match, so a part listed twice needs two occurrences: "message
        // procedure" given twice is not satisfied by a single one.
        from = at + part.size();
    }
}

// Moves on by one character after each match, so overlapping occurrences count as well.
std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A stage run has no environment guard: it runs with an empty environment.
constexpr const char* kNothingThrown = "(nothing thrown)";

// Turns the outcome of a run into text that can be compared. Exceptions of other types are not
// caught and fail the test.
std::string Thrown(const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const CQXException& error)
    {
        return error.what();
    }
    return kNothingThrown;
}

// Runs the QTL commands on a project with two active traits and the pseudo-environment. The node
// runs, captions and messages are recorded or turned into markers, while the data scripts are the
// run's real ones.
class QtlRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits for scripts
        // at an endpoint that is not there.
        ASSERT_TRUE(m_server.listening);
        InitAnalysisOptions();
        m_output = m_environment.scratch() / "out";
        fs::create_directories(m_output);
        // Without environments the run's Flapjack files go into this folder of the shell, not into
        // one named after an environment.
        m_environment.shell().resultsFolder = m_output + "/results";
        CProject* project = CreateCurrentProject(CProject::eSEQTL);
        project->SetName("Mapping");
        project->SetOutputFolder(m_output);
        project->SetDataStoreFile(m_output + "/Datastore.qsv");
        CSEQTLPipeline& qtl = Qtl();
        qtl.genotypes.SetName("Geno");
        qtl.population = CQTLPopulation(CQTLPopulation::eRIL, 6);
        qtl.traits.Append("Yield", true);
        // Inactive and placed between the active traits, so that Moist is number 2 among the
        // active ones although it is third in the list.
        qtl.traits.Append("Height", false);
        qtl.traits.Append("Moist", true);
        // Stands for data without environments: a run has an active environment to loop over, but
        // its name must not show up in scripts or folders.
        qtl.environments.Add(CEnvironment("Single environment", "", true));
        qtl.SetMarkerDataLoaded(true);
        // The search places outlive the test's own objects, so TearDown has to reset them.
        SetFlapjackSearchPlaces({MIRELTA_FLAPJACK_DIR}, "/none/a/b/c/program");
    }
    void TearDown() override { ResetFlapjackSearchPlaces(); }

    CProject& Project() { return *GetCurrentProject(); }
    CSEQTLPipeline& Qtl() { return *Project().GetSEQTLPipeline(); }
    // Replaces the pseudo-environment by three real ones with a factor. East is inactive and lies
    // between the others, so a run that ignored the flag would be noticed. Call it before the run.
    void UseEnvironments()
    {
        Qtl().environments.Clear();
        Qtl().environments.SetEnvironmentFactor("Env");
        Qtl().environments.Add(CEnvironment("North", "", true));
        Qtl().environments.Add(CEnvironment("East", "", false));
        Qtl().environments.Add(CEnvironment("South", "", true));
    }
    // Takes the scripts away from the server, so a second call gives only what arrived since. The
    // scripts are put together first and the continued lines joined afterwards.
    std::string Seen() { return engine_test::JoinContinuations(Joined(m_server.TakeScripts())); }
    static std::string Joined(const std::vector<std::string>& scripts)
    {
        std::string all;
        for (const std::string& script : scripts)
            all += script;
        return all;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // recorders go before the steps are unregistered, and the server and the environment go last.
    engine_test::EngineLinkEnvironment m_environment;
    engine_test::FakeEngineServer m_server;
    QtlMarkerSteps m_steps;
    run_test::RecordingNodeRuns m_nodes;
    run_test::RecordingRunShell m_runShell;
    std::string m_output;
};

using case_names::operator<<;

// One broken precondition with the text each way of running reports for it. The two can differ, as
// the whole run and a stage run do not check the same things.
struct GuardCase
{
    const char* name;
    // Applied to the complete project of SetUp, so that exactly one precondition is broken in each
    // case.
    std::function<void(CProject&, CSEQTLPipeline&)> change;
    std::string wholeRun; // what RunQtlPipeline throws
    std::string stageRun; // what RunQtlStage (0) throws
};

class QtlGuardTest : public QtlRunTest, public testing::WithParamInterface<GuardCase>
{
};

// Runs the whole pipeline, then stage 0 alone, on the same broken project; a guard must not depend
// on an earlier attempt.
TEST_P(QtlGuardTest, EachGuardThrowsItsTextBeforeAnyStep)
{
    GetParam().change(Project(), Qtl());
    EXPECT_EQ(Thrown([] { RunQtlPipeline(); }), GetParam().wholeRun);
    EXPECT_EQ(Thrown([] { RunQtlStage(0, false); }), GetParam().stageRun);
    // In this case the stage really ran, so its node is recorded and there is no error to show;
    // the checks below do not apply.
    if (GetParam().stageRun == kNothingThrown)
        return;
    // Covers both attempts above: neither got as far as a node.
    EXPECT_TRUE(m_nodes.runs.empty());
    // The button command shows the text as an error.
    RunModuleFromButton(0);
    // Asserted, since the next lines read the first message.
    ASSERT_EQ(m_environment.shell().messages.size(), 1u);
    EXPECT_EQ(m_environment.shell().messages[0].text, GetParam().stageRun);
    EXPECT_EQ(m_environment.shell().messages[0].kind, 2);
}

// The names become part of the test names, so they may hold letters and digits but no spaces.
// NoTraits and NoActiveEnvironment are the cases where the two ways of running differ.
INSTANTIATE_TEST_SUITE_P(
    QtlRun, QtlGuardTest,
    testing::Values(
        GuardCase{"NoTraits", [](CProject&, CSEQTLPipeline& q) { q.traits.Clear(); }, kInvalidDataText,
                  kDataNotImportedText},
        GuardCase{"NoActiveTrait",
                  [](CProject&, CSEQTLPipeline& q)
                  {
                      // Both have to be switched off, as Height is inactive already and one active
                      // trait would be enough to pass the guard.
                      q.traits.Find("Yield")->SetActive(false);
                      q.traits.Find("Moist")->SetActive(false);
                  },
                  kNoTraitsSelectedText, kNoTraitsSelectedText},
        GuardCase{"NoActiveEnvironment",
                  [](CProject&, CSEQTLPipeline& q) { q.environments.SetAllActive(false); },
                  kNoEnvironmentsSelectedText, kNothingThrown},
        GuardCase{"MarkerDataNotLoaded", [](CProject&, CSEQTLPipeline& q) { q.SetMarkerDataLoaded(false); },
                  kMarkerDataNotLoadedText, kMarkerDataNotLoadedText},
        GuardCase{"NoGenotypeFactor", [](CProject&, CSEQTLPipeline& q) { q.genotypes.SetName(""); },
                  kDataNotImportedText, kDataNotImportedText},
        GuardCase{"UncOutputFolder", [](CProject& p, CSEQTLPipeline&) { p.SetOutputFolder("//srv/trials"); },
                  kUncOutputFolderText, kUncOutputFolderText}),
    [](const testing::TestParamInfo<GuardCase>& param) { return std::string(param.param.name); });

// The stage asked for, the stage the diagram has reached, and whether the run may start.
struct StageCase
{
    int stage;
    std::int32_t reached;
    bool allowed;
};

class QtlStageGuardTest : public QtlRunTest, public testing::WithParamInterface<StageCase>
{
};

TEST_P(QtlStageGuardTest, AStageNeedsTheEarlierModulesCompleted)
{
    const StageCase& c = GetParam();
    // Set before the run, which asks the shell how far the diagram has come.
    m_runShell.stage = c.reached;
    const std::string thrown = Thrown([&] { RunQtlStage(c.stage, true); });
    if (c.allowed)
    {
        EXPECT_EQ(thrown, kNothingThrown);
        // A stage run with two active traits still makes a single node run, that of the module
        // asked for.
        EXPECT_EQ(m_nodes.runs.size(), 1u);
    }
    else
    {
        // The refusal must come before the node, or a module would work on results that do not
        // exist yet.
        EXPECT_EQ(thrown, kPreviousModulesText);
        EXPECT_TRUE(m_nodes.runs.empty());
    }
}

// Stages 1 to 3 need a reached stage of at least their own number: 2 is refused at 1 and allowed
// at 2. Stage 4 is allowed at 3 already, and also at 300.
INSTANTIATE_TEST_SUITE_P(QtlRun, QtlStageGuardTest,
                         testing::Values(StageCase{0, 0, true}, StageCase{1, 0, false}, StageCase{1, 1, true},
                                         StageCase{2, 1, false}, StageCase{2, 2, true},
                                         StageCase{3, 2, false}, StageCase{3, 3, true},
                                         StageCase{4, 2, false}, StageCase{4, 3, true},
                                         StageCase{4, 300, true}),
                         [](const testing::TestParamInfo<StageCase>& param) {
                             // Builds names such as Stage4At300, which are unique because no pair
                             // of stage and reached value is repeated.
                             return "Stage" + std::to_string(param.param.stage) + "At" +
                                    std::to_string(param.param.reached);
                         });

TEST_F(QtlRunTest, TheSingleEnvironmentRunsWithoutEnvironmentFolderOrName)
{
    RunPipelineFromButton(0);
    EXPECT_TRUE(m_environment.shell().messages.empty());
    const std::string seen = Seen();
    EXPECT_EQ(GetPendingScript(), "");
    // Each entry is the step, the trait, a number and the environment. The space at the end is
    // followed by an empty environment name, where a run with environments has North. Both traits
    // are finished before the report and the export of all traits.
    EXPECT_EQ(m_nodes.runs,
              (std::vector<std::string>{"marker qc Yield 1 ", "quality control Yield 1 ", "qtl scan Yield 1 ",
                                        "marker qc Moist 2 ", "quality control Moist 2 ", "qtl scan Moist 2 ",
                                        "qtl report alltraits 2 ", "flapjack export alltraits 1 "}));
    const std::string results = m_output + "/results";
    // The order shows the frame of the run: the data store is opened and read before the first
    // trait, each trait sends its stage messages between its steps, and its QTLs are exported
    // right after its scan. The completion notice comes last, after the working directory has been
    // set back.
    ExpectInOrder(seen, {"JOB\nPEN",
                         "message procedure",
                         "OPEN NAME='" + m_output + "/Datastore.qsv'",
                         "RETRIEVE [CHANNEL=_ch_; LIST=all",
                         "message procedure",
                         "qxsb Running: trait=Yield",
                         "qxp 0",
                         "m_scores",
                         "caption Yield 1 []",
                         "QFLAPJACK TRAITS=!p(Yield,Moist); GENOTYPES=Geno;",
                         "FJTRAITFILENAME='" + results + "/FJTraitFile.txt'",
                         "marker qc Yield 1 ",
                         "qxp 1",
                         "quality control Yield 1 ",
                         "qxp 2",
                         "qtl scan Yield 1 ",
                         "%FJQTLEXPORT [METHOD=append] FJQTLFILENAME='" + results +
                             "/FJQTLfile.txt'; QSAVE=_qtl_save[1]",
                         "qxp 3",
                         "qxsb Running: trait=Moist",
                         "qxp 0",
                         "marker qc Moist 2 ",
                         "qtl scan Moist 2 ",
                         "_qtl_save[2]",
                         "qtl report alltraits 2 ",
                         "flapjack export alltraits 1 ",
                         "qxp 5",
                         "SET [WORKINGDIRECTORY='" + m_output + "']",
                         "@qxe id=1"});
    // The pseudo-environment is no environment: no name in the status lines or the QTL file, no
    // subset, no folder, no combined results.
    EXPECT_EQ(seen.find("environment="), std::string::npos) << seen;
    // These absences matter because the ordered check above allows other text between its parts
    // and would not notice an extra script.
    EXPECT_EQ(seen.find("envnames"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("SUBSET [CONDITION=("), std::string::npos) << seen;
    EXPECT_EQ(seen.find("QXAPPENDFILE"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Fjtraitsall.csv"), std::string::npos) << seen;
    EXPECT_FALSE(fs::exists(m_output + "/Single environment"));
    // Runs with environments switch the folder for a while; here it must be unchanged as well.
    EXPECT_EQ(Project().GetOutputFolder(), m_output);
    // The colouring is switched off once at the start and on once at the end, not for each trait.
    EXPECT_EQ(m_runShell.colouring, (std::vector<bool>{false, true}));
    // The scans saved under _qtl_save[1] and _qtl_save[2]; after the run the name is back without
    // an index.
    EXPECT_EQ(Qtl().GetQTLSaveName(), "_qtl_save");
    // The trait file of the first trait only; the Flapjack export names the run's files.
    EXPECT_EQ(CountOf(seen, "QFLAPJACK TRAITS"), 1u);
    // Finds the node the run has used. Its file names must be those the scripts above wrote, or
    // opening the export would look for other files.
    const CExportQTLResultsNode* node = FindOrAddExportQtlResultsNode(Project());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetQTLFile(), results + "/FJQTLfile.txt");
    EXPECT_EQ(node->GetTraitsFile(), results + "/FJTraitFile.txt");
    EXPECT_EQ(node->GetPopulationType(), 4);
    EXPECT_TRUE(node->IsOpenAllowed());
}

TEST_F(QtlRunTest, AStageRunShowsThePseudoEnvironmentAsNone)
{
    // Height is inactive from the start, so Moist is the one active trait left and its number
    // becomes 1 instead of 2.
    Qtl().traits.Find("Yield")->SetActive(false);
    RunPipelineFromButton(0);
    EXPECT_TRUE(m_environment.shell().messages.empty());
    const std::string seen = Seen();
    // One trait and one environment: the button runs from the stage, the first active trait with
    // its number among the active ones, and the report and Flapjack export of that trait.
    EXPECT_EQ(m_nodes.runs,
              (std::vector<std::string>{"marker qc Moist 1 ", "quality control Moist 1 ", "qtl scan Moist 1 ",
                                        "flapjack export Moist 1 ", "qtl report Moist 1 "}));
    // The stage message "qxp 5" is listed twice because the export and the report each send one;
    // the search goes on behind the first match and so needs both.
    ExpectInOrder(seen, {"qxsb Running: trait=Moist", "message procedure", "RETRIEVE", "m_scores",
                         "caption Moist 1 []", "marker qc Moist 1 ", "qxp 1", "qxp 2", "qxp 3",
                         "flapjack export Moist 1 ", "qxp 5", "qtl report Moist 1 ", "qxp 5", "@qxe id=1"});
    EXPECT_EQ(seen.find("environment="), std::string::npos) << seen;
}

// Whether a module run reads the data store and prepares the data again before its step, given the
// stage already reached.
struct PreparationCase
{
    int stage;
    std::int32_t reached;
    bool prepares;
};

class QtlStagePreparationTest : public QtlRunTest, public testing::WithParamInterface<PreparationCase>
{
};

TEST_P(QtlStagePreparationTest, ThePhenotypeCheckAfterLaterStagesPreparesTheDataAgain)
{
    const PreparationCase& c = GetParam();
    // Leaves Yield as the one active trait.
    Qtl().traits.Find("Moist")->SetActive(false);
    // With a reached stage of 3, the phenotype check finds data that later modules have worked on.
    m_runShell.stage = c.reached;
    RunModuleFromButton(c.stage);
    EXPECT_TRUE(m_environment.shell().messages.empty());
    const std::string seen = Seen();
    // Asserted, since the ordered check below uses the first entry.
    ASSERT_EQ(m_nodes.runs.size(), 1u);
    // Comparing two truth values checks both directions: the store is read when a preparation is
    // due and is left alone otherwise.
    EXPECT_EQ(seen.find("RETRIEVE") != std::string::npos, c.prepares) << seen;
    EXPECT_EQ(seen.find("m_scores") != std::string::npos, c.prepares) << seen;
    if (c.prepares)
        ExpectInOrder(seen, {"RETRIEVE", "m_scores", m_nodes.runs[0]});
    // Only stage 0 writes the caption; a preparation makes the Flapjack trait file afresh.
    EXPECT_EQ(seen.find("caption"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("QFLAPJACK") != std::string::npos, c.prepares) << seen;
}

// Stage 1 prepares at 3 but not at 1. Stages 2 and 4 at 3 do not, which shows that having gone
// further is no reason by itself; it takes the phenotype check.
INSTANTIATE_TEST_SUITE_P(QtlRun, QtlStagePreparationTest,
                         testing::Values(PreparationCase{1, 1, false}, PreparationCase{1, 3, true},
                                         PreparationCase{2, 3, false}, PreparationCase{4, 3, false}),
                         [](const testing::TestParamInfo<PreparationCase>& param) {
                             return "Stage" + std::to_string(param.param.stage) + "At" +
                                    std::to_string(param.param.reached);
                         });

TEST_F(QtlRunTest, SeveralEnvironmentsRunInTheirFoldersAndAreCombinedAfterTheLast)
{
    UseEnvironments();
    RunPipelineFromButton(0);
    EXPECT_TRUE(m_environment.shell().messages.empty());
    const std::string seen = Seen();
    // Read after the run because SetUp makes no time stamp; the paths below need the one the run
    // used.
    const std::string stamp = Project().GetTimeStamp();
    const std::string combined = m_output + "/Combined/" + stamp;
    // Lies beside the data store and not in an environment's folder, so that both environments can
    // add to the same file.
    const std::string traitsAll = m_output + "/Fjtraitsall.csv";
    EXPECT_TRUE(fs::is_directory(m_output + "/North"));
    EXPECT_TRUE(fs::is_directory(m_output + "/South"));
    EXPECT_FALSE(fs::exists(m_output + "/East"));
    EXPECT_TRUE(fs::is_directory(combined));
    // The run worked in the folders of North and South in turn, so this shows that the project's
    // own folder was put back.
    EXPECT_EQ(Project().GetOutputFolder(), m_output);

    // Files shared by the environments are overwritten by North and appended to by South, which
    // drops the content of an earlier run and keeps both parts of this one. Combining starts after
    // South's report, since it reads the files of both. The QTL files are gathered under a .tab
    // name and renamed to .txt before the combined Flapjack export.
    ExpectInOrder(seen, {"SUBSET [CONDITION=(Env.IN.'North')",
                         "qxsb Running: environment=North, trait=Yield",
                         "EXPORT [PRINT=*; OUTFILE='" + traitsAll + "'; METHOD=overwrite",
                         "qtl scan Yield 1 North",
                         "%FJQTLEXPORT",
                         "qtl report alltraits 2 North",
                         "flapjack export alltraits 1 North",
                         "'South'",
                         "qxsb Running: environment=South, trait=Yield",
                         "EXPORT [PRINT=*; OUTFILE='" + traitsAll + "'; METHOD=append",
                         "qtl report alltraits 2 South",
                         "SET [WORKINGDIRECTORY='" + m_output + "']",
                         "PROCEDURE 'QXAPPENDFILE'",
                         "QXAPPENDFILE [METHOD=overwrite] FILENAME='" + m_output + "/North/" + stamp +
                             "/QTLPredictions.csv'; APPENDFILENAME='" + combined + "/QTLPredictions.csv'",
                         "QXAPPENDFILE [METHOD=append] FILENAME='" + m_output + "/South/" + stamp +
                             "/QTLPredictions.csv'; APPENDFILENAME='" + combined + "/QTLPredictions.csv'",
                         "QXAPPENDFILE [METHOD=overwrite] FILENAME='" + m_output + "/North/" + stamp +
                             "/FJQTLfile.txt'; APPENDFILENAME='" + combined + "/FJQTLfile.tab'",
                         "QXAPPENDFILE [METHOD=append] FILENAME='" + m_output + "/South/" + stamp +
                             "/FJQTLfile.txt'; APPENDFILENAME='" + combined + "/FJQTLfile.tab'",
                         "FRENAME '" + combined + "/FJQTLfile.tab'; NEW='" + combined + "/FJQTLfile.txt'",
                         "IMPORT [PRINT=*] FILE='" + traitsAll + "'",
                         "FJTRAITFILENAME='" + combined + "/FJTraitsfile.txt'",
                         "RETRIEVE",
                         "flapjack export Combined 1 Combined",
                         "OPEN NAME='" + combined + "/Report.htm'",
                         "CAPTION TEXT='Project: Mapping'",
                         "North: ",
                         "South: ",
                         "@qxr id=",
                         "@qxe id=1"});
    EXPECT_EQ(GetReportPath(), combined + "/Report.htm");
    // The inactive environment takes part in nothing; the time stamp is the run's one.
    EXPECT_EQ(seen.find("East"), std::string::npos) << seen;
    // Two exports, one for each active environment; one for each trait would give four and repeat
    // the rows.
    EXPECT_EQ(CountOf(seen, "EXPORT [PRINT=*; OUTFILE='" + traitsAll), 2u) << seen;
    // Each environment exports its QTLs under its name.
    EXPECT_NE(seen.find("VALUES=!T('North')"), std::string::npos) << seen;
    // Checked apart from the order above, which does not say under which name the QTLs are
    // exported.
    EXPECT_NE(seen.find("VALUES=!T('South')"), std::string::npos) << seen;
}

// Which node run fails, the reason it leaves and the complete text the user gets.
struct FailingStepCase
{
    const char* name;
    // Counts from 1 over the whole run: with two traits of three steps each, 6 is the scan of
    // Moist, 7 the report and 8 the export.
    int failAt;         // the node run that answers false first (see RecordingNodeRuns)
    std::string reason; // what the builder's refusal left, if anything
    std::string thrown;
};

class QtlFailingStepTest : public QtlRunTest, public testing::WithParamInterface<FailingStepCase>
{
};

// A step that answers false ends the run with a box that names its module and trait (and the
// builder's reason), never with "Pipeline complete.": a run that went on would report success
// with the module's results missing. The engine gets none of the half run.
TEST_P(QtlFailingStepTest, AFailingStepEndsTheRunNamingItsModule)
{
    const FailingStepCase& c = GetParam();
    // Both settings must be made before the run. The recorder notes the failing node too, which is
    // why the number of runs equals failAt below.
    m_nodes.failAt = c.failAt;
    m_nodes.failureText = c.reason;
    EXPECT_EQ(Thrown([] { RunQtlPipeline(); }), c.thrown);
    EXPECT_EQ(m_nodes.runs.size(), static_cast<std::size_t>(c.failAt)) << "a step ran after the failure";
    // A run that throws queues no completion notice and gives back what it queued and switched:
    // the engine gets none of it, the colouring is back on, the output folder is the project's.
    EXPECT_EQ(GetPendingScript(), "");
    // The same pair as after a successful run: leaving by an exception must still switch the
    // colouring on again.
    EXPECT_EQ(m_runShell.colouring, (std::vector<bool>{false, true}));
    EXPECT_EQ(Project().GetOutputFolder(), m_output);
    EXPECT_EQ(TakeNodeRunFailure(), "") << "the reason is shown once, with the step";
    // Reached even when an expectation above has failed, so that scripts left in the queue do not
    // get into the next test.
    TruncatePendingScript(0);
}

// The node runs of the whole run in order: Yield's marker check, phenotype check and scan, then
// Moist's, the report of all traits and its Flapjack export.
INSTANTIATE_TEST_SUITE_P(
    QtlRun, QtlFailingStepTest,
    testing::Values(
        FailingStepCase{"MarkerCheck", 1, "",
                        "Failed to run the module \"Quality control marker data\" for the trait Yield."},
        FailingStepCase{"PhenotypeCheck", 2, "",
                        "Failed to run the module \"Quality control phenotypes\" for the trait Yield."},
        FailingStepCase{"ScanOfTheSecondTrait", 6, "Invalid data",
                        "Failed to run the module \"QTL Detection\" for the trait Moist.\nInvalid data"},
        FailingStepCase{"ReportOfAllTraits", 7, "", kFailedToReportText},
        FailingStepCase{"FlapjackExportOfAllTraits", 8, "",
                        "Failed to run the module \"Export QTL analysis results\"."}),
    [](const testing::TestParamInfo<FailingStepCase>& each) { return std::string(each.param.name); });

// A module run alone fails the same way.
TEST_F(QtlRunTest, AFailingModuleRunNamesItsModule)
{
    m_nodes.failAt = 1;
    // SetUp leaves the project without a time stamp, so this stage run, which does not start at
    // the first module, is given one here.
    Project().MakeTimeStamp();
    // Stage 3 lets module 2 pass the guard on earlier modules and needs no new preparation, so the
    // scan is the first node run and the one that fails.
    m_runShell.stage = 3;
    EXPECT_EQ(Thrown([] { RunQtlStage(2, true); }),
              "Failed to run the module \"QTL Detection\" for the trait Yield.");
    // Moist is active as well but does not appear: the module stops at the trait that failed.
    EXPECT_EQ(m_nodes.runs, std::vector<std::string>{"qtl scan Yield 1 "});
    EXPECT_EQ(GetPendingScript(), "");
    TruncatePendingScript(0);
}

} // namespace

namespace
{

TEST_F(QtlRunTest, ThePhenotypicImportNeedsADataFileThatExists)
{
    // The project of SetUp has no data file, which is refused in the same way as a file that does
    // not exist.
    EXPECT_FALSE(ImportQtlPhenotypicData(&Project()));
    Project().SetDataFile(m_output + "/absent.csv");
    EXPECT_FALSE(ImportQtlPhenotypicData(&Project()));
    // Checked before the successful import, so the single entry below can come only from that one.
    EXPECT_TRUE(m_nodes.runs.empty());
    engine_test::WriteFile(m_output + "/phenotypes.csv", "Geno,Yield,Height,Moist\n");
    Project().SetDataFile(m_output + "/phenotypes.csv");
    EXPECT_TRUE(ImportQtlPhenotypicData(&Project()));
    // The import belongs to no trait and no environment: the trait name is empty, hence the two
    // spaces, and the number is 0.
    EXPECT_EQ(m_nodes.runs, std::vector<std::string>{"import  0 "});
    // A missing project gives false like the other refusals, not an exception.
    EXPECT_FALSE(ImportQtlPhenotypicData(nullptr));
}

TEST_F(QtlRunTest, TheAllTraitsFileLiesBesideTheDataStoreAndIsNeverTheStoreItself)
{
    // The name after the last separator is replaced whatever its extension, and backslashes come
    // out as slashes. A bare file name gives a bare result, and no data store gives no path at all
    // rather than a file in the working directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/p/out/Datastore.qsv", "/p/out/Fjtraitsall.csv"},
        {"\\p\\out\\Datastore.qsv", "/p/out/Fjtraitsall.csv"},
        {"/p/out/Datastore.rData", "/p/out/Fjtraitsall.csv"},
        {"Datastore.qsv", "Fjtraitsall.csv"},
        {"", ""},
    };
    for (const auto& [store, expected] : cases)
    {
        Project().SetDataStoreFile(store);
        EXPECT_EQ(TraitsAllCsvPath(&Project()), expected) << store;
    }
    // No project is treated like a project without a data store.
    EXPECT_EQ(TraitsAllCsvPath(nullptr), "");
}

TEST_F(QtlRunTest, TheMarkerStructuresAreStoredAtOnceInTheirOrder)
{
    // The test does not flush, so the scripts Seen finds were sent by the call itself; the empty
    // queue checked below confirms it.
    StoreMarkerStructures(m_output + "/Datastore.qsv", Project());
    const std::string seen = Seen();
    EXPECT_NE(seen.find("OPEN NAME='" + m_output + "/Datastore.qsv'"), std::string::npos) << seen;
    // The structures are matched as one list up to the line break, so a missing, added or moved
    // name fails the test.
    EXPECT_NE(seen.find("IDENTIFIER=m_linkage,m_positions,m_names,m_scores,m_id,m_parent,m_parentid\n"),
              std::string::npos)
        << seen;
    EXPECT_EQ(GetPendingScript(), "");
    // Without a store there is nowhere to write, so nothing is sent. Seen has already taken the
    // earlier scripts, which is why the list must be empty here.
    StoreMarkerStructures("", Project());
    EXPECT_TRUE(m_server.TakeScripts().empty());
}

} // namespace

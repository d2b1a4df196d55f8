// A run under the engine checks each node's results when the engine says it has run the node's
// scripts ("@qxnr id=<n>"): a table of what the engine answers after the check was queued, and
// what the user is told, the stage, the "Pipeline complete." notice and when the run's take-backs
// are given back. The status lines come straight in, as the engine link hands them on. A second
// table runs the nodes of a QTL run and says which of the files their scripts name a run requires.
// Under R the data import's job must leave the project's data store.

#include "core/environments.h"
#include "core/exceptions.h"
#include "core/mega_environments.h"
#include "engine/engine_run.h"
#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "engine/stats_engine.h"
#include "engine/status_lines.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "runs/node_completion.h"
#include "runs/node_runs.h"
#include "runs/result_folders.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr std::int32_t kStageToRunAgain = 1;

enum class EBefore
{
    eNothing,
    eFault, // the engine reported a fault before it came to the check
};

enum class EAfter
{
    eRunEnd,    // the rest of the run's answers, then "qxx"
    eLostServer // the server is lost after the check
};

struct ResultCheckCase
{
    const char* name;
    bool written; // the node's file is there
    EBefore before;
    EAfter after;
    std::vector<std::string> messages; // "<file>" stands for the node's file
    std::vector<std::int32_t> stages;  // the stages set, in order
    bool complete;                     // "Pipeline complete." stored the stage 300
    int takeBacksBeforeTheEnd;         // given back when the check failed, before "qxx"
};

void PrintTo(const ResultCheckCase& c, std::ostream* stream)
{
    *stream << c.name;
}

const char* const kMissing = "The quality control node ended without writing its results:\n<file>";

class EngineNodeResults : public testing::TestWithParam<ResultCheckCase>
{
protected:
    engine_test::EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_P(EngineNodeResults, TheCheckEndsARunWithoutItsResultsOnce)
{
    const ResultCheckCase& c = GetParam();
    CreateCurrentProject(CProject::eSEA);
    const std::string file = m_environment.scratch() / "Yield_boxplot001.png";
    if (c.written)
        engine_test::WriteFile(file, "png");

    BeginEngineRun(kStageToRunAgain);
    ASSERT_TRUE(IsEngineRunActive());
    int takeBacks = 0;
    AddEngineRunTakeBack([&takeBacks] { ++takeBacks; });
    QueueNodeResultCheck("quality control", {file});
    EXPECT_NE(GetPendingScript().find("'@qxnr id=1'"), std::string::npos) << GetPendingScript();

    if (c.before == EBefore::eFault)
        CountEngineRunFault();
    OnEngineStatusLine("@qxnr id=1");
    EXPECT_EQ(takeBacks, c.takeBacksBeforeTheEnd);
    // The rest of the run: the stage after the module, its report page, the pipeline complete.
    OnEngineStatusLine("@qxp id=2");
    OnEngineStatusLine("@qxr id=1");
    if (c.after == EAfter::eLostServer)
    {
        AbortEngineRun();
        FinishEngineRunCommand();
    }
    else
    {
        OnEngineStatusLine("@qxe id=1");
        OnEngineStatusLine("@qxx id=1");
    }
    EXPECT_FALSE(IsEngineRunActive());
    EXPECT_EQ(takeBacks, c.complete ? 0 : 1) << "given back once when the run did not complete";

    std::vector<std::string> messages;
    for (const auto& message : m_shell.messages)
        messages.push_back(message.text);
    std::vector<std::string> expected;
    for (const std::string& text : c.messages)
    {
        std::string filled = text;
        if (const std::size_t at = filled.find("<file>"); at != std::string::npos)
            filled.replace(at, 6, file);
        expected.push_back(filled);
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(m_shell.stagesSet, c.stages);
    EXPECT_EQ(m_shell.stagesStored,
              c.complete ? std::vector<std::int32_t>{300} : std::vector<std::int32_t>{});
    TruncatePendingScript(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineNodeResults,
    testing::Values(
        ResultCheckCase{
            "ResultsThere", true, EBefore::eNothing, EAfter::eRunEnd, {"Pipeline complete."}, {2}, true, 0},
        // The stage is set to run again at once, and nothing later moves it on or shows the page;
        // the folders go at the run's end, when the engine has written all it will.
        ResultCheckCase{"ResultsMissing",
                        false,
                        EBefore::eNothing,
                        EAfter::eRunEnd,
                        {kMissing},
                        {kStageToRunAgain, kStageToRunAgain},
                        false,
                        0},
        // After a fault the engine carries nothing more out: its own message ends the run.
        ResultCheckCase{
            "AFaultBefore",
            false,
            EBefore::eFault,
            EAfter::eRunEnd,
            {"The run did not complete: the engine reported 1 fault.\nThe engine's messages are in the "
             "Output window.\nThe pipeline must be run again."},
            {2, kStageToRunAgain},
            false,
            0},
        // The server lost after the run said what is missing adds no box.
        ResultCheckCase{"ResultsMissingThenTheServerLost",
                        false,
                        EBefore::eNothing,
                        EAfter::eLostServer,
                        {kMissing},
                        {kStageToRunAgain, kStageToRunAgain},
                        false,
                        0}),
    [](const testing::TestParamInfo<ResultCheckCase>& each) { return std::string(each.param.name); });

// The nodes of a QTL run under the engine, run through the program's node runs: the files their
// scripts name are required where every run of the script writes them, and only those. A row
// lists the files the engine wrote ("<results>/" for the run's results folder) and the message
// the run then ends with, or "Pipeline complete.".
struct QtlNodeCase
{
    const char* name;
    std::function<std::unique_ptr<CPipelineNode>(const std::string& results)> make;
    std::function<void()> choose; // the settings the user chose
    const char* trait;
    std::int32_t index; // the trait's number in the run
    std::vector<std::string> written;
    std::string message;
};

void PrintTo(const QtlNodeCase& c, std::ostream* stream)
{
    *stream << c.name;
}

std::string InResults(std::string text, const std::string& results)
{
    for (std::size_t at = text.find("<results>"); at != std::string::npos; at = text.find("<results>", at))
        text.replace(at, 9, results);
    return text;
}

class QtlNodeResults : public testing::TestWithParam<QtlNodeCase>
{
protected:
    QtlNodeResults()
    {
        InitAnalysisOptions();
        InstallNodeRuns();
    }
    ~QtlNodeResults() override
    {
        TruncatePendingScript(0);
        SetNodeRuns(nullptr);
        InitAnalysisOptions();
    }

    engine_test::EngineLinkEnvironment m_environment;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_P(QtlNodeResults, ARunEndsWithoutCompletingOnlyWhenAFileTheNodeAlwaysWritesIsMissing)
{
    const QtlNodeCase& c = GetParam();
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->SetOutputFolder(m_environment.scratch() / "out");
    project->MakeTimeStamp();
    const std::string results = ResultPath(project, "");
    ASSERT_FALSE(results.empty());
    std::filesystem::create_directories(results);
    m_shell.resultsFolder = results;
    c.choose();
    const std::unique_ptr<CPipelineNode> node = c.make(results);

    BeginEngineRun(kStageToRunAgain);
    ASSERT_TRUE(GetStatsEngine()->RunNode(project, node.get(), c.trait, c.index, CEnvironment("", "", true)));
    for (const std::string& file : c.written)
        engine_test::WriteFile(InResults(file, results), "written");
    OnEngineStatusLine("@qxnr id=1");
    OnEngineStatusLine("@qxp id=2");
    OnEngineStatusLine("@qxe id=1");
    OnEngineStatusLine("@qxx id=1");
    EXPECT_FALSE(IsEngineRunActive());

    std::vector<std::string> messages;
    for (const auto& message : m_shell.messages)
        messages.push_back(message.text);
    const bool complete = c.message == "Pipeline complete.";
    EXPECT_EQ(messages, std::vector<std::string>{InResults(c.message, results)});
    const std::vector<std::int32_t> stages =
        complete ? std::vector<std::int32_t>{2}
                 : std::vector<std::int32_t>{kStageToRunAgain, kStageToRunAgain};
    EXPECT_EQ(m_shell.stagesSet, stages);
    const std::vector<std::int32_t> stored =
        complete ? std::vector<std::int32_t>{300} : std::vector<std::int32_t>{};
    EXPECT_EQ(m_shell.stagesStored, stored);
}

template <class Options> std::function<void()> Choose(std::int32_t id, std::function<void(Options&)> change)
{
    return [id, change] { change(*FindAnalysisSettings<Options>(id)); };
}

std::function<std::unique_ptr<CPipelineNode>(const std::string&)> Scan()
{
    return [](const std::string&) { return std::make_unique<CQTLScanNode>(2, 0, "Geno", true); };
}

std::function<std::unique_ptr<CPipelineNode>(const std::string&)> MarkerCheck()
{
    return [](const std::string&) { return std::make_unique<CQualityControlMarkerNode>(2, 0, "Geno"); };
}

std::function<std::unique_ptr<CPipelineNode>(const std::string&)> Report(bool perTrait)
{
    return [perTrait](const std::string&) { return std::make_unique<CQTLReportNode>(2, perTrait); };
}

// The Flapjack export of a run: beside the run's QTL file, with the Flapjack files asked for or not.
std::function<std::unique_ptr<CPipelineNode>(const std::string&)> FlapjackExport(bool asked)
{
    return [asked](const std::string& results)
    {
        auto node = std::make_unique<CExportQTLResultsNode>("/opt/Flapjack", results + "/FJTraitFile.txt",
                                                            results + "/FJQTLfile.txt", 2, 0, false);
        node->GetExportOptions().exportFlapjack = asked;
        return node;
    };
}

const auto kProfilePlotAndTwoRounds = Choose<QTLScanOptions>(2,
                                                             [](QTLScanOptions& o)
                                                             {
                                                                 o.ProfilePlot = 1;
                                                                 o.NumberCofactorScans = 2;
                                                             });
const auto kBothMarkerPlots = Choose<QualityControlMarkerOptions>(9,
                                                                  [](QualityControlMarkerOptions& o)
                                                                  {
                                                                      o.GeneticMap = 1;
                                                                      o.GenotypePlot = 1;
                                                                  });
const auto kStartValues = [] {};

INSTANTIATE_TEST_SUITE_P(
    Cases, QtlNodeResults,
    testing::Values(
        // The simple scan's profile plot is drawn whenever it is chosen; the cofactor rounds' plots
        // and the predictions are written only when the scan finds candidates and QTLs.
        QtlNodeCase{"TheScanWithoutItsProfilePlot",
                    Scan(),
                    kProfilePlotAndTwoRounds,
                    "Yield",
                    1,
                    {},
                    "The QTL detection node ended without writing its results:\n<results>/Yield_scan001.png"},
        QtlNodeCase{"TheScanThatFoundNoQtl",
                    Scan(),
                    kProfilePlotAndTwoRounds,
                    "Yield",
                    1,
                    {"<results>/Yield_scan001.png"},
                    "Pipeline complete."},
        // The map and the scores plot come with the run's first trait only.
        QtlNodeCase{"TheMarkerCheckWithoutItsScoresPlot",
                    MarkerCheck(),
                    kBothMarkerPlots,
                    "Yield",
                    1,
                    {"<results>/Yield_gmap001.png"},
                    "The quality control marker data node ended without writing its "
                    "results:\n<results>/Yield_gplot001.png"},
        QtlNodeCase{"TheMarkerCheckOfALaterTrait",
                    MarkerCheck(),
                    kBothMarkerPlots,
                    "Height",
                    2,
                    {},
                    "Pipeline complete."},
        QtlNodeCase{
            "TheTraitReportWithoutItsPage",
            Report(true),
            kStartValues,
            "Yield",
            1,
            {},
            "The generate report node ended without writing its results:\n<results>/Yield_Report.htm"},
        QtlNodeCase{"TheReportOfAllTraitsWithoutItsPage",
                    Report(false),
                    kStartValues,
                    "alltraits",
                    2,
                    {},
                    "The generate report node ended without writing its results:\n<results>/Report.htm"},
        QtlNodeCase{"TheReportOfAllTraitsWithItsPage",
                    Report(false),
                    kStartValues,
                    "alltraits",
                    2,
                    {"<results>/Report.htm"},
                    "Pipeline complete."},
        // Every branch of the export makes the project; the marker files it works with it deletes.
        QtlNodeCase{"TheFlapjackExportWithoutItsProject",
                    FlapjackExport(true),
                    kStartValues,
                    "Yield",
                    1,
                    {},
                    "The export QTL analysis results node ended without writing its "
                    "results:\n<results>/Yield.flapjack"},
        QtlNodeCase{"TheFlapjackExportNotAskedFor",
                    FlapjackExport(false),
                    kStartValues,
                    "Yield",
                    1,
                    {},
                    "Pipeline complete."},
        // The phenotypes of a QTL run are checked by the quality-control node of every run: its box
        // plot is drawn whether or not it is shown.
        QtlNodeCase{
            "TheQualityControlOfPhenotypesWithoutItsBoxPlot",
            [](const std::string&)
            { return std::make_unique<CQualityControlTraitNode>(1, "Geno", "", false, CMegaEnvironments()); },
            kStartValues,
            "Yield",
            1,
            {},
            "The quality control node ended without writing its results:\n<results>/Yield_boxplot001.png"}),
    [](const testing::TestParamInfo<QtlNodeCase>& each) { return std::string(each.param.name); });

// Every later R job loads the store the import saves: an import that ended with 0 without it is
// refused, naming the node and the store.
TEST(NodeResultsUnderR, AnImportWithoutItsDataStoreIsRefused)
{
    engine_test::EngineLinkEnvironment environment;
    CProject* project = CreateCurrentProject(CProject::eSEA);
    const std::string store = environment.scratch() / "Datastore.rData";
    project->SetDataStoreFile(store);
    try
    {
        OnNodeFinished(0, 0);
        ADD_FAILURE() << "accepted";
    }
    catch (const CQXException& refused)
    {
        EXPECT_EQ(std::string(refused.what()),
                  "The data import node ended without writing its results:\n" + store);
    }
    DeleteCurrentProject();
}

} // namespace

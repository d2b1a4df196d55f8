// A whole single-environment run against the stand-in engine server QUARNSERVER, with the real
// node runs and the program's run steps: the server lists every statement it receives, so its
// output shows the result collection that the run queued, and its answers to the status requests
// reach the shell. Three environments, the middle one inactive; outside a TVX session with two active
// traits and in a session with three.

#include "core/environments.h"
#include "core/tvx_information.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/node_run_dispatch.h"
#include "engine/script_dispatch.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/node_runs.h"
#include "runs/program_run_steps.h"
#include "runs/result_folders.h"
#include "runs/result_workbooks.h"
#include "runs/run_commands.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using case_names::operator<<;

struct WholeRunCase
{
    const char* name;
    bool tvxSession;
    int activeTraits;
};

class ResultCollectionWithTheEngineServer : public testing::TestWithParam<WholeRunCase>
{
protected:
    ResultCollectionWithTheEngineServer()
    {
        InstallNodeRuns();
        SetRunSteps(&m_steps);
    }
    ~ResultCollectionWithTheEngineServer() override
    {
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
    }

    CProgramRunSteps m_steps;
};

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_P(ResultCollectionWithTheEngineServer, TheRunCombinesTheActiveEnvironmentsAndRequestsTheirGraphsAndPage)
{
    const WholeRunCase& c = GetParam();
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    engine_test::CRecordingShell& shell = serverLink.shell();
    platform::EndpointServer& client = serverLink.client();
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();

    const std::string output = serverLink.scratch() / "out";
    const std::string tvxFolder = serverLink.scratch() / "tvx";
    fs::create_directories(output);
    fs::create_directories(tvxFolder);
    shell.resultsFolder = output + "/results";
    fs::create_directories(shell.resultsFolder);
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetName("O'Hara's wheat");
    project->SetOutputFolder(output);
    project->SetDataStoreFile(output + "/Datastore.qsv");
    // The data an earlier session imported and stored.
    engine_test::WriteStoredData(output + "/Datastore.qsv",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber"});
    if (c.tvxSession)
        project->SetTVXInformation(CTVXInformation("http://tvx.test/api", tvxFolder, "", 7, 0, false));
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    // TVX keys its results on the entry numbers, so a TVX session's data has them.
    if (c.tvxSession)
        sea.genotypes.SetEntry("Entry");
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.design.SetReplicates("Rep");
    sea.design.SetPlotNo("Plot");
    sea.traits.Append("Yield", true);
    sea.traits.Append("Height", c.activeTraits > 2);
    sea.traits.Append("Moist", true);
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.Add(CEnvironment("North", "", true));
    sea.environments.Add(CEnvironment("Mid", "", false));
    sea.environments.Add(CEnvironment("O'Brien", "", true));

    ASSERT_TRUE(RunSingleEnvironmentPipeline());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const auto completed = [&] {
        return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
               shell.stagesStored.end();
    };
    while (!completed() && std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_TRUE(completed()) << shell.output;
    for (int round = 0; round < 10; ++round)
        client.ProcessPending(20ms);
    const std::string seen = engine_test::JoinContinuations(shell.output);

    // The procedures a run defines at its start reached the engine before the first environment.
    const std::size_t firstRetrieval = seen.find("Datastore.qsv");
    for (const std::string procedure : {"'QXBLUESUMMARYSTATISTICS'", "'VFWALDDISPLAY'", "'QXPMESSAGE'"})
    {
        const std::size_t at = seen.find(procedure);
        ASSERT_NE(at, std::string::npos) << procedure << "\n" << seen;
        EXPECT_LT(at, firstRetrieval) << procedure;
    }

    // Each environment's summary workbook.
    const std::string stamp = project->GetTimeStamp();
    const std::string base = c.tvxSession ? tvxFolder : output;
    for (const std::string label : {"North", "O''Brien"})
        EXPECT_NE(seen.find("FCOPY OLD='" + base + "/" + label + "/" + stamp + "/Results_" + label +
                            "_trait_means.xlsx'; NEW='" + base + "/" + label + "/" + stamp +
                            "/BLUPsToCombine.xlsx'; OVERWRITE=yes"),
                  std::string::npos)
            << label << "\n"
            << seen;

    // The combination takes the summaries of environments 1 and 3, and in a session their TVX
    // outputs too.
    const auto call = [](const std::string& method, const std::string& source, const std::string& target) {
        return "QXAPPENDFILE [METHOD=" + method + "] FILENAME='" + source + "'; APPENDFILENAME='" + target +
               "'";
    };
    const CTVXInformation tvx = project->GetTVXInformation();
    const auto summary = [&](long n)
    {
        return c.tvxSession ? tvx.GetResultFilePath(1, n)
                            : output + (n == 0 ? std::string("/Summary_traits.csv")
                                               : "/Summary_traits_" + std::to_string(n) + ".csv");
    };
    EXPECT_NE(seen.find(call("overwrite", summary(1), summary(0))), std::string::npos) << seen;
    EXPECT_NE(seen.find(call("append", summary(3), summary(0))), std::string::npos) << seen;
    EXPECT_EQ(seen.find(summary(2)), std::string::npos) << seen;
    if (c.tvxSession)
    {
        EXPECT_NE(seen.find(call("overwrite", tvx.GetResultFilePath(0, 1), tvx.GetResultFilePath(0, 0))),
                  std::string::npos)
            << seen;
        EXPECT_NE(seen.find(call("append", tvx.GetResultFilePath(0, 3), tvx.GetResultFilePath(0, 0))),
                  std::string::npos)
            << seen;
        EXPECT_EQ(seen.find(tvx.GetResultFilePath(0, 2)), std::string::npos) << seen;
        EXPECT_NE(seen.find("QXOUTLIERFILE ENVIRONMENTS=Env; PLOTNUMBER=Plot; TRAITS=!p(Yield,Height,Moist); "
                            "OUTLIERFILENAME='" +
                            tvx.GetResultFilePath(2, 0) + "'"),
                  std::string::npos)
            << seen;
    }
    else
    {
        EXPECT_EQ(seen.find("TVXOutput"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("QXOUTLIERFILE ENVIRONMENTS"), std::string::npos) << seen;
    }
    const std::string combined = base + "/Combined/" + stamp;
    EXPECT_TRUE(fs::is_directory(combined)) << combined;
    EXPECT_NE(seen.find("QXAPPENDFILE [METHOD=add] FILENAME='" + combined +
                        "/SummaryGenetic.csv'; APPENDFILENAME='" + combined +
                        "/Results_trait_means.xlsx'; SHEETNAME='Summary BLUPs'"),
              std::string::npos)
        << seen;

    // After each environment's report page its graphs are requested, the biplot only with more
    // than two traits; then the summary workbook follows. (The analysis announces each residual
    // plot once more as it writes it.)
    const auto request = [&](const std::string& file)
    {
        return "SET [IN=*]\nTXCONSTRUCT [TEXT=_result_] '@qxg =''" + shell.resultsFolder + "/" + file +
               "'''\n%SEND _result_\n";
    };
    std::string requests = "CLOSE CHANNEL=_chan; FILETYPE=output\n";
    if (c.activeTraits > 2)
        requests += request("Traits_blups_biplot.png");
    for (int i = 1; i <= c.activeTraits; ++i)
        requests += request("ResidualPlot" + std::to_string(i) + ".png");
    requests += "PROCEDURE 'QXAPPENDFILE'\n";
    EXPECT_EQ(CountOf(seen, requests), 2u) << requests << "\n" << seen;
    EXPECT_EQ(CountOf(seen, "'@qxg =''" + shell.resultsFolder + "/Traits_blups_biplot.png"),
              c.activeTraits > 2 ? 2u : 0u)
        << seen;

    // The combined page, with the project name escaped, is shown once the engine has written it.
    EXPECT_NE(seen.find("CAPTION TEXT='Project: O''Hara''s wheat'; STYLE=minor"), std::string::npos) << seen;
    EXPECT_EQ(shell.reportPages, std::vector<std::string>{combined + "/FieldTrial_report.htm"}) << seen;
}

INSTANTIATE_TEST_SUITE_P(Runs, ResultCollectionWithTheEngineServer,
                         testing::Values(WholeRunCase{"TwoTraits", false, 2},
                                         WholeRunCase{"TvxThreeTraits", true, 3}),
                         [](const testing::TestParamInfo<WholeRunCase>& caseInfo)
                         { return std::string(caseInfo.param.name); });

// The combination after the environments ran: the engine looks for each environment's two means
// files and names each environment that lacks one, and the Output window says it is left out,
// in the words a run under R uses. The combined files hold what the other environments wrote.
struct LeftOutCase
{
    const char* name;
    // Per environment: 0 wrote nothing, 1 only its means table, 2 both means files.
    std::vector<int> written;
    std::vector<std::string> leftOut;
};

void PrintTo(const LeftOutCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// Hands the engine's notice on to the run side, as the program's shell does.
class LeftOutShell : public engine_test::CRecordingShell
{
public:
    void ReportEnvironmentLeftOut(const std::string& label) override
    {
        CRecordingShell::ReportEnvironmentLeftOut(label);
        ::ReportEnvironmentLeftOut(label);
    }
};

class CombinationWithTheEngineServer : public testing::TestWithParam<LeftOutCase>
{
protected:
    CombinationWithTheEngineServer()
    {
        InstallNodeRuns();
        SetRunSteps(&m_steps);
    }
    ~CombinationWithTheEngineServer() override
    {
        SetRunSteps(nullptr);
        SetNodeRuns(nullptr);
    }

    CProgramRunSteps m_steps;
};

TEST_P(CombinationWithTheEngineServer, TheEngineNamesEachEnvironmentWithoutResults)
{
    const LeftOutCase& c = GetParam();
    engine_test::ServerClient serverLink;
    ASSERT_TRUE(serverLink.Listen());
    platform::EndpointServer& client = serverLink.client();
    LeftOutShell shell;
    run_test::RecordingRunShell runShell;
    InitAnalysisOptions();

    const std::string output = serverLink.scratch() / "out";
    fs::create_directories(output);
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetOutputFolder(output);
    project->SetRunOutputFolder(output);
    project->MakeTimeStamp();
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.genotypes.SetName("Geno");
    sea.traits.Append("Yield", true);
    sea.environments.SetEnvironmentFactor("Env");
    sea.environments.SetTrialFactor("Trial");
    // A trial's environment, a quote and a "/" in the names that come back.
    sea.environments.Add(CEnvironment("North", "", true));
    sea.environments.Add(CEnvironment("O'Brien", "T1", true));
    sea.environments.Add(CEnvironment("X/Y", "", true));
    ASSERT_EQ(c.written.size(), 3u);

    // What each environment's run left in its folder.
    for (std::size_t i = 0; i < c.written.size(); ++i)
    {
        const CEnvironment place = sea.environments.GetEnvironment(static_cast<std::int32_t>(i), false);
        const std::string folder = ResultPath(project, place.GetLabel());
        ASSERT_TRUE(fs::create_directories(folder)) << folder;
        if (c.written[i] >= 1)
            engine_test::WriteFile(folder + "/" + ResultFileName(project, "csv", false, place),
                                   "Geno,Yield_Means_BLUEs\nG1,5.1\n");
        if (c.written[i] >= 2)
            engine_test::WriteFile(folder + "/" + ResultFileName(project, "csv", true, place),
                                   "Geno,Yield\nG1,5.1\n");
    }

    // As after a run's last environment: the combination, then the run's end.
    m_steps.CombineEnvironmentResults();
    RequestPipelineCompleteNotice(1);
    FlushPendingScript();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const auto answered = [&] {
        return std::find(shell.stagesStored.begin(), shell.stagesStored.end(), 300) !=
               shell.stagesStored.end();
    };
    while (!answered() && std::chrono::steady_clock::now() < deadline)
        client.ProcessPending(20ms);
    ASSERT_TRUE(answered()) << shell.output;

    EXPECT_EQ(shell.environmentsLeftOut, c.leftOut) << shell.output;
    std::string expected;
    for (const std::string& label : c.leftOut)
        expected +=
            "Environment " + label + " produced no results and is left out of the combined results.\n";
    EXPECT_EQ(runShell.output, expected);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, kPipelineCompleteText);
    EXPECT_TRUE(shell.errorNotices.empty()) << shell.output;
    // The combined means come from the environments that wrote theirs.
    const bool anyMeans = std::find(c.written.begin(), c.written.end(), 2) != c.written.end();
    EXPECT_EQ(fs::exists(CombinedResultPath(project) + "/Results_trait_means_for_qtl_analysis.csv"),
              anyMeans);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, CombinationWithTheEngineServer,
    testing::Values(LeftOutCase{"AllWroteTheirMeans", {2, 2, 2}, {}},
                    LeftOutCase{"TheFirstWroteNothing", {0, 2, 2}, {"North"}},
                    // The second file is looked for too, and the notice comes once.
                    LeftOutCase{"OneLacksItsMeansForQtl", {2, 1, 0}, {"O'Brien - T1", "X/Y"}},
                    LeftOutCase{"NoneWroteAny", {0, 0, 0}, {"North", "O'Brien - T1", "X/Y"}}),
    [](const testing::TestParamInfo<LeftOutCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace

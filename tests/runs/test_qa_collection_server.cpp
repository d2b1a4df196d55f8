// The quality-assurance loop of a single-environment run against the stand-in engine server
// QUARNSERVER, started by the program's own code. The server writes the outlier files that the
// test's scenario folder holds when the outlier scripts export them, and answers the program's
// messages and echo requests; the shell of this test hands the echo codes to the run side as the
// program's shell does.

#include "core/environments.h"
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "engine/script_dispatch.h"
#include "nodes/program_message_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "platform/endpoint_server.h"
#include "runs/program_run_steps.h"
#include "runs/qa_collection.h"
#include "runs/result_folders.h"
#include "runs/run_commands.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_client.h"
#include "tests/runs/run_test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine_test::ReadFile;
using engine_test::WriteFile;

// Hands the echo codes on to the run side, as the program's shell does.
class QARunShell : public engine_test::CRecordingShell
{
public:
    void UpdateQAReport(CProject& project, const std::string& folder, const std::string& label,
                        bool mergeOutliers, bool mergeResiduals) override
    {
        CRecordingShell::UpdateQAReport(project, folder, label, mergeOutliers, mergeResiduals);
        ::UpdateQAReport(&project, folder, label, mergeOutliers, mergeResiduals);
    }
    void WriteQAReport(CProject& project, const std::string& folder) override
    {
        CRecordingShell::WriteQAReport(project, folder);
        ::WriteCombinedQAReport(&project, folder);
    }
};

const std::vector<std::string> kEnvironments = {"North", "O'Brien 2016"};

// The outlier files the engine would write for an environment: genotype G1<n> for the raw data,
// G2<n> for the residuals.
std::string QuartileFile(int n)
{
    return "TraitName,TraitValue,UnitNumber,Genotypes,Replicate,Similar\n"
           "Yield,2.15,17,G1" +
           std::to_string(n) + ",1,0\nYield,6.20,9,G1" + std::to_string(n) + ",2,1\n";
}

std::string ResidualFile(int n)
{
    return "TraitName,TraitValue,UnitNumber,Genotypes,Replicate,Residual,Similar\n"
           "Yield,5.90,21,G2" +
           std::to_string(n) + ",2,-3.02,0\n";
}

class QACollectionWithServer : public testing::Test
{
protected:
    QACollectionWithServer()
    {
        const std::string scenario = m_environment.scratch() / "scenario";
        for (std::size_t i = 0; i < kEnvironments.size(); ++i)
        {
            fs::create_directories(scenario + "/" + kEnvironments[i]);
            WriteFile(scenario + "/" + kEnvironments[i] + "/QAReport.csv", QuartileFile(int(i)));
            WriteFile(scenario + "/" + kEnvironments[i] + "/QAReportResidual.csv", ResidualFile(int(i)));
        }
        // The server inherits the environment of the process that starts it.
        ::setenv("QUARNSERVER_SCENARIO", scenario.c_str(), 1);

        m_base = m_environment.scratch() / "results";
        fs::create_directory(m_base);
        m_project = CreateCurrentProject(CProject::eSEA);
        CSEAPipeline& sea = *m_project->GetSEAPipeline();
        sea.genotypes.SetName("Geno");
        sea.design.SetReplicates("Rep");
        sea.traits.Append("Yield", true);
        sea.traits.Append("Height", true);
        sea.environments.SetEnvironmentFactor("Env");
        for (const std::string& name : kEnvironments)
            sea.environments.Add(CEnvironment(name, "", true));
        m_project->SetOutputFolder(m_base);
        m_project->MakeTimeStamp();
    }

    ~QACollectionWithServer() override { ::unsetenv("QUARNSERVER_SCENARIO"); }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.Listen());
        // The trial's structures, as the import leaves them, for the outlier scripts to use.
        DispatchScript(
            "VARIATE [VALUES=5.1,4.8,5.3,4.9] Yield,Height,_unitnumber\nFACTOR [LEVELS=2] Geno,Rep,Env\n",
            true, kNoNodeType);
    }

    std::string Folder(const std::string& label) const { return ResultPath(m_project, label); }

    // Sends a last stage request and waits until it has come back, so that everything sent
    // before it has been answered.
    void FinishAndWait()
    {
        SendStatusRequest("qxp", "99");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::find(m_shell.stagesSet.begin(), m_shell.stagesSet.end(), 99) == m_shell.stagesSet.end() &&
               std::chrono::steady_clock::now() < deadline)
            m_server.client().ProcessPending(20ms);
        ASSERT_NE(std::find(m_shell.stagesSet.begin(), m_shell.stagesSet.end(), 99), m_shell.stagesSet.end())
            << "the server did not answer\n"
            << m_shell.output;
    }

    engine_test::EngineLinkEnvironment m_environment{MIRELTA_BIN_DIR};
    QARunShell m_shell;
    engine_test::ServerEndpoint m_server; // last, so that its stopper runs first
    std::string m_base;
    CProject* m_project = nullptr;
};

TEST_F(QACollectionWithServer, AWholeRunReportsItsStagesAndMakesEveryEnvironmentsPage)
{
    DispatchScript(QxPMessageProcedure(), true, kNoNodeType);
    for (std::size_t i = 0; i < kEnvironments.size(); ++i)
    {
        const CEnvironment environment(kEnvironments[i], "", true);
        DispatchScript(BuildQxPMessageCallScript("qxp", std::to_string(i + 1)), true, kNoNodeType);
        DispatchScript(BuildSendCodeMessageScript("qxsb", "Running: environment=" + kEnvironments[i] +
                                                              ", trait=" + (i == 0 ? "Yield" : "It's")),
                       true, kNoNodeType);
        if (i == 0)
            WriteFile(TraitResultFolder(m_project, environment) + "/Yield_boxplot001.png", "png");
        SendOutlierDetectionScript("Yield", 1, environment);
        SendOutlierDetectionScript("Height", 2, environment);
        SendResidualOutlierScript("Yield", 1, environment);
        RequestQAEcho(m_project, kEnvironments[i], 2, "qxqb");
    }
    RequestQAEcho(m_project, "Combined", 2, "qxqc");
    FinishAndWait();

    EXPECT_EQ(m_shell.stagesSet, (std::vector<std::int32_t>{1, 2, 99}));
    EXPECT_EQ(m_shell.statusTexts,
              (std::vector<std::string>{"Running: environment=North, trait=Yield",
                                        "Running: environment=O'Brien 2016, trait=It's"}));
    for (std::size_t i = 0; i < kEnvironments.size(); ++i)
    {
        SCOPED_TRACE(kEnvironments[i]);
        const std::string folder = Folder(kEnvironments[i]);
        EXPECT_FALSE(fs::exists(folder + "/QAReport.csv"));
        EXPECT_FALSE(fs::exists(folder + "/QAReportResidual.csv"));
        const std::string page = ReadFile(folder + "/QAReport.html");
        EXPECT_NE(page.find("G1" + std::to_string(i)), std::string::npos) << page;
        EXPECT_NE(page.find("G2" + std::to_string(i)), std::string::npos) << page;
        // Only the trait with a box-plot file is listed.
        EXPECT_EQ(page.find("Yield_boxplot001.png") != std::string::npos, i == 0) << page;
        EXPECT_EQ(page.find("Height_boxplot"), std::string::npos) << page;
    }
    const std::string combined = Folder("Combined") + "/QAReport.html";
    const std::string page = ReadFile(combined);
    for (const char* link : {"North/", "O'Brien 2016/"})
        EXPECT_NE(page.find(link + m_project->GetTimeStamp() + "/QAReport.html"), std::string::npos) << page;
    EXPECT_EQ(m_project->GetSEAPipeline()->GetQAReportPath(), combined);
    ASSERT_FALSE(m_shell.tabsShown.empty());
    EXPECT_EQ(m_shell.tabsShown.back(), "Quality Assurance");
    EXPECT_EQ(GetShownQAReportPath(), combined);
}

// The run command itself with the program's run steps (the nodes only queue markers): the stages
// reach the shell through the stand-in, and every environment's page and the combined page are
// made from the files the server exported.
TEST_F(QACollectionWithServer, TheRunCommandWithTheProgramsStepsCollectsEveryEnvironmentsPage)
{
    InitAnalysisOptions();
    CProgramRunSteps steps;
    SetRunSteps(&steps);
    run_test::RecordingNodeRuns nodes;
    run_test::RecordingRunShell runShell;
    m_project->SetDataStoreFile(m_environment.scratch() / "store.gsh");
    // The data an earlier session imported and stored.
    engine_test::WriteStoredData(m_environment.scratch() / "store.gsh",
                                 {"Geno", "Rep", "Plot", "PlotNumber", "Entry", "Env", "Yield", "Height",
                                  "Moist", "Tillers", "_unitnumber"});
    m_project->GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);
    // The trait summaries that the export nodes, recorded here, would have gathered for the
    // combined results.
    for (std::size_t n = 1; n <= std::size(kEnvironments); ++n)
        WriteFile(m_base + "/Summary_traits_" + std::to_string(n) + ".csv", "Environment,Trait,Mean\n");

    const bool ran = RunSingleEnvironmentPipeline();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const auto completed = [&]
    {
        return std::find(m_shell.stagesStored.begin(), m_shell.stagesStored.end(), 300) !=
               m_shell.stagesStored.end();
    };
    while (ran && !completed() && std::chrono::steady_clock::now() < deadline)
        m_server.client().ProcessPending(20ms);
    SetRunSteps(nullptr);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(completed()) << m_shell.output;

    // The diagram moved through the module stages of the messages the run sent.
    for (const std::int32_t stage : {1, 2, 3})
        EXPECT_NE(std::find(m_shell.stagesSet.begin(), m_shell.stagesSet.end(), stage),
                  m_shell.stagesSet.end())
            << stage;
    for (std::size_t i = 0; i < kEnvironments.size(); ++i)
    {
        SCOPED_TRACE(kEnvironments[i]);
        const std::string folder = Folder(kEnvironments[i]);
        EXPECT_FALSE(fs::exists(folder + "/QAReport.csv"));
        EXPECT_FALSE(fs::exists(folder + "/QAReportResidual.csv"));
        const std::string page = ReadFile(folder + "/QAReport.html");
        EXPECT_NE(page.find("G1" + std::to_string(i)), std::string::npos) << page;
        EXPECT_NE(page.find("G2" + std::to_string(i)), std::string::npos) << page;
    }
    const std::string combined = ReadFile(CombinedResultPath(m_project) + "/QAReport.html");
    for (const char* link : {"North/", "O'Brien 2016/"})
        EXPECT_NE(combined.find(link + m_project->GetTimeStamp() + "/QAReport.html"), std::string::npos)
            << combined;
}

// A stage run of the quality control alone reads the raw-data file only: a residual file in the
// folder is neither read nor deleted.
TEST_F(QACollectionWithServer, AQualityControlStageRunUsesTheRawDataFileOnly)
{
    const CEnvironment north("North", "", true);
    const std::string folder = TraitResultFolder(m_project, north);
    WriteFile(folder + "/QAReportResidual.csv", ResidualFile(5));
    SendOutlierDetectionScript("Yield", 1, north);
    RequestQAEcho(m_project, "North", 2, "qxqa");
    FinishAndWait();

    EXPECT_FALSE(fs::exists(folder + "/QAReport.csv"));
    EXPECT_EQ(ReadFile(folder + "/QAReportResidual.csv"), ResidualFile(5));
    const std::string page = ReadFile(folder + "/QAReport.html");
    EXPECT_NE(page.find("G10"), std::string::npos) << page;
    EXPECT_EQ(page.find("G25"), std::string::npos) << page;
}

// Like the engine, the server knows the procedure only once its definition has been sent; the
// definition itself sends nothing.
TEST_F(QACollectionWithServer, StageMessagesNeedTheProcedureDefinition)
{
    DispatchScript(BuildQxPMessageCallScript("qxp", "5"), true, kNoNodeType);
    DispatchScript(QxPMessageProcedure(), true, kNoNodeType);
    DispatchScript(BuildQxPMessageCallScript("qxp", "6"), true, kNoNodeType);
    FinishAndWait();
    // A call before the definition is a fault of the engine, and the run goes no further: only
    // the program's own status request is answered.
    EXPECT_EQ(m_shell.stagesSet, (std::vector<std::int32_t>{99}));
    EXPECT_NE(m_shell.output.find("Fault 2, code 2: 'QXPMESSAGE' is neither a directive nor a procedure"),
              std::string::npos)
        << m_shell.output;
}

TEST_F(QACollectionWithServer, StageMessagesFollowTheProcedureDefinition)
{
    DispatchScript(QxPMessageProcedure(), true, kNoNodeType);
    DispatchScript(BuildQxPMessageCallScript("qxp", "6"), true, kNoNodeType);
    FinishAndWait();
    EXPECT_EQ(m_shell.stagesSet, (std::vector<std::int32_t>{6, 99}));
    EXPECT_EQ(m_shell.output.find("Fault "), std::string::npos) << m_shell.output;
}

TEST_F(QACollectionWithServer, AnEchoForAnotherKindOfProjectIsIgnored)
{
    const CEnvironment north("North", "", true);
    const std::string folder = TraitResultFolder(m_project, north);
    SendOutlierDetectionScript("Yield", 1, north);
    RequestQAEcho(m_project, "North", 2, "qxqa");
    CreateCurrentProject(CProject::eGxE);
    m_project = nullptr;
    FinishAndWait();

    EXPECT_TRUE(m_shell.qaReports.empty());
    EXPECT_TRUE(fs::exists(folder + "/QAReport.csv")) << "written by the server, never read";
    EXPECT_FALSE(fs::exists(folder + "/QAReport.html"));
    EXPECT_TRUE(m_shell.tabsShown.empty());
}

} // namespace

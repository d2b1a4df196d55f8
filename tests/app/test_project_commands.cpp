// The project commands and services, with the dialogs, the tree and the TVX hand-over recorded.

#include "app/pipeline_diagram.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "app/message_boxes.h"
#include "app/project_commands.h"
#include "app/upload_notice.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "engine/stats_engine.h"
#include "nodes/backing_store_scripts.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_pipeline.h"
#include "platform/process.h"
#include "tests/app/app_test_support.h"
#include "tests/engine/engine_test_support.h"
#include "tests/platform/http_receiver.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{

// The project file code reports through the engine link's shell; its boxes are the program's.
class BoxEngineShell : public CSilentEngineShell
{
public:
    BoxEngineShell() { SetEngineShell(this); }
    ~BoxEngineShell() override { SetEngineShell(nullptr); }
    int ShowMessage(const std::string& text, int kind) override { return ::ShowMessage(text, kind); }
};

class ProjectCommandsTest : public ::testing::Test
{
protected:
    // Nodes and the GxE report's settings point into the option table.
    ProjectCommandsTest() { InitAnalysisOptions(); }
    ~ProjectCommandsTest() override
    {
        DeleteCurrentProject();
        StorePipelineStage(0);
    }

    CProject& NewProject(std::int32_t kind)
    {
        CProject* project = CreateCurrentProject(kind);
        project->SetOutputFolder(folder.Path());
        return *project;
    }

    testsupport::TemporaryFolder folder;
    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts shell;
    testsupport::RecordingCommandParts parts;
    BoxEngineShell engineShell;
};

} // namespace

TEST_F(ProjectCommandsTest, SaveOfANeverSavedProjectGoesToSaveAsWithASafeName)
{
    CProject& project = NewProject(CProject::eGxE);
    project.SetName("a/b:c");
    parts.chosen = folder.File("saved.xml");
    SaveProjectCommand(1009);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Save " + folder.Path() + "/a_b_c.xml"});
    EXPECT_EQ(project.GetProjectFile(), parts.chosen);
    EXPECT_TRUE(fs::exists(parts.chosen)) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);

    // Saved once, Save writes the file again without asking; Save As always asks.
    parts.calls.clear();
    fs::remove(parts.chosen);
    SaveProjectCommand(1009);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(fs::exists(parts.chosen));
    parts.chosen.clear();
    SaveProjectCommand(1010);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Save " + folder.Path() + "/a_b_c.xml"});
    EXPECT_EQ(project.GetProjectFile(), folder.File("saved.xml")) << "a cancelled Save As changes nothing";

    project.SetName("");
    EXPECT_EQ(SaveAsProposal(project), folder.Path() + "/");
    DeleteCurrentProject();
    SaveProjectCommand(1009);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Error saving project."});
}

TEST_F(ProjectCommandsTest, CloseEmptiesTheTextWindowsAndSetsStageZeroWithOrWithoutAProject)
{
    for (const bool withProject : {false, true})
    {
        shell.Clear();
        if (withProject)
        {
            NewProject(CProject::eGxE);
            FindAnalysisSettings<GxEReportOptions>(7)->SortTrait.Set("yield");
        }
        SetPipelineStage(120);
        ShowPipelineDiagram(withProject ? 1 : 0);
        CloseProjectCommand();
        EXPECT_EQ(GetDiagramKind(), 4) << "no diagram is shown";
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"ClearTextWindows", "ShowDocumentTab Analysis Pipeline"}))
            << withProject;
        EXPECT_EQ(GetPipelineStage(), 0);
        EXPECT_EQ(GetCurrentProject(), nullptr);
    }
    EXPECT_EQ(FindAnalysisSettings<GxEReportOptions>(7)->SortTrait.Get(), "") << "a GxE project's sort trait goes";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProjectCommandsTest, OpenClosesTheProjectOpensTheChosenFileAndShowsThePipeline)
{
    NewProject(CProject::eSEA);
    OpenProjectCommand();
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Open "});
    EXPECT_NE(GetCurrentProject(), nullptr) << "Cancel ends the command";
    EXPECT_TRUE(shell.calls.empty());

    parts.chosen = folder.File("trial.xml");
    OpenProjectCommand();
    EXPECT_EQ(GetCurrentProject(), nullptr);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"ClearTextWindows", "ShowDocumentTab Analysis Pipeline",
                                                     "OpenProjectFile " + parts.chosen,
                                                     "ShowDocumentTab Analysis Pipeline"}));
}

TEST_F(ProjectCommandsTest, AddDataAndPropertiesGoByTheProjectsKind)
{
    struct Case
    {
        std::int32_t kind;
        bool changed;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {CProject::eSEA, false, {"AddFieldTrialData", "Environments", "Properties"}},
        {CProject::eGxE, false, {"AddTraitMeansData", "Properties"}},
        {CProject::eGxE, true, {"AddTraitMeansData", "Traits", "Environments", "MegaEnvironments", "Properties"}},
        {CProject::eSEQTL, false, {"AddToProject", "Environments", "Properties"}},
    };
    for (const Case& c : cases)
    {
        NewProject(c.kind);
        parts.calls.clear();
        parts.traitMeansChanged = c.changed;
        StorePipelineStage(2);
        AddData();
        ShowProjectProperties();
        EXPECT_EQ(parts.calls, c.calls) << c.kind;
        EXPECT_EQ(GetPipelineStage(), c.changed ? 0 : 2) << c.kind;
    }
    DeleteCurrentProject();
    parts.calls.clear();
    AddData();
    ShowProjectProperties();
    NewProjectCommand();
    EXPECT_EQ(parts.calls, std::vector<std::string>{"NewProject"}) << "without a project only New runs";
}

TEST_F(ProjectCommandsTest, EnvironmentNamesComeFromTheFileThatRWrites)
{
    CProject& project = NewProject(CProject::eSEA);
    project.GetSEAPipeline()->environments.Add(CEnvironment("Old", "T1", true));
    const std::string names = folder.File("tenvnames.csv");
    platform::ProcessOptions options;
    options.program = "Rscript";
    options.arguments = {"-e", "write.table(c('E1','E2'), file='" + names + "', row.names=FALSE, col.names=FALSE)"};
    platform::Process r;
    ASSERT_TRUE(r.Start(options)) << "Rscript is needed for this test: " << r.Error();
    ASSERT_TRUE(r.WaitFor(std::chrono::seconds(60)));
    ASSERT_EQ(r.ExitCode(), std::optional<int>(0));
    std::ifstream written(names);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text, "\"E1\"\n\"E2\"\n") << "R quotes the names";

    EXPECT_TRUE(LoadEnvironmentNames(project));
    std::vector<std::string> labels;
    for (const CEnvironment& environment : project.GetSEAPipeline()->environments.GetAll())
        labels.push_back(environment.GetName() + (environment.IsActive() ? "+" : "-") + environment.GetTrial());
    EXPECT_EQ(labels, (std::vector<std::string>{"E1+", "E2+"}));
    EXPECT_FALSE(fs::exists(names));
    EXPECT_FALSE(LoadEnvironmentNames(project));

    std::ofstream(names) << "E3\r\n";
    CProject& gxe = NewProject(CProject::eGxE);
    EXPECT_FALSE(LoadEnvironmentNames(gxe)) << "only single-environment and QTL projects";
    EXPECT_TRUE(fs::exists(names));
}

TEST_F(ProjectCommandsTest, TheNextTvxOutputNumberSkipsFilesThatExist)
{
    CProject& project = NewProject(CProject::eSEA);
    EXPECT_EQ(NextTvxOutputNumber(&project), 1u) << "not a session";
    EXPECT_EQ(NextTvxOutputNumber(nullptr), 1u);
    CTVXInformation record("http://tvx/api", folder.Path(), "", 12, 4, false);
    project.SetTVXInformation(record);
    for (const char* file : {"TVXOutput_12_5.csv", "TVXOutput_12_6.csv"})
        std::ofstream(folder.File(file)) << "x";
    EXPECT_EQ(NextTvxOutputNumber(&project), 7u);
    project.SetTVXOutputSerial(0xFFFF);
    EXPECT_EQ(NextTvxOutputNumber(&project), 0u);
    std::ofstream(folder.File("TVXOutput_12_0.csv")) << "x";
    EXPECT_EQ(NextTvxOutputNumber(&project), 1u);
}

TEST_F(ProjectCommandsTest, TheResultsFolderIsMadeBelowTheOutputFolder)
{
    CProject& project = NewProject(CProject::eSEA);
    const std::string results = GetResultsFolder(&project);
    EXPECT_EQ(results, folder.Path() + "/" + project.GetTimeStamp());
    EXPECT_TRUE(fs::is_directory(results));
    EXPECT_EQ(GetResultsFolder(nullptr), "");

    std::ofstream(folder.File("plain")) << "x";
    project.SetOutputFolder(folder.File("plain"));
    EXPECT_EQ(GetResultsFolder(&project), "");
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Cannot create folder."});
}

TEST_F(ProjectCommandsTest, MissingTraitsLeaveTheProjectAndBecomeItsExcludedColumns)
{
    CProject& project = NewProject(CProject::eSEA);
    CSEAPipeline& pipeline = *project.GetSEAPipeline();
    pipeline.traits.Append("yield", true);
    pipeline.traits.Append("height", true);
    pipeline.covariates.Add(CCovariate("stand", true));
    RemoveMissingTraits({"yield", "stand", "nothing"});
    EXPECT_EQ(project.GetTVXInformation().GetExcludedTraits(), ",'yield_Means','yield_UnitErrors'");
    EXPECT_EQ(pipeline.traits.GetCount(), 1);
    EXPECT_EQ(pipeline.covariates.GetCount(), 0);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Traits"});
}

TEST_F(ProjectCommandsTest, UploadNeedsACompletedPipelineAndReportsTheOutcome)
{
    CProject& gxe = NewProject(CProject::eGxE);
    gxe.SetTVXInformation(CTVXInformation("http://tvx/api", folder.Path(), "", 3, 1, false));
    UploadResults();
    EXPECT_TRUE(host.Boxes().empty()) << "a GxE project uploads nothing";

    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(CTVXInformation("http://tvx/api", folder.Path(), "", 3, 1, false));
    UploadResults();
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"A pipeline must be completed before results can be uploaded to the TVX."});

    host.Clear();
    StorePipelineStage(kPipelineComplete);
    UploadResults();
    const std::string output = folder.Path() + "/TVXOutput_3_1.csv";
    const std::string summary = folder.Path() + "/TVXSummary_3_1.csv";
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Send " + output + "|" + summary + "||300000"})
        << "an outlier file that is not there is left out";
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Upload of results to TVX successful."});

    host.Clear();
    parts.uploadStatus = 404;
    UploadResults();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Upload of results to TVX failed.\nError code: 404\n"});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

TEST_F(ProjectCommandsTest, TheProgramsOwnUploadAnnouncesTheFilesToTheSessionsService)
{
    SetProjectCommandParts(nullptr);
    test_support::HttpReceiver receiver;
    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(
        CTVXInformation(receiver.BaseAddress() + "/status/404", folder.Path(), "", 3, 1, false));
    StorePipelineStage(kPipelineComplete);
    UploadResults();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Upload of results to TVX failed.\nError code: 404\nNot Found"});
    const std::vector<std::string> lines = receiver.LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("GET /status/404?mainOutputFilePath=", 0), 0u) << lines[0];
}

TEST_F(ProjectCommandsTest, AnUploadToAServerThatNeverAnswersLeavesTheWindowGoingAndCanBeCancelled)
{
    SetProjectCommandParts(nullptr);
    test_support::HttpReceiver receiver;
    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(CTVXInformation(receiver.BaseAddress() + "/silent", folder.Path(), "", 3, 1, false));
    StorePipelineStage(kPipelineComplete);

    // The window's timers go on while the upload waits; the notice is there with its Cancel.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    int ticksWhileWaiting = -1;
    std::string noticeText;
    bool noticeFound = false;
    QTimer::singleShot(700,
                       [&]
                       {
                           ticksWhileWaiting = ticks;
                           auto* notice = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                           if (notice == nullptr || notice->objectName() != kUploadNoticeName || !notice->isVisible())
                               return;
                           noticeFound = true;
                           if (QLabel* label = notice->findChild<QLabel*>())
                               noticeText = label->text().toStdString();
                           if (QPushButton* button = notice->findChild<QPushButton*>())
                               if (button->text() == "Cancel")
                                   button->click();
                       });
    const auto started = std::chrono::steady_clock::now();
    UploadResults();
    const auto took = std::chrono::steady_clock::now() - started;
    ticker.stop();

    ASSERT_TRUE(noticeFound);
    EXPECT_EQ(noticeText, kUploadNoticeText);
    EXPECT_GT(ticksWhileWaiting, 10) << "the window was frozen while the upload waited";
    EXPECT_LT(took, std::chrono::seconds(10)) << "Cancel did not end the wait";
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts()[0];
    const std::vector<std::string> lines = receiver.LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("GET /silent?mainOutputFilePath=", 0), 0u) << lines[0];

    // The next upload, to a server that answers, runs and reports its success.
    project.SetTVXInformation(CTVXInformation(receiver.BaseAddress() + "/api", folder.Path(), "", 3, 1, false));
    UploadResults();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Upload of results to TVX successful."});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the notice has gone";
}

TEST(PipelineStage, KeepsTheStageAndOnlyTheFiveModuleFlags)
{
    SetPipelineStage(3);
    EXPECT_EQ(GetPipelineStage(), 3);
    StorePipelineStage(kPipelineComplete);
    EXPECT_EQ(GetPipelineStage(), 300);
    for (int index = 0; index < kGxEModuleFlagCount; ++index)
        SetStageButtonState(0, index);
    SetStageButtonState(1, 1);
    SetStageButtonState(1, 5);
    SetStageButtonState(1, -1);
    EXPECT_EQ(GetStageButtonStates(), (std::array<std::int16_t, 5>{0, 1, 0, 0, 0}));
    StorePipelineStage(0);
}

// Closing a project starts a fresh engine job and opening one tells the engine its working
// directory, but only a running engine server hears either: neither starts a server.
TEST(ProjectEngineJobTest, OnlyARunningEngineServerGetsTheFreshJobAndTheWorkingDirectory)
{
    engine_test::EngineLinkEnvironment environment;
    testsupport::RecordingShellParts shell;
    testsupport::RecordingCommandParts parts;
    InitAnalysisOptions();

    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    SetEngineWorkingDirectory("/data/trial 1");
    EXPECT_TRUE(FindEngineWindow(eEngineServerWindow).empty()) << "no server was started";

    engine_test::FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    SetEngineWorkingDirectory("");
    SetEngineWorkingDirectory("/data/trial 1");
    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    CloseProjectCommand(); // no project: no second job
    EXPECT_EQ(server.TakeScripts(), (std::vector<std::string>{BuildSetWorkingDirectoryScript("/data/trial 1"),
                                                              MakeJobPreamble()}));

    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SetEngineWorkingDirectory("/data/trial 1");
    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    EXPECT_TRUE(server.TakeScripts().empty()) << "under R nothing goes to the engine server";
}

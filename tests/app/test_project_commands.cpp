// The project commands and services, with the dialogs, the tree and the TVX hand-over recorded.

#include "app/command_line.h"
#include "app/message_boxes.h"
#include "app/pipeline_diagram.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "app/project_commands.h"
#include "app/termination.h"
#include "app/unsaved_changes.h"
#include "app/upload_notice.h"
#include "core/exceptions.h"
#include "core/text_escaping.h"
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
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{

// The project file code reports through the engine link's shell; its boxes are the program's.
class BoxEngineShell : public CSilentEngineShell
{
public:
    // The shell registers itself while it lives and takes the pointer back in its destructor, so
    // the engine link is not left with the address of a destroyed object.
    BoxEngineShell() { SetEngineShell(this); }
    ~BoxEngineShell() override { SetEngineShell(nullptr); }
    // The leading :: is needed: without it the name would find this member again and the call
    // would recurse without end. Through the program's function the box ends up in the fixture's
    // recorded host, beside the boxes of the commands.
    int ShowMessage(const std::string& text, int kind) override { return ::ShowMessage(text, kind); }
};

// Sets up what the commands need around them: an option table, recorders for boxes, shell calls
// and dialogs, and a folder for the files. The current project and the pipeline stage live outside
// the fixture, so a test has to leave them empty for the next one.
class ProjectCommandsTest : public ::testing::Test
{
protected:
    // Nodes and the GxE report's settings point into the option table.
    ProjectCommandsTest() { InitAnalysisOptions(); }
    // The body runs before the members are destroyed, so the project goes while the recorders and
    // the temporary folder still exist.
    ~ProjectCommandsTest() override
    {
        DeleteCurrentProject();
        StorePipelineStage(0);
    }

    // Makes a project of the given kind the current one, with its output in the temporary folder.
    // The reference is not owned by the caller and ends when that project is deleted or closed.
    CProject& NewProject(std::int32_t kind)
    {
        CProject* project = CreateCurrentProject(kind);
        project->SetOutputFolder(folder.Path());
        // This comes after the output folder is set, so the setup does not count as a change;
        // otherwise a command that discards the project would first ask to save it.
        MarkCurrentProjectSaved();
        return *project;
    }

    testsupport::TemporaryFolder folder;
    testsupport::RecordingModalHost host;
    testsupport::RecordingShellParts shell;
    testsupport::RecordingCommandParts parts;
    // Declared last, so it registers when the recorders above are ready and unregisters before
    // they are destroyed.
    BoxEngineShell engineShell;
};

} // namespace

TEST_F(ProjectCommandsTest, SaveOfANeverSavedProjectGoesToSaveAsWithASafeName)
{
    CProject& project = NewProject(CProject::eGxE);
    // The slash and the colon cannot stay in a file name; each becomes an underscore in the
    // proposal, so a/b:c gives a_b_c.xml.
    project.SetName("a/b:c");
    parts.chosen = folder.File("saved.xml");
    SaveProjectCommand(1009);
    // The recorded call holds the path that was proposed, while the project takes the path that
    // was chosen, saved.xml.
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Save " + folder.Path() + "/a_b_c.xml"});
    EXPECT_EQ(project.GetProjectFile(), parts.chosen);
    EXPECT_TRUE(fs::exists(parts.chosen)) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);

    // Saved once, Save writes the file again without asking; Save As always asks.
    parts.calls.clear();
    // The file is removed first, so its existence afterwards proves that the second Save wrote it
    // again.
    fs::remove(parts.chosen);
    SaveProjectCommand(1009);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_TRUE(fs::exists(parts.chosen));
    // An empty choice plays the user's Cancel in the file dialog.
    parts.chosen.clear();
    SaveProjectCommand(1010);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Save " + folder.Path() + "/a_b_c.xml"});
    EXPECT_EQ(project.GetProjectFile(), folder.File("saved.xml")) << "a cancelled Save As changes nothing";

    // With an empty name the proposal is the folder and its slash, without a bare ".xml" behind
    // it.
    project.SetName("");
    EXPECT_EQ(SaveAsProposal(project), folder.Path() + "/");
    DeleteCurrentProject();
    SaveProjectCommand(1009);
    // The list covers the whole test, so this also shows that the saves and the cancelled Save As
    // above raised no box.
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
            // The sort trait is kept in the analysis settings and not in the project, so deleting
            // the project would leave it for the next one; closing has to empty it separately.
            FindAnalysisSettings<GxEReportOptions>(7)->SortTrait.Set("yield");
        }
        SetPipelineStage(120);
        // Starts from kind 0 or 1, so that the 4 expected after closing is a real change in both
        // rounds.
        ShowPipelineDiagram(withProject ? 1 : 0);
        CloseProjectCommand();
        EXPECT_EQ(GetDiagramKind(), 4) << "no diagram is shown";
        EXPECT_EQ(shell.calls,
                  (std::vector<std::string>{"ClearTextWindows", "ShowDocumentTab Analysis Pipeline"}))
            << withProject;
        EXPECT_EQ(GetPipelineStage(), 0);
        EXPECT_EQ(GetCurrentProject(), nullptr);
    }
    EXPECT_EQ(FindAnalysisSettings<GxEReportOptions>(7)->SortTrait.Get(), "")
        << "a GxE project's sort trait goes";
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(ProjectCommandsTest, OpenClosesTheProjectOpensTheChosenFileAndShowsThePipeline)
{
    NewProject(CProject::eSEA);
    OpenProjectCommand();
    // Nothing follows the blank because the project has no file yet, so the dialog gets no
    // starting folder.
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Open "});
    EXPECT_NE(GetCurrentProject(), nullptr) << "Cancel ends the command";
    // No shell call after Cancel means the file is asked for before the project is closed; with
    // the order turned round, Cancel would lose the project.
    EXPECT_TRUE(shell.calls.empty());

    parts.chosen = folder.File("trial.xml");
    OpenProjectCommand();
    // The recorder notes the opening without loading a project, so the closed one has no successor
    // here.
    EXPECT_EQ(GetCurrentProject(), nullptr);
    // The tab is shown twice: the first two calls come from closing the old project, the last one
    // follows the opening.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"ClearTextWindows", "ShowDocumentTab Analysis Pipeline",
                                                     "OpenProjectFile " + parts.chosen,
                                                     "ShowDocumentTab Analysis Pipeline"}));
}

TEST_F(ProjectCommandsTest, OpenStartsInTheCurrentProjectsFolder)
{
    // A project that was opened some other way (the command line, a drop, a second start).
    NewProject(CProject::eSEA);
    // The file is not created: the starting folder comes from the path alone, cut after its last
    // slash.
    GetCurrentProject()->SetProjectFile(folder.File("trials/trial.xml"));
    OpenProjectCommand();
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Open " + folder.File("trials/")});
}

TEST_F(ProjectCommandsTest, AddDataAndPropertiesGoByTheProjectsKind)
{
    // The calls are those of AddData followed by ShowProjectProperties, so the closing
    // "Properties" belongs to the second command and what stands before it to the first.
    struct Case
    {
        std::int32_t kind;
        bool changed;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {CProject::eSEA, false, {"AddFieldTrialData", "Environments", "Properties"}},
        {CProject::eGxE, false, {"AddTraitMeansData", "Properties"}},
        {CProject::eGxE,
         true,
         {"AddTraitMeansData", "Traits", "Environments", "MegaEnvironments", "Properties"}},
        {CProject::eSEQTL, false, {"AddToProject", "Environments", "Properties"}},
    };
    for (const Case& c : cases)
    {
        NewProject(c.kind);
        parts.calls.clear();
        // This is the recorded dialog's answer to whether the trait means changed. In a GxE
        // project a yes brings up three more dialogs and sets the stage back to 0, since earlier
        // results no longer fit the data.
        parts.traitMeansChanged = c.changed;
        // A stage other than 0 is needed to tell a reset from a stage left alone: it must end as 0
        // after changed means and as 2 otherwise.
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
    // The old entry has a trial, so the check below shows that the list is replaced as a whole and
    // that no trial is carried over.
    project.GetSEAPipeline()->environments.Add(CEnvironment("Old", "T1", true));
    // LoadEnvironmentNames is given the project and no path; it looks for this name in the
    // project's output folder.
    const std::string names = folder.File("tenvnames.csv");
    platform::ProcessOptions options;
    options.program = "Rscript";
    options.arguments = {"-e",
                         "write.table(c('E1','E2'), file='" + names + "', row.names=FALSE, col.names=FALSE)"};
    platform::Process r;
    ASSERT_TRUE(r.Start(options)) << "Rscript is needed for this test: " << r.Error();
    ASSERT_TRUE(r.WaitFor(std::chrono::seconds(60)));
    ASSERT_EQ(r.ExitCode(), std::optional<int>(0));
    std::ifstream written(names);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // Checked before loading, so that the next step is known to read quoted names and a change in
    // R's output shows up here rather than as a parsing failure.
    ASSERT_EQ(text, "\"E1\"\n\"E2\"\n") << "R quotes the names";

    EXPECT_TRUE(LoadEnvironmentNames(project));
    std::vector<std::string> labels;
    for (const CEnvironment& environment : project.GetSEAPipeline()->environments.GetAll())
        labels.push_back(environment.GetName() + (environment.IsActive() ? "+" : "-") +
                         environment.GetTrial());
    // A label is the name, a plus for active or a minus, then the trial. "E1+" is thus an active
    // environment without a trial.
    EXPECT_EQ(labels, (std::vector<std::string>{"E1+", "E2+"}));
    // Loading uses the file up, so the second call finds none and returns false instead of reading
    // old names again.
    EXPECT_FALSE(fs::exists(names));
    EXPECT_FALSE(LoadEnvironmentNames(project));

    // Levels written as the import script writes them. With quotes, a backslash and a comma they
    // come back as the data hold them; with a line feed or a carriage return they are refused,
    // since a project file cannot keep them as names, and the list stays as it was.
    const auto writeLevels = [&](const std::vector<std::string>& levels)
    {
        // Builds the R expression for the levels: "Wag" and "x" become c("Wag", "x"). The size is
        // 2 while nothing follows "c(", which is how the first level goes without a comma.
        std::string vector = "c(";
        for (const std::string& level : levels)
            vector += (vector.size() > 2 ? ", \"" : "\"") + EscapeForR(level) + "\"";
        // The double method writes a quote inside a name as two quotes, where R's default puts a
        // backslash before it. North "A" stands in the file as "North ""A""", and a backslash in a
        // name stays single.
        options.arguments = {"-e", "write.table(" + vector + "), file='" + names +
                                       "', row.names=FALSE, col.names=FALSE, qmethod=\"double\")"};
        platform::Process quoted;
        // A failed ASSERT leaves just this lambda, which is why it returns nothing; the test
        // itself goes on to the checks after the call.
        ASSERT_TRUE(quoted.Start(options)) << quoted.Error();
        ASSERT_TRUE(quoted.WaitFor(std::chrono::seconds(60)));
        ASSERT_EQ(quoted.ExitCode(), std::optional<int>(0));
    };
    const auto environmentNames = [&]
    {
        std::vector<std::string> read;
        for (const CEnvironment& environment : project.GetSEAPipeline()->environments.GetAll())
            read.push_back(environment.GetName());
        return read;
    };
    // The empty level (units without an environment) is no environment.
    const std::vector<std::string> levels = {"North \"A\"", "a\\b, c", "O'Hara", "\"", ""};
    writeLevels(levels);
    EXPECT_TRUE(LoadEnvironmentNames(project));
    // Leaves out the last level, the empty one, so four names are expected from five lines.
    const std::vector<std::string> named(levels.begin(), levels.end() - 1);
    EXPECT_EQ(environmentNames(), named);

    // The factor's name is set because the refusal quotes it to tell the user which column to
    // mend.
    project.GetSEAPipeline()->environments.SetEnvironmentFactor("Site");
    const struct
    {
        std::string level;
        // The level as the message prints it: the control character is written as a backslash and
        // a letter, which keeps the message on one line.
        std::string shown;
    } refused[] = {{"two\nlines", "two\\nlines"}, {"O'Hara\r", "O'Hara\\r"}, {"tab\there", "tab\\there"}};
    for (const auto& each : refused)
    {
        // A good level stands before the bad one, so a loader that added names while reading would
        // leave "Wag" in the list; the refusal has to cover the whole file.
        writeLevels({"Wag", each.level});
        try
        {
            LoadEnvironmentNames(project);
            // Reached when loading did not throw, which would otherwise let the round pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << each.shown;
        }
        catch (const CQXException& error)
        {
            EXPECT_EQ(
                std::string(error.what()),
                "The environment column 'Site' holds the level '" + each.shown +
                    "', which has a control character: a project cannot keep it as an environment name. "
                    "Change the level in the data file and add the data again.");
        }
        EXPECT_EQ(environmentNames(), named) << each.shown;
        // The refused file is removed too, so the next load does not meet the same bad level
        // again.
        EXPECT_FALSE(fs::exists(names));
    }
    std::vector<std::string> read;

    // The engine writes each name plain on a line of its own.
    std::ofstream(names, std::ios::binary) << "Wag 1\r\nLel\n";
    // One line ends in a carriage return and line feed, the other in a line feed alone; neither
    // may remain in a name, and the blank within "Wag 1" must.
    EXPECT_TRUE(LoadEnvironmentNames(project));
    read.clear();
    for (const CEnvironment& environment : project.GetSEAPipeline()->environments.GetAll())
        read.push_back(environment.GetName());
    EXPECT_EQ(read, (std::vector<std::string>{"Wag 1", "Lel"}));

    // The names are the sites alone: the trials the project lists for a site stay its
    // environments, each as it was; a site without listed trials is one environment.
    CEnvironments& environments = project.GetSEAPipeline()->environments;
    // With a trial factor, environments are told apart by site and trial, so one site in the file
    // can stand for several entries in the list.
    environments.SetTrialFactor("Trial");
    environments.Clear();
    environments.Add(CEnvironment("Ede", "T1", true));
    environments.Add(CEnvironment("Ede", "T2", false));
    environments.Add(CEnvironment("Gone", "T1", true));
    // The file names Ede and Wag and ends in a blank line, which makes no environment. "Gone" is
    // missing from it and must leave the list.
    std::ofstream(names, std::ios::binary) << "Ede\nWag\n\n";
    EXPECT_TRUE(LoadEnvironmentNames(project));
    std::vector<std::string> withTrials;
    for (const CEnvironment& environment : environments.GetAll())
        withTrials.push_back(environment.GetLabel() + (environment.IsActive() ? "+" : "-"));
    // Both trials of Ede stay, T2 still inactive; Wag is new, active and has no trial in its
    // label.
    EXPECT_EQ(withTrials, (std::vector<std::string>{"Ede - T1+", "Ede - T2-", "Wag+"}));

    std::ofstream(names) << "E3\r\n";
    CProject& gxe = NewProject(CProject::eGxE);
    EXPECT_FALSE(LoadEnvironmentNames(gxe)) << "only single-environment and QTL projects";
    // The file is left in place for a GxE project: the kind is checked before the file is used up.
    EXPECT_TRUE(fs::exists(names));
}

TEST_F(ProjectCommandsTest, TheNextTvxOutputNumberSkipsFilesThatExist)
{
    CProject& project = NewProject(CProject::eSEA);
    EXPECT_EQ(NextTvxOutputNumber(&project), 1u) << "not a session";
    EXPECT_EQ(NextTvxOutputNumber(nullptr), 1u);
    // The 12 goes into the file names and the 4 is the serial last used.
    CTVXInformation record("http://tvx/api", folder.Path(), "", 12, 4, false);
    project.SetTVXInformation(record);
    for (const char* file : {"TVXOutput_12_5.csv", "TVXOutput_12_6.csv"})
        std::ofstream(folder.File(file)) << "x";
    // The search begins after the serial: 5 and 6 are on the disk, so 7 is the first free number.
    // File 4 does not exist either, yet 4 is not given out again.
    EXPECT_EQ(NextTvxOutputNumber(&project), 7u);
    project.SetTVXOutputSerial(0xFFFF);
    // The number has 16 bits, so the one after 65535 is 0, and that is free.
    EXPECT_EQ(NextTvxOutputNumber(&project), 0u);
    std::ofstream(folder.File("TVXOutput_12_0.csv")) << "x";
    // Once file 0 exists the search goes on past the wrap to 1.
    EXPECT_EQ(NextTvxOutputNumber(&project), 1u);
}

TEST_F(ProjectCommandsTest, TheResultsFolderIsMadeBelowTheOutputFolder)
{
    CProject& project = NewProject(CProject::eSEA);
    // Asking for the folder also creates it, named by the project's time stamp.
    const std::string results = GetResultsFolder(&project);
    EXPECT_EQ(results, folder.Path() + "/" + project.GetTimeStamp());
    EXPECT_TRUE(fs::is_directory(results));
    EXPECT_EQ(GetResultsFolder(nullptr), "");

    std::ofstream(folder.File("plain")) << "x";
    // A plain file in place of the output folder makes the creation fail. The caller gets an empty
    // string and the user a box, whereas a null project above gives the empty string without one.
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
    // One name is a trait, one a covariate and one is unknown, to show the three ways a missing
    // column is handled.
    RemoveMissingTraits({"yield", "stand", "nothing"});
    // A trait adds two excluded columns, its means and its unit errors, each after a comma, so the
    // text begins with one. The covariate leaves the project without an entry here, and the
    // unknown name changes nothing.
    EXPECT_EQ(project.GetTVXInformation().GetExcludedTraits(), ",'yield_Means','yield_UnitErrors'");
    EXPECT_EQ(pipeline.traits.GetCount(), 1);
    EXPECT_EQ(pipeline.covariates.GetCount(), 0);
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Traits"});
}

TEST_F(ProjectCommandsTest, UploadNeedsACompletedPipelineAndReportsTheOutcome)
{
    CProject& gxe = NewProject(CProject::eGxE);
    // The GxE project gets session data as well, so it is its kind and not a lack of a session
    // that ends the upload. No box appears although the pipeline is unfinished: the kind is
    // checked before the stage.
    gxe.SetTVXInformation(CTVXInformation("http://tvx/api", folder.Path(), "", 3, 1, false));
    UploadResults();
    EXPECT_TRUE(host.Boxes().empty()) << "a GxE project uploads nothing";

    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(CTVXInformation("http://tvx/api", folder.Path(), "", 3, 1, false));
    UploadResults();
    EXPECT_EQ(
        host.BoxTexts(),
        std::vector<std::string>{"A pipeline must be completed before results can be uploaded to the TVX."});

    host.Clear();
    StorePipelineStage(kPipelineComplete);
    UploadResults();
    const std::string output = folder.Path() + "/TVXOutput_3_1.csv";
    const std::string summary = folder.Path() + "/TVXSummary_3_1.csv";
    // The parts between the bars are the output, the summary and the outlier file. The third is
    // empty because that file is missing, while the first two are passed on although this test
    // does not create them.
    EXPECT_EQ(parts.calls, std::vector<std::string>{"Send " + output + "|" + summary + "||300000"})
        << "an outlier file that is not there is left out";
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Upload of results to TVX successful."});

    host.Clear();
    parts.uploadStatus = 404;
    UploadResults();
    // The line after the code is left for the server's reason; the recorder gives none, so the
    // text ends with the line break.
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Upload of results to TVX failed.\nError code: 404\n"});
    EXPECT_EQ(host.Boxes()[0].title, "Mirelta - Error");
}

TEST_F(ProjectCommandsTest, TheProgramsOwnUploadAnnouncesTheFilesToTheSessionsService)
{
    // Takes the recorder away, so the upload goes through the program's own parts to a real local
    // receiver.
    SetProjectCommandParts(nullptr);
    test_support::HttpReceiver receiver;
    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(
        CTVXInformation(receiver.BaseAddress() + "/status/404", folder.Path(), "", 3, 1, false));
    StorePipelineStage(kPipelineComplete);
    UploadResults();
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Upload of results to TVX failed.\nError code: 404\nNot Found"});
    const std::vector<std::string> lines = receiver.LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The session's address keeps its path and the file paths are appended as a query, so the
    // request announces the files by name.
    EXPECT_EQ(lines[0].rfind("GET /status/404?mainOutputFilePath=", 0), 0u) << lines[0];
}

TEST_F(ProjectCommandsTest, AnUploadToAServerThatNeverAnswersLeavesTheWindowGoingAndCanBeCancelled)
{
    SetProjectCommandParts(nullptr);
    test_support::HttpReceiver receiver;
    CProject& project = NewProject(CProject::eSEA);
    project.SetTVXInformation(
        CTVXInformation(receiver.BaseAddress() + "/silent", folder.Path(), "", 3, 1, false));
    StorePipelineStage(kPipelineComplete);

    // The window's timers go on while the upload waits; the notice is there with its Cancel.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    // Stays at -1 if the callback below does not run, which fails the check on the ticks as well.
    int ticksWhileWaiting = -1;
    std::string noticeText;
    bool noticeFound = false;
    // Set before the upload because UploadResults returns only when the upload has ended. The
    // callback can fire inside that call just if the wait keeps handling events, which is what is
    // tested.
    QTimer::singleShot(700,
                       [&]
                       {
                           // Counted before the early return, so the ticks are known even when the
                           // notice is not found.
                           ticksWhileWaiting = ticks;
                           // The notice must be the active modal window, carry the expected object
                           // name and be visible. Otherwise nothing is cancelled here, and the
                           // check after the upload reports that it was missing.
                           auto* notice = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                           if (notice == nullptr || notice->objectName() != kUploadNoticeName ||
                               !notice->isVisible())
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
    // A frozen event loop delivers at most one tick of a timer (Qt coalesces them), however long
    // it was frozen; a loaded machine may deliver far fewer than 700 / 20 to a live one.
    EXPECT_GE(ticksWhileWaiting, 3) << "the window was frozen while the upload waited";
    // Cancel is pressed after about 0.7 seconds, so ten seconds leave room for a slow machine and
    // still show that the wait was cut short.
    EXPECT_LT(took, std::chrono::seconds(10)) << "Cancel did not end the wait";
    // A cancelled upload is neither a success nor a failure, so no box follows. The text behind <<
    // is evaluated just when the check fails, so the empty list is not indexed.
    EXPECT_TRUE(host.BoxTexts().empty()) << host.BoxTexts()[0];
    const std::vector<std::string> lines = receiver.LoggedLines();
    // The request had reached the server before Cancel; cancelling ends the waiting and does not
    // take the announcement back.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("GET /silent?mainOutputFilePath=", 0), 0u) << lines[0];

    // The next upload, to a server that answers, runs and reports its success.
    project.SetTVXInformation(
        CTVXInformation(receiver.BaseAddress() + "/api", folder.Path(), "", 3, 1, false));
    // Runs in the same project after the cancelled upload, to show that the cancellation leaves
    // nothing behind that would block or end the next one.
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
    // The flags outlive a test, so they are cleared before the comparison of the whole array.
    for (int index = 0; index < kGxEModuleFlagCount; ++index)
        SetStageButtonState(0, index);
    SetStageButtonState(1, 1);
    // Indexes 5 and -1 lie just outside the range 0 to 4; both calls must be ignored and must not
    // write beside the array.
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

    // The first half runs before the server object exists: the close and the working directory
    // must pass quietly and start nothing.
    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    SetEngineWorkingDirectory("/data/trial 1");
    EXPECT_TRUE(FindEngineWindow(eEngineServerWindow).empty()) << "no server was started";

    engine_test::FakeEngineServer server;
    ASSERT_TRUE(server.listening);
    // An empty directory sends no script; if it did, the list below would hold three entries
    // instead of two.
    SetEngineWorkingDirectory("");
    SetEngineWorkingDirectory("/data/trial 1");
    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    CloseProjectCommand(); // no project: no second job
    EXPECT_EQ(server.TakeScripts(),
              (std::vector<std::string>{BuildSetWorkingDirectoryScript("/data/trial 1"), MakeJobPreamble()}));

    // The server is still listening, so an empty list after the same calls shows that the choice
    // of R, and not a missing server, keeps the scripts back.
    SetStatsEngine(std::make_unique<CRStatsEngine>());
    SetEngineWorkingDirectory("/data/trial 1");
    CreateCurrentProject(CProject::eSEA);
    CloseProjectCommand();
    EXPECT_TRUE(server.TakeScripts().empty()) << "under R nothing goes to the engine server";
}

// Every command that discards the current project asks first when the project has changed since
// it was opened, made or saved: Cancel keeps it as it is, No goes on without saving, Yes saves
// to its file and goes on. An unchanged project is discarded without the question.
TEST_F(ProjectCommandsTest, CommandsThatDiscardAChangedProjectAskToSaveItFirst)
{
    const std::string other = folder.File("other.xml");
    std::ofstream(other) << "<MireltaProject/>";
    // A command that discards the project, with a test that tells from outside whether it went on:
    // by a recorded call, by the project being gone, or by both.
    struct Command
    {
        const char* name;
        std::function<void()> run;
        std::function<bool()> wentOn;
    };
    const std::vector<Command> commands = {
        {"New", [] { NewProjectCommand(); },
         [this] { return parts.calls == std::vector<std::string>{"NewProject"}; }},
        {"Open",
         [&]
         {
             parts.chosen = other;
             OpenProjectCommand();
         },
         [&] { return shell.Called("OpenProjectFile " + other) && GetCurrentProject() == nullptr; }},
        {"Close", [] { CloseProjectOnRequest(); }, [] { return GetCurrentProject() == nullptr; }},
        {"second start", [&] { ForwardedCommandLine("-project=" + other); },
         [&] { return shell.Called("OpenProjectFile " + other) && GetCurrentProject() == nullptr; }},
        {"dropped file", [&] { OpenDroppedFile({other}); },
         [&] { return shell.Called("OpenProjectFile " + other) && GetCurrentProject() == nullptr; }},
    };
    // One state of the project and the button pressed, followed by what must come of it: whether
    // the question was asked, whether the command went on and whether the file was written.
    struct Answer
    {
        const char* what;
        bool changed;
        toolkit::BoxButton button;
        bool asked, wentOn, saved;
    };
    const std::vector<Answer> answers = {
        {"changed, Cancel", true, toolkit::BoxButton::Cancel, true, false, false},
        {"changed, No", true, toolkit::BoxButton::No, true, true, false},
        {"changed, Yes", true, toolkit::BoxButton::Yes, true, true, true},
        {"renamed and named back", false, toolkit::BoxButton::Cancel, false, true, false},
    };
    const std::string file = folder.File("mine.xml");
    for (const Command& command : commands)
        for (const Answer& answer : answers)
        {
            SCOPED_TRACE(std::string(command.name) + ": " + answer.what);
            // Removed in each round, so that a file found afterwards was written by this round's
            // command.
            fs::remove(file);
            CProject& project = NewProject(CProject::eGxE);
            project.SetName("Trial 1");
            project.SetProjectFile(file);
            MarkCurrentProjectSaved();
            project.SetName("Trial 2");
            // Going back to the saved name must count as unchanged, so the check has to compare
            // the project with its saved state rather than remember that a setter was called.
            if (!answer.changed)
                project.SetName("Trial 1");
            host.Clear();
            shell.Clear();
            parts.calls.clear();
            // An answer is queued just for rounds that must ask; the Cancel in the unchanged row
            // is therefore not used.
            if (answer.asked)
                host.QueueAnswer(answer.button);
            command.run();
            const std::vector<std::string> asked = {"Save changes to the project Trial 2?"};
            EXPECT_EQ(host.BoxTexts(), answer.asked ? asked : std::vector<std::string>{});
            EXPECT_EQ(command.wentOn(), answer.wentOn);
            if (!answer.wentOn)
            {
                // Comparing addresses shows that it is the same project, and not a new one made in
                // its place.
                EXPECT_EQ(GetCurrentProject(), &project) << "the project stays as it is";
            }
            EXPECT_EQ(fs::exists(file), answer.saved);
            if (answer.saved)
            {
                // The file must hold the new name, which proves that the changed state was saved
                // and not the one from before.
                EXPECT_NE(engine_test::ReadFile(file).find("Trial 2"), std::string::npos);
            }
            // Some rounds end with the project still there, after Cancel or after the merely
            // recorded "New"; the next round starts without it.
            DeleteCurrentProject();
        }
}

// Exit asks the save question in place of its own when the project has changed; Cancel stays.
// Without changes it asks its own question, and No stays.
TEST_F(ProjectCommandsTest, ExitAsksToSaveAChangedProjectAndOtherwiseWhetherToExit)
{
    CProject& project = NewProject(CProject::eSEA);
    project.GetSEAPipeline()->design.SetType(CDesign::eRandomizedBlock);
    MarkCurrentProjectSaved();
    project.SetName("Field A");
    host.QueueAnswer(toolkit::BoxButton::Cancel);
    ExitApplication(true);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Save changes to the project Field A?"});
    EXPECT_EQ(GetCurrentProject(), &project);

    // The rename now counts as saved, so no change is left and Exit falls back to its own
    // question.
    MarkCurrentProjectSaved();
    host.Clear();
    host.QueueAnswer(toolkit::BoxButton::No);
    ExitApplication(true);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Are you sure you want to exit?"});
    // In both halves the answer is the one that stays, so the program runs on and the project must
    // be the same object.
    EXPECT_EQ(GetCurrentProject(), &project);
}

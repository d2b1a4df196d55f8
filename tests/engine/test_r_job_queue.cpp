// The R job queue against the real Rscript of the R installation (MIRELTA_R_FOLDER) and the
// ZIRAD stand-in installed in the build tree (MIRELTA_RLIB_DIR).

#include "core/exceptions.h"
#include "engine/node_type_names.h"
#include "engine/r_installation_path.h"
#include "engine/r_job_queue.h"
#include "pipeline/project.h"
#include "tests/outside_programs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A file that cannot be opened gives an empty string, not an exception, so a missing output file
// shows up as a failed text comparison in the calling test.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The folder must exist, since directory_iterator throws otherwise. The prefix match is
// case-sensitive and leaves out output.txt and the numbered output files. The iterator promises no
// order, so callers use the count, or the first name when one script is queued.
std::vector<std::string> ScriptFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Rscript", 0) == 0)
            names.push_back(name);
    }
    return names;
}

// Stands in for the application around the queue: calls are stored in the order they arrive, and
// the tests compare those lists with what the jobs should have caused.
class RecordingServices : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject* project) override
    {
        projects.push_back(project);
        return resultsFolder;
    }
    void EchoToInputWindow(const std::string& text) override { echoes.push_back(text); }
    int OnNodeFinished(int exitCode, int nodeType) override
    {
        // Recorded before whenFinished runs, so a callback already finds its own job in the list.
        finished.emplace_back(exitCode, nodeType);
        if (whenFinished)
            whenFinished();
        // The code goes back unchanged, so the result of a run depends on the script's exit code
        // and not on this double.
        return exitCode;
    }
    void ShowJobOutput(const std::string& text) override { shown.push_back(text); }

    std::string resultsFolder;
    std::vector<CProject*> projects;
    std::vector<std::string> echoes;
    std::vector<std::string> shown;
    std::vector<std::pair<int, int>> finished;
    std::function<void()> whenFinished;
};

// Hands out no threads, as a system out of threads would.
class RefusingAssistant : public HLCThreadAssistant
{
public:
    std::shared_ptr<platform::ManualResetEvent> CreateEvent(bool initiallySet) override
    {
        // Events are still made as usual, so the refusal in CreateThread is the one failure this
        // assistant brings in.
        return std::make_shared<platform::ManualResetEvent>(initiallySet);
    }
    std::shared_ptr<platform::SuspendedThread> CreateThread(ThreadStartRoutine, int32_t) override
    {
        return nullptr;
    }
};

// Gives each test a fresh temporary folder, its own recording services and a project. The dispatch
// queue itself is reached through GetDispatchQueue() and is not a member here, so a test has to
// leave it empty for the tests that follow in the same process.
class RJobQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, so a machine without R or the package
        // reports the absent prerequisite and not a row of confusing queue failures.
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        std::string pattern = (fs::temp_directory_path() / "mirelta-r-jobs-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, which is why the
        // pattern is a modifiable string and is read back afterwards as the folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Just the path is set; the folder is not created here. The tests list it right after
        // queueing, so queueing a script has to bring it into being.
        m_results = m_folder / "results";
        m_services.resultsFolder = m_results.string();
        // R reads R_LIBS as additional library folders, and child processes inherit the
        // environment, so library(ZIRAD) in a script finds the package from the build tree.
        setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        SetRInstallationPath(MIRELTA_R_FOLDER);
        SetRJobServices(&m_services);
    }

    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetRJobServices(nullptr);
        SetRInstallationPath("");
        // The overload with an error code keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    CProject* Project() { return &m_project; }

    void Queue(const std::string& script, int nodeType) { RunRScript(Project(), script, nodeType); }

    // A script that leaves a marker file named after its job and exits with the code.
    std::string MarkerScript(size_t job, int exitCode) const
    {
        // The marker is written before quit, so a job that exits with a failure code leaves one
        // too. A marker therefore tells that the job ran, not that it succeeded. The script prints
        // nothing, which keeps its output empty.
        return "writeLines('ran', '" + MarkerPath(job).string() + "')\n" +
               "quit(save='no', status=" + std::to_string(exitCode) + ")\n";
    }
    fs::path MarkerPath(size_t job) const { return m_folder / ("ran" + std::to_string(job)); }

    // RunAll's error text, or nothing when it returned.
    static std::optional<std::string> RunQueue()
    {
        // Runs the queue in the calling thread's control flow and turns a CQXException into its
        // text. Other exception types pass through and fail the test. An empty result covers both
        // a normal end and the silent stop after exit code 3, so callers check the markers or the
        // finished list to tell them apart.
        try
        {
            GetDispatchQueue().RunAll();
        }
        catch (const CQXException& error)
        {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    fs::path m_folder;
    fs::path m_results;
    RecordingServices m_services;
    CProject m_project{1, "Trial"};
};

struct QueuedJob
{
    int exitCode;
    int nodeType;
};

// One row of the exit code table: the jobs to queue, how many of them should run, and the exact
// error text, or nullopt when the run should end without an exception.
struct ExitCodeCase
{
    const char* name;
    std::vector<QueuedJob> jobs;
    // Counts from the front of the list and includes the job that stops the queue: for exit codes
    // 0, 2, 0 it is 2.
    size_t jobsRun;
    std::optional<std::string> error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages in place of a dump of the struct.
void PrintTo(const ExitCodeCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class RJobExitCodeTest : public RJobQueueTest, public ::testing::WithParamInterface<ExitCodeCase>
{
};

TEST_P(RJobExitCodeTest, StopsAndReportsByExitCode)
{
    const ExitCodeCase& testCase = GetParam();
    for (size_t job = 0; job < testCase.jobs.size(); ++job)
        Queue(MarkerScript(job, testCase.jobs[job].exitCode), testCase.jobs[job].nodeType);
    // Each queued job has its own script file before anything runs, so the later check for no
    // script files really proves a removal.
    ASSERT_EQ(ScriptFilesIn(m_results).size(), testCase.jobs.size());

    EXPECT_EQ(RunQueue(), testCase.error);

    std::vector<std::pair<int, int>> expectedFinished;
    for (size_t job = 0; job < testCase.jobs.size(); ++job)
    {
        // For SecondOfThreeExitsWith2, jobsRun is 2: markers 0 and 1 must exist and marker 2 must
        // not, and the expected finished list becomes {0, 3}, {2, 6}.
        EXPECT_EQ(fs::exists(MarkerPath(job)), job < testCase.jobsRun) << "job " << job;
        if (job < testCase.jobsRun)
            expectedFinished.emplace_back(testCase.jobs[job].exitCode, testCase.jobs[job].nodeType);
    }
    // The job that stops the queue is reported as finished as well, with its own code and node
    // type; the discarded ones after it are not.
    EXPECT_EQ(m_services.finished, expectedFinished);
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
    // The scripts of the jobs that ran and of those discarded are all gone; the output stays.
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());
    EXPECT_TRUE(fs::exists(m_results / "output.txt"));

    // The empty queue reports nothing, whatever the last job's exit code was.
    EXPECT_EQ(RunQueue(), std::nullopt);
}

// The expected errors are the first sentence alone because the marker scripts print nothing; a
// failing script with output gets a further line that names the kept output file. Exit code 3 ends
// the run early but without an error, so the job behind it is still discarded. 255 is the largest
// exit status a process can hand back on POSIX.
INSTANTIATE_TEST_SUITE_P(
    RJobs, RJobExitCodeTest,
    ::testing::Values(
        ExitCodeCase{"SecondOfThreeExitsWith2", {{0, 3}, {2, 6}, {0, 7}}, 2, "Failed to run the AMMI node."},
        ExitCodeCase{"ScriptOfNoNodeExitsWith1", {{1, kNoNodeType}}, 1, "Failed to run the report node."},
        ExitCodeCase{"TraitWithoutValuesStopsSilently", {{3, 2}, {0, 3}}, 1, std::nullopt},
        // Only 0 and 3 end a job normally: any other code fails the run.
        ExitCodeCase{
            "OtherPositiveCodeFails", {{4, 2}, {0, 3}}, 1, "Failed to run the quality control node."},
        ExitCodeCase{"LargeCodeAfterSuccessFails",
                     {{0, 2}, {255, 3}, {0, 4}},
                     2,
                     "Failed to run the field trial analysis node."}),
    [](const ::testing::TestParamInfo<ExitCodeCase>& caseInfo) { return caseInfo.param.name; });

// Follows two identical scripts from queueing to the end of the run: echo, numbered script file,
// running flag, finished calls and the places where the output lands.
TEST_F(RJobQueueTest, ScriptsGoToNumberedFilesAndTheirOutputToOutputTxt)
{
    const std::string script = "cat('to standard output\\n')\nmessage('to standard error')\n";
    Queue(script, 4);

    ASSERT_EQ(m_services.echoes, std::vector<std::string>{script});
    EXPECT_EQ(m_services.projects, std::vector<CProject*>{Project()});
    const std::vector<std::string> files = ScriptFilesIn(m_results);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0], ::testing::MatchesRegex("Rscript[1-9][0-9]*\\.r"));
    EXPECT_EQ(ReadFile(m_results / files[0]), script);

    // A second script takes the next number.
    Queue(script, 4);
    // substr(7) drops the seven letters of "Rscript" and stoi stops at the dot: "Rscript12.r"
    // gives 12, so the second script must be Rscript13.r. The number is read from the file because
    // the count need not start at 1 in this test.
    const int first = std::stoi(files[0].substr(7));
    EXPECT_TRUE(fs::exists(m_results / ("Rscript" + std::to_string(first + 1) + ".r")));

    // The running flag is set while a worker waits for its process, and only then.
    EXPECT_FALSE(IsDispatchJobRunning());
    // Both flags are shared between the test thread and the watcher, so they are atomic.
    std::atomic<bool> done{false};
    std::atomic<bool> sawRunning{false};
    // RunAll keeps the test thread busy until the queue is empty, so the flag has to be polled
    // from another thread. Starting an R process takes far longer than the one-millisecond pause,
    // so the watcher has many chances to see it set.
    std::thread watcher(
        [&]
        {
            while (!done)
            {
                if (IsDispatchJobRunning())
                    sawRunning = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    EXPECT_EQ(RunQueue(), std::nullopt);
    // Must come before join, as the watcher loops until it sees this.
    done = true;
    watcher.join();
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(IsDispatchJobRunning());

    EXPECT_EQ(GetLastDispatchExitCode(), 0);
    EXPECT_EQ(m_services.finished, (std::vector<std::pair<int, int>>{{0, 4}, {0, 4}}));
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());
    // Both jobs run the same script, so their numbered files can equal output.txt only if that
    // file holds the output of one job and does not grow from job to job.
    const std::string output = ReadFile(m_results / "output.txt");
    EXPECT_THAT(output, HasSubstr("to standard output"));
    EXPECT_THAT(output, HasSubstr("to standard error"));
    // Each job's output is kept under its script's number and shown whole in the Output window.
    for (const int number : {first, first + 1})
        EXPECT_EQ(ReadFile(m_results / ("output" + std::to_string(number) + ".txt")), output) << number;
    EXPECT_EQ(m_services.shown, (std::vector<std::string>{output, output}));
}

// The script prints 30 numbered lines and then fails through stop(), which makes Rscript exit with
// a non-zero code. That is enough output to tell the shortened text in the window from the whole
// text in the file.
TEST_F(RJobQueueTest, AFailedJobShowsItsLastLinesAndKeepsItsOutputFromTheNextJob)
{
    std::string script = "for (i in 1:30) cat('line', i, '\\n')\nstop('the data have no column Nope')\n";
    Queue(script, 2);
    const int first = std::stoi(ScriptFilesIn(m_results)[0].substr(7));
    const std::optional<std::string> error = RunQueue();
    ASSERT_TRUE(error.has_value());
    const fs::path kept = m_results / ("output" + std::to_string(first) + ".txt");
    EXPECT_EQ(*error,
              "Failed to run the quality control node.\nThe whole output of R is in " + kept.string() + ".");
    const std::string whole = ReadFile(kept);
    EXPECT_THAT(whole, HasSubstr("line 1 \n"));
    EXPECT_THAT(whole, HasSubstr("the data have no column Nope"));

    // The Output window gets the job's last lines, R's error among them, not the whole output.
    ASSERT_EQ(m_services.shown.size(), 1u);
    const std::string& shown = m_services.shown[0];
    EXPECT_THAT(shown, StartsWith("Failed to run the quality control node. The last lines of its output:\n"));
    EXPECT_THAT(shown, HasSubstr("the data have no column Nope"));
    EXPECT_THAT(shown, HasSubstr("line 30"));
    EXPECT_THAT(shown, ::testing::Not(HasSubstr("line 1 \n")));
    const std::size_t lines = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n'));
    // One newline belongs to the heading and kFailedJobOutputLines to the quoted lines.
    EXPECT_EQ(lines, 1 + kFailedJobOutputLines) << shown;

    // The next job writes its own output; the failed job's stays as it was.
    Queue("cat('next job\\n')\n", 2);
    EXPECT_EQ(RunQueue(), std::nullopt);
    // Compared with the text read before the second run, so an overwritten or extended file would
    // be noticed.
    EXPECT_EQ(ReadFile(kept), whole);
    EXPECT_EQ(ReadFile(m_results / ("output" + std::to_string(first + 1) + ".txt")), "next job\n");
}

// Without a package the scripts load, R stops at library() with its own words, and the failure
// names the package in them.
TEST_F(RJobQueueTest, AMissingAnalysisPackageIsNamedAsSuch)
{
    Queue("library(NoSuchPackageOfMirelta)\nST.init(dname=getwd())\n", 3);
    const int first = std::stoi(ScriptFilesIn(m_results)[0].substr(7));
    const std::optional<std::string> error = RunQueue();
    ASSERT_TRUE(error.has_value());
    const fs::path kept = m_results / ("output" + std::to_string(first) + ".txt");
    const std::string output = ReadFile(kept);
    // R's own sentence is cut out of the output, from these words to the end of the line, and then
    // expected inside the error. This way the test does not depend on which quotation marks R puts
    // around the package name.
    const std::size_t said = output.find("there is no package called");
    // Without this check, substr would throw on npos and hide the output that explains the
    // failure.
    ASSERT_NE(said, std::string::npos) << output;
    const std::string rLine = output.substr(said, output.find('\n', said) - said);
    EXPECT_THAT(rLine, HasSubstr("NoSuchPackageOfMirelta"));
    EXPECT_EQ(*error,
              "Failed to run the field trial analysis node.\nR cannot load a package the scripts use: " +
                  rLine + ".\nThe whole output of R is in " + kept.string() + ".");
    EXPECT_THAT(output, ::testing::Not(HasSubstr("could not find function"))) << "R stopped at library()";
}

TEST_F(RJobQueueTest, RscriptThatCannotBeStartedEndsTheQueueNamingTheNode)
{
    // This folder is never created, so starting Rscript from it must fail.
    const fs::path missingFolder = m_folder / "no-R-here";
    SetRInstallationPath(missingFolder.string());
    Queue(MarkerScript(0, 0), 6);
    Queue(MarkerScript(1, 0), 7);

    const std::optional<std::string> error = RunQueue();
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, StartsWith("Failed to run the AMMI node.\n"));
    EXPECT_THAT(*error, HasSubstr((missingFolder / "Rscript").string()));
    // No process ran, so there is no exit status; -1 takes its place, both here and in the call to
    // OnNodeFinished.
    EXPECT_EQ(GetLastDispatchExitCode(), -1);
    EXPECT_EQ(m_services.finished, (std::vector<std::pair<int, int>>{{-1, 6}}));
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());

    // An empty path is a different failure from a wrong one: the message names the unset folder
    // and not a program that could not be started.
    SetRInstallationPath("");
    Queue(MarkerScript(0, 0), 7);
    EXPECT_EQ(RunQueue(), "Failed to run the GGE biplot node.\n"
                          "The folder of the R installation is not set.");
    // Both halves of the test use marker 0 for their first job, so this covers the two of them.
    EXPECT_FALSE(fs::exists(MarkerPath(0)));
}

// A callback from the first job queues a second one and starts a run while the outer run is still
// going. The missing R folder makes the first job fail without a process, so the test also shows
// what becomes of a job added during a failing run.
TEST_F(RJobQueueTest, RunStartedWhileTheQueueRunsLeavesItsJobsToTheRunningOne)
{
    SetRInstallationPath((m_folder / "no-R-here").string());
    Queue(MarkerScript(0, 0), 6);
    m_services.whenFinished = [this]
    {
        m_services.whenFinished = nullptr;
        Queue(MarkerScript(1, 0), 7);
        // The inner run returns at once without an error and without running anything. The count
        // of 2 after it is the job still being finished plus the one just added.
        EXPECT_EQ(RunQueue(), std::nullopt);
        EXPECT_EQ(GetDispatchQueue().GetJobCount(), 2u);
    };

    const std::optional<std::string> error = RunQueue();
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, StartsWith("Failed to run the AMMI node.\n"));
    // The added job belongs to the outer run, so the first job's failure discards it: it is never
    // reported as finished, and its script is removed with the other.
    EXPECT_EQ(m_services.finished, (std::vector<std::pair<int, int>>{{-1, 6}}));
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());
}

TEST_F(RJobQueueTest, RscriptEndedBySignalEndsTheQueueNamingTheNode)
{
    // SIGKILL cannot be caught, so R has no chance to turn it into an exit code of its own, and
    // the queue must tell a death by signal from a normal exit.
    Queue("tools::pskill(Sys.getpid(), tools::SIGKILL)\n", 2);
    Queue(MarkerScript(1, 0), 3);

    EXPECT_EQ(RunQueue(), "Failed to run the quality control node.\nRscript was ended by signal 9.");
    EXPECT_FALSE(fs::exists(MarkerPath(1)));
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());
}

TEST_F(RJobQueueTest, ScriptRunsUnderTheZiradStandIn)
{
    const std::string folder = m_results.string();
    Queue("#language R\n"
          "# node: mixed model analysis of field trial\n"
          "library(ZIRAD)\n"
          "dname = \"" +
              folder +
              "\"\n"
              "init = ST.init(dname)\n"
              "setwd(dname)\n"
              // The data store that the import would have saved; the stand-in reads it.
              "data <- data.frame(env=\"E1\", Yield=c(5.1, 4.8), Height=c(80, 78))\n"
              "save(data, file=\"" +
              folder +
              "/Datastore.rData\")\n"
              "ST.run.model(datname=\"" +
              folder +
              "/Datastore.rData\", trait=\"Yield\", "
              "covariate=c(\"Height\"), env=\"E1\", design=\"rcbd\", engine=init$engine, "
              "fname='ST_model_results1.RData', p1name='ResidualPlot1.png', linextester=F)\n",
          3);

    // On failure the message carries R's output, where the reason of a script error is found.
    ASSERT_EQ(RunQueue(), std::nullopt) << ReadFile(m_results / "output.txt");
    const std::string log = ReadFile(m_results / "ZIRAD_calls.log");
    EXPECT_THAT(log, StartsWith("ST.init(dname=\"" + folder + "\")\n"));
    // The log shows the values as R evaluated them, not the source text: c("Height") is the same
    // as the plain string, F becomes FALSE, and init$engine has turned into "lme4", which proves
    // that the result of ST.init reached the second call.
    EXPECT_THAT(log, HasSubstr("ST.run.model(datname=\"" + folder +
                               "/Datastore.rData\", "
                               "trait=\"Yield\", covariate=\"Height\", env=\"E1\", design=\"rcbd\", "
                               "engine=\"lme4\", fname=\"ST_model_results1.RData\", "
                               "p1name=\"ResidualPlot1.png\", linextester=FALSE)\n"));
    EXPECT_TRUE(fs::exists(m_results / "ST_model_results1.RData"));
    EXPECT_TRUE(fs::exists(m_results / "ResidualPlot1.png"));
}

TEST_F(RJobQueueTest, RefusedThreadFailsTheDispatchAndLeavesNoScript)
{
    RefusingAssistant refusing;
    try
    {
        RunRScript(Project(), "quit()\n", 6, refusing);
        FAIL() << "no exception";
    }
    catch (const CHLCException&)
    {
        // Handlers are tried in order, so this one stands before the one for runtime_error; placed
        // after it, it could not catch a type derived from runtime_error.
        FAIL() << "the thread failure is not one of the program's own exceptions";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Failed to create new thread to submit file.");
    }
    // A failed dispatch must leave neither a queued job nor its script file behind, or a later run
    // would pick up work the caller was told had failed.
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
    EXPECT_THAT(ScriptFilesIn(m_results), ::testing::IsEmpty());
}

TEST_F(RJobQueueTest, NothingIsQueuedWithoutProjectOrResultsFolder)
{
    // A null project is ignored without an exception, and the script is not even echoed.
    RunRScript(nullptr, "quit()\n", 6);
    EXPECT_TRUE(m_services.echoes.empty());

    m_services.resultsFolder.clear();
    try
    {
        Queue("quit()\n", 6);
        FAIL() << "no exception";
    }
    catch (const CQXException& error)
    {
        EXPECT_STREQ(error.what(), "Failed to dispatch script");
    }
    // An empty results folder does raise an error, but before the echo, so the input window never
    // shows a script that was not queued.
    EXPECT_TRUE(m_services.echoes.empty());
    EXPECT_EQ(GetDispatchQueue().GetJobCount(), 0u);
}

// Ids are compared with each other and not with fixed numbers, because events made by earlier
// tests in the same process may already have moved the count.
TEST(DispatchEventTest, SerialIdsCountUpAndCopiesKeepTheirs)
{
    const CDispatchEvent first;
    const CDispatchEvent second;
    const CDispatchEvent copy = first;
    EXPECT_EQ(second.GetSerialId(), first.GetSerialId() + 1);
    EXPECT_EQ(copy.GetSerialId(), first.GetSerialId());
    // A default event has node type 0, which is also the code for data import and not a marker for
    // no node.
    EXPECT_EQ(first.GetNodeType(), 0);
}

// The rows on both sides of the range, -1 and 12 and 13, pin down that a code outside 0 to 11
// gives an empty name.
TEST(NodeTypeNameTest, NamesTheCodesOfTheTableOnly)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {-1, ""},
        {0, "data import"},
        {1, "create mega-environment"},
        {2, "quality control"},
        {3, "field trial analysis"},
        {4, "export results"},
        {5, "Finlay-Wilkinson"},
        {6, "AMMI"},
        {7, "GGE biplot"},
        {8, "variance-covariance modelling"},
        {9, "stability measures"},
        {10, "generate report"},
        {11, "export results for QTL analysis"},
        {12, ""},
        {13, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetNodeTypeName(code), name) << "code " << code;
}

} // namespace

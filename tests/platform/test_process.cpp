/*
 * Starts a small helper program through Process and checks what the child receives, how its end is
 * reported and what happens when it cannot start. The helper's first argument selects its
 * behaviour, such as echoing its arguments, exiting with a code or sleeping. Child() prepares the
 * options with an output file in the test's own folder, and RunForOutput() starts, waits and reads
 * that file back. State and exit code are meaningful for an attached child only after a wait has
 * seen its end; a detached one is followed through a file it writes.
 */
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Process;
using platform::ProcessOptions;

// Supplied by the build. The PATH test splits it into folder and file name, so it needs both
// parts.
const char* const kChild = PLATFORM_TEST_CHILD;

// Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id separates test programs that run at the same time. Tests within one
        // program share the name, so TearDown has to remove the folder before the next one begins.
        m_folder = fs::temp_directory_path() / ("mirelta-process-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    ProcessOptions Child(std::vector<std::string> arguments) const
    {
        ProcessOptions options;
        options.program = kChild;
        options.arguments = std::move(arguments);
        options.outputFile = (m_folder / "output.txt").string();
        return options;
    }

    // Runs to the end and returns what the child wrote.
    std::string RunForOutput(const ProcessOptions& options)
    {
        Process process;
        // The ASSERT macros return without a value and cannot be used in a function with a result,
        // so a failed start is recorded and the function goes on.
        EXPECT_TRUE(process.Start(options)) << process.Error();
        process.Wait();
        EXPECT_EQ(process.GetState(), Process::State::Exited);
        EXPECT_EQ(process.ExitCode(), 0);
        return ReadFile(options.outputFile);
    }

    fs::path m_folder;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedWithoutAShell)
{
    // A shell would split, expand, redirect or run parts of these. The empty string must also
    // survive as an argument of its own.
    const std::vector<std::string> arguments = {
        "plain", "two words", "",         "quote\"inside", "back\\slash\\", ">",         "out.txt",
        "$HOME", "*",         "'single'", "Ölmühle",       "line\nbreak",   "; rm -rf x"};
    // The leading "args" selects the helper's behaviour and is not echoed, so the result is
    // compared with the list without it.
    std::vector<std::string> all = {"args"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::string output = RunForOutput(Child(all));

    std::vector<std::string> received;
    std::string::size_type start = 0;
    // Each argument ends in a zero byte. "plain" ends at 5, so the next search starts at 6 and
    // finds the end of "two words" at 15; from 16 the zero is found at once, which yields the
    // empty argument.
    for (std::string::size_type zero; (zero = output.find('\0', start)) != std::string::npos;
         start = zero + 1)
        received.push_back(output.substr(start, zero - start));
    EXPECT_EQ(received, arguments);
    EXPECT_FALSE(fs::exists(m_folder / "out.txt"));
}

TEST_F(ProcessTest, ExitCodesAreTheProgramsOwn)
{
    // 127 is what a failed exec gives in a shell; here it can only be the program's own code.
    for (const int code : {0, 1, 2, 3, 127, 255})
    {
        // A Process accepts a single start, so each code gets a new object.
        Process process;
        ASSERT_TRUE(process.Start(Child({"exit", std::to_string(code)}))) << process.Error();
        process.Wait();
        EXPECT_EQ(process.GetState(), Process::State::Exited);
        EXPECT_EQ(process.ExitCode(), code);
        EXPECT_EQ(process.TerminationSignal(), 0);
    }
}

TEST_F(ProcessTest, StartFailuresAreReportedAsFailures)
{
    const fs::path notExecutable = m_folder / "script.sh";
    std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";
    // The script itself is valid; only the missing execute permission stands in the way.
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);

    struct Case
    {
        const char* name;
        ProcessOptions options;
        int errorNumber;
        const char* errorMentions;
    };
    std::vector<Case> cases;
    // Each case begins with options that would start properly and spoils one thing, so the failure
    // can be traced to that change.
    auto add = [&](const char* name, int errorNumber, const char* mentions, auto change)
    {
        ProcessOptions options = Child({"exit", "0"});
        change(options);
        cases.push_back({name, options, errorNumber, mentions});
    };
    add("missing program", ENOENT, "/no/such/program",
        [](ProcessOptions& o) { o.program = "/no/such/program"; });
    add("not in PATH", ENOENT, "no-such-program-here",
        [](ProcessOptions& o) { o.program = "no-such-program-here"; });
    add("not executable", EACCES, "script.sh",
        [&](ProcessOptions& o) { o.program = notExecutable.string(); });
    // Executing a folder fails with EACCES. The empty text is found in any message, so only the
    // number is checked here.
    add("a folder", EACCES, "", [&](ProcessOptions& o) { o.program = m_folder.string(); });
    add("missing working folder", ENOENT, "missing-folder",
        [&](ProcessOptions& o) { o.workingFolder = (m_folder / "missing-folder").string(); });
    add("output in a missing folder", ENOENT, "missing-folder",
        [&](ProcessOptions& o) { o.outputFile = (m_folder / "missing-folder" / "out.txt").string(); });
    // The length 3 keeps the bytes after the zero. Program arguments end at a zero byte, so
    // passing this on would silently shorten it to "a".
    add("zero byte in an argument", EINVAL, "zero byte",
        [](ProcessOptions& o) { o.arguments.push_back(std::string("a\0b", 3)); });
    add("bad variable name", EINVAL, "A=B", [](ProcessOptions& o) { o.environment = {{"A=B", "1"}}; });
    add("no program", EINVAL, "", [](ProcessOptions& o) { o.program.clear(); });

    for (const Case& c : cases)
    {
        // The program is executed in a new process, so its error number has to travel back to the
        // caller, for a detached start too.
        for (const bool detached : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (detached ? ", detached" : ""));
            ProcessOptions options = c.options;
            options.detached = detached;
            Process process;
            EXPECT_FALSE(process.Start(options));
            EXPECT_EQ(process.GetState(), Process::State::StartFailed);
            EXPECT_EQ(process.StartErrorNumber(), c.errorNumber) << process.Error();
            EXPECT_NE(process.Error().find(c.errorMentions), std::string::npos) << process.Error();
            EXPECT_EQ(process.Id(), 0);
            EXPECT_FALSE(process.ExitCode().has_value());
        }
    }
}

TEST_F(ProcessTest, SecondStartIsRefused)
{
    Process process;
    ASSERT_TRUE(process.Start(Child({"exit", "4"})));
    EXPECT_FALSE(process.Start(Child({"exit", "0"})));
    // The refused start must leave the first child untouched: its code 4 is still collected, not
    // the 0 of the second request.
    process.Wait();
    EXPECT_EQ(process.ExitCode(), 4);
}

TEST_F(ProcessTest, OutputFileTakesBothStreamsAndIsEmptiedFirst)
{
    const ProcessOptions options = Child({"streams", "to stdout;", "to stderr"});
    // Longer than the new output on purpose: without truncation its tail would remain after the
    // child's text.
    std::ofstream(options.outputFile) << "an older and much longer content that must go";
    // Both streams must append to the same place. Two independent positions starting at 0 would
    // overwrite each other.
    EXPECT_EQ(RunForOutput(options), "to stdout;to stderr");
}

TEST_F(ProcessTest, WorkingFolderAndEnvironmentAreTheChilds)
{
    ProcessOptions inFolder = Child({"cwd"});
    inFolder.workingFolder = m_folder.string();
    // The temporary folder may be reached through a symbolic link, while a process sees its
    // working folder with links resolved.
    EXPECT_EQ(fs::path(RunForOutput(inFolder)), fs::canonical(m_folder));

    ProcessOptions withVariable = Child({"env", "MIRELTA_TEST_VALUE"});
    // When a name is given twice, the later value counts.
    withVariable.environment = {{"MIRELTA_TEST_VALUE", "first"}, {"MIRELTA_TEST_VALUE", "second one"}};
    EXPECT_EQ(RunForOutput(withVariable), "second one");

    ::setenv("MIRELTA_TEST_INHERITED", "ours", 1);
    EXPECT_EQ(RunForOutput(Child({"env", "MIRELTA_TEST_INHERITED"})), "ours");
    ProcessOptions overriding = Child({"env", "MIRELTA_TEST_INHERITED"});
    overriding.environment = {{"MIRELTA_TEST_INHERITED", "theirs"}};
    EXPECT_EQ(RunForOutput(overriding), "theirs");
    ::unsetenv("MIRELTA_TEST_INHERITED");
}

TEST_F(ProcessTest, NameWithoutSlashIsLookedUpInTheChildsPath)
{
    ProcessOptions options = Child({"exit", "7"});
    options.program = fs::path(kChild).filename().string();
    // The first PATH entry does not exist, so the search has to go on to the second, which holds
    // the helper. The PATH used is the one set for the child.
    options.environment = {
        {"PATH", (m_folder / "empty").string() + ":" + fs::path(kChild).parent_path().string()}};
    Process process;
    ASSERT_TRUE(process.Start(options)) << process.Error();
    process.Wait();
    EXPECT_EQ(process.ExitCode(), 7);
}

TEST_F(ProcessTest, WaitTimesOutAndKillEndsTheChild)
{
    Process process;
    // Sleeps far longer than the waits below, so the child can end in time only by being killed.
    ASSERT_TRUE(process.Start(Child({"sleep", "20000"})));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(process.WaitFor(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(process.GetState(), Process::State::Running);
    EXPECT_FALSE(process.ExitCode().has_value());

    EXPECT_TRUE(process.Kill());
    EXPECT_TRUE(process.WaitFor(10s));
    EXPECT_EQ(process.GetState(), Process::State::Signalled);
    EXPECT_EQ(process.TerminationSignal(), SIGKILL);
    EXPECT_FALSE(process.ExitCode().has_value());
    // Once the child has been collected, its id may be given to an unrelated process, so a further
    // kill must be refused.
    EXPECT_FALSE(process.Kill());
}

TEST_F(ProcessTest, KillFromAnotherThreadEndsAWait)
{
    Process process;
    ASSERT_TRUE(process.Start(Child({"sleep", "20000"})));
    std::thread waiter([&process] { process.Wait(); });
    // Gives the other thread time to enter Wait. Kill must get through while that wait is in
    // progress, or the test would sit until the helper finishes by itself.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(process.Kill());
    waiter.join();
    EXPECT_EQ(process.GetState(), Process::State::Signalled);
}

TEST_F(ProcessTest, OurDescriptorsAreNotInherited)
{
    // Opened without close-on-exec on purpose: the runner must still keep it from the child.
    const int leaked = ::open(kChild, O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string output = RunForOutput(Child({"fds"}));
    ::close(leaked);
    // The line breaks on both sides make this a match of whole lines: descriptor 5 is not found
    // inside 15, and the added first break covers the first line.
    EXPECT_EQ(("\n" + output).find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << output;
}

TEST_F(ProcessTest, DetachedChildRunsInItsOwnSessionAndIsNotOurs)
{
    const fs::path report = m_folder / "identity.txt";
    ProcessOptions options = Child({"identity", report.string()});
    options.outputFile.clear();
    options.detached = true;
    Process process;
    ASSERT_TRUE(process.Start(options)) << process.Error();
    EXPECT_EQ(process.GetState(), Process::State::Detached);
    // There is no child of ours to wait for, so the wait counts as finished at once, even with a
    // timeout of zero.
    EXPECT_TRUE(process.WaitFor(0ms));
    EXPECT_FALSE(process.Kill());
    const pid_t id = process.Id();
    ASSERT_GT(id, 0);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The end of a detached program cannot be waited for, so the test polls for its report, for at
    // most ten seconds.
    while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    std::istringstream identity(ReadFile(report));
    pid_t pid = 0;
    pid_t session = 0;
    identity >> pid >> session;
    // The id must be that of the program itself, not of some process in between that helped to
    // detach it.
    EXPECT_EQ(pid, id);
    EXPECT_NE(session, ::getsid(0));
    int status;
    // ECHILD says the program is not a child of this process, so the caller has nothing to collect
    // when it ends.
    EXPECT_EQ(::waitpid(id, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessTest, OwnerEndsAChildThatStillRuns)
{
    pid_t id = 0;
    {
        Process process;
        ASSERT_TRUE(process.Start(Child({"sleep", "20000"})));
        id = process.Id();
    }
    // Signal 0 only asks whether the process exists. An ended but uncollected child would still
    // exist, so ESRCH shows that the destructor both ended and collected it.
    EXPECT_EQ(::kill(id, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace

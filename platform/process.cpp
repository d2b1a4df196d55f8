/*
 * Starts a program with fork and execve and follows the child until it is collected. Start fills a
 * LaunchPlan while it may still allocate, forks, then reads a pipe to its end: a successful exec
 * closes the pipe silently, a failed step writes a Report that becomes the error text. m_mutex
 * guards the state, the id and the results. A Running child is collected only in CollectLocked,
 * under that mutex, so Kill cannot overlap with it. A detached start forks twice and leaves this
 * object an id but no child to wait for.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace
{

// What the child side of fork needs, made ready beforehand: between fork and exec the child may
// only call async-signal-safe functions, so nothing there allocates.
struct LaunchPlan
{
    std::string path;
    std::vector<std::string> argumentTexts;
    // Points into argumentTexts, as envp does into environmentTexts: neither list may grow or
    // change once the pointers are taken, and a copied plan would still point into the first one.
    std::vector<char*> argv;
    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    std::string workingFolder;
    // Owned by the plan: the parent's copy closes when Start returns, and the child's is closed
    // before exec, after it was duplicated onto 1 and 2.
    int outputFd = -1;
    int highestFd = 1024;

    ~LaunchPlan()
    {
        if (outputFd >= 0)
            ::close(outputFd);
    }
};

// The child side reports through a pipe that exec closes: silence means the program runs.
enum ReportKind : int32_t
{
    kReportChildId = 1,
    kReportRedirectFailed,
    kReportFolderFailed,
    kReportExecFailed,
    kReportForkFailed
};

// Both ends are the same program image, so the raw bytes can cross the pipe. `value` is a process
// id for kReportChildId and an errno for the other kinds.
struct Report
{
    int32_t kind;
    int32_t value;
};

// System calls stop at the first zero byte, so a text holding one would be silently cut short
// there.
bool HoldsZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

std::string SystemText(int errorNumber)
{
    return std::strerror(errorNumber);
}

// A descriptor at 0, 1 or 2 would be overwritten by the redirection in the child.
int AboveStandardDescriptors(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    // Takes the lowest free number from 3 up. The flag is asked for again because a duplicate does
    // not inherit close-on-exec, and a report pipe left open across exec would keep ReadReports
    // waiting for as long as the program runs.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

std::vector<std::string> ChildEnvironment(const ProcessOptions& options)
{
    std::vector<std::string> texts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        texts.emplace_back(*entry);
    for (const auto& [name, value] : options.environment)
    {
        const std::string prefix = name + "=";
        // The '=' belongs to the prefix, so setting PATH leaves a variable such as PATH_INFO
        // alone. Erasing before adding lets a later pair replace an earlier one of the same name.
        std::erase_if(texts, [&prefix](const std::string& text) { return text.starts_with(prefix); });
        texts.push_back(prefix + value);
    }
    return texts;
}

// An unset variable and an empty one give the same result, and LookUpProgram treats them alike.
std::string EnvironmentValue(const std::vector<std::string>& environment, const std::string& name)
{
    const std::string prefix = name + "=";
    for (const std::string& text : environment)
        if (text.starts_with(prefix))
            return text.substr(prefix.size());
    return std::string();
}

// The regular-file test matters because a folder with search permission passes X_OK as well.
bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The PATH search of execvp, done before fork; an empty PATH entry stands for the current folder.
std::string LookUpProgram(const std::string& name, const std::vector<std::string>& environment)
{
    std::string searchPath = EnvironmentValue(environment, "PATH");
    if (searchPath.empty())
        searchPath = "/bin:/usr/bin";
    size_t start = 0;
    for (;;)
    {
        const size_t colon = searchPath.find(':', start);
        // "/bin::/opt" gives "/bin", "" and "/opt" in turn. Without a further colon the length is
        // npos, which takes the rest of the text.
        const std::string folder =
            searchPath.substr(start, colon == std::string::npos ? colon : colon - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        if (colon == std::string::npos)
            return std::string();
        start = colon + 1;
    }
}

// An upper bound for the loop that closes descriptors one by one; the fixed number serves when the
// limit is unlimited or cannot be read.
int HighestDescriptor()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<int>(limit.rlim_cur);
    return 65536;
}

// Fills `plan`, or returns why the options cannot be started, with the error number in `errorNumber`.
std::string PrepareLaunch(const ProcessOptions& options, LaunchPlan& plan, int& errorNumber)
{
    // Stands for the refusals of bad options below; the later failures put their own number in its
    // place.
    errorNumber = EINVAL;
    if (options.program.empty())
        return "No program was given.";
    bool zeroByte = HoldsZeroByte(options.program) || HoldsZeroByte(options.workingFolder) ||
                    HoldsZeroByte(options.outputFile);
    for (const std::string& argument : options.arguments)
        zeroByte = zeroByte || HoldsZeroByte(argument);
    for (const auto& [name, value] : options.environment)
    {
        // With an '=' in it, the name "A=B" and the value "C" would reach the child as the
        // variable A with the value "B=C".
        if (name.empty() || name.find('=') != std::string::npos)
            return "Invalid name of an environment variable: " + name;
        zeroByte = zeroByte || HoldsZeroByte(name) || HoldsZeroByte(value);
    }
    if (zeroByte)
        return "A program argument, variable or path holds a zero byte.";

    // Built before the lookup, because the program is searched in the PATH the child will have,
    // including one set by the options.
    plan.environmentTexts = ChildEnvironment(options);
    if (options.program.find('/') != std::string::npos)
        plan.path = options.program;
    else
        plan.path = LookUpProgram(options.program, plan.environmentTexts);
    if (plan.path.empty())
    {
        errorNumber = ENOENT;
        return "Cannot find the program " + options.program + " in the PATH.";
    }

    // The child sees the program as the caller wrote it in argv[0], not the path that was found.
    plan.argumentTexts.push_back(options.program);
    plan.argumentTexts.insert(plan.argumentTexts.end(), options.arguments.begin(), options.arguments.end());
    // Runs only once the list is complete: short strings keep their text inside the object, so
    // growth of the vector would leave the pointers dangling.
    for (std::string& text : plan.argumentTexts)
        plan.argv.push_back(text.data());
    plan.argv.push_back(nullptr);
    for (std::string& text : plan.environmentTexts)
        plan.envp.push_back(text.data());
    plan.envp.push_back(nullptr);
    plan.workingFolder = options.workingFolder;
    plan.highestFd = HighestDescriptor();

    // Opened last, so that a launch refused above does not empty an existing file, and in the
    // parent, so that a relative path counts from our folder and not from the child's working
    // folder.
    if (!options.outputFile.empty())
    {
        plan.outputFd = AboveStandardDescriptors(
            ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (plan.outputFd < 0)
        {
            errorNumber = errno;
            return "Cannot open the output file " + options.outputFile + ": " + SystemText(errorNumber);
        }
    }
    errorNumber = 0;
    return std::string();
}

// Child side: async-signal-safe calls only.
void WriteReport(int fd, int32_t kind, int32_t value)
{
    const Report report{kind, value};
    ssize_t written;
    do
        written = ::write(fd, &report, sizeof report);
    while (written < 0 && errno == EINTR);
}

// Our descriptors are no business of the child: only the standard ones and the report pipe stay.
void CloseOtherDescriptors(int keep, int highestFd)
{
    // With keep at 5 this closes 3 to 4, then 6 and up; with keep at 3 there is nothing below it
    // to close.
    bool closed = keep <= 3 || ::close_range(3, static_cast<unsigned>(keep - 1), 0) == 0;
    closed = closed && ::close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0;
    if (closed)
        return;
    // The slow way, for a system where close_range fails. Closing a number that is not open only
    // returns an error, so a partly finished range does no harm.
    for (int fd = 3; fd < highestFd; ++fd)
        if (fd != keep)
            ::close(fd);
}

[[noreturn]] void ExecuteChild(const LaunchPlan& plan, int reportFd)
{
    // The signal mask and ignored signals survive exec, so without this reset the program would
    // start with whatever we had blocked, or with SIGPIPE ignored.
    sigset_t noSignals;
    ::sigemptyset(&noSignals);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof defaultAction);
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaultAction, nullptr);

    // Must come before the other descriptors are closed, since outputFd is among them. The
    // duplicates at 1 and 2 lack close-on-exec and so stay open in the program.
    if (plan.outputFd >= 0 &&
        (::dup2(plan.outputFd, STDOUT_FILENO) < 0 || ::dup2(plan.outputFd, STDERR_FILENO) < 0))
    {
        WriteReport(reportFd, kReportRedirectFailed, errno);
        ::_exit(127);
    }
    CloseOtherDescriptors(reportFd, plan.highestFd);
    if (!plan.workingFolder.empty() && ::chdir(plan.workingFolder.c_str()) != 0)
    {
        WriteReport(reportFd, kReportFolderFailed, errno);
        ::_exit(127);
    }
    ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and the flushing of stdio
    // buffers that were copied from the parent and are still its to write.
    WriteReport(reportFd, kReportExecFailed, errno);
    ::_exit(127);
}

// The intermediate child of a detached start: a new session, then the real child, whose id it
// reports before it leaves. The real child is then collected by the system, not by us.
[[noreturn]] void ExecuteDetached(const LaunchPlan& plan, int reportFd)
{
    ::setsid();
    const pid_t child = ::fork();
    if (child < 0)
    {
        WriteReport(reportFd, kReportForkFailed, errno);
        ::_exit(1);
    }
    // The real child holds the pipe too, so the parent reads on until that child has run exec or
    // failed, even after the intermediate one has left.
    if (child == 0)
        ExecuteChild(plan, reportFd);
    WriteReport(reportFd, kReportChildId, static_cast<int32_t>(child));
    ::_exit(0);
}

// Parent side: every report until the last child side has closed the pipe.
std::vector<Report> ReadReports(int fd)
{
    std::vector<Report> reports;
    Report report;
    size_t filled = 0;
    for (;;)
    {
        // A read may bring part of a report, so the next one continues at `filled`; after 3 of 8
        // bytes it asks for the other 5.
        const ssize_t got = ::read(fd, reinterpret_cast<char*>(&report) + filled, sizeof report - filled);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means that no write end is open any more. A report cut off in the middle is dropped.
        if (got <= 0)
            return reports;
        filled += static_cast<size_t>(got);
        if (filled == sizeof report)
        {
            reports.push_back(report);
            filled = 0;
        }
    }
}

void CollectChild(pid_t pid)
{
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

std::string DescribeFailure(const Report& report, const ProcessOptions& options, const LaunchPlan& plan)
{
    const std::string reason = SystemText(report.value);
    switch (report.kind)
    {
    case kReportRedirectFailed:
        return "Cannot redirect the output of " + plan.path + ": " + reason;
    case kReportFolderFailed:
        return "Cannot enter the working folder " + options.workingFolder + ": " + reason;
    case kReportExecFailed:
        return "Cannot run " + plan.path + ": " + reason;
    default:
        return "Cannot create a process: " + reason;
    }
}

} // namespace

// SIGKILL cannot be caught or ignored, so the blocking collect is not left to the child's
// goodwill. A detached child is left running.
Process::~Process()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Running)
        return;
    ::kill(m_pid, SIGKILL);
    CollectLocked(0);
}

// Called with m_mutex held. m_pid stays 0, and the new state makes a second Start refuse.
void Process::Fail(std::string error, int errorNumber)
{
    m_state = State::StartFailed;
    m_error = std::move(error);
    m_errorNumber = errorNumber;
}

bool Process::Start(const ProcessOptions& options)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::NotStarted)
        return false;

    LaunchPlan plan;
    int errorNumber = 0;
    std::string problem = PrepareLaunch(options, plan, errorNumber);
    if (!problem.empty())
    {
        Fail(std::move(problem), errorNumber);
        return false;
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        const int pipeError = errno;
        Fail("Cannot create a process: " + SystemText(pipeError), pipeError);
        return false;
    }
    // Moved before fork, as the child's dup2 onto 1 and 2 would otherwise destroy a pipe end that
    // had landed there.
    const int readFd = AboveStandardDescriptors(pipeFds[0]);
    const int writeFd = AboveStandardDescriptors(pipeFds[1]);

    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(readFd);
        if (options.detached)
            ExecuteDetached(plan, writeFd);
        ExecuteChild(plan, writeFd);
    }
    // Saved first, because close may change errno. The parent's write end has to go before
    // ReadReports, which would otherwise never see the end of the pipe.
    const int forkError = errno;
    ::close(writeFd);
    if (pid < 0)
    {
        ::close(readFd);
        Fail("Cannot create a process: " + SystemText(forkError), forkError);
        return false;
    }

    const std::vector<Report> reports = ReadReports(readFd);
    ::close(readFd);
    // This is the intermediate child, which leaves right after its report; collecting it here
    // keeps it from staying as a zombie.
    if (options.detached)
        CollectChild(pid);

    // The id from fork is the program's own only in a direct start; a detached one stays at 0
    // until the report brings it.
    pid_t childId = options.detached ? 0 : pid;
    for (const Report& report : reports)
    {
        if (report.kind == kReportChildId)
        {
            childId = static_cast<pid_t>(report.value);
            continue;
        }
        // A failed direct child is about to exit and has to be collected here: in StartFailed,
        // neither Wait nor the destructor would do it.
        if (!options.detached)
            CollectChild(pid);
        // A detached start can report both an id and a failed exec, in either order; the failure
        // decides.
        Fail(DescribeFailure(report, options, plan), report.value);
        return false;
    }
    // The intermediate child ended without writing any report.
    if (childId <= 0)
    {
        Fail("Cannot create a process: the child did not report.", 0);
        return false;
    }
    m_pid = childId;
    m_state = options.detached ? State::Detached : State::Running;
    return true;
}

// Reads the stored state without asking the system: a child that has ended still shows as Running
// until Wait or WaitFor collects it.
Process::State Process::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

pid_t Process::Id() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pid;
}

std::string Process::Error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

int Process::StartErrorNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorNumber;
}

// With flags 0 this blocks until the child ends. With WNOHANG waitpid gives 0 while the child
// runs, which ends in false with the state unchanged.
bool Process::CollectLocked(int flags)
{
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(m_pid, &status, flags);
    while (result < 0 && errno == EINTR);
    if (result == m_pid)
    {
        // A child that calls exit(3) ends as Exited with code 3; one ended by Kill ends as
        // Signalled with signal 9 and no exit code.
        if (WIFSIGNALED(status))
        {
            m_state = State::Signalled;
            m_signal = WTERMSIG(status);
        }
        else
        {
            m_state = State::Exited;
            m_exitCode = WEXITSTATUS(status);
        }
        return true;
    }
    if (result < 0 && errno == ECHILD)
    {
        // Collected elsewhere (for instance with SIGCHLD ignored): it ended, its code is lost.
        m_state = State::Exited;
        return true;
    }
    return false;
}

void Process::Wait()
{
    pid_t pid;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != State::Running)
            return;
        // Copied so that the mutex is free during the long wait; holding it would block Kill and
        // the getters until the child ended.
        pid = m_pid;
    }
    // Wait without collecting, so that a Kill from another thread never meets a reused id.
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again, since another waiting thread may have collected the child between the two
    // locks.
    if (m_state == State::Running)
        CollectLocked(0);
}

bool Process::WaitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;)
    {
        {
            // Held for one try at a time, so other threads get in during the pauses. The try comes
            // before the deadline check, so a timeout of 0 still notices an ended child.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state != State::Running || CollectLocked(WNOHANG))
                return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // The pauses run 1, 2, 4, 8, 16, then 20 ms, so a short-lived child is noticed quickly and
        // a long wait costs few wake-ups.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Stays empty after the child has ended until Wait or WaitFor has collected it.
std::optional<int> Process::ExitCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitCode;
}

int Process::TerminationSignal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signal;
}

bool Process::Kill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A child that has ended but is not yet collected still counts as Running, and signalling it
    // succeeds without effect.
    return m_state == State::Running && ::kill(m_pid, SIGKILL) == 0;
}

} // namespace platform

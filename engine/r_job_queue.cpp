#include "engine/r_job_queue.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/text_conversion.h"
#include "engine/node_type_names.h"
#include "engine/r_installation_path.h"
#include "engine/script_dispatch.h"
#include "platform/process.h"
#include "platform/safe_save.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace
{

// Shared by the GUI thread and the workers. The GUI thread reads the exit code only after it
// has joined the worker that wrote it; the running flag is read from anywhere.
std::atomic<int32_t> g_lastSerialId{0};
std::atomic<bool> g_jobRunning{false};
std::atomic<int> g_lastExitCode{-1};

// Numbers the script files; used on the GUI thread only.
unsigned long g_scriptCounter = 1;

class BuiltInRJobServices : public IRJobServices
{
public:
    std::string GetResultsFolder(CProject*) override { return {}; }
    void EchoToInputWindow(const std::string&) override {}
    int OnNodeFinished(int exitCode, int) override { return exitCode; }
};

IRJobServices* g_services = nullptr;

IRJobServices& Services()
{
    static BuiltInRJobServices builtIn;
    return g_services != nullptr ? *g_services : builtIn;
}

const char* const kThreadFailure = "Failed to create new thread to submit file.";

// The scripts of no node that run under R are the report scripts of a run.
std::string FailureText(int nodeType)
{
    const std::string name = nodeType == kNoNodeType ? std::string("report") : GetNodeTypeName(nodeType);
    return name.empty() ? std::string("Failed to run the R job.") : "Failed to run the " + name + " node.";
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The scripts load the analysis package with library(), so a missing package stops the script at
// once with R's own "there is no package called ..."; the failure names it in R's words rather
// than leaving the user to find it in the output.
std::string MissingPackageText(const std::string& output)
{
    const std::size_t at = output.find("there is no package called");
    if (at == std::string::npos)
        return {};
    const std::size_t end = output.find('\n', at);
    return "\nR cannot load a package the scripts use: " +
           output.substr(at, end == std::string::npos ? std::string::npos : end - at) + ".";
}

// The text from the start of its last `count` lines (a final line end does not start a line).
std::string LastLines(const std::string& text, std::size_t count)
{
    std::size_t start = text.size();
    if (start > 0 && text[start - 1] == '\n')
        --start;
    for (std::size_t lines = 0; start > 0; --start)
    {
        if (text[start - 1] == '\n' && ++lines == count)
            break;
    }
    return text.substr(start);
}

// Keeps the job's output beside it and returns its text; empty when it wrote none.
std::string KeepJobOutput(const RJobCommand& command)
{
    std::error_code ignored;
    if (command.keptOutputPath.empty() || !std::filesystem::exists(command.outputPath, ignored))
        return {};
    std::filesystem::copy_file(command.outputPath, command.keptOutputPath,
                               std::filesystem::copy_options::overwrite_existing, ignored);
    return ReadWholeFile(command.outputPath);
}

std::string WithLineEnd(std::string text)
{
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

void RemoveFile(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Replaces the file whole, as every file of the results is replaced. A file that cannot be
// written is left to Rscript to report.
void WriteScriptFile(const std::string& path, const std::string& script)
{
    platform::SaveFileReplacing(path, script);
}

// Marks a worker as waiting for its process for as long as it exists.
class RunningFlag
{
public:
    RunningFlag() { g_jobRunning = true; }
    ~RunningFlag() { g_jobRunning = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

// Runs Rscript on the script and waits for it. Returns the empty text when the process exited
// (its exit code is then the last exit code), else why it did not run to its end.
std::string RunRscript(const RJobCommand& command)
{
    if (command.program.empty())
        return "The folder of the R installation is not set.";
    platform::ProcessOptions options;
    options.program = command.program;
    options.arguments = {command.scriptPath};
    options.outputFile = command.outputPath;
    platform::Process process;
    if (!process.Start(options))
        return process.Error();
    {
        RunningFlag running;
        process.Wait();
    }
    if (const std::optional<int> exitCode = process.ExitCode())
    {
        g_lastExitCode = *exitCode;
        return {};
    }
    if (process.GetState() == platform::Process::State::Signalled)
        return FormatString("Rscript was ended by signal %d.", process.TerminationSignal());
    return "The exit code of Rscript could not be read.";
}

} // namespace

void SetRJobServices(IRJobServices* services)
{
    g_services = services;
}

CDispatchEvent::CDispatchEvent() : m_serialId(++g_lastSerialId) {}

void CDispatchEvent::SetThreadAssistant(HLCThreadAssistant* assistant)
{
    m_threadAssistant = assistant;
}

void CDispatchEvent::CreateEvent(int nodeType)
{
    if (m_threadAssistant != nullptr)
        m_event = m_threadAssistant->CreateEvent(false);
    m_nodeType = nodeType;
}

void CDispatchEvent::SubmitFile(const RJobCommand& command)
{
    m_command = command;
    if (m_threadAssistant != nullptr)
        m_thread = m_threadAssistant->CreateThread(&DispatchThreadProc, m_serialId);
    if (m_thread == nullptr)
        throw std::runtime_error(kThreadFailure);
}

CDispatchQueue::~CDispatchQueue()
{
    DiscardAll();
}

void CDispatchQueue::Enqueue(const CDispatchEvent& job)
{
    m_jobs.push_back(job);
}

CDispatchEvent* CDispatchQueue::FindJob(int32_t serialId)
{
    for (CDispatchEvent& job : m_jobs)
    {
        if (job.m_serialId == serialId)
            return &job;
    }
    return nullptr;
}

void CDispatchQueue::DiscardAll()
{
    std::list<CDispatchEvent> jobs;
    jobs.swap(m_jobs);
    // A job that still has its worker never ran; the worker is released as the job goes.
    for (const CDispatchEvent& job : jobs)
    {
        if (job.m_thread != nullptr)
            RemoveFile(job.m_command.scriptPath);
    }
}

void CDispatchQueue::RunAll()
{
    // A run started from OnNodeFinished would empty the list this run walks through; the jobs
    // queued meanwhile run in this run instead.
    if (m_running)
        return;
    // The queue is emptied however this ends, an exception of OnNodeFinished included.
    struct RunScope
    {
        CDispatchQueue& queue;
        explicit RunScope(CDispatchQueue& running) : queue(running) { queue.m_running = true; }
        ~RunScope()
        {
            queue.m_running = false;
            queue.DiscardAll();
        }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    } scope(*this);

    int failingNodeType = kNoNodeType;
    bool failed = false;
    std::string failure;
    std::string outputPlace; // where a failed job's whole output is
    for (CDispatchEvent& job : m_jobs)
    {
        if (job.m_thread == nullptr)
            continue;
        job.m_thread->Resume();
        job.m_thread->Join();
        job.m_thread.reset();
        job.m_event.reset();

        const int exitCode = g_lastExitCode;
        const bool jobFailed = !job.m_failure.empty() || (exitCode != 0 && exitCode != 3);
        const std::string output = KeepJobOutput(job.m_command);
        if (jobFailed && !output.empty())
            Services().ShowJobOutput(FailureText(job.m_nodeType) + " The last lines of its output:\n" +
                                     WithLineEnd(LastLines(output, kFailedJobOutputLines)));
        else if (!output.empty())
            Services().ShowJobOutput(WithLineEnd(output.size() > kMaxShownJobOutputBytes
                                                     ? output.substr(output.size() - kMaxShownJobOutputBytes)
                                                     : output));
        if (jobFailed && !output.empty())
            outputPlace = MissingPackageText(output) + "\nThe whole output of R is in " +
                          job.m_command.keptOutputPath + ".";
        const int result = Services().OnNodeFinished(exitCode, job.m_nodeType);
        if (!job.m_failure.empty())
        {
            failingNodeType = job.m_nodeType;
            failure = job.m_failure;
            break;
        }
        // A code other than 0 and 3 is a failure whatever the hook answered: the run must not go
        // on as if the step had given its results.
        if (exitCode != 0 && exitCode != 3)
        {
            failingNodeType = job.m_nodeType;
            failed = true;
            break;
        }
        if (result > 0)
            break;
    }
    DiscardAll();

    if (!failure.empty())
        throw CQXException(FailureText(failingNodeType) + "\n" + failure);
    if (failed)
        throw CQXException(FailureText(failingNodeType) + outputPlace);
}

void CDispatchQueue::DiscardJobsAfter(size_t count)
{
    if (m_running || m_jobs.size() <= count)
        return;
    std::list<CDispatchEvent> later;
    later.splice(later.begin(), m_jobs, std::next(m_jobs.begin(), static_cast<long>(count)), m_jobs.end());
    for (const CDispatchEvent& job : later)
    {
        if (job.m_thread != nullptr)
            RemoveFile(job.m_command.scriptPath);
    }
}

CDispatchQueue& GetDispatchQueue()
{
    static CDispatchQueue queue;
    return queue;
}

int DispatchThreadProc(int32_t serialId)
{
    CDispatchEvent* job = GetDispatchQueue().FindJob(serialId);
    if (job == nullptr)
        return 0;
    g_lastExitCode = -1;
    try
    {
        job->m_failure = RunRscript(job->m_command);
    }
    catch (const std::exception& error)
    {
        job->m_failure = error.what();
    }
    catch (...)
    {
        job->m_failure = "Unknown exception";
    }
    if (job->m_event != nullptr)
        job->m_event->Set();
    RemoveFile(job->m_command.scriptPath);
    return 0;
}

bool IsDispatchJobRunning()
{
    return g_jobRunning;
}

int GetLastDispatchExitCode()
{
    return g_lastExitCode;
}

void RunRScript(CProject* project, const std::string& script, int nodeType)
{
    HLCThreadAssistant_Core assistant;
    RunRScript(project, script, nodeType, assistant);
}

void RunRScript(CProject* project, const std::string& script, int nodeType, HLCThreadAssistant& assistant)
{
    if (project == nullptr)
        return;
    IRJobServices& services = Services();
    // Without a results folder the script would land in whatever the current folder is.
    const std::string folder = ToForwardSlashes(services.GetResultsFolder(project));
    if (folder.empty())
        throw CQXException("Failed to dispatch script");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const std::string& rFolder = GetRInstallationPath();
    RJobCommand command;
    command.program = rFolder.empty() ? std::string() : MakeScriptPath(rFolder, "Rscript", "");
    const unsigned long number = g_scriptCounter++;
    command.scriptPath = MakeScriptPath(folder, FormatString("Rscript%lu.r", number), "");
    command.outputPath = MakeScriptPath(folder, "output.txt", "");
    command.keptOutputPath = MakeScriptPath(folder, FormatString("output%lu.txt", number), "");

    WriteScriptFile(command.scriptPath, script);
    services.EchoToInputWindow(script);

    CDispatchEvent job;
    job.SetThreadAssistant(&assistant);
    job.CreateEvent(nodeType);
    try
    {
        job.SubmitFile(command);
    }
    catch (...)
    {
        RemoveFile(command.scriptPath);
        throw;
    }
    GetDispatchQueue().Enqueue(job);
}

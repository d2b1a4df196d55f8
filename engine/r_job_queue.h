#pragma once

// The R job queue. Under the R engine every script becomes a numbered file "Rscript<N>.r" in the
// run's results folder and a job that runs Rscript on it. A job's worker thread is created
// suspended when the job is queued; RunAll resumes the workers one at a time and waits for each,
// so the R processes run strictly one after another, each with its standard output and error
// going to "output.txt" in the results folder.
//
// Everything here is called on the GUI thread, except DispatchThreadProc (the workers) and
// IsDispatchJobRunning (any thread).

#include "engine/thread_assistant.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CProject;

// What the queue needs from the shell and the run code, installed by them at start-up.
class IRJobServices
{
public:
    virtual ~IRJobServices() = default;

    // The results folder of the project's current run, created when missing; empty when there
    // is none.
    virtual std::string GetResultsFolder(CProject* project) = 0;

    // Shows a queued script in the engine Input window.
    virtual void EchoToInputWindow(const std::string& text) = 0;

    // Called after each job that ran, with the job's exit code (-1 when it has none) and node
    // type; collects the node's results. A result above 0 stops the queue.
    virtual int OnNodeFinished(int exitCode, int nodeType) = 0;

    // Appends what a job wrote (or, for a failed job, the last lines of it) to the Output window.
    virtual void ShowJobOutput(const std::string& /*text*/) {}
};

// Installs the services (not owned; null restores the built-in ones, which have no results
// folder, show nothing and return the exit code unchanged).
void SetRJobServices(IRJobServices* services);

// How one job runs R: Rscript with the script as its one argument, standard output and error
// written to the output file ("output.txt", the same for every job). Once the job has ended, its
// output is kept as "output<N>.txt" beside it (N the number of its script), so that the next job
// does not overwrite it.
struct RJobCommand
{
    std::string program;
    std::string scriptPath;
    std::string outputPath;
    std::string keptOutputPath;
};

// How many of a failed job's last output lines the Output window shows.
inline constexpr std::size_t kFailedJobOutputLines = 20;
// At most this much of a job's output goes to the Output window (its end, when it is longer).
inline constexpr std::size_t kMaxShownJobOutputBytes = std::size_t(1) << 20;

// One queued job. Copies share the job's event and worker thread and keep its serial id.
class CDispatchEvent
{
public:
    // A job with a new serial id (the first job of the program gets 1), node type 0 and no
    // event, thread or command yet.
    CDispatchEvent();
    CDispatchEvent(const CDispatchEvent&) = default;
    CDispatchEvent& operator=(const CDispatchEvent&) = default;
    virtual ~CDispatchEvent() = default;

    // The assistant that makes the event and the thread; not owned, used only during set-up.
    void SetThreadAssistant(HLCThreadAssistant* assistant);

    // Creates the job's event (manual reset, not set) and stores the node type.
    void CreateEvent(int nodeType);

    // Stores the command and creates the suspended worker that will run it. Throws
    // std::runtime_error "Failed to create new thread to submit file." when no thread can be
    // created (also when no assistant is set).
    void SubmitFile(const RJobCommand& command);

    int32_t GetSerialId() const { return m_serialId; }
    int GetNodeType() const { return m_nodeType; }
    const RJobCommand& GetCommand() const { return m_command; }

private:
    friend class CDispatchQueue;
    friend int DispatchThreadProc(int32_t serialId);

    std::shared_ptr<platform::ManualResetEvent> m_event;
    std::shared_ptr<platform::SuspendedThread> m_thread;
    RJobCommand m_command;
    int32_t m_serialId;
    int m_nodeType = 0;
    HLCThreadAssistant* m_threadAssistant = nullptr;
    // Set by the worker when Rscript could not be started or was ended by a signal: the reason.
    std::string m_failure;
};

class CDispatchQueue
{
public:
    CDispatchQueue() = default;
    CDispatchQueue(const CDispatchQueue&) = delete;
    CDispatchQueue& operator=(const CDispatchQueue&) = delete;
    // Jobs that never ran are discarded: their workers released and joined, their scripts removed.
    ~CDispatchQueue();

    // Appends a copy of the job.
    void Enqueue(const CDispatchEvent& job);

    // Runs the jobs in queue order and always leaves the queue empty. After each job its output
    // is kept and shown (ShowJobOutput: the whole of it, or for a failed job its last lines),
    // then it calls OnNodeFinished; a result above 0 stops the queue and the remaining jobs are discarded
    // without being run. Only the exit codes 0 and 3 (a trait without values, which stops the
    // queue quietly) let the run end normally: any other exit code of a job that ran throws
    // CQXException "Failed to run the <node type name> node." (the "report" node for code 12)
    // with a line that says where the job's whole output is, and a job whose Rscript could not
    // be started or was ended by a signal throws that text followed by a line with the reason
    // (both also stop the queue). Called again while it runs (from OnNodeFinished), it returns
    // at once.
    void RunAll();

    // Discards the jobs after the first `count`, as DiscardAll does: a run that ends early takes
    // back the jobs it queued.
    void DiscardJobsAfter(size_t count);

    size_t GetJobCount() const { return m_jobs.size(); }

    // The queued job with that serial id, or null.
    CDispatchEvent* FindJob(int32_t serialId);

private:
    // Empties the queue. Workers that never ran are released without running and joined, and
    // their script files removed.
    void DiscardAll();

    // A list, so that a worker's job stays where it is while the GUI thread waits for it.
    std::list<CDispatchEvent> m_jobs;
    bool m_running = false;
};

// The program's one queue.
CDispatchQueue& GetDispatchQueue();

// The workers' start routine: runs the job with that serial id (nothing when it is not queued)
// and returns 0.
int DispatchThreadProc(int32_t serialId);

// True while a worker waits for its Rscript process.
bool IsDispatchJobRunning();

// The exit code of the last Rscript process that ended; -1 before the first, and for a job
// whose process could not be started or gave no exit code.
int GetLastDispatchExitCode();

// Writes the script to the next numbered file in the project's results folder, shows it in the
// Input window and queues a job of that node type that runs it. Nothing happens for a null
// project. Throws CQXException "Failed to dispatch script" when the project has no results
// folder, and std::runtime_error "Failed to create new thread to submit file." when the worker
// cannot be created (the script file is then removed). A script file that cannot be written is
// queued all the same; Rscript then fails on it and the run names the node.
void RunRScript(CProject* project, const std::string& script, int nodeType);

// As RunRScript, with the assistant that makes the job's event and thread (for tests).
void RunRScript(CProject* project, const std::string& script, int nodeType, HLCThreadAssistant& assistant);

#pragma once

// Child processes, started from an argument vector and never through a shell, owned by one
// object each with explicit states. Failures to start (a missing program, a missing working
// folder, an output file that cannot be made) are reported by Start, never disguised as an exit
// code of the child.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform
{

struct ProcessOptions
{
    // A path, or a name without '/' that is looked up in the PATH of the child's environment.
    std::string program;
    // The arguments after the program name, passed unchanged; no text is interpreted.
    std::vector<std::string> arguments;
    // The child's working folder; empty keeps ours.
    std::string workingFolder;
    // Variables set in the child's environment on top of ours; a later pair wins over an earlier.
    std::vector<std::pair<std::string, std::string>> environment;
    // When not empty, the child's standard output and standard error both go to this file,
    // created or emptied; otherwise the child shares ours.
    std::string outputFile;
    // A detached child runs in a session of its own, is not waited for and outlives this object;
    // the system collects it when it ends.
    bool detached = false;
};

class Process
{
public:
    enum class State
    {
        NotStarted,
        StartFailed, // Error() and StartErrorNumber() say why
        Running,     // ours to wait for or kill
        Detached,    // started detached; Id() is its process id
        Exited,      // ExitCode() holds its exit code
        Signalled    // ended by a signal; TerminationSignal() names it
    };

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child that still runs is killed and collected: a process belongs to its owner.
    ~Process();

    // Starts the program. Returns true when it runs (Running or Detached); false with the state
    // StartFailed when it could not be started. An object that was started before (successfully
    // or not) refuses a second start and keeps its state. Arguments, variables and paths may not
    // hold a zero byte.
    bool Start(const ProcessOptions& options);

    State GetState() const;
    // The child's process id; 0 when nothing was started.
    pid_t Id() const;
    // Why Start failed, in words, and the system error number behind it (0 when there is none).
    std::string Error() const;
    int StartErrorNumber() const;

    // Blocks until a running child has ended. Returns at once in every other state.
    void Wait();
    // As Wait, giving up after `timeout`; returns whether the child is no longer running.
    bool WaitFor(std::chrono::milliseconds timeout);

    // The exit code of a child that exited; empty otherwise: before it ended, when a signal ended
    // it, or when its code could not be read (someone else collected it).
    std::optional<int> ExitCode() const;
    // The signal that ended the child; 0 unless the state is Signalled.
    int TerminationSignal() const;

    // Ends a running child at once (SIGKILL). Returns whether the signal was sent; a detached or
    // ended child is not touched. May be called from another thread while one waits.
    bool Kill();

private:
    // Collects the child when it has ended; `flags` as for waitpid. Holds m_mutex.
    bool CollectLocked(int flags);
    void Fail(std::string error, int errorNumber);

    mutable std::mutex m_mutex;
    State m_state = State::NotStarted;
    pid_t m_pid = 0;
    std::optional<int> m_exitCode;
    int m_signal = 0;
    std::string m_error;
    int m_errorNumber = 0;
};

} // namespace platform

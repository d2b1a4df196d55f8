#pragma once

// A worker thread that exists before it may run: it is created suspended, runs its function once
// when resumed, and can then be joined for the function's exit code. One owning thread creates,
// resumes, joins and destroys it; GetState and ExitCode may be read from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform
{

class SuspendedThread
{
public:
    enum class State
    {
        NotCreated, // Create has not succeeded
        Suspended,  // the thread exists and waits for Resume
        Running,    // resumed; the function has not returned yet
        Finished    // the function returned; ExitCode holds its result
    };

    SuspendedThread() = default;
    SuspendedThread(const SuspendedThread&) = delete;
    SuspendedThread& operator=(const SuspendedThread&) = delete;
    // A thread that was never resumed is released without running its function; a running one
    // is waited for.
    ~SuspendedThread();

    // Creates the thread, suspended. Returns false when the system cannot create a thread or
    // when this object already has one. The function must not throw.
    bool Create(std::function<int()> function);

    // Lets a suspended thread run its function. Returns false in any other state.
    bool Resume();

    // Waits until the function has returned and the thread has ended; without a thread it
    // returns at once. Waiting does not resume a suspended thread: resume it first.
    void Join();
    // As Join, but gives up after `timeout`; returns whether the thread has ended.
    bool JoinFor(std::chrono::milliseconds timeout);

    State GetState() const;
    // The function's result once it has returned; empty before.
    std::optional<int> ExitCode() const;

private:
    enum class Gate
    {
        Closed,
        Open,
        Cancelled
    };

    void Run();
    void JoinFinishedThread();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<int()> m_function;
    std::thread m_thread;
    Gate m_gate = Gate::Closed;
    bool m_created = false;
    std::optional<int> m_exitCode;
};

} // namespace platform

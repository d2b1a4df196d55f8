/*
 * Runs a function on a thread that first waits at m_gate until Resume opens it or the destructor
 * cancels it. m_mutex guards the gate, the created flag and the exit code, and m_changed wakes
 * both the worker and the joiners. The usual order is Create, Resume, Join.
 */
#include "platform/suspended_thread.h"

#include <system_error>

namespace platform
{

SuspendedThread::~SuspendedThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Without this a thread that was never resumed would wait forever and so would the join
        // below. An open gate is left alone.
        if (m_gate == Gate::Closed)
            m_gate = Gate::Cancelled;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool SuspendedThread::Create(std::function<int()> function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_created || !function)
        return false;
    m_function = std::move(function);
    try
    {
        // The thread may start at once, but Run waits for m_mutex until Create lets go of it.
        m_thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        m_function = nullptr;
        return false;
    }
    m_created = true;
    return true;
}

void SuspendedThread::Run()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_gate != Gate::Closed; });
        if (m_gate == Gate::Cancelled)
            return;
    }
    // Called without the lock, so GetState and a timed JoinFor are not held up while it runs.
    const int exitCode = m_function();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_exitCode = exitCode;
    }
    m_changed.notify_all();
}

bool SuspendedThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_created || m_gate != Gate::Closed)
            return false;
        m_gate = Gate::Open;
    }
    m_changed.notify_all();
    return true;
}

void SuspendedThread::JoinFinishedThread()
{
    // A second Join finds nothing joinable; joining the thread again would throw.
    if (m_thread.joinable())
        m_thread.join();
}

void SuspendedThread::Join()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_created)
            return;
        m_changed.wait(lock, [this] { return m_exitCode.has_value(); });
    }
    JoinFinishedThread();
}

bool SuspendedThread::JoinFor(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_created)
            return true;
        if (!m_changed.wait_for(lock, timeout, [this] { return m_exitCode.has_value(); }))
            return false;
    }
    JoinFinishedThread();
    return true;
}

SuspendedThread::State SuspendedThread::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_created)
        return State::NotCreated;
    if (m_exitCode)
        return State::Finished;
    return m_gate == Gate::Open ? State::Running : State::Suspended;
}

std::optional<int> SuspendedThread::ExitCode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitCode;
}

} // namespace platform

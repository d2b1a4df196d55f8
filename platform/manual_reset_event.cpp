/*
 * Keeps a flag under a mutex, with a condition variable to wake waiters; no wait clears the flag.
 */
#include "platform/manual_reset_event.h"

namespace platform
{

void ManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

void ManualResetEvent::Wait() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag is tested again after each wake-up, so a Reset that gets in first sends the waiter
    // back to sleep.
    m_changed.wait(lock, [this] { return m_set; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_set; });
}

} // namespace platform

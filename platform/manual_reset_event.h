#pragma once

// An event that stays signalled once set, until it is reset: every waiter passes while it is set.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform
{

class ManualResetEvent
{
public:
    explicit ManualResetEvent(bool initiallySet = false) : m_set(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    // Signals the event and releases every thread that waits for it.
    void Set();
    // Makes later waits block again.
    void Reset();
    bool IsSet() const;

    // Blocks until the event is set.
    void Wait() const;
    // Blocks until the event is set or `timeout` has passed; returns whether it is set.
    // A zero timeout only tests the event.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set;
};

} // namespace platform

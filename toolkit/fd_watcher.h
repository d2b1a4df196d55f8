#pragma once

// Calls back from the event loop when a file descriptor has data to read (or its peer hung
// up), so message endpoints are served on the GUI thread.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace toolkit
{

class FdWatcher
{
public:
    // The descriptor stays the caller's; it must outlive the watcher.
    FdWatcher(int fd, std::function<void()> onReadable);
    ~FdWatcher();

    FdWatcher(const FdWatcher&) = delete;
    FdWatcher& operator=(const FdWatcher&) = delete;

    void SetEnabled(bool enabled);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace toolkit

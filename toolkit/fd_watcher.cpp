/*
 * Runs a callback each time a QSocketNotifier reports its descriptor readable.
 */
#include "toolkit/fd_watcher.h"

#include <QSocketNotifier>

namespace toolkit
{

FdWatcher::FdWatcher(int fd, std::function<void()> onReadable)
    : m_notifier(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [callback = std::move(onReadable)]
                     {
                         if (callback)
                             callback();
                     });
}

// Defined here because the header only declares QSocketNotifier, and unique_ptr needs the full
// type to delete it.
FdWatcher::~FdWatcher() = default;

void FdWatcher::SetEnabled(bool enabled)
{
    m_notifier->setEnabled(enabled);
}

} // namespace toolkit

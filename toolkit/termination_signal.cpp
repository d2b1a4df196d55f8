/*
 * Turns a signal into an ordinary event: the handler writes one byte to a pipe, the event loop's
 * watcher sees the pipe readable, drains it and runs the callback outside signal context. The pipe
 * and the current watcher are process-wide, because a signal handler gets no object pointer, and a
 * later watcher reuses the same pipe.
 */
#include "toolkit/termination_signal.h"

#include "toolkit/fd_watcher.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace toolkit
{
namespace
{

int g_pipe[2] = {-1, -1};
TerminationSignalWatcher* g_current = nullptr;

// Only async-signal-safe work here: one byte into the pipe the event loop watches.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

bool MakePipe()
{
    if (g_pipe[0] >= 0)
        return true;
    // Non-blocking, so that a full pipe cannot stall the handler and the drain loop ends once the
    // pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    return true;
}

void SetHandlers(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSessionEndSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void()> onSignal)
    : m_onSignal(std::move(onSignal))
{
    if (!MakePipe())
        return;
    g_current = this;
    m_watcher = std::make_unique<FdWatcher>(g_pipe[0],
                                            [this]
                                            {
                                                char bytes[16];
                                                // Signals that arrive close together leave several
                                                // bytes; draining them folds these into one call.
                                                while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
                                                {
                                                }
                                                if (m_onSignal)
                                                    m_onSignal();
                                            });
    // Installed last, when the pipe is ready for the handler's first write.
    SetHandlers(OnSignal);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    // A replaced watcher leaves the handlers to its successor.
    if (g_current != this)
        return;
    SetHandlers(SIG_DFL);
    g_current = nullptr;
}

} // namespace toolkit

#pragma once

// The end of the user's session as this system announces it to a program: SIGTERM, SIGHUP when
// the terminal goes, and SIGINT (Ctrl+C in the terminal that started the program). The signal is
// turned into a call from the event loop, where the program can end the way it ends when the
// session ends.

#include <array>
#include <csignal>
#include <functional>
#include <memory>

namespace toolkit
{

class FdWatcher;

inline constexpr std::array<int, 3> kSessionEndSignals{SIGTERM, SIGHUP, SIGINT};

// While it exists, SIGTERM, SIGHUP and SIGINT call the callback from the event loop instead of ending
// the process. One watcher at a time: a new one replaces the last.
class TerminationSignalWatcher
{
public:
    explicit TerminationSignalWatcher(std::function<void()> onSignal);
    ~TerminationSignalWatcher();
    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

private:
    std::function<void()> m_onSignal;
    std::unique_ptr<FdWatcher> m_watcher;
};

} // namespace toolkit

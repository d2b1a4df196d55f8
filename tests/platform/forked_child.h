#pragma once

// Test support: runs a function in a forked copy of the test process, for tests that need a
// second process. The child never returns into the test framework: it ends with the function's
// result as its exit code (99 when the function throws).

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support
{

template <typename Body> pid_t ForkChild(Body body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int code = 99;
    try
    {
        code = body();
    }
    catch (...)
    {
    }
    ::_exit(code);
}

// The child's exit code, or 128 + the signal that ended it, or -1 when it cannot be waited for.
inline int WaitForChild(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// A one-way signal between processes: Wait blocks until the other side calls Signal.
class ProcessSignal
{
public:
    ProcessSignal()
    {
        if (::pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~ProcessSignal()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    ProcessSignal(const ProcessSignal&) = delete;
    ProcessSignal& operator=(const ProcessSignal&) = delete;

    void Signal() const
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_fds[1], &byte, 1);
    }
    bool Wait() const
    {
        char byte = 0;
        return ::read(m_fds[0], &byte, 1) == 1;
    }

private:
    int m_fds[2];
};

} // namespace test_support

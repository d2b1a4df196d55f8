#pragma once

// Runs a function in a forked child that cannot write where its owner forbids it: as root (the
// CI runs tests as root, and root writes into read-only folders) the child first becomes the
// user "nobody". The function's result is the child's exit code.

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline int RunUnprivileged(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

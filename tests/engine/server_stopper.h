#pragma once

// Test support: ending the engine servers a test started, and waiting for a process to end.

#include "engine/engine_messages.h"
#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "platform/endpoint_server.h"
#include "tests/engine/engine_test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace engine_test
{

using namespace std::chrono_literals;

// What the program's own endpoint does with what the engine server sends: posts go to the
// server-post handler, messages to the engine message dispatch.
inline platform::EndpointHandlers EngineClientHandlers()
{
    return platform::EndpointHandlers{
        [](const platform::EndpointPeer& peer, std::uint32_t message, std::int64_t wParam,
           std::int64_t lParam)
        { return std::int64_t(HandleEngineServerPost(peer, message, wParam, lParam)); },
        [](const platform::EndpointPeer& peer, std::uint64_t code, std::string_view bytes)
        { return std::int64_t(DispatchEngineMessage(peer, code, bytes)); }};
}

// Whether the process has ended (a zombie that nobody collected has ended too).
inline bool ProcessEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

inline bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ProcessEnded(pid))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Stops every server process a test started, even when the test failed: first with the quit
// message, then by force.
class ServerStopper
{
public:
    ~ServerStopper() { Stop(); }

    void Stop()
    {
        std::vector<pid_t> servers;
        for (const pid_t pid : {EngineServerProcessId(), GetStartedEngineServerId()})
            if (pid > 0 && pid != ::getpid() &&
                std::find(servers.begin(), servers.end(), pid) == servers.end())
                servers.push_back(pid);
        PostToEngineServer(eProgramEnds, 0, 0);
        for (const pid_t pid : servers)
        {
            if (!WaitForEnd(pid, 3s))
            {
                ADD_FAILURE() << "the engine server " << pid << " did not quit on message 1027";
                ::kill(pid, SIGKILL);
                WaitForEnd(pid, 2s);
            }
        }
        ForgetEngineServer();
    }
};

} // namespace engine_test

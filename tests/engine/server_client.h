#pragma once

// Test support: the program's side of a link with the stand-in engine server QUARNSERVER, which
// the program's own code starts from the build's program folder. ServerEndpoint is the program's
// endpoint under the engine client's names, taking what the server sends, with the stopper that
// ends every server the test started, even when the test failed; ServerClient adds the engine
// link's settings and recording shell, for a test that has none of its own.

#include "engine/engine_server.h"
#include "engine/engine_windows.h"
#include "platform/endpoint_server.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/server_stopper.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace engine_test
{

// Declared after whatever else the test keeps of the link, so that its stopper runs first.
class ServerEndpoint
{
public:
    ServerEndpoint() : m_client(EngineClientHandlers()) {}

    ServerEndpoint(const ServerEndpoint&) = delete;
    ServerEndpoint& operator=(const ServerEndpoint&) = delete;

    // The stand-in server is in the program folder and the program's endpoint listens under the
    // client's names; a failure names the server's path or the endpoint's error.
    testing::AssertionResult Listen()
    {
        if (!std::filesystem::exists(GetEngineServerPath()))
            return testing::AssertionFailure() << GetEngineServerPath();
        if (!m_client.Listen(EngineWindowClass(eEngineClientWindow), EngineWindowTitle(eEngineClientWindow)))
            return testing::AssertionFailure() << m_client.Error();
        return testing::AssertionSuccess();
    }

    platform::EndpointServer& client() { return m_client; }

private:
    platform::EndpointServer m_client;
    ServerStopper m_stopper; // last, so that it runs first
};

class ServerClient
{
public:
    ServerClient() : m_environment(MIRELTA_BIN_DIR) {}

    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    testing::AssertionResult Listen() { return m_endpoint.Listen(); }

    EngineLinkEnvironment& environment() { return m_environment; }
    CRecordingShell& shell() { return m_environment.shell(); }
    const test_support::ScratchFolder& scratch() const { return m_environment.scratch(); }
    platform::EndpointServer& client() { return m_endpoint.client(); }

private:
    EngineLinkEnvironment m_environment;
    ServerEndpoint m_endpoint;
};

} // namespace engine_test

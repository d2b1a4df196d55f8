#pragma once

// The server side of DDE conversations: a service that clients (platform/dde_client.h) connect
// to on a topic and send requests, commands, pokes and advise loops to, and that sends advise
// data to them when an item changes. It serves one service name; a program that answers several
// makes one DdeServer for each.

#include "platform/dde_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

class EndpointClient;
class EndpointServer;

struct DdeServerHandlers
{
    // Whether a client may open a conversation on the topic.
    std::function<bool(std::string_view topic)> onConnect;
    // The item's data in the format, or empty to refuse.
    std::function<std::optional<std::string>(std::string_view topic, std::string_view item, uint32_t format)>
        onRequest;
    std::function<bool(std::string_view topic, std::string_view command)> onExecute;
    std::function<bool(std::string_view topic, std::string_view item, uint32_t format, std::string_view data)>
        onPoke;
    // Whether an advise loop on the item may start; without a handler every one may.
    std::function<bool(std::string_view topic, std::string_view item, uint32_t format)> onAdviseStart;
    // Told when an advise loop stops.
    std::function<void(std::string_view topic, std::string_view item, uint32_t format)> onAdviseStop;
};

class DdeServer
{
public:
    explicit DdeServer(DdeServerHandlers handlers);
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;
    ~DdeServer();

    // Starts answering for `service`; false with Error() when another server of the service
    // runs already or the endpoint cannot be made.
    bool Register(std::string_view service);
    const std::string& Error() const { return m_error; }

    struct AdviseLoop
    {
        uint64_t conversation = 0;
        std::string topic;
        std::string item;
        uint32_t format = 0;
    };
    // The advise loops that run now.
    std::vector<AdviseLoop> AdviseLoops() const;

    // Sends `data` to the client of an advise loop; false when the client is gone.
    bool Advise(const AdviseLoop& loop, std::string data);

    // Ends every conversation on the topic (every conversation when the topic is empty), telling
    // the clients.
    void DisconnectTopic(std::string_view topic);

    // Serves the endpoint for up to `timeout`; returns the number of transactions handled.
    int ProcessPending(std::chrono::milliseconds timeout);

private:
    struct Conversation;

    int64_t OnData(uint64_t connection, uint64_t code, std::string_view bytes, std::string& answer);

    DdeServerHandlers m_handlers;
    std::unique_ptr<EndpointServer> m_endpoint;
    std::map<uint64_t, std::unique_ptr<Conversation>> m_conversations; // by connection
    std::string m_error;
    uint64_t m_lastAdvise = 0;
};

} // namespace platform

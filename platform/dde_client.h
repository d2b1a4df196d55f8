#pragma once

// The client side of DDE conversations, in place of the other platform's DDE management library:
// one instance per program with a callback, conversations with a service on a topic, and the
// synchronous transactions request, execute, poke, advise start and advise stop. What servers
// send on their own (advise data, the end of a conversation) reaches the callback when the
// instance's endpoint is served: from the GUI event loop (Endpoint()) or by ProcessPending.
// The layout of the messages is in platform/dde_messages.h.

#include "platform/dde_errors.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

class EndpointClient;
class EndpointServer;

// A conversation handle; 0 is none.
using DdeConversation = uint64_t;

struct DdeCallbackEvent
{
    uint32_t type = 0; // XTYP_ADVDATA or XTYP_DISCONNECT
    uint32_t format = 0;
    DdeConversation conversation = 0;
    std::string item;
    std::string data;
};

// Answers DDE_FACK (or 0) to advise data; its answer to a disconnect is not used.
using DdeCallback = std::function<uint32_t(const DdeCallbackEvent&)>;

class DdeClient
{
public:
    DdeClient();
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;
    // Ends every conversation.
    ~DdeClient();

    // Makes the instance's endpoint and keeps the callback. DDE_NO_ERROR, or DDE_SYSTEM_ERROR
    // when the endpoint cannot be made (DDE_USAGE when initialised already).
    uint32_t Initialize(DdeCallback callback);
    bool IsInitialized() const;

    // A conversation with the running server of `service` on `topic`; 0 with LastError() set
    // (DDE_NO_CONVERSATION) when no server of that service runs or it refuses the topic.
    DdeConversation Connect(std::string_view service, std::string_view topic,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // A transaction on a conversation: XTYP_REQUEST gives the item's data in `format`;
    // XTYP_EXECUTE sends `data` as a command; XTYP_POKE sends `data` to the item;
    // XTYP_ADVSTART (with or without XTYPF_ACKREQ) and XTYP_ADVSTOP start and stop the advise
    // loop on the item. Empty on failure with LastError() set: the server refused
    // (DDE_NOT_PROCESSED), the time ran out (the transaction's time-out code), the server is gone
    // (DDE_SERVER_DIED) or the conversation is unknown (DDE_NO_CONVERSATION). Successful
    // transactions other than a request give an empty text.
    std::optional<std::string> Transaction(DdeConversation conversation, uint32_t type, uint32_t format,
                                           std::string_view item, std::string_view data,
                                           std::chrono::milliseconds timeout);

    // Ends a conversation; false when it was not one of ours.
    bool Disconnect(DdeConversation conversation);

    uint32_t LastError() const { return m_lastError; }

    // The instance's endpoint, for an event loop to serve; null before Initialize.
    EndpointServer* Endpoint();
    // Serves the endpoint for up to `timeout`, and reports conversations whose server went away
    // as disconnected. Returns the number of callback calls.
    int ProcessPending(std::chrono::milliseconds timeout);

private:
    struct Conversation;

    int64_t OnMessage(uint32_t message, int64_t wParam, int64_t lParam);
    int ReportLostServers();
    int Deliver(const DdeCallbackEvent& event);

    DdeCallback m_callback;
    std::unique_ptr<EndpointServer> m_endpoint;
    std::string m_title;
    std::map<DdeConversation, std::unique_ptr<Conversation>> m_conversations;
    DdeConversation m_lastHandle = 0;
    uint32_t m_lastError = DDE_NO_ERROR;
    int m_delivered = 0;
};

} // namespace platform

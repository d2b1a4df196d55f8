/*
 * Maps conversation handles to connections with DDE servers. A transaction goes out on its
 * conversation's own link and blocks until an answer or the timeout. What a server starts arrives
 * instead as posted messages on the instance's endpoint, goes through OnMessage to Deliver, and so
 * to the callback. Initialize must succeed first, because a server answers a connect only after it
 * has connected back to that endpoint.
 */
#include "platform/dde_client.h"

#include "platform/dde_messages.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"

#include <atomic>
#include <unistd.h>
#include <vector>

namespace platform
{

struct DdeClient::Conversation
{
    EndpointClient link;
    std::string service;
    std::string topic;
};

namespace
{

// Shared by the whole process and atomic, so instances made on different threads still get
// different endpoint titles. With the process id in front, the first instance of process 4321
// listens as "4321-1".
std::atomic<uint64_t> g_instanceCount{0};

// The acknowledge flag is masked off first: XTYP_ADVSTART with XTYPF_ACKREQ is 0x1038, which
// becomes 0x1030 and gives DDE_ADVISE_TIMEOUT.
uint32_t TimeoutCode(uint32_t type)
{
    switch (type & ~XTYPF_ACKREQ)
    {
    case XTYP_REQUEST:
        return DDE_DATA_TIMEOUT;
    case XTYP_EXECUTE:
        return DDE_EXECUTE_TIMEOUT;
    case XTYP_POKE:
        return DDE_POKE_TIMEOUT;
    case XTYP_ADVSTART:
        return DDE_ADVISE_TIMEOUT;
    case XTYP_ADVSTOP:
        return DDE_UNADVISE_TIMEOUT;
    default:
        return DDE_INVALID_PARAMETER;
    }
}

// Keeps connect, disconnect and fetch codes out of Transaction, since those must go with changes
// to the conversation map or a waiting number. A code added here needs a case in TimeoutCode too,
// or its time-out reads as DDE_INVALID_PARAMETER.
bool IsClientTransaction(uint32_t type)
{
    switch (type & ~XTYPF_ACKREQ)
    {
    case XTYP_REQUEST:
    case XTYP_EXECUTE:
    case XTYP_POKE:
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP:
        return true;
    default:
        return false;
    }
}

} // namespace

DdeClient::DdeClient() = default;

DdeClient::~DdeClient()
{
    // Disconnect erases the entry, so the first one is looked up afresh each time round. Each
    // linked conversation may wait up to a second for its server's answer.
    while (!m_conversations.empty())
        Disconnect(m_conversations.begin()->first);
}

uint32_t DdeClient::Initialize(DdeCallback callback)
{
    if (m_endpoint)
        return m_lastError = DDE_USAGE;
    EndpointHandlers handlers;
    // The peer is ignored because wParam names the conversation. The lambda keeps a bare pointer
    // to this object, so the object must not move while the endpoint lives.
    handlers.onMessage = [this](const EndpointPeer&, uint32_t message, int64_t wParam, int64_t lParam)
    { return OnMessage(message, wParam, lParam); };
    auto endpoint = std::make_unique<EndpointServer>(std::move(handlers));
    const std::string title = std::to_string(::getpid()) + "-" + std::to_string(++g_instanceCount);
    if (!endpoint->Listen(kDdeClientClass, title))
        return m_lastError = DDE_SYSTEM_ERROR;
    // Members change only once listening has worked, so a failed call leaves the client
    // uninitialised and it may be tried again.
    m_endpoint = std::move(endpoint);
    m_title = title;
    m_callback = std::move(callback);
    return m_lastError = DDE_NO_ERROR;
}

bool DdeClient::IsInitialized() const
{
    return m_endpoint != nullptr;
}

DdeConversation DdeClient::Connect(std::string_view service, std::string_view topic,
                                   std::chrono::milliseconds timeout)
{
    if (!m_endpoint)
    {
        m_lastError = DDE_NOT_INITIALIZED;
        return 0;
    }
    // Set ahead for each failure return below; only the end of the method replaces it with
    // DDE_NO_ERROR.
    m_lastError = DDE_NO_CONVERSATION;
    const std::optional<std::string> path = FindEndpoint(kDdeServerClass, DdeServiceTitle(service));
    if (!path)
        return 0;
    auto conversation = std::make_unique<Conversation>();
    if (!conversation->link.Connect(*path))
        return 0;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean none. A refused
    // connect still uses up its number.
    const DdeConversation handle = ++m_lastHandle;
    DdeTransaction hello;
    // The server sends this handle back as wParam in its posts, and uses the title in data to find
    // this client's endpoint.
    hello.number = handle;
    hello.item.assign(topic);
    hello.data = m_title;
    const std::optional<EndpointClient::Answer> answer =
        conversation->link.SendDataForAnswer(XTYP_CONNECT, EncodeDdeTransaction(hello), timeout);
    if (!answer || answer->result != 1)
        return 0;
    conversation->service.assign(service);
    conversation->topic.assign(topic);
    m_conversations.emplace(handle, std::move(conversation));
    m_lastError = DDE_NO_ERROR;
    return handle;
}

std::optional<std::string> DdeClient::Transaction(DdeConversation conversation, uint32_t type,
                                                  uint32_t format, std::string_view item,
                                                  std::string_view data, std::chrono::milliseconds timeout)
{
    if (!m_endpoint)
    {
        m_lastError = DDE_NOT_INITIALIZED;
        return std::nullopt;
    }
    if (!IsClientTransaction(type))
    {
        m_lastError = DDE_INVALID_PARAMETER;
        return std::nullopt;
    }
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
    {
        m_lastError = DDE_NO_CONVERSATION;
        return std::nullopt;
    }
    EndpointClient& link = found->second->link;
    DdeTransaction transaction;
    transaction.format = format;
    transaction.item.assign(item);
    transaction.data.assign(data);
    // The flag is removed because the server compares bare transaction codes, and 0x1038 would
    // match none of its cases.
    std::optional<EndpointClient::Answer> answer =
        link.SendDataForAnswer(type & ~XTYPF_ACKREQ, EncodeDdeTransaction(transaction), timeout);
    if (!answer)
    {
        // A link that is still up means the server was only slow; otherwise it is gone. The
        // conversation stays in the map in both cases, and ReportLostServers removes it later if
        // the link is lost.
        m_lastError = link.IsConnected() && link.StillConnected() ? TimeoutCode(type) : DDE_SERVER_DIED;
        return std::nullopt;
    }
    if (answer->result != 1)
    {
        m_lastError = DDE_NOT_PROCESSED;
        return std::nullopt;
    }
    m_lastError = DDE_NO_ERROR;
    return std::move(answer->bytes);
}

bool DdeClient::Disconnect(DdeConversation conversation)
{
    const auto found = m_conversations.find(conversation);
    if (found == m_conversations.end())
        return false;
    // Out of the map before the farewell is sent, so a message for this handle handled from here
    // on finds nothing in OnMessage, and the callback hears of no ending the program asked for
    // itself.
    std::unique_ptr<Conversation> ending = std::move(found->second);
    m_conversations.erase(found);
    // The answer is not looked at: the conversation ends here even if the server refuses or stays
    // silent for the second.
    if (ending->link.IsConnected())
        ending->link.SendDataForAnswer(XTYP_DISCONNECT, EncodeDdeTransaction({}),
                                       std::chrono::milliseconds(1000));
    ending->link.Close();
    return true;
}

EndpointServer* DdeClient::Endpoint()
{
    return m_endpoint.get();
}

int DdeClient::ProcessPending(std::chrono::milliseconds timeout)
{
    m_delivered = 0;
    if (!m_endpoint)
        return 0;
    // Posted messages come first, so a conversation ended by kDdeConversationEnded has already
    // left the map when ReportLostServers looks, and is reported once.
    m_endpoint->ProcessPending(timeout);
    ReportLostServers();
    return m_delivered;
}

int DdeClient::Deliver(const DdeCallbackEvent& event)
{
    ++m_delivered;
    return m_callback ? static_cast<int>(m_callback(event)) : 0;
}

int DdeClient::ReportLostServers()
{
    // Handles are gathered first because erasing would upset the walk over the map, and the
    // callback may itself connect or disconnect.
    std::vector<DdeConversation> lost;
    for (auto& [handle, conversation] : m_conversations)
        if (!conversation->link.StillConnected())
            lost.push_back(handle);
    for (const DdeConversation handle : lost)
    {
        // Erased before the callback runs, so a Transaction on this handle from inside it gives
        // DDE_NO_CONVERSATION.
        m_conversations.erase(handle);
        DdeCallbackEvent event;
        event.type = XTYP_DISCONNECT;
        event.conversation = handle;
        Deliver(event);
    }
    return static_cast<int>(lost.size());
}

int64_t DdeClient::OnMessage(uint32_t message, int64_t wParam, int64_t lParam)
{
    const DdeConversation handle = static_cast<DdeConversation>(wParam);
    // Late messages for a conversation that has already ended here are dropped.
    const auto found = m_conversations.find(handle);
    if (found == m_conversations.end())
        return 0;
    if (message == kDdeConversationEnded)
    {
        found->second->link.Close();
        m_conversations.erase(found);
        DdeCallbackEvent event;
        event.type = XTYP_DISCONNECT;
        event.conversation = handle;
        Deliver(event);
        return 0;
    }
    if (message != kDdeAdviseWaiting)
        return 0;
    // The post carries only the number of the waiting data. The data itself is fetched over the
    // conversation's link, which can hold up the thread serving the endpoint for as long as five
    // seconds.
    DdeTransaction fetch;
    fetch.number = static_cast<uint64_t>(lParam);
    std::optional<EndpointClient::Answer> answer = found->second->link.SendDataForAnswer(
        kDdeFetchAdvise, EncodeDdeTransaction(fetch), std::chrono::milliseconds(5000));
    if (!answer || answer->result != 1)
        return 0;
    // The answer's bytes are again an encoded transaction, holding the item, format and data the
    // server stored under that number.
    std::optional<DdeTransaction> advised = DecodeDdeTransaction(answer->bytes);
    if (!advised)
        return 0;
    DdeCallbackEvent event;
    event.type = XTYP_ADVDATA;
    event.format = advised->format;
    event.conversation = handle;
    event.item = std::move(advised->item);
    event.data = std::move(advised->data);
    // The callback's reply becomes the result of the message; DDE_FACK comes back as 32768.
    return Deliver(event);
}

} // namespace platform

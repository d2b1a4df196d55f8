/*
 * Answers DDE clients for one service and pushes advise data to them. Transactions arrive at the
 * endpoint and go through OnData, which finds the conversation by connection and asks the matching
 * handler. Pushing works the other way round: Advise stores the data, posts its number to the
 * client's endpoint, and the client's fetch comes back through OnData to collect it. The handlers
 * run inside ProcessPending or whatever else serves the endpoint.
 */
#include "platform/dde_server.h"

#include "platform/ascii_case.h"
#include "platform/dde_messages.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"

#include <utility>

namespace platform
{

// One client's state, kept under the id of the connection it came in on, so a connection carries
// one conversation at most.
struct DdeServer::Conversation
{
    std::string topic;
    uint64_t clientHandle = 0;
    EndpointClient back; // to the client's endpoint
    struct Loop
    {
        std::string item;
        uint32_t format = 0;
    };
    std::vector<Loop> loops;
    std::map<uint64_t, DdeTransaction> waiting; // advise data not fetched yet
};

DdeServer::DdeServer(DdeServerHandlers handlers) : m_handlers(std::move(handlers)) {}

DdeServer::~DdeServer()
{
    // An empty topic matches every conversation, so each client is posted the end before the
    // members are destroyed.
    DisconnectTopic({});
}

bool DdeServer::Register(std::string_view service)
{
    EndpointHandlers handlers;
    handlers.onDataWithAnswer =
        [this](const EndpointPeer& peer, uint64_t code, std::string_view bytes, std::string& answer)
    { return OnData(peer.connectionId, code, bytes, answer); };
    auto endpoint = std::make_unique<EndpointServer>(std::move(handlers));
    if (!endpoint->Listen(kDdeServerClass, DdeServiceTitle(service)))
    {
        m_error = endpoint->Error();
        return false;
    }
    // Replaced only after listening has worked; a failed call leaves an earlier endpoint serving.
    m_endpoint = std::move(endpoint);
    return true;
}

int64_t DdeServer::OnData(uint64_t connection, uint64_t code, std::string_view bytes, std::string& answer)
{
    // Decoded before the code is looked at, so even a disconnect needs a well-formed body; the
    // client sends an empty transaction, 16 zero bytes, for it.
    const std::optional<DdeTransaction> transaction = DecodeDdeTransaction(bytes);
    if (!transaction)
        return 0;
    if (code == XTYP_CONNECT)
    {
        // A second connect on the same connection is refused without asking the handler. With no
        // onConnect handler, every topic is accepted.
        if (m_conversations.count(connection) ||
            (m_handlers.onConnect && !m_handlers.onConnect(transaction->item)))
            return 0;
        auto conversation = std::make_unique<Conversation>();
        conversation->topic = transaction->item;
        conversation->clientHandle = transaction->number;
        // The connect's data is the title of the client's endpoint. The conversation is stored
        // only once the link back works, since Advise and DisconnectTopic post through it.
        const std::optional<std::string> path = FindEndpoint(kDdeClientClass, transaction->data);
        if (!path || !conversation->back.Connect(*path))
            return 0;
        m_conversations.emplace(connection, std::move(conversation));
        return 1;
    }
    const auto found = m_conversations.find(connection);
    if (found == m_conversations.end())
        return 0;
    // Points into the map, so a handler called below must not end this conversation.
    Conversation& conversation = *found->second;
    switch (code)
    {
    case XTYP_REQUEST:
    {
        // Without a handler, requests, executes and pokes are refused, while connects and advise
        // starts are allowed.
        if (!m_handlers.onRequest)
            return 0;
        std::optional<std::string> data =
            m_handlers.onRequest(conversation.topic, transaction->item, transaction->format);
        if (!data)
            return 0;
        answer = std::move(*data);
        return 1;
    }
    case XTYP_EXECUTE:
        return m_handlers.onExecute && m_handlers.onExecute(conversation.topic, transaction->data) ? 1 : 0;
    case XTYP_POKE:
        return m_handlers.onPoke && m_handlers.onPoke(conversation.topic, transaction->item,
                                                      transaction->format, transaction->data)
                   ? 1
                   : 0;
    case XTYP_ADVSTART:
        if (m_handlers.onAdviseStart &&
            !m_handlers.onAdviseStart(conversation.topic, transaction->item, transaction->format))
            return 0;
        // Starting the same item and format again succeeds without adding a loop, so AdviseLoops
        // lists it once and one stop ends it. "Price" and "PRICE" count as the same item. The
        // handler above has been asked again all the same.
        for (const Conversation::Loop& loop : conversation.loops)
            if (platform::EqualsIgnoringAsciiCase(loop.item, transaction->item) &&
                loop.format == transaction->format)
                return 1;
        conversation.loops.push_back({transaction->item, transaction->format});
        return 1;
    case XTYP_ADVSTOP:
        for (auto loop = conversation.loops.begin(); loop != conversation.loops.end(); ++loop)
            if (platform::EqualsIgnoringAsciiCase(loop->item, transaction->item) &&
                loop->format == transaction->format)
            {
                // The iterator is dead after this, which is fine only because the method returns
                // from here. Stopping a loop that was not running is refused without telling the
                // handler.
                conversation.loops.erase(loop);
                if (m_handlers.onAdviseStop)
                    m_handlers.onAdviseStop(conversation.topic, transaction->item, transaction->format);
                return 1;
            }
        return 0;
    case kDdeFetchAdvise:
    {
        const auto waiting = conversation.waiting.find(transaction->number);
        if (waiting == conversation.waiting.end())
            return 0;
        // Encoded before the entry is erased. Each piece of data is handed out once; a second
        // fetch of its number is refused.
        answer = EncodeDdeTransaction(waiting->second);
        conversation.waiting.erase(waiting);
        return 1;
    }
    case XTYP_DISCONNECT:
        conversation.back.Close();
        // Destroys what the conversation reference points at, so nothing may use it after this.
        m_conversations.erase(found);
        return 1;
    default:
        return 0;
    }
}

// Returns copies, so a caller can walk the list calling Advise even when that drops conversations.
std::vector<DdeServer::AdviseLoop> DdeServer::AdviseLoops() const
{
    std::vector<AdviseLoop> loops;
    for (const auto& [connection, conversation] : m_conversations)
        for (const Conversation::Loop& loop : conversation->loops)
            loops.push_back({connection, conversation->topic, loop.item, loop.format});
    return loops;
}

bool DdeServer::Advise(const AdviseLoop& loop, std::string data)
{
    const auto found = m_conversations.find(loop.conversation);
    if (found == m_conversations.end())
        return false;
    Conversation& conversation = *found->second;
    DdeTransaction advised;
    // One sequence serves all conversations. The first call stores its data under 1 and posts 1 as
    // lParam.
    advised.number = ++m_lastAdvise;
    advised.format = loop.format;
    advised.item = loop.item;
    advised.data = std::move(data);
    // Stored before the post, so the number can be found as soon as the client asks for it.
    conversation.waiting[advised.number] = std::move(advised);
    if (!conversation.back.Post(kDdeAdviseWaiting, static_cast<int64_t>(conversation.clientHandle),
                                static_cast<int64_t>(m_lastAdvise)))
    {
        // A failed post is taken to mean the client is gone. The whole conversation goes, with its
        // other loops and unfetched data, and onAdviseStop is not called for them.
        m_conversations.erase(found);
        return false;
    }
    return true;
}

void DdeServer::DisconnectTopic(std::string_view topic)
{
    for (auto it = m_conversations.begin(); it != m_conversations.end();)
    {
        if (!topic.empty() && !platform::EqualsIgnoringAsciiCase(it->second->topic, topic))
        {
            ++it;
            continue;
        }
        // The post's result does not matter, as the conversation is dropped either way. Erase
        // gives the next position, so only the skipping branch steps forward itself.
        it->second->back.Post(kDdeConversationEnded, static_cast<int64_t>(it->second->clientHandle), 0);
        it = m_conversations.erase(it);
    }
}

int DdeServer::ProcessPending(std::chrono::milliseconds timeout)
{
    return m_endpoint ? m_endpoint->ProcessPending(timeout) : 0;
}

} // namespace platform

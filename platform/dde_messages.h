#pragma once

// What the two sides of a DDE conversation say to each other over message endpoints.
//
// A server of a service listens at the endpoint of class kDdeServerClass whose title is the
// service name in upper case; every client instance listens at an endpoint of class
// kDdeClientClass with a title of its own. A conversation is one connection from the client to
// the server: the client sends data messages whose code is the transaction (XTYP_CONNECT first,
// naming the topic, the client's endpoint and the client's handle of the conversation) and whose
// bytes are a DdeTransaction; the server answers each with a result (1 done, 0 refused) and, for
// a request, the data. The server speaks first only through the client's endpoint, with posted
// messages: advise data waiting (then fetched by the client with kDdeFetchAdvise) and the end of
// the conversation. Posting never waits for the client, so neither side can block the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

constexpr std::string_view kDdeServerClass = "DDE Server";
constexpr std::string_view kDdeClientClass = "DDE Client";

// Data code of a client's fetch of waiting advise data.
constexpr uint64_t kDdeFetchAdvise = 0x7F01;

// Posted by a server to a client's endpoint: wParam the client's conversation handle, lParam
// the number of the advise data waiting (kDdeAdviseWaiting) or 0 (kDdeConversationEnded).
constexpr uint32_t kDdeAdviseWaiting = 0x03E1;
constexpr uint32_t kDdeConversationEnded = 0x03E2;

struct DdeTransaction
{
    uint64_t number = 0; // connect: the client's handle; fetch: the advise data's number
    uint32_t format = 0;
    std::string item; // connect: the topic
    std::string data; // connect: the client's endpoint title
};

std::string EncodeDdeTransaction(const DdeTransaction& transaction);
// Empty when the bytes are too short for what they say they hold.
std::optional<DdeTransaction> DecodeDdeTransaction(std::string_view bytes);

// The endpoint title of a service: its name in upper case (service names ignore letter case).
std::string DdeServiceTitle(std::string_view service);

} // namespace platform

#pragma once

// The sending side of message endpoints: finding a live endpoint by class name and title (or by
// class name alone), and one connection to it on which messages are posted and sent in order.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform
{

struct EndpointFrame;

constexpr std::chrono::milliseconds kEndpointConnectTimeout{1000};
// How long a post may wait for room when the receiver has fallen behind.
constexpr std::chrono::milliseconds kEndpointPostTimeout{1000};

// The socket path of the live endpoint of `className` and `title`: one that accepts a connection
// from us and runs as our user. Empty when there is none.
std::optional<std::string> FindEndpoint(std::string_view className, std::string_view title);

// The socket paths of every live endpoint of `className`, whatever their titles, sorted.
std::vector<std::string> FindEndpointsOfClass(std::string_view className);

class EndpointClient
{
public:
    EndpointClient() = default;
    EndpointClient(const EndpointClient&) = delete;
    EndpointClient& operator=(const EndpointClient&) = delete;
    EndpointClient(EndpointClient&& other) noexcept;
    EndpointClient& operator=(EndpointClient&& other) noexcept;
    ~EndpointClient();

    // Connects to the endpoint at `path` (as FindEndpoint gives it), replacing any earlier
    // connection. Fails when nothing listens there, or when the listener is not our user.
    bool Connect(const std::string& path, std::chrono::milliseconds timeout = kEndpointConnectTimeout);
    bool IsConnected() const { return m_fd >= 0; }
    // Looks, without waiting, whether the other end has closed the connection; when it has, our
    // end is closed too. Returns whether the connection is still open. Bytes waiting to be read
    // stay where they are.
    bool StillConnected();
    void Close();

    // The process that listens at the other end, as the system reports it; 0 when not connected.
    pid_t PeerProcessId() const { return m_peerProcessId; }

    // Queues a message without waiting for it to be handled. Messages on one connection are
    // handled in the order they were posted or sent. Returns false when the connection is gone
    // or the receiver took nothing for `timeout`.
    bool Post(uint32_t message, int64_t wParam, int64_t lParam,
              std::chrono::milliseconds timeout = kEndpointPostTimeout);

    // Sends a message and waits up to `timeout` for the handler's result. Empty when the
    // connection is gone or the time ran out; an answer that comes later is dropped.
    std::optional<int64_t> Send(uint32_t message, int64_t wParam, int64_t lParam,
                                std::chrono::milliseconds timeout);

    // Sends a code and bytes (any bytes, zero bytes included) and waits up to `timeout` for the
    // handler's result. Empty as for Send, and when the bytes exceed MaxEndpointDataBytes().
    std::optional<int64_t> SendData(uint64_t code, std::string_view bytes, std::chrono::milliseconds timeout);

    // Sends a code and bytes to a server whose handler answers with bytes (onDataWithAnswer),
    // and waits up to `timeout` for the result and those bytes. Empty as for SendData, and when
    // the server answered with a plain reply.
    struct Answer
    {
        int64_t result = 0;
        std::string bytes;
    };
    std::optional<Answer> SendDataForAnswer(uint64_t code, std::string_view bytes,
                                            std::chrono::milliseconds timeout);

private:
    bool Write(const std::string& frame, std::chrono::steady_clock::time_point deadline);
    std::optional<int64_t> AwaitReply(uint64_t sequence, std::chrono::steady_clock::time_point deadline);
    bool AwaitFrame(uint64_t sequence, std::chrono::steady_clock::time_point deadline, EndpointFrame& reply);

    int m_fd = -1;
    pid_t m_peerProcessId = 0;
    uint64_t m_lastSequence = 0;
    std::string m_input;
};

} // namespace platform

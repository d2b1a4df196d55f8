#pragma once

// The receiving side of a message endpoint: a listening Unix-domain socket in the runtime folder
// that other processes of this user post and send messages to, in place of a window that
// receives posted and sent messages.
//
// The server runs on one thread and never blocks on a peer. A GUI event loop watches
// ListeningFd() and the connection descriptors (SetConnectionObserver tells it which) and calls
// OnListenerReadable and OnConnectionReadable; other programs and tests call ProcessPending.
// Handlers may run nested event loops (a message box): frames that arrive meanwhile on the
// connection being handled are read and handled after the handler returns, in order.

#include "platform/endpoint_socket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform
{

struct EndpointFrame;

struct EndpointHandlers
{
    // A posted or sent message; the result goes back to a sender that waits, and is dropped for
    // a posted one. Without a handler the result is 0.
    std::function<int64_t(const EndpointPeer& sender, uint32_t message, int64_t wParam, int64_t lParam)>
        onMessage;
    // A data message (always sent). The bytes are valid only during the call.
    std::function<int64_t(const EndpointPeer& sender, uint64_t code, std::string_view bytes)> onData;
    // A data message whose sender waits for bytes as well as a result (SendDataForAnswer): the
    // handler fills `answer`. Data messages go here when it is set, else to onData.
    std::function<int64_t(const EndpointPeer& sender, uint64_t code, std::string_view bytes,
                          std::string& answer)>
        onDataWithAnswer = nullptr;
};

// Decides whether a peer may talk to this endpoint; it is asked once per connection.
using EndpointPeerCheck = std::function<bool(const EndpointPeer&)>;

// Told when the server starts watching a connection (true) and when it stops (false). After the
// call with false the descriptor is closed, at once or when the handler running on it returns.
using EndpointConnectionObserver = std::function<void(int fd, bool watched)>;

class EndpointServer
{
public:
    explicit EndpointServer(EndpointHandlers handlers);
    EndpointServer(const EndpointServer&) = delete;
    EndpointServer& operator=(const EndpointServer&) = delete;
    // Closes without telling the observer, and removes the socket file if it is still ours.
    ~EndpointServer();

    // Binds the endpoint of `className` and `title` (EndpointPath). A socket file that nobody
    // listens on is removed and replaced; a live endpoint of the same names, or a file there that
    // is not a socket, makes Listen fail. The socket file has mode 0600. Returns false with
    // Error() set; a server that listens already refuses.
    bool Listen(std::string_view className, std::string_view title);

    bool IsListening() const { return m_listenFd >= 0; }
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

    // Replaces the same-user check (an empty check restores it). Connections that fail the check
    // are closed before any frame is read.
    void SetPeerCheck(EndpointPeerCheck check);
    void SetConnectionObserver(EndpointConnectionObserver observer);

    int ListeningFd() const { return m_listenFd; }
    // The connections being watched now.
    std::vector<int> ConnectionFds() const;

    // Accepts every waiting connection.
    void OnListenerReadable();
    // Reads what has arrived on the connection and handles every complete frame. A malformed
    // frame, a read error or the peer's end closes the connection (frames before the end are
    // still handled). Unknown descriptors are ignored.
    void OnConnectionReadable(int fd);

    // Waits up to `timeout` for activity, handles everything that is ready, and returns the
    // number of messages handled.
    int ProcessPending(std::chrono::milliseconds timeout);

    // Stops listening, closes every connection (telling the observer) and removes the socket
    // file if it is still ours. A handler may call it; the server itself must outlive handlers.
    void Close();

private:
    struct Connection
    {
        int fd = -1;
        EndpointPeer peer;
        std::string input;
        bool watched = true;
        bool dispatching = false;
        bool peerClosed = false;
        bool broken = false;
    };

    bool BindFresh(const std::string& path);
    bool Fail(std::string error);
    void ReadAvailable(Connection& connection);
    void DispatchFrames(Connection& connection);
    void Handle(Connection& connection, const EndpointFrame& frame);
    void Reply(Connection& connection, uint64_t sequence, int64_t result);
    void Answer(Connection& connection, uint64_t sequence, int64_t result, const std::string& bytes);
    void StopWatching(Connection& connection);
    void CloseConnection(int fd);
    void RemoveSocketFile();

    EndpointHandlers m_handlers;
    EndpointPeerCheck m_peerCheck;
    EndpointConnectionObserver m_observer;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    std::string m_path;
    std::string m_error;
    int m_listenFd = -1;
    dev_t m_fileDevice = 0;
    ino_t m_fileInode = 0;
    uint64_t m_lastConnectionId = 0;
    int m_handledCount = 0;
};

} // namespace platform

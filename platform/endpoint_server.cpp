/*
 * Listens on a socket file, accepts peers that pass the check, and runs handlers for the frames
 * they send. A caller's event loop, guided by the connection observer, or ProcessPending reports
 * readable descriptors; input is then read until the socket is empty, split into frames and
 * handled in order, with results written back on the same connection. Handlers may re-enter the
 * server, so each connection carries a dispatching flag, and one whose handler is running is
 * marked and closed later by the outer call. The peerClosed and broken flags record why a
 * connection has to end.
 */
#include "platform/endpoint_server.h"

#include "platform/endpoint_address.h"
#include "platform/endpoint_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Unhandled input a connection may hold: a few frames of the largest size.
constexpr size_t kMaxBufferedInput = 4 * (kEndpointFrameHeader + kMaxEndpointFrameBody);

std::string SystemText(int errorNumber)
{
    return std::strerror(errorNumber);
}

// "/run/x/a.sock" gives "/run/x"; a path with no slash, or with its last slash at the front, gives
// "/".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The path must be at most 107 bytes, which EndpointPath ensures; nothing is checked here. The
// zeroed address supplies the terminator.
int BindSocket(int fd, const std::string& path)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

} // namespace

EndpointServer::EndpointServer(EndpointHandlers handlers)
    : m_handlers(std::move(handlers)), m_peerCheck(IsSameUser)
{
}

EndpointServer::~EndpointServer()
{
    // The observer is dropped first, so closing the connections does not call back into an owner
    // that may be partly destroyed.
    m_observer = nullptr;
    Close();
}

bool EndpointServer::Fail(std::string error)
{
    m_error = std::move(error);
    return false;
}

// On failure the reason is kept in m_error. The lock file is shared by the endpoints of the folder
// and stays there afterwards.
bool EndpointServer::Listen(std::string_view className, std::string_view title)
{
    if (IsListening())
        return Fail("The endpoint listens already at " + m_path + ".");
    const std::string path = EndpointPath(className, title);
    if (path.empty())
        return Fail("There is no runtime folder for endpoints, or its path is too long for a socket.");

    // One binder at a time in the folder, so that two servers never both take a stale file.
    const std::string lockPath = FolderOf(path) + "/endpoints.lock";
    // O_CLOEXEC matters for the lock: a flock lasts as long as any copy of the descriptor, so a
    // started program that inherited it would go on holding it.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return Fail("Cannot open " + lockPath + ": " + SystemText(errno));
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    const bool bound = BindFresh(path);
    ::close(lockFd);
    return bound;
}

// Binds, and when the name is taken finds out whether a live server or a leftover file holds it.
// Members are set at the very end, so a failure leaves the server not listening.
bool EndpointServer::BindFresh(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail("Cannot create a socket: " + SystemText(errno));
    if (BindSocket(fd, path) != 0)
    {
        // Saved at once, because lstat and close may overwrite errno.
        const int bindError = errno;
        struct stat info;
        if (bindError != EADDRINUSE || ::lstat(path.c_str(), &info) != 0)
        {
            ::close(fd);
            return Fail("Cannot bind " + path + ": " + SystemText(bindError));
        }
        // Protects a file of another sort from the unlink below. As lstat does not follow links, a
        // symbolic link is refused too.
        if (!S_ISSOCK(info.st_mode))
        {
            ::close(fd);
            return Fail(path + " exists and is not a socket.");
        }
        const int probe = ConnectUnixSocket(path, std::chrono::milliseconds(1000));
        // Relies on ConnectUnixSocket leaving the cause of its failure in errno.
        const int probeError = errno;
        if (probe >= 0)
        {
            ::close(probe);
            ::close(fd);
            return Fail("Another endpoint listens at " + path + ".");
        }
        // ECONNREFUSED means a file without a listener, and ENOENT that the file has gone since
        // the bind. Any other error could come from a live server, so its file is left alone.
        if (probeError != ECONNREFUSED && probeError != ENOENT)
        {
            ::close(fd);
            return Fail("Cannot tell whether " + path + " is in use: " + SystemText(probeError));
        }
        // Nobody listens: the file was left behind by a process that ended without removing it.
        ::unlink(path.c_str());
        if (BindSocket(fd, path) != 0)
        {
            const int error = errno;
            ::close(fd);
            return Fail("Cannot bind " + path + ": " + SystemText(error));
        }
    }
    struct stat bound;
    // The device and inode noted here let RemoveSocketFile recognise this very file later.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 || ::stat(path.c_str(), &bound) != 0)
    {
        const int error = errno;
        ::unlink(path.c_str());
        ::close(fd);
        return Fail("Cannot listen at " + path + ": " + SystemText(error));
    }
    m_listenFd = fd;
    m_path = path;
    m_fileDevice = bound.st_dev;
    m_fileInode = bound.st_ino;
    m_error.clear();
    return true;
}

// An empty check brings back IsSameUser, since m_peerCheck is called without a test for emptiness.
// Connections accepted earlier are not checked again.
void EndpointServer::SetPeerCheck(EndpointPeerCheck check)
{
    m_peerCheck = check ? std::move(check) : EndpointPeerCheck(IsSameUser);
}

// Connections that are already open are not reported to a new observer; ConnectionFds lists them.
void EndpointServer::SetConnectionObserver(EndpointConnectionObserver observer)
{
    m_observer = std::move(observer);
}

std::vector<int> EndpointServer::ConnectionFds() const
{
    std::vector<int> fds;
    // Leaves out connections that have ended but still wait for their handler to return; polling
    // those would report them again and again.
    for (const auto& [fd, connection] : m_connections)
        if (connection->watched)
            fds.push_back(fd);
    return fds;
}

void EndpointServer::OnListenerReadable()
{
    // Accepts until nothing is waiting. The listener is tested on each pass because the peer check
    // or the observer may call Close.
    while (m_listenFd >= 0)
    {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd < 0)
            return;
        std::optional<EndpointPeer> peer = PeerOfSocket(fd);
        // Numbered before the check, so refused peers use up numbers as well. Descriptors are
        // reused by the system, whereas these ids keep counting up.
        if (peer)
            peer->connectionId = ++m_lastConnectionId;
        if (!peer || !m_peerCheck(*peer))
        {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->peer = *peer;
        // Stored before the observer hears of it, so the observer can already use the connection.
        m_connections[fd] = std::move(connection);
        if (m_observer)
            m_observer(fd, true);
    }
}

void EndpointServer::OnConnectionReadable(int fd)
{
    // An unknown descriptor is ignored: a handler run earlier in the same poll round may have
    // closed it.
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    ReadAvailable(connection);
    if (connection.dispatching)
    {
        // A nested call from inside a handler of this connection: the outer call goes on with
        // the new frames, and closes the connection when it ended.
        if (connection.peerClosed || connection.broken)
            StopWatching(connection);
        return;
    }
    // Frames are handled before the closed flag is looked at, so messages from a peer that posts
    // and hangs up at once still reach the handlers.
    DispatchFrames(connection);
    if (connection.peerClosed || connection.broken)
        CloseConnection(fd);
}

// Reads until the socket has no more, the peer has closed or an error occurs; the flags tell the
// caller which. An interrupted recv is simply tried again.
void EndpointServer::ReadAvailable(Connection& connection)
{
    char chunk[65536];
    while (!connection.peerClosed && !connection.broken)
    {
        // Tested before each read, so the buffer can pass the limit by up to one chunk. Bytes
        // already handled in a running dispatch count too, as they are erased when it ends.
        if (connection.input.size() > kMaxBufferedInput)
        {
            connection.broken = true;
            return;
        }
        const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
        if (got > 0)
            connection.input.append(chunk, static_cast<size_t>(got));
        else if (got == 0)
            connection.peerClosed = true;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        else if (errno != EINTR)
            connection.broken = true;
    }
}

void EndpointServer::DispatchFrames(Connection& connection)
{
    // Keeps the connection's state right even when a handler throws.
    struct DispatchScope
    {
        Connection& connection;
        // Bytes at the front of input that are done with. Two posts of 33 bytes bring it to 66,
        // and the scope erases them in one go.
        size_t handled = 0;
        explicit DispatchScope(Connection& c) : connection(c) { connection.dispatching = true; }
        ~DispatchScope()
        {
            connection.input.erase(0, handled);
            connection.dispatching = false;
        }
    } scope(connection);

    // A handler that calls Close marks the connection broken, which stops the frames still
    // buffered behind it.
    while (!connection.broken)
    {
        EndpointFrame frame;
        size_t size = 0;
        // The view is made anew for each frame because a nested read may append to input and move
        // its storage. The parsed frame owns its bytes, so it is not affected.
        const std::string_view pending = std::string_view(connection.input).substr(scope.handled);
        const FrameParseResult result = ParseEndpointFrame(pending, frame, size);
        if (result == FrameParseResult::Incomplete)
            return;
        if (result == FrameParseResult::Malformed)
        {
            connection.broken = true;
            return;
        }
        // Counted before the handler runs, so a frame whose handler throws is not handled a second
        // time.
        scope.handled += size;
        Handle(connection, frame);
    }
}

// Frames count as handled even when no handler is set; a send or data frame then gets the result
// 0, which spares the sender from waiting out its timeout.
void EndpointServer::Handle(Connection& connection, const EndpointFrame& frame)
{
    const EndpointPeer peer = connection.peer;
    switch (frame.kind)
    {
    case EndpointFrameKind::Post:
        ++m_handledCount;
        if (m_handlers.onMessage)
            m_handlers.onMessage(peer, frame.message, frame.wParam, frame.lParam);
        return;
    case EndpointFrameKind::Send:
    {
        ++m_handledCount;
        const int64_t result =
            m_handlers.onMessage ? m_handlers.onMessage(peer, frame.message, frame.wParam, frame.lParam) : 0;
        Reply(connection, frame.sequence, result);
        return;
    }
    case EndpointFrameKind::Data:
    {
        ++m_handledCount;
        // This handler takes precedence: when it is set, onData is not called.
        if (m_handlers.onDataWithAnswer)
        {
            std::string answer;
            const int64_t result = m_handlers.onDataWithAnswer(peer, frame.code, frame.bytes, answer);
            Answer(connection, frame.sequence, result, answer);
            return;
        }
        const int64_t result = m_handlers.onData ? m_handlers.onData(peer, frame.code, frame.bytes) : 0;
        Reply(connection, frame.sequence, result);
        return;
    }
    case EndpointFrameKind::Reply:
    case EndpointFrameKind::Answer:
        // Nobody sends to a client: a reply here means the peer does not speak this protocol.
        connection.broken = true;
        return;
    }
}

void EndpointServer::Reply(Connection& connection, uint64_t sequence, int64_t result)
{
    // A nested read during the handler may have found the peer gone, or Close may have been
    // called.
    if (connection.broken || connection.peerClosed)
        return;
    EndpointFrame reply;
    reply.kind = EndpointFrameKind::Reply;
    reply.sequence = sequence;
    reply.result = result;
    // A reply is tiny; a peer that leaves so many unread that it does not fit is not served.
    if (!WriteAllBefore(connection.fd, *EncodeEndpointFrame(reply), std::chrono::steady_clock::now()))
        connection.broken = true;
}

// Bytes over the frame limit cannot be encoded and end the connection, so the sender learns of the
// failure without waiting for its whole timeout.
void EndpointServer::Answer(Connection& connection, uint64_t sequence, int64_t result,
                            const std::string& bytes)
{
    if (connection.broken || connection.peerClosed)
        return;
    EndpointFrame answer;
    answer.kind = EndpointFrameKind::Answer;
    answer.sequence = sequence;
    answer.result = result;
    answer.bytes = bytes;
    const std::optional<std::string> encoded = EncodeEndpointFrame(answer);
    // An answer may be larger than the socket's buffer: the waiting sender reads it, so it gets
    // a short while to do so.
    if (!encoded || !WriteAllBefore(connection.fd, *encoded,
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(2000)))
        connection.broken = true;
}

// The watched flag lets the observer be told once, however many paths lead here.
void EndpointServer::StopWatching(Connection& connection)
{
    if (!connection.watched)
        return;
    connection.watched = false;
    if (m_observer)
        m_observer(connection.fd, false);
}

void EndpointServer::CloseConnection(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // The observer is told while the descriptor is still open, so an event loop can remove it
    // before the system gives the number to something else.
    StopWatching(*found->second);
    ::close(fd);
    m_connections.erase(found);
}

// Waits once and serves what is ready. Returns the number of frames handled, those from nested
// calls included; a timeout or an interrupted poll gives 0.
int EndpointServer::ProcessPending(std::chrono::milliseconds timeout)
{
    std::vector<pollfd> watches;
    if (m_listenFd >= 0)
        watches.push_back({m_listenFd, POLLIN, 0});
    for (const int fd : ConnectionFds())
        watches.push_back({fd, POLLIN, 0});
    const int before = m_handledCount;
    // A negative timeout becomes 0, where poll itself would take it as waiting without end.
    const auto waitMs = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 1 << 30);
    const int ready = ::poll(watches.data(), watches.size(), static_cast<int>(waitMs));
    if (ready <= 0)
        return 0;
    for (const pollfd& watch : watches)
    {
        // Hang-ups and errors take the same path as input, since the following recv reports them.
        if (watch.revents == 0)
            continue;
        if (watch.fd == m_listenFd)
            OnListenerReadable();
        else
            OnConnectionReadable(watch.fd);
    }
    return m_handledCount - before;
}

// Another server may have put its own socket at this path in the meantime; comparing device and
// inode keeps its file from being removed.
void EndpointServer::RemoveSocketFile()
{
    struct stat info;
    if (::lstat(m_path.c_str(), &info) == 0 && info.st_dev == m_fileDevice && info.st_ino == m_fileInode)
        ::unlink(m_path.c_str());
}

// May be called from inside a handler. A connection in dispatch then stays in the map after this
// returns, which keeps the references held by the outer calls valid.
void EndpointServer::Close()
{
    if (m_listenFd >= 0)
    {
        ::close(m_listenFd);
        m_listenFd = -1;
        RemoveSocketFile();
    }
    for (auto it = m_connections.begin(); it != m_connections.end();)
    {
        Connection& connection = *it->second;
        if (connection.dispatching)
        {
            // Its handler is still running; the call that runs it closes it afterwards.
            connection.broken = true;
            StopWatching(connection);
            ++it;
            continue;
        }
        StopWatching(connection);
        ::close(connection.fd);
        it = m_connections.erase(it);
    }
}

} // namespace platform

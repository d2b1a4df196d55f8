/*
 * Finds live endpoints by trying to connect to their socket files, and carries one client
 * connection over which frames are written and answers awaited. A call that wants a result numbers
 * its frame, writes it, then reads into m_input until a frame with the same number turns up. One
 * deadline covers both halves. A failed write or an unreadable stream closes the connection, while
 * running out of time during the wait leaves it open, so late replies have to be skipped by a
 * later call.
 */
#include "platform/endpoint_client.h"

#include "platform/endpoint_address.h"
#include "platform/endpoint_frame.h"
#include "platform/endpoint_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{

// The probe is a real connection, closed again when client goes out of scope; the listener sees a
// connection that ends without a frame.
bool IsLiveEndpoint(const std::string& path)
{
    EndpointClient client;
    return client.Connect(path);
}

} // namespace

// The result is a snapshot: the endpoint can go away before the caller connects, so a later
// Connect may still fail.
std::optional<std::string> FindEndpoint(std::string_view className, std::string_view title)
{
    const std::string path = EndpointPath(className, title);
    if (path.empty() || !IsLiveEndpoint(path))
        return std::nullopt;
    return path;
}

// The paths are probed one after another, each with the default connect timeout, so endpoints that
// are slow to accept add up. The order of EndpointPathsOfClass is kept.
std::vector<std::string> FindEndpointsOfClass(std::string_view className)
{
    std::vector<std::string> live;
    for (const std::string& path : EndpointPathsOfClass(className))
        if (IsLiveEndpoint(path))
            live.push_back(path);
    return live;
}

// The source is left with -1, so that its destructor does not close the descriptor that now
// belongs here.
EndpointClient::EndpointClient(EndpointClient&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_peerProcessId(std::exchange(other.m_peerProcessId, 0)),
      m_lastSequence(other.m_lastSequence), m_input(std::move(other.m_input))
{
}

EndpointClient& EndpointClient::operator=(EndpointClient&& other) noexcept
{
    // Without this test a self-assignment would close its own connection.
    if (this != &other)
    {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_peerProcessId = std::exchange(other.m_peerProcessId, 0);
        m_lastSequence = other.m_lastSequence;
        m_input = std::move(other.m_input);
    }
    return *this;
}

EndpointClient::~EndpointClient()
{
    Close();
}

// Unread input goes too, since half a frame from the old connection would shift the reading of the
// next one. m_lastSequence is kept, so numbers run on across reconnects.
void EndpointClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_peerProcessId = 0;
    m_input.clear();
}

bool EndpointClient::Connect(const std::string& path, std::chrono::milliseconds timeout)
{
    // The old connection ends first, so a failed Connect leaves the client unconnected.
    Close();
    const int fd = ConnectUnixSocket(path, timeout);
    if (fd < 0)
        return false;
    const std::optional<EndpointPeer> peer = PeerOfSocket(fd);
    // The descriptor is stored after this check, so IsConnected is not true for a listener that
    // was refused.
    if (!peer || !IsSameUser(*peer))
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_peerProcessId = peer->processId;
    return true;
}

bool EndpointClient::StillConnected()
{
    if (m_fd < 0)
        return false;
    pollfd watch{m_fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&watch, 1, 0);
    while (ready < 0 && errno == EINTR);
    // Nothing to report, or a failed poll, is no proof of an end and counts as still open.
    if (ready <= 0)
        return true;
    bool closed = (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    // POLLIN alone may mean bytes or the end of the stream. Peeking one byte tells them apart, as
    // a result of 0 is the end, and leaves the byte for AwaitFrame.
    if (!closed && (watch.revents & POLLIN) != 0)
    {
        char byte = 0;
        const ssize_t got = ::recv(m_fd, &byte, 1, MSG_PEEK);
        closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    if (closed)
        Close();
    return !closed;
}

bool EndpointClient::Write(const std::string& frame, std::chrono::steady_clock::time_point deadline)
{
    if (m_fd < 0)
        return false;
    if (WriteAllBefore(m_fd, frame, deadline))
        return true;
    // Part of a frame may be out: nothing after it could be read right, so the connection ends.
    Close();
    return false;
}

// No reply comes back for a post, so true means that the frame was written, not that it was
// handled. Encoding can be dereferenced unchecked because it fails for data and answer frames
// alone.
bool EndpointClient::Post(uint32_t message, int64_t wParam, int64_t lParam, std::chrono::milliseconds timeout)
{
    EndpointFrame frame;
    frame.kind = EndpointFrameKind::Post;
    frame.sequence = ++m_lastSequence;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    return Write(*EncodeEndpointFrame(frame), std::chrono::steady_clock::now() + timeout);
}

std::optional<int64_t> EndpointClient::Send(uint32_t message, int64_t wParam, int64_t lParam,
                                            std::chrono::milliseconds timeout)
{
    // With a timeout of 500 ms and a write that takes 200 ms, 300 ms remain for the reply.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    EndpointFrame frame;
    frame.kind = EndpointFrameKind::Send;
    frame.sequence = ++m_lastSequence;
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    if (!Write(*EncodeEndpointFrame(frame), deadline))
        return std::nullopt;
    return AwaitReply(frame.sequence, deadline);
}

std::optional<int64_t> EndpointClient::SendData(uint64_t code, std::string_view bytes,
                                                std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    EndpointFrame frame;
    frame.kind = EndpointFrameKind::Data;
    frame.sequence = ++m_lastSequence;
    frame.code = code;
    frame.bytes.assign(bytes);
    const std::optional<std::string> encoded = EncodeEndpointFrame(frame);
    // Bytes over the limit fail before anything is written, so the connection stays usable. The
    // sequence number is spent, which does no harm because replies are matched by equality.
    if (!encoded || !Write(*encoded, deadline))
        return std::nullopt;
    return AwaitReply(frame.sequence, deadline);
}

std::optional<EndpointClient::Answer> EndpointClient::SendDataForAnswer(uint64_t code, std::string_view bytes,
                                                                        std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    EndpointFrame frame;
    frame.kind = EndpointFrameKind::Data;
    frame.sequence = ++m_lastSequence;
    frame.code = code;
    frame.bytes.assign(bytes);
    const std::optional<std::string> encoded = EncodeEndpointFrame(frame);
    if (!encoded || !Write(*encoded, deadline))
        return std::nullopt;
    EndpointFrame reply;
    // A plain reply with the right number has been taken from the input by now; the server did
    // handle the data, although the caller gets nothing.
    if (!AwaitFrame(frame.sequence, deadline, reply) || reply.kind != EndpointFrameKind::Answer)
        return std::nullopt;
    return Answer{reply.result, std::move(reply.bytes)};
}

// Accepts an answer frame as well as a reply, and then drops its bytes.
std::optional<int64_t> EndpointClient::AwaitReply(uint64_t sequence,
                                                  std::chrono::steady_clock::time_point deadline)
{
    EndpointFrame reply;
    if (!AwaitFrame(sequence, deadline, reply))
        return std::nullopt;
    return reply.result;
}

// Callers come here after a successful Write, so m_fd is open. Returns false on a timeout with the
// connection and any partial frame kept, and on a broken stream with the connection closed.
bool EndpointClient::AwaitFrame(uint64_t sequence, std::chrono::steady_clock::time_point deadline,
                                EndpointFrame& reply)
{
    for (;;)
    {
        // Replies to sends that timed out earlier come first; they answer nobody now.
        EndpointFrame frame;
        size_t size = 0;
        // Parsing comes before polling because one recv may have brought several frames; poll
        // would wait for bytes that are already in m_input.
        const FrameParseResult parsed = ParseEndpointFrame(m_input, frame, size);
        if (parsed == FrameParseResult::Malformed ||
            (parsed == FrameParseResult::Complete && frame.kind != EndpointFrameKind::Reply &&
             frame.kind != EndpointFrameKind::Answer))
        {
            Close();
            return false;
        }
        if (parsed == FrameParseResult::Complete)
        {
            m_input.erase(0, size);
            // If send 5 timed out and send 6 is waiting, reply 5 is erased and passed over here,
            // and the loop goes on to reply 6.
            if (frame.sequence == sequence)
            {
                reply = std::move(frame);
                return true;
            }
            continue;
        }

        pollfd watch{m_fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
        {
            Close();
            return false;
        }
        m_input.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace platform

/*
 * Connects Unix-domain stream sockets with a bounded wait, reads who is at the other end, and
 * writes under a deadline. ConnectUnixSocket gives its caller a non-blocking descriptor to own,
 * and WriteAllBefore waits in poll when a socket takes no more bytes. MillisecondsUntil works out
 * the time left anew for each of those waits, so retries do not add up beyond the deadline.
 */
#include "platform/endpoint_socket.h"

#include "platform/endpoint_address.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

bool IsSameUser(const EndpointPeer& peer)
{
    return peer.userId == ::geteuid();
}

std::optional<EndpointPeer> PeerOfSocket(int fd)
{
    ucred credentials;
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    EndpointPeer peer;
    peer.processId = credentials.pid;
    peer.userId = credentials.uid;
    peer.groupId = credentials.gid;
    return peer;
}

int ConnectUnixSocket(std::string_view path, std::chrono::milliseconds timeout)
{
    // Must come before the memcpy below: sun_path is a fixed array.
    if (!FitsSocketAddress(path))
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A connect to a listener whose backlog is full blocks; the send timeout bounds that wait.
    const auto bounded = std::max(timeout, std::chrono::milliseconds(1));
    // SO_SNDTIMEO reads zero as no limit, hence the minimum of 1 ms above. 2500 ms becomes 2 s and
    // 500000 us.
    timeval limit;
    limit.tv_sec = static_cast<time_t>(bounded.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((bounded.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    // Non-blocking mode is set only now, because the send timeout bounds a blocking connect alone.
    if (result != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
    {
        // close may overwrite errno, which the caller reads.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up, so 0.4 ms left gives 1 and poll still waits instead of reporting a time-out
    // early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

bool WriteAllBefore(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0)
        {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd watch{fd, POLLOUT, 0};
        const int ready = ::poll(&watch, 1, MillisecondsUntil(deadline));
        if (ready == 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

} // namespace platform

#pragma once

// The Unix-domain socket calls that the endpoint server and client share: connecting with a
// bounded wait, the identity of the process at the other end, and writing with a deadline.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform
{

// Who is at the other end of a connection, as the system vouches for it (SO_PEERCRED), and a
// number that tells the connections of one server apart (descriptor numbers are reused; these
// are not).
struct EndpointPeer
{
    uint64_t connectionId = 0;
    pid_t processId = 0;
    uid_t userId = 0;
    gid_t groupId = 0;
};

// The check every endpoint applies unless told otherwise: the peer runs as our user.
bool IsSameUser(const EndpointPeer& peer);

// The system's record of the peer of a connected socket; empty when it cannot be read.
std::optional<EndpointPeer> PeerOfSocket(int fd);

// Connects to the socket at `path`, waiting at most `timeout` for a busy listener. Returns a
// non-blocking, close-on-exec descriptor, or -1 with errno set.
int ConnectUnixSocket(std::string_view path, std::chrono::milliseconds timeout);

// Writes all of `bytes` to a non-blocking socket before `deadline`, never raising SIGPIPE.
// Returns false when the peer is gone, on an error, or when the deadline passed first; part of
// the bytes may then have been written.
bool WriteAllBefore(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

// Milliseconds left until `deadline`, for poll: at least 0, and at most what an int holds.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

} // namespace platform

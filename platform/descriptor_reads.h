#pragma once

// Reading bytes at a position of a file descriptor whole: pread(2) may give fewer bytes than
// asked and may be interrupted by a signal.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace platform
{

// Reads from `offset` until `length` bytes are in or the file ends, retrying short reads and
// EINTR. The bytes read (fewer than `length` only at the end of the file), or -1 on any other
// failure (errno set).
ssize_t ReadAllAt(int fd, void* into, std::size_t length, std::uint64_t offset);

} // namespace platform

#pragma once

// Writing bytes through a file descriptor whole: write(2) may take fewer bytes than it is given
// and may be interrupted by a signal.

#include <string_view>

namespace platform
{

// Writes every byte, retrying short writes and EINTR. False on any other failure (errno set).
bool WriteAll(int fd, std::string_view bytes);

} // namespace platform

/*
 * Calls write(2) until the view is empty, cutting what was taken off its front so that a short
 * write resumes at the next byte.
 */
#include "platform/descriptor_writes.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform
{

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace platform

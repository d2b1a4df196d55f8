#include "platform/descriptor_reads.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace platform
{

ssize_t ReadAllAt(int fd, void* into, std::size_t length, std::uint64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < length)
    {
        // One call reads at most about 2 GiB on Linux; smaller pieces keep the count in range.
        const ssize_t got =
            ::pread(fd, bytes + done, std::min<std::size_t>(length - done, std::size_t{1} << 30),
                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace platform

/*
 * Bounds a thread count by the process's affinity mask.
 */
#include "platform/usable_cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace platform
{

std::size_t UsableCores(std::size_t most)
{
    std::size_t cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    // A hardware count of 0 (unknown) becomes 1, and a `most` of 0 is raised to 1, because
    // std::clamp needs its bounds in order.
    return std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(most, 1));
}

} // namespace platform

#pragma once

// How many threads a piece of work may spread over.

#include <cstddef>

namespace platform
{

// The cores this process may run on (its CPU affinity, which a container or `taskset` narrows;
// the machine's cores when that cannot be read), at least 1 and at most `most`.
std::size_t UsableCores(std::size_t most);

} // namespace platform

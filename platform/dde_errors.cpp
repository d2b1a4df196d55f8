/*
 * Turns DDE status codes into report texts and format names into numbers. Both are pure functions
 * of their argument, with no table to fill or lock.
 */
#include "platform/dde_errors.h"

#include <cctype>

namespace platform
{

// The views point at string literals, so callers may keep them for as long as the program runs.
std::string_view DdeErrorText(uint32_t code)
{
    switch (code)
    {
    case DDE_NO_ERROR:
        return {};
    case DDE_ADVISE_TIMEOUT:
        return " Advise call timed out";
    case DDE_BUSY:
        return " DDE server is busy";
    case DDE_DATA_TIMEOUT:
        return " Data call timed out";
    case DDE_NOT_INITIALIZED:
        return " DDE DDL is not initialized";
    case DDE_USAGE:
        return " DDE DDL not called correctly";
    case DDE_EXECUTE_TIMEOUT:
        return " Execute command call timed out";
    case DDE_INVALID_PARAMETER:
        return " Invalid DDE parameter";
    case DDE_LOW_MEMORY:
        return " DDE out of memory error";
    case DDE_MEMORY_ERROR:
        return " DDE memory error";
    case DDE_NOT_PROCESSED:
        return " DDE call not processed by server";
    case DDE_NO_CONVERSATION:
        return " No DDE conversation established";
    case DDE_POKE_TIMEOUT:
        return " Poke call timed out";
    case DDE_POST_FAILED:
        return " DDE Post Message call failed";
    case DDE_REENTRANCY:
        return " Reentrant DDE call";
    case DDE_SERVER_DIED:
        return " DDE Server died";
    case DDE_SYSTEM_ERROR:
        return " DDE System error";
    case DDE_UNADVISE_TIMEOUT:
        return " Unadvise call timed out";
    case DDE_UNFOUND_QUEUE:
        return " Could not find DDE queue";
    default:
        return " *Unknown Error Status*";
    }
}

uint32_t RegisterDdeFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    // FNV-1a over the lower-case name: processes agree on the number without asking anyone.
    uint32_t hash = 2166136261u;
    for (const char c : name)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        hash ^= static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 16777619u;
    }
    // The remainder keeps the low 14 bits, 0 to 0x3FFF. A hash of 0x12345678 leaves 0x1678 and
    // gives 0xD678.
    return 0xC000u + hash % 0x4000u;
}

} // namespace platform

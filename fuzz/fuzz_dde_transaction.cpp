// DDE transactions arrive from other programs' endpoints (a connect, a request, a poke, the
// fetch of advise data). Whatever the bytes, the decoder reads only what is there, refuses what
// is too short for the sizes it states, and what it accepts encodes back to the same bytes.

#include "platform/dde_messages.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::DdeTransaction> transaction = platform::DecodeDdeTransaction(bytes);
    if (!transaction)
        return 0;
    if (platform::EncodeDdeTransaction(*transaction) != bytes)
        std::abort();
    return 0;
}

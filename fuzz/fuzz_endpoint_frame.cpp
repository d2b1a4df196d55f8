// Frames arrive from other processes; a bad one must close its connection, never crash.

#include "platform/endpoint_frame.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    // Read frames one after another, as a connection does with the bytes it has.
    for (;;)
    {
        platform::EndpointFrame frame;
        size_t consumed = 0;
        const auto result = platform::ParseEndpointFrame(buffer, frame, consumed);
        if (result != platform::FrameParseResult::Complete)
            return 0;
        if (consumed == 0 || consumed > buffer.size())
            std::abort();
        // A frame that was read must encode back to the bytes it came from.
        const auto encoded = platform::EncodeEndpointFrame(frame);
        if (!encoded || *encoded != buffer.substr(0, consumed))
            std::abort();
        buffer.remove_prefix(consumed);
    }
}

// The engine server's output files reach the Output window as RTF, written from the user's
// data: the conversion to text must take any bytes and always give valid UTF-8.

#include "core/rtf_text.h"
#include "core/text_conversion.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = RtfToText(bytes);
    // Valid UTF-8 comes back unchanged from the code page conversion.
    if (LooksLikeRtf(bytes) && AnsiToUtf8(text) != text)
        std::abort();
    return 0;
}

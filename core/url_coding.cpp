#include "core/url_coding.h"

#include "core/string_helpers.h"

namespace
{
// The byte of the escape "%XY" starting at `percent`, or -1 when the two characters after it are
// not both hexadecimal digits. A zero byte counts as invalid: a NUL would cut the text wherever
// it is used as a C string, so that a decoded name could match a different, shorter one.
int EscapedByte(std::string_view text, size_t percent)
{
    const int high = HexDigitValue(text[percent + 1]);
    const int low = HexDigitValue(text[percent + 2]);
    if (high < 0 || low < 0)
        return -1;
    const int byte = high * 16 + low;
    return byte == 0 ? -1 : byte;
}
} // namespace

std::string DecodeUrlComponent(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
        {
            decoded += ' ';
            continue;
        }
        if (c == '%')
        {
            // Too short to be an escape: only the "%" goes.
            if (i + 2 >= text.size())
                continue;
            const int byte = EscapedByte(text, i);
            if (byte >= 0)
            {
                decoded += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        decoded += c;
    }
    return decoded;
}

namespace
{
// Every byte except the unreserved characters as "%" and two lower-case hexadecimal digits; a
// blank as `blank` when one is given.
std::string PercentEncode(std::string_view text, const char* blank)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved)
        {
            encoded += c;
            continue;
        }
        if (c == ' ' && blank)
        {
            encoded += blank;
            continue;
        }
        encoded += '%';
        encoded += kHexDigits[byte >> 4];
        encoded += kHexDigits[byte & 0x0F];
    }
    return encoded;
}
} // namespace

std::string EncodeUrlComponent(std::string_view text)
{
    return PercentEncode(text, "+");
}

std::string EncodeUrlPathSegment(std::string_view text)
{
    return PercentEncode(text, nullptr);
}

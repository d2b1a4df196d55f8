/*
 * Converts text between UTF-8, Windows-1252 and UTF-16 by way of code points: a decoding step
 * yields one char32_t at a time, and AppendUtf8 or AppendUtf16 writes it out. DecodeUtf8 alone
 * decides what is well-formed, so IsValidUtf8 and Utf8ToWide agree on it; the first rejects the
 * text, the second puts in a replacement. AnsiToUtf8 asks IsValidUtf8 first and reinterprets the
 * bytes only when the answer is no. The path functions at the end change separators and add
 * quotes. No state is kept between calls.
 */
#include "core/text_conversion.h"

#include "core/path_helpers.h"
#include "core/string_helpers.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace
{

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Windows-1252 assigns printable characters to most of 0x80-0x9F, where Latin-1 has controls.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes the UTF-8 sequence at `index`. Returns its length, or 0 when it is ill-formed.
size_t DecodeUtf8(std::string_view text, size_t index, char32_t& codePoint)
{
    // Plain char may be signed; without the cast, bytes from 0x80 would turn negative and miss the
    // ranges below.
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byteAt(index);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    // Refuses a sequence cut off by the end of the text before its missing bytes are read.
    if (index + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const uint8_t continuation = byteAt(index + i);
        if ((continuation & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC the lead leaves 0x2, then the value
        // grows to 0x82 and to 0x20AC.
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    // The byte tests above still let some bad values through: E0 80 80 decodes to 0, below the
    // minimum 0x800, and F4 90 80 80 to 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Picks the shortest form by size alone. Surrogates are not checked here, so callers must replace
// them first, as WideToUtf8 does.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // The remaining 20 bits split into two halves of ten: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    char32_t codePoint = 0;
    for (size_t index = 0; index < text.size();)
    {
        // Runs of ASCII, the bulk of most files, 32 bytes at a time, then eight.
        uint64_t words[4] = {};
        // The mask tests the top bit of every byte at once, so byte order does not matter. The
        // length test must come first to keep memcpy inside the text, and memcpy allows any
        // alignment.
        while (index + sizeof words <= text.size() &&
               (std::memcpy(words, text.data() + index, sizeof words),
                ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0))
            index += sizeof words;
        uint64_t word = 0;
        while (index + sizeof word <= text.size() &&
               (std::memcpy(&word, text.data() + index, sizeof word), (word & 0x8080808080808080ULL) == 0))
            index += sizeof word;
        if (index >= text.size())
            break;
        // Reached with a non-ASCII byte among the next eight or with a tail shorter than eight
        // bytes; one code point is decoded, then the fast loops get another try.
        const size_t length = DecodeUtf8(text, index, codePoint);
        if (length == 0)
            return false;
        index += length;
    }
    return true;
}

std::string AnsiToUtf8(std::string_view text)
{
    // Windows-1252 bytes that happen to form valid UTF-8 are therefore kept: C3 A9 stays U+00E9
    // and does not become two characters.
    if (IsValidUtf8(text))
        return std::string(text);
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    for (const char c : text)
    {
        const auto byte = static_cast<uint8_t>(c);
        // Outside this range the byte value already is the code point: 0xE9 is written as C3 A9,
        // while 0x80 becomes U+20AC through the table.
        if (byte >= 0x80 && byte <= 0x9F)
            AppendUtf8(result, kWindows1252High[byte - 0x80]);
        else
            AppendUtf8(result, byte);
    }
    return result;
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size();)
    {
        char32_t codePoint = 0;
        size_t length = DecodeUtf8(text, index, codePoint);
        if (length == 0)
        {
            // A failed decode may leave a partial value in codePoint, so it is overwritten.
            // Stepping a single byte keeps the valid text that follows: E2 82 41 gives two
            // replacements and then "A".
            codePoint = kReplacementCharacter;
            length = 1;
        }
        // Only a real zero byte ends the text; the overlong form C0 80 has already become two
        // replacements.
        if (codePoint == 0)
            break;
        AppendUtf16(result, codePoint);
        index += length;
    }
    return result;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index)
    {
        char32_t codePoint = text[index];
        if (codePoint == 0)
            break;
        // The index test guards the look-ahead, so a high surrogate at the very end falls through
        // to the replacement branch.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && index + 1 < text.size() &&
            text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF)
        {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            // Steps over the low surrogate, which the next round would otherwise take for an
            // unpaired one.
            ++index;
        }
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        {
            codePoint = kReplacementCharacter;
        }
        AppendUtf8(result, codePoint);
    }
    return result;
}

std::string ToForwardSlashes(std::string_view path)
{
    return ReplaceChar(path, '\\', '/');
}

std::string MakeScriptPath(std::string_view folder, std::string_view fileName, std::string_view quote)
{
    // Converting after the join also catches a backslash that the join itself may put in.
    const std::string path = ToForwardSlashes(CombinePath(folder, fileName));
    if (path.empty() || quote.empty())
        return path;
    return "'" + path + "'";
}

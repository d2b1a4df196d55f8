/*
 * Walks two UTF-8 texts in step, one decoded and folded character at a time, and decides at the
 * first pair that differs. Next_Character advances the pointer and the count of bytes left
 * together and gives 0 both at the terminator and when the count is spent. Fold turns no other
 * character into 0, so the three public functions can take a folded 0 as the end of a text.
 * Nothing is allocated or kept between calls.
 */
#include "sheet/model/sorting/text_compare.h"

#include <cstdint>

namespace
{

// The next character of a UTF-8 text at `text` (of which `left` bytes may be read) as a code
// point, advancing both; 0 at the end. A byte that starts no valid character is taken alone.
uint32_t Next_Character(const unsigned char*& text, std::size_t& left)
{
    if (left == 0 || *text == 0)
        return 0;
    const unsigned char lead = *text;
    int length = 0;
    uint32_t point = 0;
    if (lead < 0x80)
    {
        ++text;
        --left;
        return lead;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes, and leads
    // above 0xF4 because they would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        point = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        point = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        point = lead & 0x07u;
    }
    else
    {
        ++text;
        --left;
        return lead;
    }
    for (int i = 1; i < length; ++i)
    {
        // A terminator is no continuation byte, so a character broken off by the end of the text
        // stops here and nothing behind the terminator is read.
        if (static_cast<std::size_t>(i) >= left || (text[i] & 0xC0) != 0x80)
        {
            ++text;
            --left;
            return lead;
        }
        point = (point << 6) | (text[i] & 0x3Fu);
    }
    // Smallest code point for each length, indexed by length. The bytes E0 80 AF give 0x2F, below
    // 0x800, so E0 is taken alone instead of passing as a slash.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    {
        ++text;
        --left;
        return lead;
    }
    text += length;
    left -= static_cast<std::size_t>(length);
    return point;
}

uint32_t Fold(uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    // Capitals here lie 32 below their small letters. 0xD7 (×) is skipped because adding 32 would
    // make it equal to 0xF7 (÷).
    if (c <= 0xDE && c != 0xD7)
        return c + 32;
    switch (c)
    {
    case 0x160: // Š
    case 0x152: // Œ
    case 0x17D: // Ž
        return c + 1;
    case 0x178: // Ÿ
        return 0xFF;
    default:
        return c;
    }
}

} // namespace

int Compare_Folded_Text(const char* a, const char* b, std::size_t limit)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    std::size_t x_left = limit;
    std::size_t y_left = limit;
    for (;;)
    {
        // An ended text gives 0, less than any character, so a text sorts before its own
        // extensions: "Ab" against "abc" ties twice, then 0 against 'c' returns -1.
        const uint32_t p = Fold(Next_Character(x, x_left));
        const uint32_t q = Fold(Next_Character(y, y_left));
        if (p != q)
            return p < q ? -1 : 1;
        if (p == 0)
            return 0;
    }
}

int Same_Folded_Start(const char* a, const char* b, std::size_t characters)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    // The largest count means no byte limit; the terminators end the texts.
    std::size_t x_left = static_cast<std::size_t>(-1);
    std::size_t y_left = static_cast<std::size_t>(-1);
    for (std::size_t i = 0; i < characters; ++i)
    {
        const uint32_t p = Fold(Next_Character(x, x_left));
        const uint32_t q = Fold(Next_Character(y, y_left));
        if (p != q)
            return 0;
        if (p == 0)
            return 1;
    }
    return 1;
}

const char* Find_No_Case(const char* text, const char* string)
{
    if (!text || !string || !string[0])
        return nullptr;
    const auto* whole = reinterpret_cast<const unsigned char*>(string);
    for (const auto* at = reinterpret_cast<const unsigned char*>(text); *at;)
    {
        // Walk both side by side: the string must end before the text differs or ends.
        const unsigned char* x = at;
        const unsigned char* y = whole;
        std::size_t x_left = static_cast<std::size_t>(-1);
        std::size_t y_left = static_cast<std::size_t>(-1);
        for (;;)
        {
            // The string is read before the text, so a match that reaches the very end of the text
            // is still found: "BC" in "abc" ends here before the text's terminator is compared.
            const uint32_t q = Fold(Next_Character(y, y_left));
            if (q == 0)
                return reinterpret_cast<const char*>(at);
            if (Fold(Next_Character(x, x_left)) != q)
                break;
        }
        // Steps over a whole character, not a byte, so the next try cannot begin inside one.
        std::size_t left = static_cast<std::size_t>(-1);
        Next_Character(at, left);
    }
    return nullptr;
}

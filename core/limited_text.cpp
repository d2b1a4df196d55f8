/*
 * Counts the characters of UTF-8 text and throws CQXException when a text exceeds its limit.
 */
#include "core/limited_text.h"

#include "core/exceptions.h"
#include "core/format_string.h"

std::size_t CountCharacters(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
    {
        // Bytes of the form 10xxxxxx continue a character and are skipped, so the two bytes 0xC3
        // 0xA9 count once.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

void CheckTextLimit(std::string_view text, std::size_t maxCharacters, std::string_view description)
{
    // Every character takes at least one byte, so a short text needs no count.
    if (text.size() <= maxCharacters || CountCharacters(text) <= maxCharacters)
        return;
    // A string_view need not end with a NUL, which "%s" relies on, hence the copy.
    const std::string what(description);
    throw CQXException(FormatString("The %s is longer than %ld characters.", what.c_str(),
                                    static_cast<long>(maxCharacters)));
}

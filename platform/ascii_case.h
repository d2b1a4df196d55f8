#pragma once

// Names that the program's peers and files compare without regard to case (URL schemes, DDE
// topics, the words of the design guess) are ASCII words: only A-Z and a-z are folded, whatever
// the user's locale, so that a byte of a UTF-8 name never compares equal to another.

#include <cstddef>
#include <string_view>

namespace platform
{

constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

} // namespace platform

/*
 * Formats printf-style into a std::string, the variadic form passing its arguments on to the
 * va_list form.
 */
#include "core/format_string.h"

#include <cstdio>
#include <cstring>

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = FormatStringV(format, arguments);
    va_end(arguments);
    return result;
}

std::string FormatStringV(const char* format, va_list arguments)
{
    // Two passes: measure, then format into a buffer of exactly that size.
    va_list measuring;
    // Measuring uses up the list it reads, so it works on a copy and leaves the original for the
    // second pass.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0)
        return std::string();

    std::string result(static_cast<size_t>(length), '\0');
    // The extra byte is the string's own terminator, where vsnprintf puts its NUL.
    std::vsnprintf(result.data(), result.size() + 1, format, arguments);
    result.resize(std::strlen(result.c_str()));
    return result;
}

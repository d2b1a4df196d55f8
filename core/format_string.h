#pragma once

// printf-style formatting into a std::string ("%ld"/"%d" for 32-bit integers, "%.12g" for
// doubles, "%s" for texts, "%c" for characters).

#include <cstdarg>
#include <string>

// The text is cut at its first NUL (a "%c" of NUL ends it there). A format that the C library
// cannot measure gives the empty string.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

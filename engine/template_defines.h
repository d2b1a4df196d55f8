#pragma once

// Builders of "#define" lines. Script builders concatenate their results in front of a template;
// each result is one complete line ending with a line feed, or the empty text when the define is
// to stay undefined (an undefined placeholder expands to nothing and is false in a condition).
//
// A value is data: the template processor inserts it as it stands and never looks into it for
// placeholders or directives. A value that needs the value of another define is made by the
// builder from the same C++ values. A line feed inside a value is written as
// kDefineStoredLineFeed, so a value never ends its "#define" line; a value that already holds
// that character is refused (CTemplateException), since it could not be read back.

#include <string>

// How a line feed inside a define value is stored in its "#define" line: the unit separator,
// which no script text holds (names reach values only through the string forms, which escape or
// refuse control characters).
inline constexpr char kDefineStoredLineFeed = '\x1f';

// "#define <name> <value>\n".
std::string MakeDefine(const std::string& name, const std::string& value);

// "#define <name> <name>\n" when the flag is set (the name is a true condition value); otherwise
// the empty text.
std::string MakeDefineFlag(const std::string& name, bool flag);

// The define with valueWhenTrue when the condition holds, else with valueWhenFalse; the empty
// text when the condition fails and valueWhenFalse is empty.
std::string MakeDefineChoice(const std::string& name, bool condition, const std::string& valueWhenTrue,
                             const std::string& valueWhenFalse);

// The define with a printf-style formatted value.
std::string MakeDefineFormat(const std::string& name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "#define <name> <integer>\n" ("%d").
std::string MakeDefineInt(const std::string& name, int value);

// "#define <name> <value>\n" with the value as "%.12g".
std::string MakeDefineReal(const std::string& name, double value);

// The define with table[index] when 0 <= index < count; otherwise the empty text.
std::string MakeDefineIndexed(const std::string& name, int index, const char* const table[], int count);

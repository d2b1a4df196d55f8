#pragma once

// Builders of "#define" lines. Script builders concatenate their results in front of a template;
// each result is one complete line ending with a line feed, or the empty text when the define is
// to stay undefined (an undefined placeholder expands to nothing and is false in a condition).

#include <string>

// "#define <name> <value>\n".
std::string MakeDefine(const std::string& name, const std::string& value);

// "#define <name> <name>\n" when the flag is set (the name is a true condition value); otherwise
// the empty text.
std::string MakeDefineFlag(const std::string& name, bool flag);

// The define with valueWhenTrue when the condition holds, else with valueWhenFalse; the empty
// text when the condition fails and valueWhenFalse is empty.
std::string MakeDefineChoice(const std::string& name, bool condition, const std::string& valueWhenTrue,
                             const std::string& valueWhenFalse);

// The define with a printf-style formatted value. A format without conversions defines a value
// that holds placeholders, such as "_sub<Trait>", expanded wherever the define is used.
std::string MakeDefineFormat(const std::string& name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "#define <name> <integer>\n" ("%d").
std::string MakeDefineInt(const std::string& name, int value);

// "#define <name> <value>\n" with the value as "%.12g".
std::string MakeDefineReal(const std::string& name, double value);

// The define with table[index] when 0 <= index < count; otherwise the empty text.
std::string MakeDefineIndexed(const std::string& name, int index, const char* const table[], int count);

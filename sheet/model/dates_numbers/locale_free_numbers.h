#pragma once

// Writing and reading doubles the way printf and strtod do in the C locale, whatever locale the
// process runs under (the GUI toolkit sets it from the environment).

#include <charconv>
#include <string>

// The text of printf's "%.<precision>g", "%.<precision>e" or "%.<precision>f" in the C locale;
// a negative precision means printf's default of 6.
std::string Format_Double(double value, std::chars_format form, int precision);

// "%.<precision>g" (precision 1 to 15) of a value whose shortest text has at most `precision`
// significant digits, made from those digits: rounding the value to the precision gives them,
// since for a precision of at most 15 the step between such numbers is far wider than the
// value's distance to its shortest text. Writes into `out` (room for 40 characters) and returns
// the end, or null when the value has no such text (zero among them): the caller then formats
// it the general way. Format_Double takes this path first.
char* General_From_Short_Decimal(char* out, double value, int precision);

// Reads a number from the start of text as strtod does in the C locale: leading white space,
// an optional sign, digits with an optional '.' and exponent, "inf" and "nan". Returns the
// number of characters read (0 when there is no number); out_of_range is set when the
// number does not fit a double.
size_t Parse_Double(const char* text, double* value, bool* out_of_range);

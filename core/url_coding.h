#pragma once

// Query-value decoding for addresses that the program's own pages submit back to it.

#include <string>
#include <string_view>

// The text with each "+" turned into a blank and each "%" followed by two hexadecimal digits
// ("0"-"9", "a"-"f", "A"-"F") turned into the byte they give. A "%" that is not followed by
// two hexadecimal digits, and a "%00", are kept as they stand, so the result never holds a NUL
// and never loses characters. All other characters are copied.
std::string DecodeUrlComponent(std::string_view text);

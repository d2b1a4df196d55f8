#pragma once

// Query-value coding: decoding for addresses that the program's own pages submit back to it,
// encoding for the query pairs of requests the program sends and for the folder and file names
// of links in the program's pages.

#include <string>
#include <string_view>

// The text with each "+" turned into a blank and each "%" followed by two hexadecimal digits
// ("0"-"9", "a"-"f", "A"-"F") turned into the byte they give. A "%" with fewer than two
// characters after it is dropped ("c%4" gives "c4"). A "%" followed by two characters that are
// not both hexadecimal digits, and a "%00", are kept as they stand, so the result never holds a
// NUL. All other characters are copied.
std::string DecodeUrlComponent(std::string_view text);

// The text with each blank written "+" and every other byte except the unreserved characters
// "A"-"Z", "a"-"z", "0"-"9", "-", "_", "." and "~" written as "%" and two lower-case hexadecimal
// digits ("a b/c" gives "a+b%2fc"), so that a name or value can hold "&", "=", "+", "%" or a blank
// without changing the query it goes into. DecodeUrlComponent gives the text back unless it holds
// a NUL.
std::string EncodeUrlComponent(std::string_view text);

// One folder or file name of a relative link: the bytes EncodeUrlComponent encodes, with a blank
// written "%20" ("Site #1" gives "Site%20%231"), so that "#", "?", "%" or "/" in a name stay part
// of the path the link names.
std::string EncodeUrlPathSegment(std::string_view text);

#pragma once

// The pieces the text writer is made of: one logical line written wrapped at a width, and a
// text copied for a single-quoted literal.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Writes one logical line, each piece ended by CR LF. An empty text writes nothing. A width of
// 0 or less, or one not smaller than the text, writes the text whole; otherwise the text goes
// in pieces of at most `width` bytes, a full piece with more text behind it cut after its last
// separator: a comma with `commas`, else a tab with `tabs`, else a blank (a piece without one
// is cut at the width, never inside a UTF-8 character). 1 when every write succeeded.
int WriteWrappedLine(std::string_view text, int32_t width, int16_t commas, int16_t tabs, FILE* file);

// Appends the text to `destination` with every single quotation mark doubled and control
// characters (bytes below 0x20) dropped; characters beyond ASCII are kept whole. At most
// `limit` source characters are taken and the output stops once `limit` characters are
// written.
void Double_Single_Quotes(std::string* destination, const char* text, int32_t limit);

// The number of UTF-8 characters of a text (a byte that starts no character counts as one).
int32_t Text_Characters(std::string_view text);

// The text cut to at most `characters` UTF-8 characters (a view into the same text).
std::string_view First_Text_Characters(std::string_view text, int32_t characters);

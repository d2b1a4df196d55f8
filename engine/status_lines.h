#pragma once

// Status lines: the engine's answers to the status and echo requests (message 9013). A line is an
// at sign, a code with its trailing blank, and the code's arguments, which follow the first "="
// after the code. Lines that the program does not know, that lack their arguments, or that need a
// project (of a kind) that is not open are ignored.

#include <cstddef>
#include <string>
#include <string_view>

// Acts on one status line (codes "qld ", "qic ", "qxe ", "qxp ", "qxr ", "qxg ", "qxst ", "qxsb ",
// "qxgd ", "qxel ", "qxqa ", "qxqr ", "qxqb ", "qxqc ", "qxlo ").
void OnEngineStatusLine(std::string_view line);

// The text between the next two single quotes at or after `position`; `position` becomes the index
// of the closing quote. Without such a pair: the empty text, and `position` becomes 0.
std::string ExtractQuotedField(std::string_view text, std::size_t& position);

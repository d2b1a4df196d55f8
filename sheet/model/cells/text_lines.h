#pragma once

// Cutting a text buffer into lines for the text import. A line ends at LF, at CR LF and at a
// lone CR, wherever they occur in the buffer and however they are mixed, so the same text gives
// the same lines whichever of them it uses; the CR LF pair is one line end.

#include <cstddef>

// With a buffer, starts on that buffer of `length` bytes and returns its first line; with null,
// continues where the last call stopped. Returns the start of the line (inside the buffer) and
// its length without the line end in *line_length, or null at the end of the buffer. A last
// line without a line end is returned as it is; a buffer that ends with a line end gives no
// empty line after it. One buffer at a time: the position is module state.
const char* Next_Text_Line(const char* buffer, std::size_t length, std::size_t* line_length);

#pragma once

// The text selection inside the cell being edited when a clipboard command (cut, copy, paste)
// arrived: the command leaves the edit first, and a paste of one item then splices the item into
// the cell's text in place of the selected characters.

#include <cstdint>
#include <string>

// Start and end of the selection, in characters of the edited text (start == end: none).
void Set_Cell_Edit_Selection(int32_t start, int32_t end);
// The selection recorded by the last clipboard command; either may be null.
void Get_Cell_Edit_Selection(int32_t* start, int32_t* end);

// The UTF-8 text with the characters [start, end) replaced by `item`; positions are counted as
// the grid's editor counts them (a character beyond the basic plane counts two) and held to the
// text. The result is cut to `limit` characters when limit > 0, never inside a character.
std::string Splice_Edit_Selection(const std::string& text, int32_t start, int32_t end,
                                  const std::string& item, int32_t limit);

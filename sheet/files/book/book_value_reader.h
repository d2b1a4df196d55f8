#pragma once

// The values of a column block (book_format.h) read into a Column's value chain, which must
// already hold `count` nodes: by the column reader while it reads a record, and by the loading
// of a view-only page from the values' offset in the file. Each returns false when the bytes
// are not there; what was read by then stays.

#include "sheet/files/book/book_source.h"

#include <cstdint>
#include <string>

struct Column;

// Doubles; one that is missing against `file_missing` becomes the standard missing value.
bool Read_Number_Values(Book_Source& source, Column* column, int64_t count, double file_missing);

// Short texts, 90 characters kept. `warning` receives "Text column truncated" for a longer
// one and "Text column length exceeds specified maximum" for one beyond `declared_longest`
// (below 0: not checked). The longest text read is stored in the column (nlevels).
bool Read_Text_Values(Book_Source& source, Column* column, int64_t count, int32_t declared_longest,
                      std::string* warning);

// Long texts, each allocated to its length up to the long-text limit. 0 when read, 1 when the
// bytes are not there, 2 for a negative length. Warnings as Part of the text limits: "Text
// column truncated at %li characters", "Text column length exceeds specified maximum for
// column" (raising the declared longest).
int Read_Long_Text_Values(Book_Source& source, Column* column, int64_t count, int32_t* declared_longest,
                          std::string* warning);

// Factor codes of `width` bits for `codes` codes (L'): a code of 0 or above L' is missing
// (the column's sheet's missing value), any other the level number.
bool Read_Factor_Code_Values(Book_Source& source, Column* column, int width, int64_t count, int64_t codes);

// The bytes the codes of `count` values take at a width.
int64_t Factor_Code_Bytes(int width, int64_t count);

// The code of row `row` from the code bytes (`bytes` from the row's byte on) at a width.
uint32_t Unpack_Factor_Code(const unsigned char* bytes, int width, int64_t row, bool swapped);

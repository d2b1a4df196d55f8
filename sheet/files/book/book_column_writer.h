#pragma once

// The column block of the book file: REC_COLUMN_START, the column's settings, its values by
// column type, its colours and dates, and REC_COLUMN_END (book_format.h). The section writers
// return 0 when written (or when there is nothing to write) and 1 on a failed write.

#include "sheet/files/book/book_page_layout.h"
#include "sheet/files/book/book_sink.h"

#include <cstdint>

struct Column;

// Writes the block of `column`, the `number`-th column written on its page (1-based), with the
// rows the layout keeps. The settings the block normalises (format, width, justification, a
// time column's date base, decimals above 18, filled empty labels, the longest text) are stored
// back into the Column.
int Write_Column_Block(Book_Sink& sink, Column* column, int32_t number, const Book_Page_Layout& layout);

int Write_Conditional_Colours(Book_Sink& sink, const Column* column);
int Write_Column_Bounds(Book_Sink& sink, const Column* column);
int Write_Colour_Scale(Book_Sink& sink, const Column* column);
int Write_Column_Created(Book_Sink& sink, const Column* column);
int Write_Book_Cell_Colours(Book_Sink& sink, const Column* column, const Book_Page_Layout& layout);

#pragma once

// The column records of the single-sheet file (sheet_file_format.h): the heading fields of each
// version, the type part by column type, and the restriction column. The writer settles each
// Column's display settings first (stored back into the Column): width 2..91, justification
// 0..3, text columns in the text format, a format outside 1..5 general, decimals -1..18, the
// factor counts of the level list, and a date column of the workbook base that holds times of
// day only put in the engine base.

#include "sheet/files/book/book_page_layout.h"
#include "sheet/files/book/book_sink.h"

#include <cstdint>

struct Column;
struct Sheet;

// Settles the Column's settings as above.
void Settle_Column_For_File(Column* column);

// One column record of a file of `version` (1 to 3). 0 written; 1 at the first failed write.
int Write_Column_Record(Book_Sink& sink, Column* column, int version, const Book_Page_Layout& layout);

// The restriction column: one int32 per written row, 1 restricted, 0 not. 0 written; 1 failed.
int Write_Restriction_Record(Book_Sink& sink, Sheet* sheet, int version, const Book_Page_Layout& layout);

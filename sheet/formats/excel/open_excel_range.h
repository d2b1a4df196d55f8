#pragma once

// The check the Excel readers make before they read a range: is it already open in another
// sheet read from the same file and worksheet? Saving either sheet back could then overwrite
// the other's cells.

#include "sheet/model/records/sheet_types.h"

struct Sheet;

// The window of the first open sheet (not `skip`, not closing, read from a spreadsheet file or
// linked by DDE) whose source is the file (null: the book named in square brackets at the start
// of `book_and_sheet`) and the worksheet of `book_and_sheet` ("[book]sheet" in the Excel style,
// the worksheet name alone otherwise), and whose cell range shares a cell with `range`. Style 1
// (Excel) ranges are "A1:C10" or "R1C1:R10C3"; style 0 (Lotus and Quattro) ones "A1..C10".
// Null when there is none.
Toolkit_Window Find_Open_Excel_Range(const Sheet* skip, int style, const char* file,
                                     const char* book_and_sheet, const char* range);

#pragma once

// Turns the cells of a worksheet into spreadsheet data, for both Excel readers: the heading
// row and the data rows, without blank rows; the type of each column (variate, text, long text,
// factor, date) from its cells, the markers of its heading and its heading's note; the
// program's own "$Analysis$" column; a new vector sheet, or the columns added to a given one.
//
// The grid is read twice, row by row: once for the types, once for the values, every column's
// value chain written in row order as it goes.

#include <cstdint>

class Excel_Cell_Store;
struct Excel_Import_Selection;
struct Sheet;

// target: the sheet to add to (null: a new sheet); selection: the worksheet and range read
// (null: the whole store); excel_version 2, 4, 5, 7 or 12; file_type 12 (Excel 2-97) or 73
// (xlsx). 1 when a sheet was made or extended (it becomes the current sheet); 0 on failure,
// after the message. Uses the comment table and the date system installed for the read.
int Cells_To_Columns(Sheet* target, Excel_Import_Selection* selection, const char* path,
                     int32_t excel_version, const Excel_Cell_Store& store, int32_t file_type);

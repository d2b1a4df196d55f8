#pragma once

// Sparse cell colours: each Column keeps its coloured cells as an array sorted by row, at most
// one entry per row, in a child block of the Column with room for colour_count + 1 entries.

#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"

struct Cell_Colour
{
    int32_t row;
    int32_t text_colour;
    int32_t background;
};

// The entry of that row, or null.
Cell_Colour* Find_Cell_Colour(Column* column, int32_t row);

// Sets one cell's colours, recording undo unless record_undo is 0 (rows given back by undo come
// with their colours). 1 done; 0 for a bad column or row or no memory (the column then loses its
// colours).
int Set_Cell_Colour(Column* column, int32_t row, int32_t text_colour, int32_t background,
                    int16_t record_undo = 1);

// Removes one cell's colours with undo. 1 when removed or when the column has none; 0 when the
// row has no entry or is out of range.
int Remove_Cell_Colour(Column* column, int32_t row);

// After count rows were inserted at from_row: entries at or below it move down by count.
void Shift_Cell_Colour_Rows(Sheet* sheet, int32_t from_row, int32_t count);

// After a row was deleted: its entries go (with undo unless record_undo is 0: a block of rows
// deleted keeps them in its own entry) and the entries below move up by one.
void Delete_Cell_Colour_Row(Sheet* sheet, int32_t row, int16_t record_undo = 1);

// Each column's entry at from_row is set again at to_row.
void Copy_Cell_Colour_Row(Sheet* sheet, int32_t from_row, int32_t to_row);

// Removes every cell colour and column colour of the sheet, the row-label column included, each
// recorded for undo, and redraws the grid list unless it is not ready. 1 done; 0 when a column's
// colour count had no array behind it (that column is cleared too).
int Clear_Cell_Colours(Sheet* sheet);

// After the rows were permuted (order[i] is the old row now at place i, row_count entries):
// every entry of the columns after the row-label column moves to its row's new place, without
// undo. work (row_count entries, or null) receives the new place of each old row. An order
// value outside the rows leaves every entry where it was.
void Reorder_Cell_Colour_Rows(Sheet* sheet, const int32_t* order, int32_t* work);

// has_cell_colours = some column holds an entry.
void Update_Has_Cell_Colours(Sheet* sheet);

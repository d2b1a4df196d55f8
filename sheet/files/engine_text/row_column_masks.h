#pragma once

// Keep-masks: which columns and rows of a sheet a writer writes. A column mask has one entry
// per data column (position 1 first), a row mask one per row (row 0 first); an entry is 1 to
// write, 0 to leave out, and the entry after the last holds how many are written. Both are
// child blocks of the Sheet, freed with Free_Row_Column_Masks (or with the sheet).

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// With drop_empty 1: marks the empty columns and rows and makes masks that leave them out;
// nothing is made (the masks stay null and the caller writes everything) when no row is empty
// and no column is empty (or the sheet has no columns), or when either mask address is null.
// With drop_empty 0: masks of the sheet's selection: none selected keeps everything (both
// addresses needed), a cell range keeps its columns and rows, selected columns keep those
// columns and every row, selected rows keep every column and those rows; column_mask may then
// be null where only the rows matter. 1 when masks were made; 0 when none were (a bad sheet,
// a missing address, nothing to drop or failed memory).
int Get_Row_Column_Masks(Sheet* sheet, int32_t** column_mask, int32_t** row_mask, int16_t drop_empty);

// A row mask that keeps every row that is not restricted and, when column_mask is not null, a
// column mask that keeps every column. 1 when made, 0 for a bad sheet or failed memory.
int Get_Unrestricted_Row_Mask(Sheet* sheet, int32_t** column_mask, int32_t** row_mask);

// Frees whichever masks exist and sets both pointers to null; null addresses are ignored.
void Free_Row_Column_Masks(int32_t** column_mask, int32_t** row_mask);

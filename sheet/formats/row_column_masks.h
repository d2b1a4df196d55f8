#pragma once

// Which rows and columns a writer of a foreign format writes: the keep-masks of a sheet.

#include <cstdint>
#include <vector>

struct Sheet;

enum Mask_Mode : int
{
    MASKS_OF_SELECTION = 0, // the current selection
    MASKS_WITHOUT_EMPTY = 1, // every row and column that holds data
};

// Fills the keep-masks: one entry per column after the row-label column (entry k for position
// k + 1) and one per row, 1 = keep, each followed by the number kept. With the selection: no
// selection keeps everything; a cell range its columns and rows; selected columns those columns
// and every row; selected rows those rows and every column. Without empty ones: the columns and
// rows that hold data, and no masks at all (both left empty) when nothing is empty. A dead
// sheet gives empty masks too.
void Get_Row_Column_Masks(Sheet* sheet, std::vector<int32_t>* column_mask, std::vector<int32_t>* row_mask,
                          int mode);

#pragma once

// The rows of a sheet that a reader or a new-sheet request has filled with columns: one Row_Record
// per row and the numbers 1, 2, ... in the row-label column.

#include "sheet/model/records/sheet_record.h"

// Builds the Row_Record chain for the sheet's row count (positions from 0, unrestricted,
// unselected, marked, the sheet's row colour, the font height plus 6) and gives the row-label
// column (the sheet's first column) the values 1 to the row count, position 0, no decimals and a
// width that fits the largest number. 1 on success; 0 for a sheet without rows or when memory
// runs out. A chain the sheet already has is left as it is (1).
int Create_Row_Index(Sheet* sheet);

#pragma once

// The selected marks of rows, and the short history of cells the focus visited.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Sets the selected mark of the rows first..last (cut to the rows) to `value`, passing over
// restricted rows while restricted rows are hidden, and switches the grid's row selection mode
// to match. 1 done; 0 for a bad sheet or last < first.
int Set_Row_Selection(Sheet* sheet, int32_t first, int32_t last, int16_t value);

// Stores the focus cell (focus_column, focus_row) as the newest of the last five visited
// positions, unless it is the newest already; the sixth overwrites the oldest.
void Push_Position_History(Sheet* sheet);

#pragma once

// Moving rows of a sheet: one row, or the selected rows, to another place, in every page of a
// book whose pages are linked, each as one undo group (code 42).

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Moves row `from` so that it lands at row `to` (clamped to the rows): moving up it comes
// before the row that was at `to`, moving down after it. The row's cells, marks, notes, cell
// colours and saved-restriction flags go with it; a table's row factor keeps the row's level
// value and label with it. With redraw the current marks are cleared first and the grid goes
// to the anchor row afterwards. 1 done (also from = to); 0 for a bad sheet, a symmetric matrix,
// a row outside the displayed rows, the last displayed row moved down, a table of more than
// two classifying factors (or of two outside a tabbed book), a table margin ("You cannot move a
// table margin!"), or a failed insertion or copy.
int Move_Row(Sheet* sheet, int32_t from, int32_t to, int16_t redraw);

// Marks row `row` selected, then moves every selected row, in order, to `to` and the rows after
// it, as one undo group (in every linked page). The focus goes to `to`; the selection is cleared
// when the option "Clear Selection" is on. 0 for a table margin as target ("You cannot move
// rows after a table margin."), a bad sheet or row, or when a move fails (the moves before it
// stay).
int Move_Selected_Rows(Sheet* sheet, int32_t row, int32_t to);

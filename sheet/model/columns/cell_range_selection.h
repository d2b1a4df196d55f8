#pragma once

// The start and the end of a cell-range selection, which the spreadsheet window drives while
// the user drags over cells.

#include "sheet/model/records/sheet_record.h"

// Clears every selection and starts a range at the focus cell: the range's anchor, first and
// last row and column are the focus cell, selection_mode 1, range_selecting set. Nothing when
// the grid keeps the focus in a cell edit.
void Start_Cell_Selection(Sheet* sheet);

// Forgets the range (all -1, range_selecting cleared); a cell-range selection ends (mode 0), the
// grid's selection is cleared and the former anchor cell redrawn.
void Clear_Cell_Selection(Sheet* sheet);

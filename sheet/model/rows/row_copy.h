#pragma once

// Copying one row of a sheet over another.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Every column after the row-label column gets the value of row `from` in row `to`: the exact
// number, or the text (an absent long text as ""); the to-row's Row_Record takes the restricted,
// selected, empty and colour marks (the restricted count follows), and every saved restriction the flag (when
// they cannot, all saved restrictions are cleared). No undo is recorded. 1 done; 0 for a bad sheet, a sheet
// without columns, a protected sheet (with its message), a row outside the rows, or a text
// that found no memory.
int Copy_Row(Sheet* sheet, int32_t from, int32_t to);

#pragma once

// Storing a text that the user typed or pasted into one cell: read by the column's kind (a
// number, a date in the column's format, a factor level by its number, value or label, a
// text), with the questions for a freshly imported column, the switches to the engine date
// base, to general format and to text, undo, and the changed marks. Beside it, what typing in
// the grid needs: the characters a cell accepts and the heading marks of the focus cell.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Stores `text` into the cell at `row`. With `bulk` (callers that store many cells) the entry
// opens no undo group of its own, drops nothing when refused and shows no overflow warning.
// 1 accepted (also when nothing changed, and for a protected column or sheet, which is left
// alone); 0 refused, with the cell as it was and, without bulk, no undo entry left of the
// attempt. A text beginning with '=' in a column not shown as text is refused and sets the
// sheet's formula_error: formulas are not evaluated.
int16_t Enter_Cell_Text(Column* column, int32_t row, const char* text, int16_t bulk);

// Hands the text being edited in place in the focus cell to Enter_Cell_Text. 1 when no edit of
// a cell on screen was pending or the entry was accepted; 0 when it was refused.
int Commit_Cell_Edit(Sheet* sheet);

// The switch under which a factor entry that matches no level becomes a new level (off at
// start).
void Set_Auto_Add_Levels(int16_t on);

// The pixel width the grid's columns need: the data columns that have grid columns, from the
// first data column on, plus the right edge of the row-label column and 25 pixels (200 when it
// has no grid column), less the left edge of the first grid column. 0 for a dead sheet.
int32_t Get_Grid_Width(Sheet* sheet);

// Forgets the work mark that a table conversion leaves on a column while it rebuilds it
// (refresh_mark): the column counts as settled again. Nothing for a null column.
void Clear_Pending_Link(Column* column);

// 1 when the character may be typed into the column's cells; a set `blocked` allows none.
int Is_Entry_Char_Allowed(const Column* column, int character, int16_t blocked);

// Set or clear the grid's current-column mark of a column position (0 to column_count) and the
// current-row mark of a row place (0 to row_count - 1); nothing without a grid list or while the
// sheet closes.
void Mark_Current_Column(Sheet* sheet, int32_t position, int on);
void Mark_Current_Row(Sheet* sheet, int32_t place, int on);

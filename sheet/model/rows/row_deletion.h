#pragma once

// Deleting rows of a sheet: one row with its cells in every column and the follow-ups (cell
// colours, notes, saved restrictions, the table's row factor, the symmetric matrix's column),
// the empty rows of a sheet, and bringing the row numbers and the grid in line afterwards.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Unlinks the Row_Record of row `row`; the row cursor then points at the record that took the
// row. A restricted row leaves the restricted count (at 0 the restriction ends and the row-label
// column's heading icon is shown again); an active restriction of a vector sheet is marked
// changed. Positions are not renumbered. The record's memory stays with its block.
// 1 done; 0 for a bad sheet, a sheet without rows or no such row.
int Delete_Row_Record(Sheet* sheet, int32_t row);

// Deletes row `row` from every column and the row list. With group (and record_undo while the
// sheet keeps undo) the row's cells and the deletion are recorded in one group (code 9), so
// that undo gives the row back. interactive applies the table rules (more than two
// classifying factors, or two in a tabbed book, refuse; the margin row of a table with margins
// is kept and 1 returned) and brings the grid in line; refresh renumbers and refreshes the row
// layout. The follow-ups: cell colours of the row go (with undo), notes and saved
// restrictions lose the row (saved restrictions that cannot follow are all cleared), the
// focus, anchor and focus place stay inside the rows, a table's row factor loses its level and
// a symmetric matrix (with group) the column of the row. A column too short to hold the row is
// passed over. 1 done; 0 for a bad sheet, a scalar sheet, a sheet with one row or none (the
// last row is never deleted), an active DDE link, a protected sheet, a row outside the rows,
// or a failure of a column.
int Delete_Row(Sheet* sheet, int32_t row, int16_t group, int16_t interactive, int16_t refresh,
               int16_t record_undo);

// Deletes rows first .. first + count - 1 (the last row of the sheet stays) as one operation. With
// record_undo while the sheet keeps undo, the rows are one undo entry (-30) holding their cells,
// marks and cell colours, whatever their number; when that entry would not fit the undo limit
// the question "There is not enough room to undo the deletion of %li rows.\nThe undo limit can
// be increased in the Spreadsheet options.\nDo you want to delete the rows without undo?" comes
// first (Ask_Undo_Room): No deletes nothing (0), Yes deletes them and clears the undo history, which no
// longer fits the rows. Symmetric matrices and tables delete row by row, in one group (9). Then the row
// layout is refreshed once. 1 done; 0 refused (as Delete_Row refuses) or declined.
int Delete_Rows(Sheet* sheet, int32_t first, int32_t count, int16_t record_undo);

// Deletes the rows that Mark_Empty_Rows (with columns) finds empty, as long as more than one
// row remains, in one undo group (code 13), then refreshes the row layout and the grid.
// Nothing for a protected sheet or when no row is empty; an internal error ("Internal
// Spreadsheet Error: Null sheet in Delete_Empty_Rows.") for a bad sheet.
void Delete_Empty_Rows(Sheet* sheet);

// After rows changed: rows renumbered, displayed rows recomputed, the longest text of each text
// column measured again, focus and anchor rows kept inside the displayed rows and the focus
// place inside the grid; a sheet shown in a ready grid is rebuilt from the top (focus_row 0).
void Refresh_Row_Layout(Sheet* sheet);

#pragma once

// Keeping a sheet's column list in order: linking a column in at a position, taking it out, and
// moving a column to another position with the rules of label columns, cell notes and
// calculation marks.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Links the column into the sheet's list before the column at `position` (0 or less: at the head;
// past the end: appended), sets its sheet and renumbers the positions. 0 for a dead sheet or
// column, or a column still in a list.
int Link_Column(Sheet* sheet, Column* column, int32_t position);

// Takes the column out of its sheet's list (a hidden column is shown again) and renumbers the
// others; the column keeps its sheet. 0 for a dead column or sheet, or one not in the list.
int Unlink_Column(Column* column);

// Moves the column at position `from` to position `to` (both 1 or more) with undo (-7), moving its
// cell notes and calculation marks along and refreshing its grid column. Unit columns only go to
// position 1 (where they count as a label column; a symmetric matrix then takes its row labels
// from them); other columns never go before the label columns, and a table margin stays where it
// is ("You cannot move a Table margin"). In a table a classifying factor keeps its place, a body
// column stays before the margin column, the move is one undo group and renews the column
// factor. A unit column, a table's factor or a vector factor marked for rebuilding is rebuilt in
// place when from equals to. In a tabbed table the move is repeated on every other page.
// With `foreign` (a column of no column list: from another sheet or a buffer) that column is
// linked in at `to` instead and takes a grid id of this Book ("Internal Spreadsheet Error:
// Property ID overflow in Create Column.\n..." and 0 when they ran out). 1 done, 0 refused.
int move_column(Sheet* sheet, int32_t from, int32_t to, Column* foreign);

// Marks the column at `position` selected and moves every selected data column, in position
// order, to `to` and the places after it, as one undo group; then clears the selection ("Clear
// Selection") or shows it. 1 done, 0 when a move was refused (the columns moved before stay).
int Move_Selected_Columns(Sheet* sheet, int32_t position, int32_t to);

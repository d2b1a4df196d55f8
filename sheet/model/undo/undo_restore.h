#pragma once

// Putting back the state that an undo entry holds, and the Undo and Redo steps for entries of
// that kind. Entries that record a column's or the sheet's own settings or data are put back
// here: cells (action 0 or more), width (-4), name and attributes (-5), the whole copy of a
// column (-10), the factor part (-13), show_restricted (-15), level_display (-16), the table
// attributes (-17), date_base (-21), the conditional format (-22) and the whole-column colours
// (-29). Undo_Newest_Entry and Redo_Newest_Entry, which the window's Undo and Redo commands
// call, replay whole operations: these entries, and rows, cell colours, sorts, the restriction
// and the hidden and protected flags through the model's own operations, and the frozen
// columns, the Book window's rectangle, temporary-missing notes and the tabbed-table state.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/undo/undo_entry.h"

// 1 when the entry is of a kind that Restore_Undo_Entry puts back and its column is still a
// column of the sheet.
int Is_Restorable_Undo_Entry(const Sheet* sheet, const Undo_Entry& entry);

// Writes the entry's recorded state back into its column or the sheet: the record fields, as
// they were (a name goes back as it was, without the renaming rules; a -5 entry leaves the
// column type alone, which changes through its own entry). 0, changing nothing, for an entry
// that is not restorable.
int Restore_Undo_Entry(Sheet* sheet, const Undo_Entry& entry);

// The Undo command: puts back the newest operation of the undo ring whole, a group back to its
// opening entry (newest first) or a single entry. Besides the entries above it replays rows
// deleted (inserted again with their marks and cells) and inserted (deleted), a symmetric
// matrix's row and column together, cell colours, sorts (Undo_Sort), the restriction, hidden and
// protected flags, frozen columns (the grid's fixed columns follow), the window rectangle
// (through the shell) and temporary-missing notes. An operation that holds the tabbed-table state
// was repeated on every page of its Book: it is undone on every page, or on none while another
// page holds a newer operation or the Book's pages changed. The counter-entries go to the redo
// ring (when redo is on) as one group of the same code, and the entries are released.
// Returns the number of entries put back; 0, changing nothing, when the ring is empty, when an
// entry of the operation is of a kind that cannot be put back, or when the group's opening
// entry has left the ring (the operation cannot be undone whole).
int Undo_Newest_Entry(Sheet* sheet);

// The Redo command: the same for the newest operation of the redo ring, whose counter-entries
// go to the undo ring (leaving the redo ring alone). 0 without a redo ring or with an empty one.
int Redo_Newest_Entry(Sheet* sheet);

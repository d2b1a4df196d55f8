#pragma once

// Putting back the state that an undo entry holds, and the Undo and Redo steps for entries of
// that kind. Entries that record a column's or the sheet's own settings or data are put back
// here: cells (action 0 or more), width (-4), name and attributes (-5), the whole copy of a
// column (-10), the factor part (-13), show_restricted (-15), level_display (-16), the table
// attributes (-17), date_base (-21), the conditional format (-22) and the whole-column colours
// (-29). Rows, columns, groups, sorts, restrictions, type changes and the other settings (whose
// undo reaches beyond their record) are left to the spreadsheet window's commands.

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

// The Undo step for the newest undo entry: its counter-entry goes to the redo ring (when redo
// is on), the recorded state is put back, and the entry is released. 0, changing nothing, when
// the ring is empty or the newest entry is not restorable.
int Undo_Newest_Entry(Sheet* sheet);

// The Redo step for the newest redo entry: its counter-entry goes to the undo ring (leaving the
// redo ring alone), the state is put back, and the redo entry is released. 0, changing nothing,
// without a redo ring, with an empty one, or when its newest entry is not restorable.
int Redo_Newest_Entry(Sheet* sheet);

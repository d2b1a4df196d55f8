#pragma once

// The three kinds of change state: which columns changed since they were last written or sent
// (the changed mark and its Modified_List of rows), whether a sheet and its Book are saved, and
// whether a sheet's data changed since its last update to the engine (modified).

#include "sheet/model/records/sheet_record.h"

// Sets the sheet's modified mark. With 1 its Book is marked modified and an active restriction
// changed; with 0 the restriction-changed mark is cleared, the Book stays modified only while
// another page is, and every column's Modified_List is dropped.
void Set_Sheet_Modified(Sheet* sheet, int value);

// Asks whether to save a sheet (or its whole Book) before it closes; Yes saves it through the
// shell's Save_Before_Close. Nonzero means the caller has to stop closing (Cancel, or Yes with the
// sheet still unsaved); *answer (optional) receives 7 Yes, 8 No or 3 Cancel.
int Check_Unsaved(Sheet* sheet, int* answer);

// Sets the saved state of a sheet and, by it, its Book's; a view-only sheet never becomes
// unsaved. Nothing when the value is already set, unless forced.
void Set_Sheet_Saved(Sheet* sheet, int value, int force);

// Marks the whole column changed (its Modified_List dropped) and its sheet modified; with
// unsave the sheet and its Book become unsaved.
void Set_Column_Changed(Column* column, int unsave);

// After the column was written or sent: clears its change state.
void Clear_Column_Changed(Column* column);

// Marks the changed columns (every column with all) changed again; keep_saved leaves the saved
// state alone.
void Set_Sheet_Changed(Sheet* sheet, int all, int keep_saved);

// Records one changed row in the column's Modified_List, falling back to whole-column change
// for text columns, when more than a third of the rows are listed, or when memory fails.
void Mark_Row_Modified(Column* column, int32_t row);

#pragma once

// The sheet's named groups of columns (Sheet_Pointer) and the protection gate that every
// changing operation passes first.

#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/records/sheet_record.h"

// Makes, changes (kind 0..7) or deletes (kind 8) the pointer of that name; kind 0 takes the
// selected columns as members. 1 done; 0 refused: a null argument, another kind, a name that is
// the base of suffixed columns or (for a new pointer) of a column, a pointer to delete that
// does not exist, or failed memory (the array then stays as it was).
int Set_Sheet_Pointer(Sheet* sheet, const char* name, int32_t kind);

// 1 when some column of the sheet carries a bracket suffix and its name before the '[' is
// `name`; 0 otherwise and for a bad sheet or null name.
int Has_Suffix_Prefix(const Sheet* sheet, const char* name);

// Takes the column out of every explicit pointer; a pointer left without members goes.
void Remove_Column_From_Pointers(Sheet* sheet, const Column* column);

// 0 when an operation may change the sheet; 1, after telling the user why, for a protected
// sheet, a sheet with protected columns or an active DDE link, and for a null or dead sheet.
int Check_Sheet_Protection(Sheet* sheet);

// 1 when a classifying factor of a table with margins holds its margin level in that row.
int Is_Margin_Row(Sheet* sheet, int32_t row);

#pragma once

// Columns of a file that replace columns of an open sheet: finding the old column, and finishing
// the new column that a reader made, with the old column's presentation carried over and the
// new column put in the old one's place.

#include <cstdint>

struct Column;
struct Sheet;

// The column of the sheet that a file column replaces: in a matrix or symmetric matrix the one
// at `position`, elsewhere the one with the name. A column that this update has already
// replaced (or that has its grid column) gives "Spreadsheet read warning: Column %s requested
// twice in Sheet Update" (a warning, with `show_warning`) and null. When no column is found and
// the name is a pointer name of the sheet, the name (a buffer of at least 61 bytes) is made
// unique in place and `name_changed` set.
Column* Find_Column_To_Update(Sheet* sheet, char* name, int32_t position, int16_t* name_changed,
                              int16_t show_warning);

// 1 when the name is in use as a pointer name of the sheet: a column named with it and a '['
// suffix, or a Sheet_Pointer whose name begins with it (the first 32 characters compared). 0
// for a dead sheet, a sheet without columns, and a null or empty name or one holding '['.
int Is_Pointer_Name(Sheet* sheet, const char* name);

// Finishes `column`, just made by a reader: with `update` and an old column, the new column
// takes the old one's level display, width, justification, date base, and (same type) its
// calculation, calculation mode, decimals, date settings and display format; the old column is
// deleted (`counter` raised) and the new one moved to its position. With `update` the sheet's
// focus column becomes the column's; with `add` or `update` undo records the new column (-2).
// For a sheet read from an engine file the column's saved calculation is given back. 1 done;
// 0 for a dead column or when the calculation cannot be copied.
int Update_Loaded_Column(Column* column, Column* old_column, int16_t add, int16_t update, int16_t show,
                         int32_t* counter);

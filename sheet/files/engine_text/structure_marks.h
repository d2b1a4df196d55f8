#pragma once

// After a structure is (re)defined in the engine, the structures of the same name that other
// open sheets hold are no longer what the engine holds: they are marked changed, so that their
// next update sends them again.

struct Column;
struct Sheet;

// For each open sheet other than `sheet` that has columns: when its columns are structures, its
// first column of that name is marked changed; else, when its whole-sheet structure has the
// name, the sheet is marked modified. Nothing for a bad sheet or an empty name.
void Mark_Structure_Name_Changed(Sheet* sheet, const char* name);

// The same for the column's name; a factor of another sheet with as many levels is left alone
// when the column is a factor and one of the two sheets is a table sheet (a table's classifying
// factor and the vector sheet's factor it was made from stay one structure).
void Mark_Column_Name_Changed(Column* column);

// The same for the sheet's whole-sheet structure name.
void Mark_Sheet_Name_Changed(Sheet* sheet);

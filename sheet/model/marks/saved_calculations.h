#pragma once

// Saved calculations: a column's calculation kept aside while an update from the engine
// replaces the column, so that the new column of the same name gets it back.

#include "sheet/model/records/sheet_record.h"

// Keeps a calculation for the column of that name in a sheet: the sheet itself, or with a null
// sheet the open sheet at sheet_place (1-based) in the open-sheet list, falling back to the
// current sheet when there is none at that place. 0 for a null or empty name or calculation.
int Add_Saved_Calculation(Sheet* sheet, int32_t sheet_place, const char* column_name, const char* calculation,
                          int32_t mode);

// Gives the column the first saved calculation of its sheet whose name matches the column's
// (bases compared on 32 characters, bracket suffixes equal). The column's own calculation is
// dropped; it gets a copy of the saved one (with the saved mode, and calculation tracking on for
// its sheet) unless the mode is 0 and the calculation names the column itself. The entry goes,
// and so do the entries of the same sheet before it. 1 when one matched, 0 otherwise.
int Restore_Saved_Calculation(Column* column);

// Forgets every saved calculation of the sheet.
void Free_Saved_Calculations(const Sheet* sheet);

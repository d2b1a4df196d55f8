#pragma once

// Columns that travel between sheets: a column dragged onto another sheet (moved or copied) and
// the columns of a newly read CSV file joined to an open sheet. Both go through
// Paste_Column_Buffer, which checks that the column fits, adapts its type, links it in, gives it
// a grid id and records undo (-3).

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Pastes `column` into `sheet` after *position (held to the label columns and the column count;
// a unit column goes first); *position then says where it landed. With *move set the column
// itself is taken (out of its list, its block under the sheet) and *move cleared; otherwise a
// copy is pasted, its name made unique with unique_name. Values at or below source_missing take
// the sheet's missing value. Every check runs before the column is taken, so a refusal leaves it
// where it was. Note the sense: 0 pasted; 1 refused or failed, with "Internal Spreadsheet Error:
// NULL pointer in Paste_Column_Buffer.", "Cannot Paste Columns - number of rows do not
// match.", "The column attempting to be moved is the wrong type for this sheet.", "This sheet
// already contains a unit/id column." or the property-id overflow (silently for sheets that take
// no such column at all).
int Paste_Column_Buffer(Sheet* sheet, Column* column, int32_t* position, int16_t* move, double source_missing,
                        int16_t unique_name);

// Copies the column into the target at its focus column (a unique name when its name is taken
// there) and, with delete_source, deletes the source column. The target's focus column becomes
// the pasted column. 1 moved; 0 refused (the source stays as it was).
int Move_Column_To_Sheet(Column* column, Sheet* target, int16_t delete_source);

// The number of CSV files read successfully so far; negative while counting is off. The CSV
// reader notes each file it read; setting the count restarts it (a negative count turns it off).
int32_t Get_CSV_Read_Count();
void Note_CSV_File_Read();
void Set_CSV_Read_Count(int32_t count);

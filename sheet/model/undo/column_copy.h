#pragma once

// The whole copy of a column that an undo entry -10 keeps: the column's record, its values and
// its factor part (level values, labels, level colours), in blocks of a Column of its own that
// hangs under the sheet without being linked into its column list. Putting it back makes the
// column equal to what it was when the copy was taken.

#include "sheet/model/records/column_record.h"

#include <cstdint>

// A standalone copy of the column as a child block of `sheet`: the record, its values, its factor
// part, its cell colours and its calculation text, outside the column list (no links, no grid column, no
// property id, not selected, marked changed) and with a name made unique among the open sheets with
// unique_name. Marks the sheet modified. Null when memory fails (nothing is left behind).
Column* Copy_Column(Sheet* sheet, Column* column, int unique_name);

// The bytes of the column's data as an undo entry keeps them: the record, the values (with
// the texts), the level values, labels and colours.
uint64_t Column_Undo_Bytes(const Column* column);

// Records undo action -10 with a fresh copy of the column, asked about first when the copy does
// not fit the undo limit (Ask_Undo_Room: "...room to undo the <change> column <name>..." and
// "...want to <action> without undo?", `change` such as "conversion of" and `action` such as
// "convert the column"). 1 recorded (or the sheet keeps no undo, or the user chose to go on
// without undo, which cleared the undo history); 0 when the copy could not be made, after the
// warning `warning` (the callers' texts differ by a full stop); -1 when the user declined: the
// caller then changes nothing and takes back the entries it recorded before.
int Record_Column_Copy(Column* column, const char* warning, const char* change, const char* action);

// Puts the copy's record, values and factor part into `target` (the live column the copy was
// taken of); its links, name in the grid, position, calculation and cell colours stay. 0 when
// memory fails, with the target unchanged.
int Restore_Column_Copy(Column* target, const Column* copy);

#pragma once

// The sheet's named groups of columns (Sheet_Pointer) as engine POINTER statements.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

// One POINTER statement per pointer of the sheet, its name made legal first: an explicit member
// list names the members that are columns of the sheet (empty-marked ones left out with
// ignore_empty), with their numeric suffixes; a pointer by column class names the columns of
// that class. Up to 120 members (128 by class) are listed in the statement, more are read as
// data. Each pointer is deleted first unless its name is the prefix of suffixed column names,
// and the same-named structures of other open sheets are marked changed. 0 when the sheet holds
// no pointer array (its pointer count is then set to 0), else 1.
int Write_Pointers(Sheet* sheet, int16_t ignore_empty, Command_Target target);

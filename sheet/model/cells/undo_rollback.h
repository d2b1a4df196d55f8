#pragma once

// Dropping the newest undo entries of a sheet: those an attempt recorded before it was refused
// or changed nothing, and those a load recorded that must not be undone. Each entry passed is
// released as the ring releases entries (what it keeps goes with it).

#include "sheet/model/records/sheet_record.h"

// Drops up to `count` of the newest undo entries.
void Discard_Recent_Undo(Sheet* sheet, int32_t count);

// Drops the undo entries recorded after `saved` (a value of undo_newest taken before).
void Roll_Back_Undo(Sheet* sheet, int32_t saved);

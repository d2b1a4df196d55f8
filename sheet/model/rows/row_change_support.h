#pragma once

// Small tests that the row operations share.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/undo/undo_ring.h"

inline bool Sheet_Undo_On(const Sheet* sheet)
{
    return sheet->undo_size > 0 && sheet->undo_ring;
}

// An undo or redo command is replaying entries: the table rules and their level bookkeeping
// stay out of it, since the entries already hold what they did.
inline bool Is_Undo_Running()
{
    const Undo_Globals& globals = Get_Undo_Globals();
    return globals.undoing || globals.redoing;
}

inline uint32_t Default_Row_Colour(const Sheet* sheet)
{
    return sheet->view_options ? sheet->view_options->default_row_colour : 0;
}

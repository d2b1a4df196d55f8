#pragma once

// Copying a sheet into a new page: the sheet (or its selection) is written to a temporary
// single-sheet file and read back, so the copy is made by the same code that loads files.

#include <cstdint>

struct Sheet;

// Copies `sheet` into a new page of the Book that receives new sheets, which becomes the
// current sheet. With selection_only only the selected columns and rows are copied, and with
// nothing selected every row that is not restricted. The copy is named "Copy of " and at most
// 240 characters of the source's file name, in the source's folder and of its data-source
// kind; a copy of selected columns takes their colours, conditional formats, reference levels,
// creation dates and bounds, which the file of a selection does not carry. A `new_type` other
// than the copy's type converts the copy (Change_Sheet_Type); with unique_names its names are
// made unique among the open sheets. The source's undo and redo rings are emptied. Automatic
// engine updates are off while it works.
//
// The temporary file is created exclusively in the private per-user temporary folder and
// removed in every case. 1 when the file was written and read back into a new sheet; 0
// otherwise (the source as it was, no file left behind).
int16_t Copy_Sheet(Sheet* sheet, int32_t new_type, int16_t selection_only, int16_t unique_names);

#pragma once

// A sheet that a read made to replace an open sheet (an engine update whose data changed shape)
// takes over the open sheet's identity, and the open sheet goes.

#include <cstdint>

struct Sheet;

// With `clear_selection` or `also_clear` and the option "Clear Selection" on, the new sheet's
// selection is cleared. With an old sheet: `drop_structure_column` deletes the old sheet's
// column named like the new sheet's structure; `replace` gives the new sheet the old one's file
// name, folder, loaded number, save format, focus cell, description, window place and page name
// (and, when both hold column structures, the width and justification of the column at the same
// place), puts it in the old one's place when the old one is the shown page of its Book, clears
// its from-server mark and closes the old sheet without asking. The new sheet's title is rebuilt
// in every case and, with `replace`, it becomes the current sheet.
void Copy_Sheet_Identity(Sheet* sheet, Sheet* old_sheet, int16_t clear_selection, int16_t also_clear,
                         int16_t replace, int16_t drop_structure_column);

#pragma once

// Marking a sheet that a reader has filled.

#include <cstdint>

struct Sheet;

// A sheet read from a temporary engine file (from_server) takes its loaded number (once),
// and, unless it is an activated sheet whose interface is already active, becomes "Loaded Data"
// of the default file kind in the working folder, not modified, saved (unless the next load was
// asked to stay unsaved) and known to the engine; an automatic page name "Sheet<n>" becomes
// "Loaded<number>". Any other sheet is marked not saved. Then every sheet is marked not
// modified and brought in line with the engine, except that a data column still changed
// throughout or with a list of changed rows marks it modified again; the columns' changed marks
// are cleared. Nothing for a dead sheet or one without columns.
void Mark_Sheet_Loaded(Sheet* sheet, int16_t activated);

// 1 when the page name was made by the book ("Sheet%li" with the mark 'A' after its end).
int Is_Automatic_Page_Name(const Sheet* sheet);

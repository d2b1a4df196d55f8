#pragma once

// The window title of a sheet: its Book's file name, the page, the structure, the read-only
// mark and a '*' while unsaved.

struct Sheet;

// Rebuilds title_text (at most 417 characters) and gives it to the window when the sheet has
// one, sheets are not built without windows and the Book does not hold its redraw.
void Update_Sheet_Title(Sheet* sheet);

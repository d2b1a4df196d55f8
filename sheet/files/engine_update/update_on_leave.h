#pragma once

// Update_Sheet_On_Leave: the engine brought up to date with a sheet (or its whole Book) when the
// focus leaves its window (whole_book 1, force 0), when the user closes it and answered Yes to
// the update question (0, 1), and when another page of its Book is shown. While it sends, the
// sheet is busy and the engine-update mark (engine_update_marks.h) is set, so that the engine
// transfer knows the update comes from a close or a leave; both are given back as they were.

#include <cstdint>

struct Sheet;

// Unless forced, nothing while the sheet is busy or already updating or its Book is loading;
// the sheet's modified mark is refreshed first (Check_Sheet_Needs_Update). A tabbed table whose
// pages are slices of one table goes as that table when its Book is modified. Otherwise, forced
// or with whole_book and "Update all pages to Server" on, the Book goes as a file
// (Use_SPLOAD_For_Update) or page by page (Send_Changed_Pages); else the sheet alone, when its
// data changed since the last update or had changed when it gained the focus.
void Update_Sheet_On_Leave(Sheet* sheet, int16_t whole_book, int16_t force);

// The pages of the sheet's Book as command text, by sheet type (scalars, vectors, matrices,
// symmetric, diagonal, tables): of each type every other page whose data changed, then the sheet
// itself when it is of that type; a pending cell edit is stored first and the Book's modified
// marks are cleared at the end.
void Send_Changed_Pages(Sheet* sheet, int16_t force);

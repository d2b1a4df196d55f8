#pragma once

// The two size checks that decide how a sheet reaches the engine when it is closed or left:
// whether it is too large to be sent without asking, and whether it goes as a book file that the
// engine loads with SPLOAD instead of as command text. A sheet's size is its shown rows (less
// the restricted ones while a subset restriction hides them) times its columns, / 128.

#include <cstdint>

struct Sheet;

// 1 when the sheet (with whole_book and the option "Update all pages to Server", every page of
// its Book) is larger than the option "MaxAutoUpdateSize"; a limit of 0 or less makes nothing
// too large. A null or dead sheet counts as too large.
int16_t Exceeds_Auto_Update_Size(Sheet* sheet, int16_t whole_book);

// 1 when the sheet goes to the engine as a file loaded with SPLOAD: always for a view-only
// sheet; never with "Use SPLOAD to Server" off or while the sheet's subset restriction hides
// rows; otherwise when "SPLOAD Server Limit" is 0 or less or the size (of the whole Book with
// whole_book, 0 as soon as a page's subset restriction hides rows) exceeds it. 0 for a null or
// dead sheet.
int16_t Use_SPLOAD_For_Update(Sheet* sheet, int16_t whole_book);

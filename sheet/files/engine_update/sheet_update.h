#pragma once

// Update_Sheet_To_Server: the one entry through which a sheet becomes engine commands, for the
// engine ("To Server" or no name) or for a command file. It prepares the sheet (default names,
// repeated names, unused levels), chooses between statements and a single-sheet file loaded with
// SPLOAD, writes the source note and the description, hands the sheet to the writer of its type
// and keeps the marks that say what the engine already holds. The engine has no consumer here:
// its text is released, and what an update leaves is its bookkeeping.

#include <cstdint>

struct Book;
struct Sheet;

// The destination that means the engine.
constexpr const char* TO_SERVER = "To Server";

// destination null, empty or "To Server" updates the engine; anything else is a command file
// path, written beside the path and renamed over it when complete (a failure leaves the old file
// as it was). copy writes the selected part and leaves the sent and modified state alone.
// 1 on success, 0 on failure (with a message).
int16_t Update_Sheet_To_Server(Sheet* sheet, const char* destination, int16_t copy);

// 0 when the sheet's Book is being updated, the sheet is in an engine update, is windowless or
// the engine holds its data; 1 when it is modified; else, for a sheet whose columns are
// structures, marks every column changed and answers the sheet's modified mark.
int16_t Prepare_Sheet_Update(Sheet* sheet);

// Refreshes the sheet's modified mark (data changed since the last update to the engine) from
// its columns' changed marks and returns it; 0 for a dead sheet, while the user has turned the
// automatic update off for the sheet, and while an update of it runs.
int16_t Check_Sheet_Needs_Update(Sheet* sheet);

// Clears the modified marks of the sheet and its columns and the restriction-changed mark; the
// Book stays modified only while another page is.
void Clear_Sheet_Modified(Sheet* sheet);

// Clear_Sheet_Modified for every page, then the Book's own mark; the save item of the current
// page's window follows once.
void Clear_Book_Modified(Book* book);

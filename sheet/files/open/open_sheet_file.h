#pragma once

// Open_Sheet_File: the one entry through which a data file of any kind, or a request for a new
// empty sheet, becomes a Sheet. The File_Type_Code chooses the reader; the program's own files
// (9, 72), gzip-compressed files (71) and new sheets (7) are handled here, the other readers are
// entries of the Sheet_Readers table (sheet_readers.h). Whatever the reader made current then gets
// the same finishing steps: name checks, suffix pointers, heading lines, saved state.

#include <cstdint>

struct Book;
struct Sheet;
struct New_Sheet_Request;

// Opens `path` as the kind `kind` into `target` (null: a new sheet) and returns nonzero on
// success, the loaded sheet then current. `update` nonzero asks that the file's sheets update
// open ones (passed to the single-sheet and book readers). Kind 7 makes a new blank sheet of the
// run's request (New Spreadsheet Rows and Columns). Refused with "Unknown file type on OPEN_SHEET
// command." (error): kinds below 6 or above 91, and 8, 30 to 34, 39 to 42, 44, 47, 70 and 90;
// without a message: 17 and 18 (no ODBC), 21, 45, 46, 74 to 80, 91, 37, and the other kinds of
// statistics packages, which have no reader. A kind whose reader is not installed is refused
// with "Opening ... is not available yet.". A failed single-sheet read without a target shows
// "Error opening QSH spreadsheet.". A failed open leaves no sheet it made behind and gives the
// previous current Sheet back.
int16_t Open_Sheet_File(Sheet* target, const char* path, int32_t kind, int16_t update);

// The run's new-sheet request, made on first use from the options.
New_Sheet_Request& Get_New_Sheet_Request();

// The Book of the last sheet loaded by Open_Sheet_File, while it is open; null otherwise.
Book* Get_Last_Loaded_Book();
void Set_Last_Loaded_Book(Book* book);

#pragma once

// Save_Spreadsheet_As: writes a Sheet, or the Book it belongs to, to a path in the file kind
// of a File_Type_Code, through the writer of that kind.
//
// The text kinds (6, 41, 38), the engine command file (8), the single-sheet file (9, 40) and the
// book file (72) are written here. The writers of the other kinds live in libraries above this
// one (the foreign formats) or are not built yet, so they are reached through a table of entry
// points that the program installs at start-up. A kind whose writer is not installed is refused
// with a message that says so; it is never reported as saved.

#include <cstdint>

struct Book;
struct Sheet;

struct Sheet_Writers
{
    // 12: an Excel 2-97 worksheet of the selected columns with copy set; append adds it to the
    // file as one more worksheet.
    int16_t (*write_xls)(Sheet* sheet, const char* path, int16_t copy, int16_t append) = nullptr;
    // 57 and 58: R data files, `ascii` 0 for the XDR form of 57 and 1 for the ASCII form of 58
    // (Write_R_Data_File of the R data writer).
    int (*write_r_data)(Sheet* sheet, const char* path, int copy, int ascii) = nullptr;
    // 73: an xlsx workbook of the whole Book.
    int16_t (*write_xlsx)(Book* book, const char* path, int16_t copy, int16_t not_copy) = nullptr;
};

// The installed writers (all null until the program installs them).
Sheet_Writers& Get_Sheet_Writers();
void Set_Sheet_Writers(const Sheet_Writers& writers);

// Writes `sheet` to `path` as the File_Type_Code `kind`; `copy` nonzero writes a copy and
// leaves the saved state alone. Refuses (0, with an error message) a path that is a default
// source name ("Cannot save a spreadsheet with the name\n%.200s\nas this is a reserved
// filename."), kind 39, a kind whose writer is not installed and an unknown kind ("Unknown file
// type on Save Spreadsheet As command."); the kinds that are only read (10, 11, 14, ...) give 0
// without a message. A sheet of more than 256 data columns saved as Excel 2-97 is, after Yes to
// the question, split over worksheets of 256 columns. After a successful write that is not a
// copy the sheet and its Book are marked saved; otherwise the title is rebuilt. Nonzero on
// success.
int16_t Save_Spreadsheet_As(Sheet* sheet, const char* path, int32_t kind, int16_t copy);

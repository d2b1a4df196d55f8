#pragma once

// Save_Sheet: writes one Sheet as a single-sheet file (sheet_file_format.h) of version 1, 2 or
// 3, gzip-compressed, or as a book file of one page, as the option "Save QSH Version" (or the
// sheet's own last format with "Save same QSH version") asks:
//
//   1, 2, 3  the single-sheet file of that version     4, 7  version 3, compressed
//   5        a book file of this one sheet (Save_Book)  6     a compressed book file
//
// An internal save (internal_save.h) always writes a book. The file goes to a scratch file
// beside the target, which replaces the target only when it is complete (a compressed save
// compresses it into a second scratch file first); when no scratch file can be made or any
// write fails, the target is as it was and no scratch file is left.

#include "sheet/files/sheet_file/sheet_sections.h"

#include <cstdint>
#include <string>

struct Sheet;

// Writes `sheet` to `path`. With `drop_empty` the empty rows and columns are left out by the
// keep-masks (not in symmetric matrices) and the sheet is not marked saved. Unless the save is
// internal, a path that does not end in ".QSH" (any case) brings the question whether to change
// the extension: Yes rewrites `path`, Cancel ends the save. 1 when the file was written and is
// in the target's place; then, unless the save is internal or drops empty rows, the sheet
// records the path, file type 9 and its saved mark.
int16_t Save_Sheet(Sheet* sheet, std::string& path, int16_t drop_empty);

// The save format a save of the sheet uses, before the question about tables in columns.
int Sheet_Save_Format(const Sheet* sheet);

// The single-sheet file of `version` (1 to 3) of the sheet as `plan` lays it out. 0 written;
// 1 at the first failed write.
int Write_Sheet_File(Book_Sink& sink, Sheet* sheet, int version, const Sheet_File_Plan& plan);

// The plan of a save: every column and row, or those left after the keep-masks (`drop_empty`)
// or after the empty ones were marked (`auto_ignore`).
Sheet_File_Plan Plan_Sheet_File(Sheet* sheet, bool drop_empty, bool auto_ignore);

// After a compressed save: with `saved`, gzip-compresses the finished scratch file into a
// second scratch file beside the target and puts that in the target's place (FinishSafeSave of
// platform/safe_save.h). Without `saved`, or when the compression fails, the scratch files are
// removed and, with `show_error`, "Document not saved." is shown with the target and the reason.
// 1 when the target now holds the compressed file. Nothing (0) when either path is empty.
int Finish_Saved_File(const std::string& scratch, const std::string& target, int saved, int show_error);

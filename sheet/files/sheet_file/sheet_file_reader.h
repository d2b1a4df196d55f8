#pragma once

// Read_Sheet_File: reads a single-sheet file (sheet_file_format.h) of any version (0 to 3) in
// either byte order into a new Sheet (load) or adds its columns to an open Sheet (add). A book
// file given the single-sheet extension goes to the book reader. Every count is held against
// the bytes left and the sheet type before anything is allocated.

#include <cstdint>

class Byte_Source;
struct Sheet;

// Reads the file at `path`. `sheet` null: load into a new Sheet of the current Book; an open
// Sheet with `update` 0: add the file's columns to it; with `update`: update it from the file
// (an engine transfer file): its columns are replaced in place when the file has its type and
// rows (only its unrestricted rows with subset-on-update, when the file has as many rows), a
// table only from a file whose table matches it (Table_File_Matches_Sheet); otherwise, after the
// questions of an incompatible type or length, the file goes into a new Sheet, which replaces an
// open matrix sheet and takes its identity (Copy_Sheet_Identity). 1 when the file was read; 0
// after the message of the fault (a new Sheet stays open with what was read, unless it has no
// column; an add or update keeps what it read).
int16_t Read_Sheet_File(Sheet* sheet, const char* path, int16_t update);

// The same over bytes at hand (tests, fuzzing); `path` names them in messages and in the sheet.
// `table_matches`: whether the bytes hold a table that can update or add to the open table
// `sheet` in place (Table_File_Matches_Sheet on the same bytes; Read_Sheet_File finds it).
int16_t Read_Sheet_File_Bytes(Byte_Source& bytes, Sheet* sheet, const char* path, int16_t update,
                              int16_t table_matches = 0);

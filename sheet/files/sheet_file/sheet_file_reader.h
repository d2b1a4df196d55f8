#pragma once

// Read_Sheet_File: reads a single-sheet file (sheet_file_format.h) of any version (0 to 3) in
// either byte order into a new Sheet (load) or adds its columns to an open Sheet (add). A book
// file given the single-sheet extension goes to the book reader. Every count is held against
// the bytes left and the sheet type before anything is allocated.

#include <cstdint>

class Byte_Source;
struct Sheet;

// Reads the file at `path`. `sheet` null: load into a new Sheet of the current Book; an open
// Sheet with `update` 0: add the file's columns to it. Updating a sheet in place is not made
// yet: with `update` the file is loaded into a new Sheet. 1 when the file was read; 0 after the
// message of the fault (a new Sheet stays open with what was read, unless it has no column).
int16_t Read_Sheet_File(Sheet* sheet, const char* path, int16_t update);

// The same over bytes at hand (tests, fuzzing); `path` names them in messages and in the sheet.
int16_t Read_Sheet_File_Bytes(Byte_Source& bytes, Sheet* sheet, const char* path, int16_t update);

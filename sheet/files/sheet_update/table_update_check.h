#pragma once

// Whether a single-sheet file can update an open table sheet in place: only a version-3 file of
// a table of the same shape whose classifying factors carry the sheet's factor names.

#include <cstdint>
#include <cstdio>

struct Sheet;

// 1 when the file (the open `file` from its current position, which is put back, or else the
// file at `path`) can update the table sheet in place: the sheet is a table of one classifying
// factor or with its tables in columns, and the file is a version-3 single-sheet file (either
// byte order) of a table with the sheet's rows, ways, margins flag and tables-in-columns flag
// whose first column records are factors named like the sheet's classifying factors. 0
// otherwise, also for a file that cannot be read.
int Table_File_Matches_Sheet(Sheet* sheet, std::FILE* file, const char* path);

#pragma once

// Reading an R data file (R's serialization format version 2 or 3, binary "RDX2"/"RDX3" or
// ASCII "RDA2"/"RDA3", uncompressed or compressed whole with gzip, bzip2 or xz as save() writes
// it) into spreadsheet columns: a data.frame, a single vector or factor, a numeric matrix or a
// time series, the first object of the file. Date columns ("Date", and "POSIXct" with the time
// of day R shows: in their "tzone" when it is universal time, else in the computer's zone) are
// date columns. The work is bounded by the file's size: every count is checked against the
// bytes that remain before anything is allocated or looped over.

#include <cstddef>

struct Sheet;

// Reads the file at `path`. Into `sheet` when it is a live vector sheet of the file's row count
// (a message says why otherwise, and a new sheet is made); otherwise into a new sheet in a
// spreadsheet window. The form is taken from the file's header; `ascii` (0 binary, 1 ASCII) is
// the file type the dispatcher asked for. 1 when the data were read, 0 after the messages.
int Read_R_Data_File(Sheet* sheet, const char* path, int ascii);

// The same for the uncompressed bytes of a file already in memory; `path` names it in the
// messages and becomes the sheet's file.
int Read_R_Data_Bytes(Sheet* sheet, const char* path, const unsigned char* data, std::size_t size, int ascii);

#pragma once

// Reading an R data file (R's serialization format version 2 without compression, binary
// "RDX2" or ASCII "RDA2") into spreadsheet columns: a data.frame, a single vector or factor, a
// numeric matrix or a time series, the first object of the file.

#include <cstddef>

struct Sheet;

// Reads the file at `path`. Into `sheet` when it is a live vector sheet of the file's row count
// (a message says why otherwise, and a new sheet is made); otherwise into a new sheet in a
// spreadsheet window. The form is taken from the file's header; `ascii` (0 binary, 1 ASCII) is
// the file type the dispatcher asked for. 1 when the data were read, 0 after the messages.
int Read_R_Data_File(Sheet* sheet, const char* path, int ascii);

// The same for the bytes of a file already in memory; `path` names it in the messages and
// becomes the sheet's file.
int Read_R_Data_Bytes(Sheet* sheet, const char* path, const unsigned char* data, std::size_t size, int ascii);

#pragma once

// Opening what a gzip-compressed file holds: the file is uncompressed into a temporary copy in
// the private temporary folder (Make_Uncompressed_Name, Decompress_File), the copy is opened by
// its kind through the open dispatcher, and the loaded sheet is given the compressed file as its
// source. The copy is deleted afterwards. An R data file (R's save() compresses with gzip by
// default) goes to the R data reader as it is: that reader uncompresses it itself.

#include <cstdint>

struct Sheet;

// Opens the contents of the gzip (or plain) file `path` into `target` (null: a new sheet).
// `validate` (always on with a target) refuses contents that are no spreadsheet data with "Data
// in %s does not define a valid spreadsheet" (warning); plain text opens as delimited text. A
// book or single-sheet file that loads keeps the compressed path as its file and is saved
// compressed again; any other kind gets a data-source note of the compressed file. Compressed
// files nested deeper than a few levels are refused like invalid data. Nonzero on success; 0 for
// a null path, a file that does not exist, a damaged or cut gzip stream (after its message), and
// when the contents do not open. The previous current Book and Sheet are current again after a
// failure, and no temporary copy remains (unless a view-only Book keeps its file open).
int16_t Open_Compressed_Sheet_File(const char* path, Sheet* target, int16_t validate);

// Opens the uncompressed copy `path` (in `folder`) of the kind `kind` into a new sheet: kinds
// 0 to 4 show "File %.100s is not compatible with this release." (warning) and give 0; a gzip
// file inside the gzip file is opened in its turn; every other kind goes to the open dispatcher.
int16_t Open_Decompressed_File(const char* folder, const char* path, int32_t kind);

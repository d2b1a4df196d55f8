#pragma once

// gzip-compressed forms of the spreadsheet's own files: a book or sheet file compressed as a
// whole.

// Compresses the file `source` into a new gzip file `target` (level 9), copying in blocks of
// 65,500 bytes. 1 done; 0 when either file cannot be opened or a block cannot be read or
// written, and a partly written target is then removed.
int Compress_File(const char* source, const char* target);

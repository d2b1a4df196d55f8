#pragma once

// Cell notes in the spreadsheet's own files. A sheet file's note section is an int32 count and
// that many records: int32 row, int32 column position, the four int16 values of the note
// window's rectangle, int32 text kind (0: no text, and the record ends), then int32 text length
// and the text bytes without an end. A book file's note record is an int32 page index followed
// by one such record. Numbers are little-endian; `swapped` reads a file of the other order.
//
// Counts and lengths are checked against the bytes the source has left before anything is
// allocated; a section that does not fit ends with a read failure.

#include "sheet/model/records/sheet_types.h"

class Byte_Sink;
class Byte_Source;
struct Book;
struct Sheet;

// Reads a sheet file's note section into the list for a page of a book window, adding the
// column offset to every column, then removes duplicates. While sheets are built without
// windows the notes are read and dropped. 1 read; 0 failed (the notes read so far stay).
int Read_Cell_Notes(Toolkit_Window book_window, int32_t page, Byte_Source& source, int32_t column_offset,
                    bool swapped);

// Reads a note section past, keeping none of its notes. 1 read; 0 failed.
int Skip_Cell_Notes(Byte_Source& source, bool swapped);

// Writes the note section of a sheet's page. 1 written; 0 at the first failed write.
int Write_Cell_Notes(const Sheet* sheet, Byte_Sink& sink);

// Reads one book file note record; it is kept when its page exists in the book and its row and
// column lie inside that page, which then has notes. 0 when a record was read (kept or not); 1
// when reading failed, for no book, and (reading nothing) for a book without a window while
// sheets are built with windows.
int Read_Book_Cell_Note(Book* book, Byte_Source& source, bool swapped);

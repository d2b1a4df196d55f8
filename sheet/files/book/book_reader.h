#pragma once

// Read_Book: reads a book file (book_format.h) into Books, as a new Book or as pages added to
// the Book that receives new sheets (Set_Target_Book). Every count, length and offset is held
// against the bytes that are left before anything is allocated; a fault shows the reader's
// message and leaves no page of the file behind.

#include <cstdint>
#include <cstdio>
#include <string>

class Byte_Source;
struct Sheet;

// Read modes: the values stay in the file (the Book is view-only and keeps the file open);
// the pages are collected into a Book (its window rectangle is not taken); the file is the
// temporary file of a split.
constexpr const char* READ_MODE_VIEW_ONLY = "View Only";
constexpr const char* READ_MODE_COLLECTING = "Collecting Book";
constexpr const char* READ_MODE_SPLITTING = "Splitting Book";

// Reads the file at `path`. `mode` is null or one of the modes above. With a live update
// target (Set_Update_Sheet) a page of the target's type and rows goes into it: with `update`
// its columns replace the target's of their names in place (only into the unrestricted rows of
// a subset-on-update target with fewer rows; a table only when Match_Book_Table says so),
// without it they are added after the target's. Pages that cannot update the target (after the
// questions of an incompatible type or length) become new Sheets of the target's Book, which
// replace a matrix target (Copy_Sheet_Identity). 1 when the file was read to its end (its
// current page is then the current Sheet); 0 after the message of the fault, and no Book or
// page made by the read remains (a target keeps what the update gave it).
int16_t Read_Book(const char* path, const char* mode, int16_t update);

// The same over bytes already at hand (tests, fuzzing): `path` names them in messages and in
// the pages' file paths; `table_matches` is what Match_Book_Table says of the same bytes. A
// view-only read is refused here (0): its values must stay in a file.
int16_t Read_Book_Bytes(Byte_Source& source, const char* path, const char* mode, int16_t update = 0,
                        int16_t table_matches = 0);

// 1 when the first page of the book file (the open `file`, searched from its start and put
// back where it was, or else the file at `path`) can update the table `sheet` in place: a table
// page of the sheet's rows whose ways and margins (Record 20) are the sheet's, with tables in
// columns only when the sheet has them, and whose factor columns carry the names of the
// sheet's first data columns in order up to its first table body column. Only a one-way table
// or a table in columns qualifies. 0 otherwise; a file with a bad byte-order mark shows "%s is
// not a valid QuarNel Book.".
int16_t Match_Book_Table(Sheet* sheet, std::FILE* file, const char* path);
// The same over bytes at hand, read from their start; `path` names them in the message.
int16_t Match_Book_Table_Bytes(Sheet* sheet, Byte_Source& bytes, const char* path);

// Names the Sheet that an update from the engine replaces: the result of Is_Valid_Sheet for
// it; a sheet that is not valid clears the target.
int16_t Set_Update_Sheet(Sheet* sheet);
// The current update target, or null.
Sheet* Get_Update_Sheet();

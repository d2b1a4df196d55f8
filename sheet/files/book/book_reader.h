#pragma once

// Read_Book: reads a book file (book_format.h) into Books, as a new Book or as pages added to
// the Book that receives new sheets (Set_Target_Book). Every count, length and offset is held
// against the bytes that are left before anything is allocated; a fault shows the reader's
// message and leaves no page of the file behind.

#include <cstdint>
#include <string>

class Byte_Source;
struct Sheet;

// Read modes: the values stay in the file (the Book is view-only and keeps the file open);
// the pages are collected into a Book (its window rectangle is not taken); the file is the
// temporary file of a split.
constexpr const char* READ_MODE_VIEW_ONLY = "View Only";
constexpr const char* READ_MODE_COLLECTING = "Collecting Book";
constexpr const char* READ_MODE_SPLITTING = "Splitting Book";

// Reads the file at `path`. `mode` is null or one of the modes above. `update` asks that a
// live update target (Set_Update_Sheet) be updated in place; updates in place are not made
// yet, so the pages of the file always become new Sheets. 1 when the file was read to its
// end (its current page is then the current Sheet); 0 after the message of the fault, and no
// Book or page made by the read remains.
int16_t Read_Book(const char* path, const char* mode, int16_t update);

// The same over bytes already at hand (tests, fuzzing): `path` names them in messages and in
// the pages' file paths. A view-only read is refused here (0): its values must stay in a file.
int16_t Read_Book_Bytes(Byte_Source& source, const char* path, const char* mode);

// Names the Sheet that an update from the engine replaces: the result of Is_Valid_Sheet for
// it; a sheet that is not valid clears the target.
int16_t Set_Update_Sheet(Sheet* sheet);
// The current update target, or null.
Sheet* Get_Update_Sheet();

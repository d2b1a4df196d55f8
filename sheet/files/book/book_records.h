#pragma once

// The typed pieces of book file records (see book_format.h), written little-endian through a
// Book_Sink. The record writers return 0 when written and 1 on a failed write, as every section
// writer of the book file does; the field writers return true when written.

#include "sheet/files/book/book_sink.h"

#include <cstdint>
#include <vector>

bool Put_Byte(Book_Sink& sink, int value);
bool Put_Int16(Book_Sink& sink, int32_t value);
bool Put_Int32(Book_Sink& sink, int32_t value);
bool Put_Double(Book_Sink& sink, double value);
// `count` doubles one after another.
bool Put_Doubles(Book_Sink& sink, const double* values, std::size_t count);

// An int16 type and an int32 data length.
int Write_Record_Header(Book_Sink& sink, int32_t type, int64_t length);
int Write_Empty_Record(Book_Sink& sink, int32_t type);

// The stored length of a short text: the string's length, or `length` when that is not
// negative, at most 255. Null counts as empty.
int32_t Short_Text_Length(const char* text, int32_t length = -1);

// A short text (a length byte and the characters, at most 255) or a long text (an int32 length
// and the characters). `length` below 0 takes the string's length. The length written, or -1
// when the write failed.
int32_t Write_Short_Text(Book_Sink& sink, const char* text, int32_t length = -1);
int32_t Write_Long_Text(Book_Sink& sink, const char* text, int32_t length = -1);

// Rewrites an int32 at an offset already written (a back-filled length or offset).
bool Rewrite_Int32(Book_Sink& sink, std::uint64_t offset, int32_t value);
// Rewrites `count` int32 values from `offset` on.
bool Rewrite_Int32s(Book_Sink& sink, std::uint64_t offset, const int32_t* values, std::size_t count);

// The level number that a factor cell is saved as, in the book file and the single-sheet file
// alike: 0 (missing) for a value that is not finite or below 1, else its whole part, a value
// above the `code_count` codes (the levels, and a table's margin level) taken as the last code.
uint32_t Saved_Factor_Code(double value, int64_t code_count);

// The code bytes of `codes` (each 0 to 2^width - 1) at a width of 2, 4, 8, 16 or 32 bits, in
// the packing of book_format.h; the last byte of the packed widths is padded with zero bits.
void Pack_Factor_Codes(const std::vector<uint32_t>& codes, int width, std::vector<unsigned char>& bytes);

// Row flags as restriction bits: row r in bit r mod 8 of byte r / 8, `byte_count` bytes, the
// bits past the flags zero. A nonzero flag is a restricted row.
void Pack_Restriction_Bits(const std::vector<unsigned char>& flags, int64_t byte_count,
                           std::vector<unsigned char>& bytes);

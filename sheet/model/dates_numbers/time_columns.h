#pragma once

// Telling a time-of-day column from a date column. Dates of the workbook base (date base 0) are
// converted to the engine's base before they are written; times of day are written as held.

#include <cstdint>

struct Book;
struct Column;

// 1 when the column shows dates (display format 5) in a date format code above 35 and its
// largest value does not pass the "Small Time Limit" option; for the user-defined format (40)
// the pattern must also hold a time code ('&' with E, H, O, S, T or U) and no date code (A, C,
// D, M, N, W or Y). 0 otherwise and for a null or dead column.
int16_t Is_Time_Column(Column* column);

// 1 as soon as a column of the chain that starts at first_column is not a time column; 0 when
// all are (and for an empty chain).
int16_t Has_Non_Time_Column(Column* first_column);

// 1 when some page of the Book has a date column of the workbook base (0) with a date format
// code above 35 that is a time column; 0 otherwise and for a null or dead Book.
int16_t Book_Has_Time_Column(Book* book);

#pragma once

// Promoting the first row of a sheet: its texts become the column names (with the type markers
// of structure names read as requests for a column type, decimals or a date or time format)
// or the column descriptions; then the row is deleted and the columns converted.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Promotes the first row as names (as_names set) or as descriptions. When whole columns are
// selected the user is asked whether only those are promoted (Cancel gives 0, nothing
// changed). A first cell that is empty, or that starts with "*" in a column that is not a
// text kind, leaves its column alone. Names: '!' asks for a factor, '#' a variate, '$' a text
// column; after a ':' a digit gives fixed decimals, 'e' exponent format, 'd' a date in the
// "Date Format" option's format and 't' a time; markers are stripped and names made unique. A
// factor loses the level its promoted text named; a text column whose other texts are all
// numbers becomes a variate. One undo group (51). 1 done; 0 for a dead sheet, a sheet of one
// row, a symmetric matrix, a table, or Cancel.
int Promote_First_Row(Sheet* sheet, int16_t as_names);

// 1 when every text of the column from `first_row` on that is neither empty nor exactly "*"
// reads completely as a decimal number, or when the column is not a text column; else 0.
int Texts_Are_Numbers(Column* column, int32_t first_row);

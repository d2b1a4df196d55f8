#pragma once

// Keeping positions and names in step after structural changes, and giving a column one value
// in every row.

#include "sheet/model/records/sheet_record.h"

// Matrices and tables without row labels name their data columns 1, 2, ... (margin columns keep
// their names but are counted); a symmetric matrix with row labels names the column of each row
// by that row's label. Other sheets keep their names. No undo is recorded.
void Number_Column_Names(Sheet* sheet);

// Stores 0, 1, 2, ... as the positions of the columns from the row-label column on.
void Renumber_Columns(Sheet* sheet);

// Writes 1, 2, ... into the row-label column and 0, 1, ... as the rows' positions.
void Renumber_Rows(Sheet* sheet);

// Gives the column new storage of `rows` values of `column_type`, each the value the text
// stands for: a number (the missing value for an empty text, one beginning with '*' or one that
// is no number), for a factor of `levels` levels the level the text names, a text cut to 90
// characters, or a long text. 0 for a null column, no rows, a scalar of other than one row (with
// a message) or failed memory.
int Fill_Column_Values(Column* column, int32_t column_type, int32_t rows, int32_t levels, const char* text);

#pragma once

// Turning matrices into tables and tables back into vector and matrix sheets.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// A matrix (with columns) becomes a table of `ways` (1 or 2) named `name`: a row-label column at
// position 1 becomes the classifying factor, every matrix column a body column (with two ways
// its level value is the number its name starts with when the rows are labelled by numbers,
// else its position; its label is its name). 1 done; 0 for another sheet, other ways, or a
// column that is no matrix column (the columns before it are already converted).
int Matrix_to_Table(Sheet* sheet, const char* name, int32_t ways);

// A table (with columns) becomes a vector sheet: body and margin columns variates named as the
// tables they were (their own names for one-way tables, default names for numbered headings,
// else their labels), classifying factors ordinary factors with unique names that, when the
// margins are kept, get one more level named by the margin name for the margin row. 1 done;
// 0 for another sheet.
int Table_to_Vector(Sheet* sheet, int16_t keep_margins);

// A table (with columns) becomes a matrix named `name`: the first classifying factor becomes the
// row labels (text units of its labels, or numeric units of its level numbers), later
// classifying factors and the body columns matrix columns. 1 done; 0 for another sheet or no
// name.
int Table_to_Matrix(Sheet* sheet, const char* name, int16_t keep_margins);

// The name of a table's column factor, when it has none: "%tf2_" and a running number that
// makes it unique (100 tries); a set name is made a legal name of 32 characters. A column factor
// without a kind of levels (a display format) shows them in the general format.
void Name_Column_Factor(Sheet* sheet);

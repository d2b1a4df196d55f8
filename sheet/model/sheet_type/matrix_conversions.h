#pragma once

// The sheet type changes among matrices, symmetric matrices and diagonal matrices. Like the
// vector conversions they record no undo and return 0 without a message when the sheet is not
// of their source type or has no data columns.

#include "sheet/model/records/sheet_record.h"

// 1 when the sheet can become a symmetric matrix: a diagonal matrix; a sheet without label
// columns of its own whose data columns are as many as its rows (one more when the first data
// column is a text kind, which will label the rows); or one label column and one data column
// more than rows. 0 otherwise and for a dead sheet.
int Can_Be_Symmetric(const Sheet* sheet);

// A square matrix (rows = data columns) keeps its lower triangle: the column at data position k
// holds rows k to the last. Without a label column of its own, a sheet with a grid gets one
// from the column names ("_rows_" numbers for table kind 1, "_trows_" texts for 2); with one,
// the data columns are named after the row labels.
int Matrix_to_Symmetric(Sheet* sheet, const char* name);

// A square symmetric matrix becomes a full matrix: the upper triangle mirrors the lower one.
// "Symmetric Matrix too LARGE to convert to Matrix." (an error) and 0 from 4,000,000 rows on,
// where the array of column cursors would pass 32,000,000 bytes.
int Symmetric_to_Matrix(Sheet* sheet, const char* name);

// A symmetric matrix keeps its diagonal in one column named after the structure (or `name`
// when given); the other columns go. Frozen columns are unfrozen and cell colours cleared.
int Symmetric_to_Diagonal(Sheet* sheet, const char* name);

// A diagonal matrix becomes a matrix of one column per row, the diagonal values on the
// diagonal and the missing value elsewhere, the columns named after the row labels (row
// numbers, or the label column's numbers or texts). Refused (0) when it has more rows than
// the "Maximum Columns" limit allows columns.
int Diagonal_to_Matrix(Sheet* sheet, const char* name);

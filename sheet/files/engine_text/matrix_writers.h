#pragma once

// Matrices and scalars as engine statements: MATRIX, SYMMETRICMATRIX and DIAGONALMATRIX with
// their row and column labels, and one SCALAR per scalar column. Each ends with the final call.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

#include <string>

// A rectangular matrix: rows and value columns by the selection (selection_only), else without
// empty ones ("AutoIgnoreEmpty"), else the unrestricted rows of a subset-on-update sheet; column
// labels by the sheet's table_kind (0 a count, 1 the variate _cols_, 2 or 3 the text _tcols_);
// the values row by row. With no row or column to write, "MATRIX name" alone. 1 done, 0 for a
// bad sheet.
int Write_Matrix(Sheet* sheet, Command_Target target, int16_t selection_only);

// A symmetric matrix: its lower triangle row by row, the diagonal included. Nothing without rows.
int Write_Symmetric_Matrix(Sheet* sheet, Command_Target target);

// A diagonal matrix: the last column holds the diagonal and names the structure. Nothing
// without rows.
int Write_Diagonal_Matrix(Sheet* sheet, Command_Target target);

// "DELETE [REDEFINE=yes] name" and "SCALAR name; value" for every scalar column.
int Write_Scalars(Sheet* sheet, Command_Target target);

// The ROWS of a matrix-family structure: declares the first unit column among the leading label
// columns (unless the engine already holds it unchanged) and answers how ROWS names it; without
// one, the number of rows. With row_mask only its rows are written.
std::string Write_Row_Labels(Sheet* sheet, Command_Target target, const int32_t* row_mask);

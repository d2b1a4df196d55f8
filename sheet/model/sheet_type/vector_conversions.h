#pragma once

// The sheet type changes between vector sheets and matrices or scalars. They work on the
// records directly, record no undo (the caller clears the rings afterwards) and return 0
// without a message when the sheet is not of their source type or has no data columns.

#include "sheet/model/records/sheet_record.h"

// A vector sheet in which no column but the first data column is a text kind becomes a matrix
// named `name`: a leading text column becomes the row labels (a unit-labels column, table kind
// 2; an existing unit column gives table kind 1 for numbers, 2 for texts), factors become
// variates (of their level values when they show them) and every variate a matrix column;
// calculations are dropped with their marks. An active restriction is removed.
int Vector_to_Matrix(Sheet* sheet, const char* name);

// Vector_to_Matrix, then Matrix_to_Symmetric.
int Vector_to_Symmetric(Sheet* sheet, const char* name);

// A vector sheet without text columns becomes a sheet of scalars: only the first row stays
// (its restricted and selected marks cleared), unit columns go, factors lose their level
// values and labels, every column keeps its first value as a scalar. The restriction is gone.
int Vector_to_Scalar(Sheet* sheet);

// A sheet of scalars becomes a vector sheet of one-row variates.
int Scalar_to_Vector(Sheet* sheet);

// A matrix becomes a vector sheet: every matrix column a variate, named by its row label kind
// (table kind 0 a default name; 1 the default column prefix and its level value ("%.8g") or
// name, '.' as '_' and trailing zeros dropped; 2 and 3 its column label when the sheet uses
// them), else its own name; a name that is empty or only its data ordinal becomes a default
// name. Names are made legal, 32 characters, and repeats renamed.
int Matrix_to_Vector(Sheet* sheet);

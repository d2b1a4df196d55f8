#pragma once

// Finding the rows of a sheet that hold nothing.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Sets each Row_Record's empty_mark to 1 when no data column (positions 1..column_count) has a
// value in the row (an empty text, or a number not above the sheet's missing value, counts as
// none), else 0; the number of empty rows. In a symmetric matrix a column only reaches the rows
// from its diagonal down. With with_columns on a symmetric matrix that has empty rows, the empty
// columns are marked too and a row keeps its mark only when the column on its diagonal is empty
// as well (both marks are cleared otherwise). 0, after an internal error, for a bad sheet.
int32_t Mark_Empty_Rows(Sheet* sheet, int16_t with_columns);

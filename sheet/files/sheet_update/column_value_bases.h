#pragma once

// Changes of a column's values that a read or a paste needs when the column comes into a sheet
// with other conventions: the date base of a date column and the sheet's missing value.

#include "sheet/model/cells/column_date_base.h"

#include <cstdint>

struct Column;
struct Sheet;

// Every value of the column that counts as missing against `old_missing` (Is_Missing_Value)
// becomes `new_missing`: level values, cells, a table body column's level value, the bounds and
// the conditional format's values. Nothing for a null column, equal values or a text column.
void Change_Column_Missing_Value(Column* column, double new_missing, double old_missing);

// Every column of the sheet that is not text changes from the sheet's missing value to
// `new_missing` as above, and the sheet takes it. Nothing when the two are equal.
void Change_Sheet_Missing_Value(Sheet* sheet, double new_missing);

#pragma once

// Switching a column between the two date bases, which cell entry needs for a date before 1900
// in a spreadsheet-base column and readers and pastes need when a column comes into a sheet of
// the other base.

#include <cstdint>

struct Column;

// Converts the values of the column (a factor's level values, the cells of any other column)
// to date base `base`: 0 spreadsheet serial numbers, 1 the engine's day count; missing values
// stay missing. Records undo (-21). 1 done or already in that base; 0 for a null column or a
// text column.
int Set_Column_Date_Base(Column* column, int16_t base);

#pragma once

// A column's display format and justification, with the rules that tie them to its type.

#include "sheet/model/column_record.h"

// Sets the display format. A code outside 1..5 becomes general (text for text columns); fixed
// decimals become text on text columns and factors showing labels, and general on a numeric
// column holding a value too long to write with the decimals (with warn set, the warning
// "It is not possible to set a fixed decimal place format\nwhen the column contains values
// whose length is greater than 40 characters."). A date format without a date code takes the
// "Date Format" option.
void Set_Column_Format(Column* column, int32_t format, int warn);

// Sets or clears the grid's right-alignment bit 0x10 in word by the column's justification:
// 0 right for numbers and factors not showing labels, 1 left, 2 right, others unchanged.
void Apply_Justification(const Column* column, uint32_t* word);

// The icon of a column heading: 6001 for a column, 0 for none.
int32_t Column_Heading_Icon(const Column* column);

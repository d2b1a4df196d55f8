#pragma once

// The text of a cell as it leaves the program (links to other programs): numbers with all the
// digits they have instead of the column's display decimals.

#include "sheet/model/records/sheet_record.h"

#include <cstddef>

// Replaces the display text of a numeric cell (in text, size bytes) by its value printed with
// "%.15g". Left as it is: text columns, an empty text or one that starts with '*', a factor
// that does not show its level values, a level number below 1, a missing value, and a date
// column while "Paste Dates as Text" is on. Nothing for a dead column or a null text.
void Full_Precision_Cell_Text(Column* column, int32_t row, char* text, std::size_t size);

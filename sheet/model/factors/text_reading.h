#pragma once

// Reading a text column as numbers or dates. Texts that do not read cleanly never stop the
// conversion: each becomes a value or the missing value, is kept for undo and is listed in the
// Output window, with a short summary of the failing texts.

#include "sheet/model/records/column_record.h"

#include <cstdint>

// A text column (types 3, 33, -3) becomes a variate. With as_dates the texts are read as dates
// in date_format (0: the "Date Format" and "Gregorian Dates" options; negative: its magnitude
// in the engine base), falling back along a list of other formats; otherwise as numbers in the
// "Text Conversion" mode. 1 done; 0 for another column type or when memory fails.
int Text_to_Variate(Column* column, int16_t as_dates, int32_t date_format);

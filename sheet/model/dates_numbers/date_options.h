#pragma once

// Ties the date and number routines to the spreadsheet: their settings come from the "Dates"
// part of the spreadsheet options, their messages go to the shell, and a column's display
// format, decimals, date base and date format drive the writing of its numbers.

#include "sheet/model/records/column_record.h"

#include <string>

// Copies the "Dates" options (month and weekday names where set, the user-defined pattern, the
// two-digit year threshold, the day of month-and-year dates, hidden seconds) into the date
// settings and sends date and number messages to the spreadsheet shell as ShowMessage.
void Apply_Date_Options();

// For a date column (display format 5): a column without a date format first takes the default
// date base and format of the options; then the current date base and format are the column's.
void Use_Column_Date_Settings(Column* column);

// Writes a number of the column with its display format and decimals and the sheet's missing
// value. A date column first takes the default date base and format of the options when it has
// no date format yet, then sets the current date base and format from itself.
void Format_Column_Number(std::string* out, Column* column, double x);

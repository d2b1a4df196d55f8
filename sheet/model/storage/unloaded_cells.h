#pragma once

// Cells whose values still lie in the file of a view-only book: the book file code reads their
// display text on demand and installs its reader here at start-up.

#include "sheet/model/records/column_record.h"

#include <string>

// Writes the display text (at most 90 characters) of the cell of a value row (0-based, as the
// values are stored) into text; 1 when written.
using Unloaded_Cell_Reader = int (*)(Column* column, int32_t row, std::string* text);

// Installs the reader; null removes it.
void Set_Unloaded_Cell_Reader(Unloaded_Cell_Reader reader);

// 1 when the column's values are still in the file: a view-only sheet and no value chain.
int Has_Unloaded_Values(const Column* column);

// The reader's text of the cell; 0 and an empty text when no reader is installed or it fails.
int Read_Unloaded_Cell_Text(Column* column, int32_t row, std::string* text);

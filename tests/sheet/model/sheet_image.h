#pragma once

// The whole visible state of a sheet as text, one field a line, so that two states compare as
// strings and a difference shows which field it is: the sheet's type, shape, table and
// restriction settings, every row's flags, every column's record fields, factor part and values
// in order, the cell colours and the notes of its page.

#include "sheet/model/records/sheet_record.h"

#include <string>

// Without `selection`, the rows' selected marks are left out.
std::string Sheet_Image(const Sheet* sheet, bool selection = true);

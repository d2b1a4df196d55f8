#pragma once

// Adding a column described by its caller: the column type follows the sheet type, the column
// takes its position, its factor levels and labels and its first values.

#include "sheet/model/factors/factor_data.h"
#include "sheet/model/records/sheet_record.h"

#include <cstdint>

struct New_Column_Request
{
    Sheet* sheet;
    Factor_Data* factor; // level values, labels and colours of a new factor, or null
    int32_t type;        // the requested column type
    char name[NAME_LENGTH + 1];
    char fill_text[TEXT_CELL_LENGTH + 1]; // the text of every first cell; "*" for missing
    int32_t decimals;                     // -1 automatic
    int32_t nlevels;                      // levels of a new factor
    int16_t flag;
};

// Adds the column at `position` (unit columns at 1, past the end appended) with `rows` cells.
// Vector sheets take factors, variates, texts and unit columns ("You cannot add row of that type
// to this spreadsheet." for others); matrices take matrix columns, named by position while their
// columns are numbered; symmetric matrices their own columns; tables a row factor at position 1
// and body columns otherwise; scalar sheets one-row scalars. With record_undo and the sheet's
// undo on, undo -2 is recorded. 1 done, 0 refused or failed.
int Add_Column(const New_Column_Request* wanted, int32_t position, int32_t rows, int16_t record_undo,
               int16_t redraw);

/*
 * Rewrites a cell's display text with up to 15 significant digits of its stored number, and leaves
 * the text alone whenever one of its checks finds no plain number to show.
 */
#include "sheet/model/selection/full_precision_text.h"

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/storage/column_access.h"

#include <cstdio>

void Full_Precision_Cell_Text(Column* column, int32_t row, char* text, std::size_t size)
{
    if (!Is_Live_Column(column) || !text || size == 0 || !Is_Live_Sheet(column->sheet))
        return;
    const int32_t type = column->column_type;
    if (type == COLUMN_TEXT || type == COLUMN_UNIT_TEXT || type == COLUMN_LONG_TEXT)
        return;
    if (text[0] == '\0' || text[0] == '*')
        return;
    if (type == COLUMN_FACTOR && column->level_display != LEVELS_VALUES)
        return;
    Sheet* sheet = column->sheet;
    // Symmetric columns store their rows shifted. With one label column and position 3, row 4 is
    // read from 4 + 1 - 3 = 2, while row 1 gives -1 and keeps its text.
    if (type == COLUMN_SYMMETRIC)
        row += sheet->label_column_count - column->position;
    if (row < 0)
        return;
    const Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return;
    double value = node->value.number;
    if (type == COLUMN_FACTOR)
    {
        if (value < 1)
            return;
        // The stored number is a level number; its level value is what gets printed.
        value = Get_Level_Value(column, value);
    }
    // Any value at or below the sheet's missing value counts as missing.
    if (value <= sheet->missing_value)
        return;
    if (column->format == FORMAT_DATE && Get_Spreadsheet_Options()->paste_dates_as_text)
        return;
    std::snprintf(text, size, "%.15g", value);
}

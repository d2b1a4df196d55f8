/*
 * Replaces one missing value by another throughout a column, or through the columns of a whole
 * sheet. The sheet version runs the column version on each column and then stores the new value in
 * the sheet.
 */
#include "sheet/files/sheet_update/column_value_bases.h"

#include "sheet/files/missing_values.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/undo/undo_ring.h"

#include <vector>

namespace
{

// Stops at value_count even if the list has more nodes. It works on the numeric member of the
// cell, so text columns have to be kept out by the caller.
template <typename Change> void For_Each_Cell(Column* column, Change change)
{
    int32_t row = 0;
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        change(node->value.number);
}

} // namespace

void Change_Column_Missing_Value(Column* column, double new_missing, double old_missing)
{
    if (!Is_Live_Column(column) || new_missing == old_missing || Is_Text_Column_Type(column->column_type))
        return;
    auto change = [&](double& value)
    {
        if (Is_Missing_Value(value, old_missing))
            value = new_missing;
    };
    if (column->column_type == COLUMN_FACTOR && column->nlevel_values > 0)
    {
        // The level values are changed in a copy, which is then installed as the new list.
        std::vector<double> values = Read_Level_Values(column);
        for (double& value : values)
            change(value);
        Install_Level_Values(column, values);
    }
    For_Each_Cell(column, change);
    if (column->column_type == COLUMN_TABLE_BODY)
        change(column->level_value);
    change(column->minimum);
    change(column->maximum);
    for (double& value : column->condition_values)
        change(value);
}

void Change_Sheet_Missing_Value(Sheet* sheet, double new_missing)
{
    if (!Is_Live_Sheet(sheet) || sheet->missing_value == new_missing)
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
        Change_Column_Missing_Value(column, new_missing, sheet->missing_value);
    // Assigned after the loop, because each column is still compared with the old value.
    sheet->missing_value = new_missing;
}

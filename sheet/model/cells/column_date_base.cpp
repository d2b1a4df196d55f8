/*
 * Converts a column's stored numbers in place and then sets its date_base flag, so flag and
 * numbers change together. A factor is converted through its level values and its cells are left
 * alone.
 */
#include "sheet/model/cells/column_date_base.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"

#include <vector>

int Set_Column_Date_Base(Column* column, int16_t base)
{
    if (!Is_Live_Column(column) || !column->sheet)
        return 0;
    const int16_t target = base ? 1 : 0;
    // Without this exit a second call would convert already converted values again; a text column
    // already in the base also answers 1 here.
    if (column->date_base == target)
        return 1;
    if (Is_Text_Column_Type(column->column_type))
        return 0;
    Sheet* sheet = column->sheet;
    // Recorded before any value changes, while the column still holds its old numbers.
    Record_Undo(sheet, UNDO_DATE_BASE, column);
    const double missing = sheet->missing_value;
    auto convert = [&](double& value)
    {
        if (target == 1)
            Excel_Date_To_Engine(&value, missing);
        else
            Engine_Date_To_Excel(&value, missing);
    };
    if (column->column_type == COLUMN_FACTOR)
    {
        std::vector<double> values = Read_Level_Values(column);
        for (double& value : values)
            convert(value);
        if (!values.empty())
            Install_Level_Values(column, values);
    }
    else
    {
        int32_t row = 0;
        for (Cell_Node* node = column->value_first; node && row < column->value_count;
             node = node->next, ++row)
            convert(node->value.number);
    }
    column->date_base = target;
    return 1;
}

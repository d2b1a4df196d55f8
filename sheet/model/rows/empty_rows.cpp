#include "sheet/model/rows/empty_rows.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <algorithm>

namespace
{

bool Holds_Value(const Column* column, const Cell_Node* node, double missing)
{
    if (Is_Text_Column_Type(column->column_type))
        return node->value.text && node->value.text[0] != '\0';
    return node->value.number > missing;
}

int32_t Count_Marked_Rows(const Sheet* sheet)
{
    int32_t count = 0;
    for (const Row_Record* row = sheet->first_row; row; row = row->next)
        count += row->empty_mark ? 1 : 0;
    return count;
}

} // namespace

int32_t Mark_Empty_Rows(Sheet* sheet, int16_t with_columns)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Mark_Empty_Rows.");
        return 0;
    }
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    // The rows' own marks are the working set: every row is marked, and a column's value in a
    // row clears the row's mark. The rows are walked beside each column's chain, so no memory
    // is taken (a table of a byte a row was the largest block a save of a million rows made).
    int32_t count = 0;
    for (Row_Record* row = sheet->first_row; row; row = row->next)
    {
        row->empty_mark = 1;
        ++count;
    }

    // Column by column down each chain, which is stored in order, and only until every row has
    // a value: on most sheets the first column fills every row and the others are not read.
    for (Column* column = sheet->first_column; column && count > 0; column = column->next)
    {
        if (column->position < 1 || column->position > sheet->column_count)
            continue;
        // A column of a symmetric matrix starts on its diagonal.
        const int32_t first_row = symmetric && column->column_type == COLUMN_SYMMETRIC
                                      ? std::max(column->position - sheet->label_column_count, 0)
                                      : 0;
        Row_Record* row = sheet->first_row;
        for (int32_t skipped = 0; row && skipped < first_row; ++skipped)
            row = row->next;
        const double missing = sheet->missing_value;
        if (Has_Unloaded_Values(column))
        {
            for (int32_t index = 0; row && count > 0; row = row->next, ++index)
                if (row->empty_mark && Is_Empty_Cell(column, index) == 0)
                {
                    row->empty_mark = 0;
                    --count;
                }
            continue;
        }
        for (const Cell_Node* node = column->value_first; node && row; node = node->next, row = row->next)
            if (row->empty_mark && Holds_Value(column, node, missing))
            {
                row->empty_mark = 0;
                if (--count == 0)
                    break;
            }
    }

    if (with_columns && symmetric && count > 0)
    {
        Mark_Empty_Columns(sheet, 0);
        int32_t index = 0;
        for (Row_Record* row = sheet->first_row; row; row = row->next, ++index)
        {
            Column* diagonal = Get_Column_Pointer(sheet, sheet->label_column_count + index);
            const bool column_empty = diagonal && diagonal->empty_mark;
            if (row->empty_mark && column_empty)
                continue;
            row->empty_mark = 0;
            if (diagonal)
                diagonal->empty_mark = 0;
        }
        count = Count_Marked_Rows(sheet);
    }
    return count;
}

#include "sheet/model/rows/empty_rows.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <algorithm>
#include <vector>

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
    int32_t rows = 0;
    for (const Row_Record* row = sheet->first_row; row; row = row->next)
        ++rows;

    // Column by column down each chain, which is stored in order, and only until every row has
    // a value: on most sheets the first column fills every row and the others are not read.
    std::vector<char> filled(static_cast<std::size_t>(rows), 0);
    int32_t unfilled = rows;
    for (Column* column = sheet->first_column; column && unfilled > 0; column = column->next)
    {
        if (column->position < 1 || column->position > sheet->column_count)
            continue;
        // A column of a symmetric matrix starts on its diagonal.
        const int32_t first_row = symmetric && column->column_type == COLUMN_SYMMETRIC
                                      ? std::max(column->position - sheet->label_column_count, 0)
                                      : 0;
        const double missing = sheet->missing_value;
        if (Has_Unloaded_Values(column))
        {
            for (int32_t row = first_row; row < rows && unfilled > 0; ++row)
                if (!filled[static_cast<std::size_t>(row)] && Is_Empty_Cell(column, row - first_row) == 0)
                {
                    filled[static_cast<std::size_t>(row)] = 1;
                    --unfilled;
                }
            continue;
        }
        int32_t row = first_row;
        for (const Cell_Node* node = column->value_first; node && row < rows; node = node->next, ++row)
            if (!filled[static_cast<std::size_t>(row)] && Holds_Value(column, node, missing))
            {
                filled[static_cast<std::size_t>(row)] = 1;
                if (--unfilled == 0)
                    break;
            }
    }

    int32_t count = 0;
    int32_t index = 0;
    for (Row_Record* row = sheet->first_row; row; row = row->next, ++index)
    {
        const bool empty = !filled[static_cast<std::size_t>(index)];
        row->empty_mark = empty ? 1 : 0;
        count += empty ? 1 : 0;
    }

    if (with_columns && symmetric && count > 0)
    {
        Mark_Empty_Columns(sheet, 0);
        index = 0;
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

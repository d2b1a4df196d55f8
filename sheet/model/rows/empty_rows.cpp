#include "sheet/model/rows/empty_rows.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <vector>

namespace
{

// One data column in the walk, with a cursor on the node of the current row.
struct Column_Walk
{
    Column* column;
    int32_t first_row; // the first row the column reaches (its diagonal in a symmetric matrix)
    const Cell_Node* node;
    bool unloaded;
};

bool Holds_Value(const Column_Walk& walk, int32_t row, double missing)
{
    if (walk.unloaded)
        return Is_Empty_Cell(walk.column, row) == 0;
    if (!walk.node)
        return false;
    if (Is_Text_Column_Type(walk.column->column_type))
        return walk.node->value.text && walk.node->value.text[0] != '\0';
    return walk.node->value.number > missing;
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
    std::vector<Column_Walk> walks;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || column->position > sheet->column_count)
            continue;
        const int32_t first_row = symmetric && column->column_type == COLUMN_SYMMETRIC
                                      ? column->position - sheet->label_column_count
                                      : 0;
        walks.push_back({column, first_row, column->value_first, Has_Unloaded_Values(column) != 0});
    }

    int32_t count = 0;
    int32_t index = 0;
    for (Row_Record* row = sheet->first_row; row; row = row->next, ++index)
    {
        bool empty = true;
        for (Column_Walk& walk : walks)
        {
            if (index < walk.first_row)
            {
                // Columns further right start lower still: the rest cannot reach this row.
                if (symmetric)
                    break;
                continue;
            }
            if (empty && Holds_Value(walk, index - walk.first_row, sheet->missing_value))
                empty = false;
            if (walk.node)
                walk.node = walk.node->next;
        }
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

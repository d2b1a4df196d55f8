/*
 * Changes how many classifying factors a table sheet has, by adding, renaming, retyping or
 * deleting its columns in place. Change_Table_Ways tests the request against an ordered chain of
 * cases, and the first that fits decides. Losing a way either renames the body columns or cuts
 * rows and factors through Drop_Slices. The new number of ways is stored after these steps, so the
 * helpers still see the old one.
 */
#include "sheet/model/tables/table_ways.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/table_columns.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstring>
#include <vector>

namespace
{

constexpr std::size_t STRUCTURE_NAME_LIMIT = 32;

bool Is_Body(const Column* column)
{
    return column->column_type == COLUMN_TABLE_BODY || column->column_type == COLUMN_MARGIN;
}

// A legal name of at most 32 characters.
void Legal_Short_Name(char* name)
{
    // The cut writes at index 32, so the buffer must hold at least 33 bytes.
    name[STRUCTURE_NAME_LIMIT] = '\0';
    Make_Legal_Name(name);
}

// The row sums of the body columns, as a margin column.
bool Add_Margin_Column(Sheet* sheet)
{
    // The body columns are gathered before the margin exists, and each keeps a cursor that moves
    // down one cell per margin cell.
    std::vector<Column*> bodies;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_TABLE_BODY)
            bodies.push_back(column);
    Column* margin = Create_Column_With_Values(sheet, COLUMN_MARGIN, sheet->margin_name, sheet->row_count);
    if (!margin)
        return false;
    std::vector<const Cell_Node*> cursors;
    for (const Column* body : bodies)
        cursors.push_back(body->value_first);
    for (Cell_Node* node = margin->value_first; node; node = node->next)
    {
        double sum = 0;
        bool any = false;
        for (const Cell_Node*& cursor : cursors)
        {
            if (!cursor)
                continue;
            // Missing cells are left out, so 3, missing and 4 give 7. A row of nothing but missing
            // cells becomes missing, not 0.
            if (cursor->value.number > sheet->missing_value)
            {
                sum += cursor->value.number;
                any = true;
            }
            cursor = cursor->next;
        }
        node->value.number = any ? sum : sheet->missing_value;
    }
    return true;
}

// Fewer ways: the table keeps the slice at the first level of each factor it loses; those
// factors go.
bool Drop_Slices(Sheet* sheet, int32_t ways)
{
    // One table keeps ways - 1 factor columns (the column factor is its body); tables in columns
    // keep one per way.
    const int32_t kept = sheet->tables_in_columns ? ways : ways - 1;
    // Going from four ways to three in one table gives kept = 2, so the first factor to go is the
    // one at position 3.
    Column* first_dropped = nullptr;
    for (Column* column = sheet->first_column; column && !first_dropped; column = column->next)
        if (column->column_type == COLUMN_FACTOR && column->position > kept)
            first_dropped = column;
    if (!first_dropped)
        return false;
    for (int32_t row = 0; row < sheet->row_count && sheet->row_count > 1;)
    {
        // A deleted row pulls the next one up to the same index, so row moves on only when a row
        // stays. The last remaining row is not deleted.
        const Cell_Node* node = Get_Row_Pointer(first_dropped, row);
        if (node && node->value.number != 1 && Delete_Row(sheet, row, 0, 0, 0, 0))
            continue;
        ++row;
    }
    Refresh_Row_Layout(sheet);
    // The columns are collected first, because a deleted column's next pointer can no longer be
    // followed.
    std::vector<Column*> dropped;
    for (Column* column = first_dropped; column; column = column->next)
        if (column->column_type == COLUMN_FACTOR)
            dropped.push_back(column);
    for (Column* column : dropped)
        Delete_Column(column, 0, 0, 0);
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    Clear_Undo(sheet, 0);
    return true;
}

} // namespace

void Make_Body_Names_Unique(Sheet* sheet)
{
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (!Is_Body(column))
            continue;
        char name[NAME_BUFFER_SIZE];
        Copy_Bounded_String(name, sizeof name, column->name);
        Make_Legal_Name(name);
        if (!Is_Name_Unique(name, sheet, column, nullptr))
            Make_Name_Unique(sheet, column, name, nullptr);
        Copy_Bounded_String(column->name, sizeof column->name, name);
        Set_Column_Changed(column, 1);
    }
}

int Change_Table_Ways(Sheet* sheet, char* name, int32_t ways, int16_t in_columns)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE)
        return 0;
    // For a single table in_columns plays no part when the ways are equal. Tables in columns with
    // equal ways and in_columns clear fit no case below and end with 0.
    if ((!sheet->tables_in_columns || in_columns) && ways == sheet->table_ways)
        return 1;
    // No cell moves here: two-way tables in columns become one three-way table. This test precedes
    // the one-to-two case, so one-way tables joined here get no margin column.
    if (sheet->tables_in_columns && !in_columns && ways == sheet->table_ways + 1)
    {
        ++sheet->table_ways;
        sheet->tables_in_columns = 0;
        sheet->use_column_labels = 1;
        sheet->table_kind = 2;
        Copy_Names_To_Labels(sheet);
        Set_Sheet_Modified(sheet, 1);
        return 1;
    }
    if (sheet->table_ways == 1 && ways == 2)
    {
        // The margin column comes first because it can fail, and nothing else in the sheet has
        // changed yet.
        if (sheet->has_margins && !Add_Margin_Column(sheet))
            return 0;
        if (name)
        {
            // The old row_factor_name must be copied out before Default_Column_Name overwrites it.
            Copy_Bounded_String(name, NAME_BUFFER_SIZE, sheet->row_factor_name);
            Make_Legal_Name(name);
            if (!Is_Name_Unique(name, sheet, nullptr, nullptr))
                Make_Name_Unique(sheet, nullptr, name, nullptr);
        }
        Default_Column_Name(sheet->row_factor_name, 0);
        if (sheet->row_factor_kind < FORMAT_GENERAL || sheet->row_factor_kind > FORMAT_DATE)
            sheet->row_factor_kind = FORMAT_GENERAL;
        sheet->table_kind = 2;
        sheet->use_column_labels = 1;
        Copy_Names_To_Labels(sheet);
        Clear_Undo(sheet, 0);
        sheet->tables_in_columns = in_columns;
    }
    else if (sheet->table_ways == 2 && ways == 1)
    {
        for (Column* column = sheet->first_column; column; column = column->next)
        {
            if (column->position < 1 || column->column_type == COLUMN_FACTOR)
                continue;
            char renamed[NAME_BUFFER_SIZE] = {};
            if (column->column_type == COLUMN_MARGIN)
            {
                column->column_type = COLUMN_TABLE_BODY;
                Default_Column_Name(renamed, 0);
            }
            else if (sheet->table_kind <= 1)
                Default_Column_Name(renamed, 0);
            else
                Copy_Bounded_String(renamed, sizeof renamed,
                                    sheet->table_kind == 3 && !sheet->use_column_labels ? column->column_label
                                                                                        : column->name);
            Legal_Short_Name(renamed);
            Copy_Bounded_String(column->name, sizeof column->name, renamed);
            Set_Column_Changed(column, 1);
        }
        Clear_Undo(sheet, 0);
        sheet->tables_in_columns = 0;
    }
    else if (ways < sheet->table_ways && (ways > 1 || sheet->tables_in_columns) && ways >= 1)
    {
        // A single table reaches this only with two or more ways left, so three to one is refused,
        // while tables in columns may go down to one.
        if (!Drop_Slices(sheet, ways))
            return 0;
        sheet->tables_in_columns = ways == 1 ? 0 : in_columns;
    }
    else
        return 0;
    sheet->table_ways = ways;
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

#include "sheet/model/columns/column_links.h"

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>

namespace
{

Column* Column_At(Sheet* sheet, int32_t position)
{
    int32_t at = 0;
    for (Column* column = sheet->first_column; column; column = column->next, ++at)
        if (at == position)
            return column;
    return nullptr;
}

bool Is_Unit_Type(int32_t type)
{
    return type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER;
}

} // namespace

int Link_Column(Sheet* sheet, Column* column, int32_t position)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Column(column) || column->next || column->previous ||
        sheet->first_column == column)
        return 0;
    if (position <= 0 || !sheet->first_column)
    {
        column->previous = nullptr;
        column->next = sheet->first_column;
        if (sheet->first_column)
            sheet->first_column->previous = column;
        else
            sheet->last_column = column;
        sheet->first_column = column;
    }
    else
    {
        // Before the column at the position, or after the last one.
        Column* after = sheet->first_column;
        for (int32_t at = 1; at < position && after->next; ++at)
            after = after->next;
        column->previous = after;
        column->next = after->next;
        if (after->next)
            after->next->previous = column;
        else
            sheet->last_column = column;
        after->next = column;
    }
    column->sheet = sheet;
    ++sheet->column_count;
    if (column->cell_colours)
        sheet->has_cell_colours = 1;
    Renumber_Columns(sheet);
    return 1;
}

int Unlink_Column(Column* column)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (!column->previous && sheet->first_column != column)
        return 0; // not in the list
    if (column->previous)
        column->previous->next = column->next;
    else
        sheet->first_column = column->next;
    if (column->next)
        column->next->previous = column->previous;
    else
        sheet->last_column = column->previous;
    if (column->hidden)
    {
        column->hidden = 0;
        sheet->hidden_columns = std::max(sheet->hidden_columns - 1, 0);
    }
    column->next = column->previous = nullptr;
    --sheet->column_count;
    Renumber_Columns(sheet);
    return 1;
}

int move_column(Sheet* sheet, int32_t from, int32_t to, Column* foreign)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in move_column.");
        return 0;
    }
    if (sheet->is_protected || foreign)
        return 0;
    if (from < 1 || to < 1)
        return 0;
    Column* column = Column_At(sheet, from);
    if (!column)
        return 0;
    const bool unit = Is_Unit_Type(column->column_type);
    if (from == to && !unit)
        return 1;
    if (column->column_type == COLUMN_ROW_LABEL)
        return 0;
    if (column->column_type == COLUMN_MARGIN)
    {
        sheet->in_dialog = 1;
        Show_Sheet_Message("You cannot move a Table margin", MESSAGE_WARNING);
        sheet->in_dialog = 0;
        return 0;
    }
    if (unit && to != 1)
        return 0;
    // A data column never goes in front of the columns that name the rows. The label count holds
    // the row-label column, so the first data position is label_column_count.
    if (!unit && to < std::max(sheet->label_column_count, 1))
        return 0;
    if (unit && from != to && sheet->label_column_count >= 2)
        return 0; // another unit column already stands at position 1

    if (from != to)
    {
        Record_Undo(sheet, UNDO_POSITION, column);
        Unlink_Column(column);
        Link_Column(sheet, column, to);
        Move_Cell_Note_Column(sheet, from, to);
        Move_Calculation_Mark(sheet, from, to);
    }
    if (unit)
        sheet->label_column_count = std::max(sheet->label_column_count, 2);
    if (sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX ||
        sheet->sheet_type == SHEET_TABLE)
        Number_Column_Names(sheet);
    Set_Column_Heading_Icon(column);
    Set_Column_Changed(column, 1);
    Renumber_Columns(sheet);
    return 1;
}

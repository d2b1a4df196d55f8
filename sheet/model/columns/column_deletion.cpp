/*
 * Takes columns out of a sheet together with what hangs on them: the matching row of a symmetric
 * matrix, notes, calculation marks, colour links and cell-set entries. Delete_Column puts its
 * refusals first, records undo while the column is still linked, unlinks it, cleans up by the
 * position it had and then settles who owns its memory. Mark_Empty_Columns flags the columns
 * without values, and Delete_Empty_Cols passes the flagged ones to Delete_Column inside one undo
 * group.
 */
#include "sheet/model/columns/column_deletion.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/columns/table_columns.h"
#include "sheet/model/factors/level_colours.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_DELETE_SYMMETRIC = 10;
constexpr uintptr_t GROUP_DELETE_COLUMN = 14;
constexpr uintptr_t GROUP_DELETE_EMPTY = 15;

bool Undo_On(const Sheet* sheet)
{
    return sheet->undo_size > 0 && sheet->undo_ring;
}

// While an undo or redo is replayed, the table rules and the question about undo room are skipped.
bool Replaying_Undo()
{
    const Undo_Globals& globals = Get_Undo_Globals();
    return globals.undoing || globals.redoing;
}

int32_t Count_Body_Columns(const Sheet* sheet)
{
    int32_t count = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        count += column->column_type == COLUMN_TABLE_BODY ? 1 : 0;
    return count;
}

bool Table_Refuses(const Column* column, int16_t table_rules)
{
    const Sheet* sheet = column->sheet;
    if (sheet->sheet_type != SHEET_TABLE || Replaying_Undo())
        return false;
    // The classifying factors are kept only when the caller asks for the table rules.
    if (column->column_type == COLUMN_FACTOR && table_rules)
    {
        Show_Sheet_Message("You cannnot delete the classifying factors of a table", MESSAGE_WARNING);
        return true;
    }
    // From here on only the last body column of a table with two or more ways can be refused.
    // Margins refuse it even without table_rules; a table laid out in columns does so only with
    // them.
    if (sheet->table_ways <= 1 || column->column_type != COLUMN_TABLE_BODY || Count_Body_Columns(sheet) > 1)
        return false;
    if (sheet->has_margins)
    {
        Show_Sheet_Message("A table with margins must have at\nleast one level in the column factor",
                           MESSAGE_WARNING);
        return true;
    }
    if (sheet->tables_in_columns && table_rules)
    {
        Show_Sheet_Message("A table spreadsheet must contain at least table column", MESSAGE_WARNING);
        return true;
    }
    return false;
}

bool Is_Empty_Column(const Column* column, double missing)
{
    const bool text = Is_Text_Column_Type(column->column_type) != 0;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
    {
        // A null or empty text counts as empty, and so does a number at or below the missing
        // value. Nodes past value_count are not looked at, and a column without nodes is empty.
        if (text ? node->value.text && node->value.text[0] : node->value.number > missing)
            return false;
    }
    return true;
}

} // namespace

int Delete_Column(Column* column, int16_t record_undo, int16_t interactive, int16_t table_rules)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (sheet->is_protected || column->is_protected || sheet->dde_active)
        return 0;
    // An interactive deletion has to wait until the grid is ready when the column has a grid
    // column.
    if (interactive && sheet->grid_not_ready && column->grid_column)
    {
        Show_Sheet_Message("Error: Cannot delete column before its been created", MESSAGE_WARNING);
        return 0;
    }
    if (column->column_type == COLUMN_ROW_LABEL || Table_Refuses(column, table_rules))
        return 0;

    // The entry keeps the whole column: asked about first when it does not fit the undo limit.
    bool without_undo = false;
    if (Undo_On(sheet) && record_undo && !Replaying_Undo())
    {
        const std::string what = std::string("the deletion of column ") + column->name;
        // Asked before anything changes, so that 0 can still cancel the whole deletion. With 2 the
        // deletion goes on unrecorded, and the undo entries are cleared at the end.
        const int room = Ask_Undo_Room(sheet, Column_Undo_Bytes(column), what.c_str(), "delete the column");
        if (room == 0)
            return 0;
        without_undo = room == 2;
    }
    const bool undo = Undo_On(sheet) && record_undo && !without_undo;
    // One group, which folds away when the column entry is all it holds.
    const bool group = undo;
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);

    // Position and type are copied because later steps need them after the column has been
    // unlinked and perhaps freed.
    const int32_t position = column->position;
    const int32_t type = column->column_type;
    // A symmetric matrix has a row for every column: the column's row goes first, while the
    // column still stands on the diagonal and so keeps its cell of that row, and the row's marks
    // are recorded with it. Undo gives back the row and the column together.
    const int32_t matching_row = position - sheet->label_column_count;
    // With one label column, the column at position 3 pairs with row 2. The last remaining row is
    // not deleted, nor is a row when record_undo is 0.
    const bool with_row = type == COLUMN_SYMMETRIC && record_undo && matching_row >= 0 &&
                          matching_row < sheet->row_count && sheet->row_count > 1;
    // The temporary-missing notes go first, so that undo gives them back after the column.
    if (undo)
    {
        // The first call covers the column, the second the matching row across the columns.
        Delete_Temp_Missing_Notes(sheet, 0, -1, position);
        if (with_row)
            Delete_Temp_Missing_Notes(sheet, matching_row, 1, -1);
    }
    if (with_row)
    {
        // Recorded while the row still exists, since Delete_Row takes it away next.
        if (undo)
            Record_Undo(sheet, matching_row, Undo_Code(UNDO_ROW_DELETED));
        Delete_Row(sheet, matching_row, 0, 0, 1, 1);
    }
    else if (type == COLUMN_SYMMETRIC && record_undo && matching_row < 0 && sheet->row_count > 0)
        --sheet->row_count;
    // The undo entry takes the column while it is still one of the sheet's.
    if (undo)
        Record_Undo(sheet, UNDO_COLUMN_DELETED, column);
    // From here the list no longer holds the column, so the calls below work with the saved
    // position.
    Unlink_Column(column);
    Delete_Cell_Note_Column(sheet, position);
    Delete_Calculation_Mark(sheet, position);
    if (type == COLUMN_FACTOR && column->level_colours)
        Clear_Colour_Links(sheet, column, undo ? 1 : 0);
    // Unit columns and the classifying factors of tables with two or more ways are counted as
    // label columns. The count never drops below 1 here.
    if (type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER ||
        (type == COLUMN_FACTOR && sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1))
    {
        if (sheet->label_column_count > 1)
            --sheet->label_column_count;
        // With table_kind 0, Add_Column numbers the matrix columns by position again.
        if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            sheet->table_kind = 0;
    }
    column->property_id = 0;
    // Some column stays in sight.
    if (sheet->column_count > 1 && sheet->hidden_columns >= sheet->column_count)
    {
        // The first hidden column past the labels is shown again: with 3 columns left and 3
        // hidden, one reappears and the hidden count becomes 2.
        for (Column* other = sheet->first_column; other; other = other->next)
            if (other->position >= sheet->label_column_count && other->hidden)
            {
                other->hidden = 0;
                --sheet->hidden_columns;
                break;
            }
    }
    if (record_undo)
        Remove_Column_From_Pointers(sheet, column);
    Remove_Column_From_Cell_Set(column);

    // Settles the ownership. With the sheet's undo on, the block is not freed here; otherwise the
    // buffer takes it over if it holds the column, and if not it is freed. Nothing below may touch
    // the column, which is why the saved type is used for closing the group.
    if (!Undo_On(sheet) || without_undo)
    {
        if (Is_Column_Buffered(column))
            Detach_Buffered_Column(column); // the buffer keeps it
        else
        {
            column->marker = 0;
            platform::MemFree(column);
        }
    }
    // The count may have dropped below the focus column, which then moves back to the last one.
    sheet->focus_column = std::min(sheet->focus_column, sheet->column_count);
    if (sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
        Number_Column_Names(sheet);
    Renumber_Columns(sheet);
    Renew_Column_Factor(sheet);
    Update_Has_Cell_Colours(sheet);
    // A sheet that has lost its last column is not marked as modified.
    if (sheet->first_column)
        Set_Sheet_Modified(sheet, 1);
    if (interactive)
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    // Closed last, so that the group takes in everything recorded on the way; the code tells a
    // symmetric deletion from an ordinary one.
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE,
                    Undo_Code(type == COLUMN_SYMMETRIC ? GROUP_DELETE_SYMMETRIC : GROUP_DELETE_COLUMN));
    if (without_undo)
        Clear_Undo(sheet, 0); // what the column's notes and row recorded on the way is no longer whole
    return 1;
}

int32_t Mark_Empty_Columns(Sheet* sheet, int16_t /*with_rows*/)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Mark_Empty_Columns.");
        return 0;
    }
    int32_t count = 0;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        // Cleared on every column first, so that no mark of an earlier call survives.
        column->empty_mark = 0;
        // Label columns are never marked: with two of them, position 2 is the first one tested.
        if (column->position < 1 || column->position < sheet->label_column_count)
            continue;
        if (Is_Empty_Column(column, sheet->missing_value))
        {
            column->empty_mark = 1;
            ++count;
        }
    }
    return count;
}

void Delete_Empty_Cols(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Delete_Empty_Cols.");
        return;
    }
    // Tables with two or more ways qualify only when their tables are laid out in columns.
    if (sheet->is_protected ||
        (sheet->sheet_type == SHEET_TABLE && sheet->table_ways > 1 && !sheet->tables_in_columns))
        return;
    if (Mark_Empty_Columns(sheet, 1) == 0)
        return;
    // Collected first, because Delete_Column unlinks and may free a column, which would break a
    // walk along the list.
    std::vector<Column*> empty;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->empty_mark && !column->is_protected)
            empty.push_back(column);
    bool group = false;
    for (Column* column : empty)
    {
        // Opened just before the first deletion, so that nothing is recorded when every empty
        // column is protected.
        if (!group && Undo_On(sheet))
        {
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
            group = true;
        }
        // Not interactive, so the grid is redrawn once after the loop instead of for each column.
        // The table rules stay on, and a column they refuse simply remains.
        Delete_Column(column, 1, 0, 1);
    }
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_EMPTY));
}

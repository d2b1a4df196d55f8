#include "sheet/model/columns/column_links.h"

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/table_columns.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <climits>
#include <vector>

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

namespace
{

constexpr uintptr_t GROUP_MOVE_TABLE_COLUMN = 45;
constexpr uintptr_t GROUP_MOVE_SELECTED = 19;
constexpr int64_t REBUILD_IN_PLACE = 9999999;
// The grid toolkit's attribute words of a new grid column: visible, enabled, selectable, and
// with the selected bit.
constexpr uint32_t GRID_COLUMN_ATTRIBUTES = 32911;
constexpr uint32_t GRID_COLUMN_SELECTED = 37007;

// Set while a move repeats itself on the other pages of a tabbed table.
bool g_repeating_on_pages = false;

bool Replaying_Undo()
{
    const Undo_Globals& globals = Get_Undo_Globals();
    return globals.undoing || globals.redoing;
}

bool Is_Table_Factor(const Sheet* sheet, const Column* column)
{
    return sheet->sheet_type == SHEET_TABLE && column->column_type == COLUMN_FACTOR;
}

Column* Margin_Column(Sheet* sheet)
{
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_MARGIN)
            return column;
    return nullptr;
}

// The property id a column from elsewhere takes in this sheet's Book; false when they ran out.
bool Take_Property_Id(Sheet* sheet, Column* column)
{
    Book* book = sheet->book;
    if (!Is_Live_Book(book))
    {
        column->property_id = 0;
        return true;
    }
    if (book->next_property_id == INT_MAX)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: Property ID overflow in Create Column.\nClose the sheet and "
            "reopen before continuing it to reinitialize the Property IDs");
        return false;
    }
    column->property_id = book->next_property_id++;
    return true;
}

// The grid column of a column that took a new place: a column from elsewhere starts from the
// toolkit's attribute words, an own one keeps its attributes; the heading, entry length and icon
// follow the column.
void Rebuild_Grid_Column(Column* column, bool foreign)
{
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    uint32_t word = column->selected ? GRID_COLUMN_SELECTED : GRID_COLUMN_ATTRIBUTES;
    if (foreign || shell.Get_Grid_Column_Attributes(column, &word))
    {
        Apply_Justification(column, &word);
        shell.Set_Grid_Column_Attributes(column, word);
    }
    shell.Show_Column_Heading(column);
    Set_Column_Text_Size(column);
    Set_Column_Heading_Icon(column);
}

// The same move on every other page of a tabbed table.
void Repeat_On_Pages(Sheet* sheet, int32_t from, int32_t to)
{
    Book* book = sheet->book;
    if (!Is_Live_Book(book) || !book->single_structure || g_repeating_on_pages || Replaying_Undo())
        return;
    g_repeating_on_pages = true;
    for (int32_t i = 0; book->pages && i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (Is_Live_Sheet(page) && page != sheet)
            move_column(page, from, to, nullptr);
    }
    g_repeating_on_pages = false;
}

// A column from another sheet (or from no sheet) joins this one at `to`: it takes a grid id of
// this Book, the cell notes and calculation marks make room for it, and a factor joining a table
// counts as one more classifying factor.
int Move_Foreign_Column(Sheet* sheet, int32_t to, Column* column)
{
    if (!Is_Live_Column(column) || column->next || column->previous ||
        (Is_Live_Sheet(column->sheet) && column->sheet->first_column == column))
        return 0; // still in a column list
    if (!Take_Property_Id(sheet, column))
        return 0;
    if (Is_Table_Factor(sheet, column))
        ++sheet->label_column_count;
    if (!Link_Column(sheet, column, to))
    {
        if (Is_Table_Factor(sheet, column))
            --sheet->label_column_count;
        return 0;
    }
    Insert_Cell_Note_Column(sheet, column->position);
    Insert_Calculation_Mark(sheet, column->position);
    Rebuild_Grid_Column(column, true);
    if (Is_Unit_Type(column->column_type))
        sheet->label_column_count = std::max(sheet->label_column_count, 2);
    if (Is_Matrix_Sheet(sheet) || sheet->sheet_type == SHEET_TABLE)
        Number_Column_Names(sheet);
    Set_Column_Changed(column, 1);
    Renumber_Columns(sheet);
    return 1;
}

} // namespace

int move_column(Sheet* sheet, int32_t from, int32_t to, Column* foreign)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in move_column.");
        return 0;
    }
    if (sheet->is_protected)
        return 0;
    if (foreign)
        return Move_Foreign_Column(sheet, to, foreign);
    if (from < 1 || to < 1)
        return 0;
    Column* column = Column_At(sheet, from);
    if (!column)
        return 0;
    const bool unit = Is_Unit_Type(column->column_type);
    const bool table = sheet->sheet_type == SHEET_TABLE;
    const bool rebuild = unit || Is_Table_Factor(sheet, column) ||
                         (sheet->sheet_type == SHEET_VECTOR && column->column_type == COLUMN_FACTOR &&
                          column->refresh_mark == REBUILD_IN_PLACE);
    if (from == to && !rebuild)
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
    if (table && !Replaying_Undo())
    {
        if (column->column_type == COLUMN_FACTOR && from != to)
            return 0; // the classifying factors keep their order
        if (sheet->table_ways > 1 && sheet->has_margins)
            if (const Column* margin = Margin_Column(sheet);
                margin && margin != column && to >= margin->position)
                to = margin->position - (from < margin->position ? 1 : 0);
    }
    // A data column never goes in front of the columns that name the rows. The label count holds
    // the row-label column, so the first data position is label_column_count.
    if (!unit && !Is_Table_Factor(sheet, column) && to < std::max(sheet->label_column_count, 1))
        return 0;
    if (unit && from != to && sheet->label_column_count >= 2)
        return 0; // another unit column already stands at position 1
    if (from == to && !rebuild)
        return 1;

    const bool undo = sheet->undo_size > 0 && sheet->undo_ring;
    const bool group = undo && table;
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    if (from != to)
    {
        if (undo)
            Record_Undo(sheet, UNDO_POSITION, column);
        Unlink_Column(column);
        Link_Column(sheet, column, to);
        Move_Cell_Note_Column(sheet, from, to);
        Move_Calculation_Mark(sheet, from, to);
    }
    // A column rebuilt where it stands leaves the column factor's levels as they were.
    if (table && from != to && !Replaying_Undo())
        Renew_Column_Factor(sheet);
    Rebuild_Grid_Column(column, false);
    if (column->refresh_mark == REBUILD_IN_PLACE)
        column->refresh_mark = 0;
    if (unit)
    {
        sheet->label_column_count = std::max(sheet->label_column_count, 2);
        if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            sheet->table_kind = column->column_type == COLUMN_UNIT_TEXT ? 2 : 1;
    }
    if (Is_Matrix_Sheet(sheet) || table)
        Number_Column_Names(sheet);
    Set_Column_Changed(column, 1);
    Renumber_Columns(sheet);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_MOVE_TABLE_COLUMN));
    if (from != to)
        Repeat_On_Pages(sheet, from, to);
    return 1;
}

int Move_Selected_Columns(Sheet* sheet, int32_t position, int32_t to)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (Column* picked = Column_At(sheet, position))
    {
        picked->selected = 1;
        picked->created = Sheet_Time_Now();
    }
    std::vector<Column*> selected;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->selected && column->position >= std::max(sheet->label_column_count, 1))
            selected.push_back(column);
    const bool undo = sheet->undo_size > 0 && sheet->undo_ring;
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    int result = 1;
    int32_t target = to;
    for (std::size_t i = 0; i < selected.size(); ++i)
    {
        Column* column = selected[i];
        // Each column after the first lands just after the one before it when the target lies
        // before it; behind the target, the columns moved before it have closed the gap.
        if (i > 0 && target < column->position)
            ++target;
        if (!move_column(sheet, column->position, target, nullptr))
        {
            result = 0;
            break;
        }
    }
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_MOVE_SELECTED));
    if (Get_Spreadsheet_Options()->clear_selection)
        Clear_Selection(sheet);
    else
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return result;
}

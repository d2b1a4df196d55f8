#include "sheet/commands/sheet_menu_command.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_moves.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/grid_move_parts.h"
#include "sheet/window/sheet_events.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int32_t PIXELS_PER_CHARACTER = 8;
constexpr int32_t WIDEST_COLUMN_PIXELS = 728;
constexpr int32_t NARROWEST_COLUMN_PIXELS = 15;
constexpr int32_t GROUP_COLUMN_WIDTHS = 30;
constexpr int32_t DELETE_ROW_COMMAND = ITEM_DELETE_ROW;
constexpr int32_t DELETE_SELECTED_ROWS_COMMAND = 38;

// The last border action that left a column's width as it was: a second one on the same column
// gives it its default width.
const Sheet* g_column_size_sheet = nullptr;
int32_t g_column_size_column = -1;

bool Is_Table(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_TABLE;
}

// A question or warning of the moves, owned as the shell decides (Get_Message_Owner).
void Warn(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_WARNING);
}

int32_t First_Data_Position(const Sheet* sheet)
{
    return std::max(sheet->label_column_count, 1);
}

// The sheet's grid changes while the model works: the events this causes are the program's own.
class Busy_Sheet
{
public:
    explicit Busy_Sheet(Sheet* sheet) : m_sheet(sheet), m_busy(sheet->busy) { sheet->busy = 1; }
    ~Busy_Sheet()
    {
        if (Is_Live_Sheet(m_sheet))
            m_sheet->busy = m_busy;
    }
    Busy_Sheet(const Busy_Sheet&) = delete;
    Busy_Sheet& operator=(const Busy_Sheet&) = delete;

private:
    Sheet* m_sheet;
    int16_t m_busy;
};

void Column_Delete_Request(Sheet* sheet, Q5S_Event_Record& event)
{
    event.refused = 1;
    if (sheet->dde_active)
        return;
    Column* column = Get_Column_Pointer(sheet, event.column);
    if (!column || column->is_protected || sheet->is_protected)
        return;
    if (Data_Column_Count(sheet) == 1 && !Is_Unit_Column(column))
    {
        // The drag ends here: the only data column can neither be deleted nor be dragged away.
        Busy_Sheet busy(sheet);
        Clear_Current_Marks(sheet);
        char text[400];
        std::snprintf(
            text, sizeof text,
            "This column (%s) cannot be deleted.\nA spreadsheet must have at least one data column.\nClose "
            "the spreadsheet (Spread | Book | Delete Sheet)\nif you don't want it anymore.",
            column->name);
        Show_Sheet_Message(text, MESSAGE_INFORMATION);
        return;
    }
    if ((Is_Table(sheet) && column->column_type == COLUMN_FACTOR) || column->column_type == COLUMN_ROW_LABEL)
        return;
    Book* book = sheet->book;
    if (column->column_type == COLUMN_MARGIN && Is_Live_Book(book) && book->single_structure &&
        book->margins_tab && sheet->page_index == book->page_count - 1)
        Warn("Delete the margins tab to delete the tabbed-table's margins.");
    Clear_Current_Marks(sheet);
    if (Is_Live_Sheet(sheet))
        Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
    // Deleting columns is the menu commands' work: the grid only drops the drag.
    event.type = Q5S_DISCARD_DRAG;
}

// Moves the column, or every selected column, on one page; 1 done.
int Move_Columns_On_Page(Sheet* sheet, int32_t from, int32_t to)
{
    Get_Sheet_Grid().Mark_Current_Column(sheet, sheet->focus_column, false);
    Clear_Current_Marks(sheet);
    to = std::max(to, First_Data_Position(sheet));
    const int done = sheet->selection_mode == SELECT_COLUMNS ? Move_Selected_Columns(sheet, from, to)
                                                             : move_column(sheet, from, to, nullptr);
    if (done && Is_Live_Sheet(sheet))
    {
        sheet->focus_column = to;
        Show_Focus_Cell(sheet);
    }
    return done;
}

bool Is_Factor_Position(Sheet* sheet, int32_t position)
{
    const Column* column = Get_Column_Pointer(sheet, position);
    return column && column->column_type == COLUMN_FACTOR;
}

void Column_Moved(Sheet* sheet, Q5S_Event_Record& event)
{
    event.refused = 1;
    const int32_t from = event.column;
    const int32_t to = event.destination;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || from < 1 || to < 0)
        return;
    int done = 0;
    if (Is_Table(sheet) && sheet->table_ways >= 2)
    {
        // The classifying factors keep their order; the model repeats a move on every page of a
        // tabbed table, each page in its own undo group.
        if (Is_Factor_Position(sheet, from) || Is_Factor_Position(sheet, to))
            return;
        Busy_Sheet busy(sheet);
        done = Move_Columns_On_Page(sheet, from, to);
    }
    else
        done = Move_Columns_On_Page(sheet, from, to);
    if (!done || !Is_Live_Sheet(sheet))
        return;
    Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
}

// Opens the undo group of a width change; "Auto Sheet Width" records the window's widths first.
void Open_Width_Group(Sheet* sheet)
{
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    if (Get_Spreadsheet_Options()->auto_sheet_width)
        Record_Undo(sheet, UNDO_WINDOW_SIZE, nullptr);
}

void Column_Width(Sheet* sheet, Q5S_Event_Record& event)
{
    const int32_t position = event.column;
    Column* column = Get_Column_Pointer(sheet, position);
    if (!column)
    {
        event.refused = 1;
        return;
    }
    if (column->hidden)
    {
        sheet->layout_changed = 1;
        event.refused = 1;
        return;
    }
    int32_t width = event.width;
    if (width <= NARROWEST_COLUMN_PIXELS)
    {
        event.refused = 1;
        return;
    }
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (width / PIXELS_PER_CHARACTER == column->width)
    {
        // The border was clicked without a change: twice on one column gives the default width.
        if (g_column_size_sheet == sheet && g_column_size_column == position)
        {
            Open_Width_Group(sheet);
            if (column->selected && sheet->selection_mode == SELECT_COLUMNS)
            {
                for (Column* each = sheet->first_column; each; each = each->next)
                    if (each->selected && each->position >= First_Data_Position(sheet))
                        Default_Column_width(each);
            }
            else
                Default_Column_width(column);
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_COLUMN_WIDTHS));
            sheet->layout_changed = 1;
            event.refused = 1;
        }
        g_column_size_sheet = sheet;
        g_column_size_column = position;
        return;
    }
    g_column_size_sheet = nullptr;
    g_column_size_column = -1;
    if (width > WIDEST_COLUMN_PIXELS)
    {
        // The grid takes the cut width from the model's answer; the user's drag is refused.
        width = WIDEST_COLUMN_PIXELS;
        event.refused = 1;
    }
    const int32_t characters = width / PIXELS_PER_CHARACTER;
    const bool auto_width = Get_Spreadsheet_Options()->auto_sheet_width != 0;
    const bool several = column->selected && sheet->selection_mode == SELECT_COLUMNS;
    if (several)
    {
        Open_Width_Group(sheet);
        for (Column* each = sheet->first_column; each; each = each->next)
        {
            if (each == column || !each->selected || each->hidden)
                continue;
            Record_Undo(sheet, UNDO_WIDTH, each);
            each->width = characters;
            grid.Set_Column_Width(sheet, each->position, characters * PIXELS_PER_CHARACTER);
        }
    }
    else if (auto_width)
        Open_Width_Group(sheet);
    Record_Undo(sheet, UNDO_WIDTH, column);
    if (several || auto_width)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_COLUMN_WIDTHS));
    column->width = characters;
    event.width = characters * PIXELS_PER_CHARACTER;
    if (event.refused)
        grid.Set_Column_Width(sheet, position, event.width);
    sheet->layout_changed = 1;
    if (position == 0 && Is_Live_Book(sheet->book))
        sheet->book->row_number_width = 0;
}

// The row index at a place of the grid list (the list may hide restricted rows).
int32_t Row_At_Place(const Sheet* sheet, int32_t place)
{
    if (sheet->grid_rows && place >= 0 && place < sheet->grid_row_count)
        return sheet->grid_rows[place];
    return place;
}

// Gives a delete command for the dragged row, or for the selected rows; the event is refused.
void Delete_Dragged_Rows(Sheet* sheet, int32_t row)
{
    if (Count_Selected_Rows(sheet, 2) >= 2)
    {
        sheet->refresh_focus = 1;
        Sheet_Menu_Command(sheet->window, DELETE_SELECTED_ROWS_COMMAND);
        if (Is_Live_Sheet(sheet))
            sheet->refresh_focus = 0;
        return;
    }
    char text[120];
    std::snprintf(text, sizeof text, "Are you sure you want to delete row %li?", static_cast<long>(row) + 1);
    if (Ask_Sheet_Question(text, QUESTION_YES_NO, 1) != ANSWER_YES)
        return;
    sheet->focus_row = row;
    Sheet_Menu_Command(sheet->window, DELETE_ROW_COMMAND);
}

void Row_Moved(Sheet* sheet, Q5S_Event_Record& event)
{
    event.refused = 1;
    if (sheet->is_protected)
    {
        Warn("This sheet is read-only so you cannot move rows.");
        return;
    }
    const int32_t row = Row_At_Place(sheet, event.row);
    const bool table = Is_Table(sheet);
    if (event.delete_request)
    {
        if (!table)
        {
            if (!Check_Sheet_Protection(sheet))
                Delete_Dragged_Rows(sheet, row);
            return;
        }
        if (sheet->row_count < 2 || (sheet->row_count == 2 && sheet->has_margins && row == 0))
            Warn("Cannot delete the row as a \ntable factor must have at least one level");
        else if (sheet->tables_in_columns && sheet->table_ways >= 2)
            Warn("Deleting rows within 2+ way parallel tables is not supported");
        else if (sheet->table_ways > 2)
            Warn("Deleting rows within 3+ way tables is not supported");
        else if (Count_Selected_Rows(sheet, 2) >= 2)
            Delete_Dragged_Rows(sheet, row);
        return;
    }
    if (event.destination < 0 && !event.after_last && !event.before_first)
        return; // dropped outside the list: the dragged row keeps the focus
    if (table && ((sheet->tables_in_columns && sheet->table_ways > 1) || sheet->table_ways > 2))
    {
        Warn("Moving rows within 3+ way tables is not supported");
        return;
    }
    int32_t to = 0;
    if (event.after_last)
        to = sheet->row_count - 1;
    else if (!event.before_first)
    {
        to = Row_At_Place(sheet, event.destination);
        if (to < row)
            ++to;
    }
    if (table && sheet->has_margins && to >= sheet->row_count - 1)
        to = sheet->row_count - 2;
    int done = 0;
    if (sheet->selection_mode == SELECT_ROWS && Count_Selected_Rows(sheet, 2) >= 2)
        done = Move_Selected_Rows(sheet, row, to);
    else
    {
        if (sheet->selection_mode == SELECT_ROWS)
            Clear_Row_Selection(sheet);
        done = Move_Row(sheet, row, to, 1);
    }
    if (!done || !Is_Live_Sheet(sheet))
        return;
    // The selected rows moved with their marks: the grid marks them where they are now.
    if (sheet->selection_mode == SELECT_ROWS)
        Show_Selection(sheet);
    Show_Focus_Cell(sheet);
    Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
}

} // namespace

int32_t Data_Column_Count(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) ? std::max(sheet->column_count - First_Data_Position(sheet) + 1, 0) : 0;
}

void Grid_Move_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    // Nothing moves by itself: an event the handler does not take on is refused.
    const int32_t type = event.type;
    if (Check_Read_Only(sheet, type == Q5S_PAGE_TAB_DRAGGED ? 1 : 0) || !Is_Live_Sheet(sheet))
    {
        event.refused = 1;
        return;
    }
    switch (type)
    {
    case Q5S_COLUMN_DELETE:
        Column_Delete_Request(sheet, event);
        return;
    case Q5S_COLUMN_MOVED:
        Column_Moved(sheet, event);
        return;
    case Q5S_COLUMN_WIDTH:
        Column_Width(sheet, event);
        return;
    case Q5S_ROW_MOVED:
        Row_Moved(sheet, event);
        return;
    case Q5S_PAGE_TAB_DRAGGED:
        Page_Tab_Dragged(sheet, event);
        return;
    case Q5S_COLUMN_DRAGGED_OUT:
        Column_Dragged_Out(sheet, event);
        return;
    default:
        event.refused = 1;
        return;
    }
}

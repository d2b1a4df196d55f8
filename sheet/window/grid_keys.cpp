/*
 * Turns key events of a sheet's window into commands, focus moves and selection changes.
 * Grid_Key_Event filters the events and Key_Pressed sorts the key; a navigation key goes to one
 * move function, which changes the focus or range fields of the sheet and reports through
 * Key_Outcome. Key_Pressed then shows the selection, beeps at an edge and lets Show_Moved_Focus
 * bring the grid along. A pending cell edit must be stored before these fields change. In
 * range_rows and range_columns, slot 0 is the fixed anchor and slots 1 and 2 are the lower and
 * upper ends.
 */
#include "sheet/commands/edit_commands.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_selection.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/data_edge.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_cell_events.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/grid.h"
#include "toolkit/window.h"

#include <algorithm>

namespace
{

using namespace toolkit;

constexpr int32_t CLOSE_SHEET_COMMAND = 32;
constexpr int32_t SHIFT_F8_COMMAND = 33;
constexpr int32_t CONTROL_F12_COMMAND = 118;
constexpr int32_t CONTROL_SHIFT_F12_COMMAND = 119;
constexpr int32_t CONTROL_F5_COMMAND = 214;
constexpr int32_t PREVIOUS_PAGE_COMMAND = 239;
constexpr int32_t NEXT_PAGE_COMMAND = 240;
// A function key's code is kGridKeyFunction plus its number, which is also how Key_Pressed
// recognizes the group, from 1 to 12.
constexpr int KEY_F4 = kGridKeyFunction + 4;
constexpr int KEY_F5 = kGridKeyFunction + 5;
constexpr int KEY_F8 = kGridKeyFunction + 8;
constexpr int KEY_F12 = kGridKeyFunction + 12;

// The editing keys outside the cell editor: Control+Z undo (with Shift redo), Control+Y redo,
// Control+X cut, Control+C copy, Control+V paste, and Delete or Backspace on a selection (Delete
// also on the focus cell alone) clears the cells. Control letters come as their control
// character or, when the platform gives no text, as the letter. 0 for any other key.
int32_t Edit_Key_Command(const Sheet* sheet, int code, bool shift, bool control)
{
    const bool selection = sheet->selection_mode != SELECT_NONE || sheet->cell_set;
    // Tested before Control, so Delete clears cells with or without modifiers. Backspace without a
    // selection falls through and stays an ordinary key.
    if (code == kGridKeyDelete || (code == kGridKeyBackspace && selection))
        return EDIT_CLEAR_SELECTED_CELLS;
    if (!control)
        return 0;
    // Control+Z may come as 26, giving 'a' + 25 = 'z', or as 'Z', giving 90 + 32 = 122, again 'z'.
    // Other codes pass unchanged and match only if they are already small letters.
    const int letter =
        code >= 1 && code <= 26 ? 'a' + code - 1 : (code >= 'A' && code <= 'Z' ? code + 32 : code);
    switch (letter)
    {
    case 'z':
        return shift ? EDIT_REDO : EDIT_UNDO;
    case 'y':
        return EDIT_REDO;
    case 'x':
        return EDIT_CUT;
    case 'c':
        return EDIT_COPY;
    case 'v':
        return EDIT_PASTE;
    default:
        return 0;
    }
}

// 1 after the beep for a step against the edge of the data, so that holding the key beeps once.
int16_t g_edge_beep_given = 0;

// The last column of a row inside the lower triangle (every column outside a symmetric matrix).
int32_t Row_End_Column(const Sheet* sheet, int32_t row)
{
    // With first data column 1, row 3 ends at column 4, the diagonal; the column count caps the
    // rows further down.
    return Is_Symmetric(sheet) ? std::min(row + First_Data_Column(sheet), sheet->column_count)
                               : sheet->column_count;
}

// The first row of a column inside the lower triangle.
int32_t Column_Start_Row(const Sheet* sheet, int32_t position)
{
    // The reverse of Row_End_Column: with first data column 1, column 4 starts at row 3. The
    // result never lies above the first displayed row.
    return Is_Symmetric(sheet) ? std::max(position - First_Data_Column(sheet), sheet->first_displayed_row)
                               : sheet->first_displayed_row;
}

// Gates the switch in Key_Pressed: a code missing here is handed to the grid and never reaches its
// move function, so a new navigation key has to be added in both places.
bool Is_Navigation_Key(int code)
{
    switch (code)
    {
    case kGridKeyTab:
    case kGridKeyEnter:
    case kGridKeyUp:
    case kGridKeyDown:
    case kGridKeyRight:
    case kGridKeyLeft:
    case kGridKeyPageUp:
    case kGridKeyPageDown:
    case kGridKeyLineStart:
    case kGridKeyLineEnd:
    case kGridKeyFirstRow:
    case kGridKeyLastRow:
    case kGridKeyWordLeft:
    case kGridKeyWordRight:
    case kGridKeyBackTab:
        return true;
    default:
        return false;
    }
}

// One displayed row up or down, past restricted rows while they are hidden; false at the edge.
bool Step_Row(Sheet* sheet, int32_t* row, int direction)
{
    int32_t next = *row + direction;
    if (next < sheet->first_displayed_row || next > sheet->last_displayed_row)
        return false;
    // The search for an unrestricted row starts at the neighbour itself, and next is replaced by
    // the row it finds.
    if (Hides_Restricted(sheet) &&
        !(direction > 0 ? Next_Unrestricted_Row(sheet, &next) : Previous_Unrestricted_Row(sheet, &next)))
        return false;
    // The search may have gone past the displayed rows, so the limits are tested again. The
    // caller's row is written only on success.
    if (next < sheet->first_displayed_row || next > sheet->last_displayed_row)
        return false;
    *row = next;
    return true;
}

// One visible data column right or left; false at the edge.
bool Step_Column(Sheet* sheet, int32_t* position, int direction, bool wrap)
{
    int32_t next = *position;
    const int moved = direction > 0 ? Next_Visible_Column(sheet, &next, wrap ? 1 : 0)
                                    : Previous_Visible_Column(sheet, &next, wrap ? 1 : 0);
    // Landing on a label column counts as the edge too, so the focus does not enter the row
    // labels. As in Step_Row, the caller's value stays unchanged on failure.
    if (moved != 1 || next < First_Data_Column(sheet) || next > sheet->column_count)
        return false;
    *position = next;
    return true;
}

// When the first data column is hidden the next visible one is taken; if there is none, the hidden
// position itself is returned, so callers always get a column number.
int32_t First_Visible_Data_Column(Sheet* sheet)
{
    int32_t position = First_Data_Column(sheet);
    if (const Column* column = Get_Column_Pointer(sheet, position); column && column->hidden)
    {
        int32_t next = position;
        if (Step_Column(sheet, &next, 1, false))
            position = next;
    }
    return position;
}

// The mirror image of First_Visible_Data_Column: it starts at limit, usually a row's end in the
// triangle, and goes left past hidden columns.
int32_t Last_Visible_Column(Sheet* sheet, int32_t limit)
{
    int32_t position = limit;
    if (const Column* column = Get_Column_Pointer(sheet, position); column && column->hidden)
    {
        int32_t previous = position;
        if (Step_Column(sheet, &previous, -1, false))
            position = previous;
    }
    return position;
}

// What a key did, for the steps after it.
struct Key_Outcome
{
    // Asks for the beep, which Key_Pressed gives once until a key succeeds.
    bool at_edge = false;
    // Tells Key_Pressed to set the anchor to the focus cell if no range ran before this key.
    bool range_changed = false;
    // Asks for Show_Selection after the move.
    bool selection_changed = false;
    bool range_mode = false; // the focus stays at the range's anchor
};

void Beep(int code)
{
    Get_Spreadsheet_Shell().Play_Message_Beep(code);
}

// The cell range, started at the focus cell when no keyboard range runs.
void Start_Range(Sheet* sheet)
{
    // A running range is continued only if all three signs agree; otherwise a new one-cell range
    // replaces the old values.
    if (sheet->range_started && sheet->selection_mode == SELECT_CELL_RANGE && sheet->range_rows[0] >= 0)
        return;
    // Selections of rows, columns or other kinds are cleared first, as only one mode can be held
    // in selection_mode. An old cell range is simply overwritten below.
    if (sheet->selection_mode != SELECT_NONE && sheet->selection_mode != SELECT_CELL_RANGE)
        Clear_Selection(sheet);
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_rows[0] = sheet->range_rows[1] = sheet->range_rows[2] = sheet->focus_row;
    sheet->range_columns[0] = sheet->range_columns[1] = sheet->range_columns[2] = sheet->focus_column;
    sheet->range_started = 1;
}

// The moving edge of the range: its first row (column) when that lies beyond the anchor.
int32_t& Moving_Edge(int32_t* range)
{
    // One end always equals the anchor, so a single test finds the other. With anchor 5, the range
    // 3 to 5 moves at 3 and the range 5 to 8 moves at 8.
    return range[1] < range[0] ? range[1] : range[2];
}

void Set_Moving_Edge(int32_t* range, int32_t value)
{
    // Lets the edge cross the anchor: with anchor 5 and range 5 to 6, the value 4 gives 4 to 5.
    // Slot 0 is never written here.
    range[1] = std::min(range[0], value);
    range[2] = std::max(range[0], value);
}

// A row step in row selection mode: the selection follows the focus row.
void Row_Mode_Step(Sheet* sheet, int32_t from, int32_t to)
{
    const Row_Record* target = Get_Row_Record(sheet, to);
    const Row_Record* left = Get_Row_Record(sheet, from);
    if (!target || !left)
        return;
    // A selected target means the focus is going back over the selection, so the row left behind
    // is toggled. With rows 3 and 4 selected and the focus on 4, Shift+Up deselects 4. If only the
    // left row is selected, the target joins it; if neither is, the left row starts the selection.
    if (target->selected)
        Set_Row_Selection(sheet, from, from, left->selected ? 0 : 1);
    else if (left->selected)
        Set_Row_Selection(sheet, to, to, 1);
    else
        Set_Row_Selection(sheet, from, from, 1);
}

// The same three cases as Row_Mode_Step, but the flags are written directly, so the caller must
// run Update_Column_Selection_Mode afterwards.
void Column_Mode_Step(Sheet* sheet, int32_t from, int32_t to)
{
    Column* target = Get_Column_Pointer(sheet, to);
    Column* left = Get_Column_Pointer(sheet, from);
    if (!target || !left)
        return;
    if (target->selected)
        left->selected = left->selected ? 0 : 1;
    else if (left->selected)
        target->selected = 1;
    else
        left->selected = 1;
}

// Four cases, tested in this order: Control jumps to the edge of the data, Shift in row mode
// selects rows, Shift otherwise extends a cell range, and a plain key moves the focus. Control
// comes first, so Control+Shift makes a cell range even when rows are selected.
void Up_Down(Sheet* sheet, int direction, bool shift, bool control, Key_Outcome& out)
{
    if (control)
    {
        Set_Busy_Cursor();
        if (shift)
        {
            Start_Range(sheet);
            // The jump starts from the moving corner, not from the focus, so repeated keys go on
            // from where the range ends. Only the row found is used; the columns of the range
            // stay.
            int32_t column = Moving_Edge(sheet->range_columns);
            int32_t row = Moving_Edge(sheet->range_rows);
            if (Jump_To_Data_Edge(sheet, direction > 0 ? JUMP_DOWN : JUMP_UP, &column, &row))
                Set_Moving_Edge(sheet->range_rows, row);
            out.range_changed = out.selection_changed = out.range_mode = true;
            return;
        }
        int32_t column = sheet->focus_column;
        int32_t row = sheet->focus_row;
        // A jump that finds nothing leaves the focus and does not report an edge, so there is no
        // beep.
        if (Jump_To_Data_Edge(sheet, direction > 0 ? JUMP_DOWN : JUMP_UP, &column, &row))
            sheet->focus_row = row;
        return;
    }
    if (shift && sheet->selection_mode == SELECT_ROWS)
    {
        int32_t row = sheet->focus_row;
        if (!Step_Row(sheet, &row, direction))
        {
            out.at_edge = true;
            return;
        }
        // Needs both the old and the new row, so it must run before focus_row changes.
        Row_Mode_Step(sheet, sheet->focus_row, row);
        sheet->focus_row = row;
        out.selection_changed = true;
        return;
    }
    if (shift)
    {
        Start_Range(sheet);
        int32_t row = Moving_Edge(sheet->range_rows);
        // In a symmetric matrix the range's rightmost column starts lowest and therefore sets the
        // upper limit. With first data column 1 and columns 2 to 4 in the range, the edge stops at
        // row 3.
        if (!Step_Row(sheet, &row, direction) ||
            (direction < 0 && row < Column_Start_Row(sheet, sheet->range_columns[2])))
            out.at_edge = true;
        else
            Set_Moving_Edge(sheet->range_rows, row);
        // Set at an edge as well, because Start_Range may just have made a one-cell range that
        // still has to be shown.
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    int32_t row = sheet->focus_row;
    // Only upward steps can leave the lower triangle, since each row further down reaches at least
    // as far right.
    if (!Step_Row(sheet, &row, direction) ||
        (direction < 0 && row < Column_Start_Row(sheet, sheet->focus_column)))
    {
        out.at_edge = true;
        return;
    }
    sheet->focus_row = row;
}

void Right_Left(Sheet* sheet, int direction, bool shift, Key_Outcome& out)
{
    if (shift && sheet->selection_mode == SELECT_COLUMNS)
    {
        int32_t position = sheet->focus_column;
        if (!Step_Column(sheet, &position, direction, false))
        {
            out.at_edge = true;
            return;
        }
        Column_Mode_Step(sheet, sheet->focus_column, position);
        sheet->focus_column = position;
        // Column_Mode_Step changed the flags alone; this brings the sheet's selection mode into
        // line with them.
        Update_Column_Selection_Mode(sheet);
        out.selection_changed = true;
        return;
    }
    if (shift)
    {
        Start_Range(sheet);
        int32_t position = Moving_Edge(sheet->range_columns);
        if (!Step_Column(sheet, &position, direction, false) ||
            (direction > 0 && position > Row_End_Column(sheet, sheet->range_rows[2])))
            out.at_edge = true;
        else
            Set_Moving_Edge(sheet->range_columns, position);
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    int32_t position = sheet->focus_column;
    // The mirror of the upward test: only a step to the right can pass the diagonal.
    if (!Step_Column(sheet, &position, direction, false) ||
        (direction > 0 && position > Row_End_Column(sheet, sheet->focus_row)))
    {
        out.at_edge = true;
        return;
    }
    sheet->focus_column = position;
    // Stays set until Show_Moved_Focus has moved the column mark.
    sheet->column_mark_deferred = 1;
}

void Word_Jump(Sheet* sheet, int direction, bool shift, Key_Outcome& out)
{
    const int jump = direction > 0 ? JUMP_RIGHT : JUMP_LEFT;
    if (shift)
    {
        Start_Range(sheet);
        int32_t column = Moving_Edge(sheet->range_columns);
        int32_t row = Moving_Edge(sheet->range_rows);
        if (Jump_To_Data_Edge(sheet, jump, &column, &row))
        {
            Set_Moving_Edge(sheet->range_columns, column);
            // The focus stays at the anchor and Show_Moved_Focus is skipped in range mode, so the
            // column reached has to be brought into view here.
            Scroll_To_Column(sheet, column);
        }
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    int32_t column = sheet->focus_column;
    int32_t row = sheet->focus_row;
    if (Jump_To_Data_Edge(sheet, jump, &column, &row))
        sheet->focus_column = column;
    sheet->column_mark_deferred = 1;
}

void Page(Sheet* sheet, int direction, bool shift, bool control, Key_Outcome& out)
{
    if (control)
    {
        Book* book = sheet->book;
        if (shift)
        {
            // An empty book would give page index -1, so nothing is activated without pages.
            // Control+Shift goes to the first or last page, Control alone to the neighbouring one.
            if (book && book->page_count > 0)
                Activate_Book_Page(book, direction > 0 ? book->page_count - 1 : 0);
        }
        else
            Give_Sheet_Command(sheet, direction > 0 ? NEXT_PAGE_COMMAND : PREVIOUS_PAGE_COMMAND);
        out.range_mode = true; // the page shown decides its own focus
        return;
    }
    // One row less than the grid holds, so that a page of 20 rows advances by 19; a very low grid
    // still moves by one.
    const int32_t page = std::max(Get_Sheet_Grid().Rows_Held(sheet) - 1, 1);
    if (shift && sheet->selection_mode != SELECT_ROWS)
        Start_Range(sheet);
    // In row selection mode the focus row itself travels; with a cell range the moving edge does,
    // and the focus stays.
    int32_t row = shift && sheet->selection_mode == SELECT_CELL_RANGE ? Moving_Edge(sheet->range_rows)
                                                                      : sheet->focus_row;
    const int32_t from = row;
    int32_t passed = 0;
    const int32_t floor = Column_Start_Row(sheet, sheet->focus_column);
    // Steps one row at a time so that hidden restricted rows do not count toward the page. The
    // break skips the increment, so passed equals the steps really made: with 7 rows left of a
    // page of 19, it is 7.
    for (int32_t next = row; passed < page && Step_Row(sheet, &next, direction); ++passed)
    {
        if (direction < 0 && next < floor)
            break;
        row = next;
    }
    if (row == from)
    {
        // Not a single step was possible. A cell range keeps its focus at the anchor even so.
        out.at_edge = true;
        if (shift)
            out.range_mode = sheet->selection_mode == SELECT_CELL_RANGE;
        return;
    }
    // Scrolls by the steps made, not by a full page, so the view and the row move by the same
    // amount.
    Get_Sheet_Grid().Scroll_Rows(sheet, direction * passed);
    if (shift && sheet->selection_mode == SELECT_ROWS)
    {
        // Selects the whole span, in order: from row 10 up to row 4 it is 4 to 10. Unlike
        // Row_Mode_Step, paging back over selected rows does not deselect them.
        Set_Row_Selection(sheet, std::min(from, row), std::max(from, row), 1);
        sheet->focus_row = row;
        out.selection_changed = true;
        return;
    }
    if (shift)
    {
        Set_Moving_Edge(sheet->range_rows, row);
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    sheet->focus_row = row;
}

void Line_End(Sheet* sheet, bool to_end, bool shift, Key_Outcome& out)
{
    const int32_t first = First_Visible_Data_Column(sheet);
    // The plain End key stops at the row's last visible column inside the triangle; the Shift
    // cases below go to the last column of the sheet.
    const int32_t last = Last_Visible_Column(sheet, Row_End_Column(sheet, sheet->focus_row));
    if (shift && sheet->selection_mode == SELECT_COLUMNS)
    {
        const int32_t from = to_end ? sheet->focus_column : First_Data_Column(sheet);
        const int32_t to = to_end ? sheet->column_count : sheet->focus_column;
        // Hidden columns in the span are selected too, and columns already selected outside it
        // stay so.
        for (int32_t position = from; position <= to; ++position)
            if (Column* column = Get_Column_Pointer(sheet, position))
                column->selected = 1;
        Update_Column_Selection_Mode(sheet);
        out.selection_changed = true;
        return;
    }
    if (shift)
    {
        Start_Range(sheet);
        // The range is laid anew on one side of the anchor. With anchor 5 and 12 columns, End
        // gives 5 to 12 and Home gives the first data column to 5, whatever was there before.
        const int32_t anchor = sheet->range_columns[0];
        sheet->range_columns[1] = to_end ? anchor : First_Data_Column(sheet);
        sheet->range_columns[2] = to_end ? sheet->column_count : anchor;
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    sheet->focus_column = to_end ? last : first;
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
    {
        if (to_end)
            list->ScrollColumnsToEnd();
        else
            list->ScrollColumnsToStart();
    }
}

void First_Last_Row(Sheet* sheet, bool to_last, bool shift, Key_Outcome& out)
{
    const int32_t first = sheet->first_displayed_row;
    const int32_t last = sheet->last_displayed_row;
    if (shift && sheet->selection_mode == SELECT_ROWS)
    {
        // Selects between the focus and the end of the displayed rows, while the focus row itself
        // stays.
        Set_Row_Selection(sheet, to_last ? sheet->focus_row : first, to_last ? last : sheet->focus_row, 1);
        out.selection_changed = true;
        return;
    }
    if (shift)
    {
        Start_Range(sheet);
        const int32_t anchor = sheet->range_rows[0];
        sheet->range_rows[1] = to_last ? anchor : first;
        sheet->range_rows[2] = to_last ? last : anchor;
        out.range_changed = out.selection_changed = out.range_mode = true;
        return;
    }
    Set_Busy_Cursor();
    int32_t row = to_last ? last : first;
    // The row is passed by address and tested again afterwards; a negative result leaves the focus
    // where it was.
    Go_To_Row(sheet, &row, 0);
    if (row >= 0)
        sheet->focus_row = row;
}

void Tab(Sheet* sheet, Key_Outcome& out)
{
    int32_t position = sheet->focus_column;
    // Past the diagonal of a symmetric matrix counts as the end of the row, just like the last
    // column, and Tab then goes on in the next row.
    if (Step_Column(sheet, &position, 1, false) && position <= Row_End_Column(sheet, sheet->focus_row))
    {
        sheet->focus_column = position;
        sheet->column_mark_deferred = 1;
        return;
    }
    int32_t row = sheet->focus_row;
    if (!Step_Row(sheet, &row, 1))
    {
        out.at_edge = true;
        return;
    }
    sheet->focus_row = row;
    // The last displayed row is an edge, so Tab does not wrap to the top of the sheet.
    sheet->focus_column = First_Visible_Data_Column(sheet);
    sheet->column_mark_deferred = 1;
}

void Back_Tab(Sheet* sheet, Key_Outcome& out)
{
    int32_t position = sheet->focus_column;
    if (Step_Column(sheet, &position, -1, false))
    {
        sheet->focus_column = position;
        sheet->column_mark_deferred = 1;
        return;
    }
    int32_t row = sheet->focus_row;
    if (!Step_Row(sheet, &row, -1))
    {
        out.at_edge = true;
        return;
    }
    sheet->focus_row = row;
    // Uses the end of the row just entered, not of the one left: with first data column 1, going
    // back from row 4 to row 3 lands on column 4.
    sheet->focus_column = Last_Visible_Column(sheet, Row_End_Column(sheet, row));
    sheet->column_mark_deferred = 1;
}

// Enter goes down the column and on to the top of the next one (Shift+Enter up and back).
void Enter(Sheet* sheet, int direction)
{
    int32_t row = sheet->focus_row;
    // Leaving the triangle at the top ends the column just as the first displayed row does.
    if (Step_Row(sheet, &row, direction) &&
        (direction > 0 || row >= Column_Start_Row(sheet, sheet->focus_column)))
    {
        sheet->focus_row = row;
        return;
    }
    int32_t position = sheet->focus_column;
    const int32_t first = First_Data_Column(sheet);
    // Without hidden columns the wrap is plain arithmetic: after the last column comes the first
    // data column, and before that the last. Otherwise Step_Column does the wrapping, and if it
    // finds no column the focus stays. Enter therefore has no edge and never beeps.
    if (sheet->hidden_columns < 1)
    {
        position += direction;
        if (position > sheet->column_count)
            position = first;
        else if (position < first)
            position = sheet->column_count;
    }
    else if (!Step_Column(sheet, &position, direction, true))
        return;
    sheet->focus_column = position;
    // Going down enters the new column at its first row inside the triangle, going up at the last
    // displayed row.
    int32_t target = direction > 0 ? Column_Start_Row(sheet, position) : sheet->last_displayed_row;
    if (Hides_Restricted(sheet))
    {
        // If the search finds no unrestricted row, the row first wanted is used, whatever the
        // search left in target.
        const int32_t wanted = target;
        if (!(direction > 0 ? Next_Unrestricted_Row(sheet, &target)
                            : Previous_Unrestricted_Row(sheet, &target)))
            target = wanted;
    }
    sheet->focus_row = target;
}

// Shows the focus cell after a move and brings the grid's marks, the visited cells and the
// status text along (the grid sends no focus events for the program's own moves).
void Show_Moved_Focus(Sheet* sheet, int32_t old_column, int32_t old_row)
{
    Sheet_Grid& grid = Get_Sheet_Grid();
    // Push_Position_History gets only the sheet, so the old cell is put back into the focus fields
    // while it runs. The new cell must be restored before anything is shown.
    if (old_column != sheet->focus_column || old_row != sheet->focus_row)
    {
        const int32_t column = sheet->focus_column;
        const int32_t row = sheet->focus_row;
        sheet->focus_column = old_column;
        sheet->focus_row = old_row;
        Push_Position_History(sheet);
        sheet->focus_column = column;
        sheet->focus_row = row;
    }
    Show_Focus_Cell(sheet);
    // focus_row is a row of the sheet, focus_position its place in the grid list. Without a valid
    // place the old focus_position stays and no row is marked.
    const int32_t place = Get_Row_Info(sheet, sheet->focus_row);
    if (place >= 0 && place < sheet->grid_row_count)
    {
        sheet->focus_position = place;
        grid.Mark_Current_Row(sheet, place, true);
    }
    // The range test matters because marked_column may be 0 or lie beyond the present column
    // count.
    if (sheet->marked_column != sheet->focus_column && sheet->marked_column > 0 &&
        sheet->marked_column <= sheet->column_count)
        grid.Mark_Current_Column(sheet, sheet->marked_column, false);
    grid.Mark_Current_Column(sheet, sheet->focus_column, true);
    sheet->marked_column = sheet->focus_column;
    sheet->column_mark_deferred = 0;
    sheet->top_row = Get_Row_Handle(sheet, 0);
    Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
}

// Scroll Lock: the navigation keys scroll the grid and the focus cell stays.
void Scroll_Locked_Key(Sheet* sheet, int code)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    Get_Sheet_Grid().Leave_Cell_Edit(sheet);
    const int first_shown = list->FirstShownRow();
    // With first shown row 10 and 20 shown rows the last is 29, so a list of 30 rows is at its
    // bottom.
    const int last_shown = first_shown + list->ShownRowCount() - 1;
    const bool at_top = first_shown <= 0;
    const bool at_bottom = last_shown >= list->RowCount() - 1;
    switch (code)
    {
    case kGridKeyUp:
        if (!at_top)
            list->ScrollRows(-1);
        break;
    case kGridKeyDown:
        if (!at_bottom)
            list->ScrollRows(1);
        break;
    case kGridKeyRight:
        list->ScrollColumns(1);
        break;
    case kGridKeyLeft:
        list->ScrollColumns(-1);
        break;
    case kGridKeyPageUp:
        if (!at_top)
            list->ScrollRowPage(-1);
        break;
    case kGridKeyPageDown:
        if (!at_bottom)
            list->ScrollRowPage(1);
        break;
    case kGridKeyLineStart:
        list->ScrollColumnsToStart();
        break;
    case kGridKeyLineEnd:
        list->ScrollColumnsToEnd();
        break;
    case kGridKeyWordLeft:
        list->ScrollColumnPage(-1);
        break;
    case kGridKeyWordRight:
        list->ScrollColumnPage(1);
        break;
    case kGridKeyFirstRow:
        if (!at_top)
            list->ScrollToTop();
        break;
    case kGridKeyLastRow:
        if (!at_bottom)
            list->ScrollToEnd();
        break;
    default:
        break;
    }
    // The focus fields were not touched; the grid is given the same cell again after the
    // scrolling.
    const int32_t place = Get_Row_Info(sheet, sheet->focus_row);
    if (place >= 0 && place < sheet->grid_row_count)
        Focus_Cell(sheet, place, sheet->focus_column);
}

// Unlike the moves, which store a pending edit through Leave_Cell_Edit, this cancels the edit, and
// drops the selection and the keyboard range with it.
void Escape(Sheet* sheet)
{
    Clear_Selection(sheet);
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->CancelEdit();
    sheet->edit_in_progress = 0;
    sheet->formula_entry = 0;
    sheet->range_started = 0;
    Show_Focus_Cell(sheet);
}

// F8 alone: the pending edit is stored and the focus goes one row down.
void Store_And_Step_Down(Sheet* sheet)
{
    if (Check_Read_Only(sheet, 0))
        return;
    // An entry that is not accepted stops everything here, so the focus stays at the cell being
    // edited.
    if (!Get_Sheet_Grid().Leave_Cell_Edit(sheet))
        return;
    Column* column = Get_Column_Pointer(sheet, sheet->focus_column);
    if (column && column->column_type == COLUMN_FACTOR)
        Clear_Pending_Link(column);
    if (const int32_t place = Get_Row_Info(sheet, sheet->focus_row);
        place >= 0 && place < sheet->grid_row_count)
        Redraw_Cell(sheet, place, sheet->focus_column);
    const int32_t old_column = sheet->focus_column;
    const int32_t old_row = sheet->focus_row;
    int32_t row = sheet->focus_row;
    // On the last displayed row the focus stays, but the cell is still shown again and the
    // processing ended.
    if (Step_Row(sheet, &row, 1))
        sheet->focus_row = row;
    if (auto* window = static_cast<toolkit::Window*>(sheet->window); toolkit::IsValidWindow(window))
        window->TakeFocus();
    Show_Moved_Focus(sheet, old_column, old_row);
    End_Processing(sheet);
}

// The function keys; false for a key without the modifiers it needs (it goes to the grid).
bool Function_Key(Sheet* sheet, int code, bool shift, bool control)
{
    // For F8 the order of the tests matters: both modifiers come first, or the Shift test would
    // catch Control+Shift+F8, and the bare key comes last.
    if (code == KEY_F4 && control && !shift)
        Give_Sheet_Command(sheet, CLOSE_SHEET_COMMAND);
    else if (code == KEY_F5 && control && !shift)
        Give_Sheet_Command(sheet, CONTROL_F5_COMMAND);
    else if (code == KEY_F12 && control)
        Give_Sheet_Command(sheet, shift ? CONTROL_SHIFT_F12_COMMAND : CONTROL_F12_COMMAND);
    else if (code == KEY_F8 && shift && control)
    {
        Spreadsheet_Options* options = Get_Spreadsheet_Options();
        options->paste_asterisk = options->paste_asterisk ? 0 : 1;
    }
    else if (code == KEY_F8 && shift)
        Give_Sheet_Command(sheet, SHIFT_F8_COMMAND);
    else if (code == KEY_F8 && control)
    {
        // Switches what Enter does: while enter_across is set, Key_Pressed turns Enter into Tab.
        if (sheet->view_options)
            sheet->view_options->enter_across = sheet->view_options->enter_across ? 0 : 1;
        Show_Focus_Cell(sheet);
    }
    else if (code == KEY_F8)
        Store_And_Step_Down(sheet);
    else
        return false;
    return true;
}

// Setting refused keeps the key from the grid; returning without it lets the grid act on the key.
// The tests run from the special cases to the plain moves, and each stage relies on the earlier
// ones having taken their keys.
void Key_Pressed(Sheet* sheet, Q5S_Event_Record& event)
{
    int code = event.character;
    bool shift = event.shift != 0;
    const bool control = event.control != 0;
    toolkit::GridList* list = Sheet_Grid_List(sheet);

    // Shift is left out so that ranges can still be extended under Scroll Lock, and Tab and Enter
    // still move the focus.
    if (toolkit::GridScrollLock() && !shift && Is_Navigation_Key(code) && code != kGridKeyTab &&
        code != kGridKeyEnter && code != kGridKeyBackTab)
    {
        Scroll_Locked_Key(sheet, code);
        event.refused = 1;
        return;
    }

    // The code already says the direction; with Shift dropped, the tests below treat it as a plain
    // move.
    if (code == kGridKeyBackTab)
        shift = false;
    // Enter becomes Tab and Shift+Enter becomes Back Tab, again with Shift used up.
    if (sheet->view_options && sheet->view_options->enter_across && code == kGridKeyEnter)
    {
        code = shift ? kGridKeyBackTab : kGridKeyTab;
        shift = false;
    }

    // Comes before the editor test, so Escape works while a cell is being edited too.
    if (code == kGridKeyEscape)
    {
        Escape(sheet);
        event.refused = 1;
        return;
    }
    // The cell editor keeps its own editing keys while it is open.
    const bool editing = list && list->IsEditing();
    // Delete with a selection while the editor is open stores the entry; the key is withheld from
    // the grid only if that storing fails.
    if (code == kGridKeyDelete && sheet->selection_mode != SELECT_NONE && editing)
    {
        if (sheet->edit_in_progress && !Check_Read_Only(sheet, 0) && !Get_Sheet_Grid().Leave_Cell_Edit(sheet))
            event.refused = 1;
        return;
    }
    if (!editing)
        if (const int32_t command = Edit_Key_Command(sheet, code, shift, control))
        {
            event.refused = 1;
            // A command ends the keyboard range, so the next Shift key starts a new one at the
            // focus cell.
            sheet->range_started = 0;
            Give_Sheet_Command(sheet, command);
            return;
        }
    if (code > kGridKeyFunction && code <= kGridKeyFunction + 12)
    {
        if (Function_Key(sheet, code, shift, control))
            event.refused = 1;
        else
            sheet->range_started = 0;
        return;
    }
    if (!Is_Navigation_Key(code))
    {
        // A typed character goes on to the grid and also ends the keyboard range.
        sheet->range_started = 0;
        return;
    }

    // From here the key belongs to this handler even if the move fails; otherwise the grid would
    // move its own focus as well.
    event.refused = 1;
    // When the grid has no focus row, the first key only shows the focus cell again and does not
    // move it.
    if (!shift && (!list || list->FocusRow() < 0))
    {
        Clear_Current_Marks(sheet);
        Show_Focus_Cell(sheet);
        return;
    }
    // A pending edit is stored before the focus moves; a refused entry keeps the focus there.
    if (!Get_Sheet_Grid().Leave_Cell_Edit(sheet))
        return;
    // Storing the edit runs other code, so the sheet is tested again before its fields are used;
    // the same is done after the switch.
    if (!Is_Live_Sheet(sheet))
        return;
    // Tab and the arrow keys drop a selection if the option is set, whereas Enter and Back Tab
    // keep it.
    if (!shift && code != kGridKeyBackTab && code != kGridKeyEnter &&
        Get_Spreadsheet_Options()->clear_selection_on_move && sheet->selection_mode != SELECT_NONE)
        Clear_Selection(sheet);
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The marks have to go while focus_column and focus_position still name the old cell.
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    grid.Mark_Current_Row(sheet, sheet->focus_position, false);
    // With fewer than three rows shown, a page is handled as a single step.
    if (!control && (code == kGridKeyPageUp || code == kGridKeyPageDown) && list && list->ShownRowCount() < 3)
        code = code == kGridKeyPageUp ? kGridKeyUp : kGridKeyDown;

    // Taken before the move, because Start_Range sets range_started and would hide that the range
    // is new.
    const bool range_running = sheet->range_started != 0;
    const int32_t old_column = sheet->focus_column;
    const int32_t old_row = sheet->focus_row;
    Key_Outcome out;
    switch (code)
    {
    case kGridKeyUp:
        Up_Down(sheet, -1, shift, control, out);
        break;
    case kGridKeyDown:
        Up_Down(sheet, 1, shift, control, out);
        break;
    case kGridKeyRight:
        Right_Left(sheet, 1, shift, out);
        break;
    case kGridKeyLeft:
        Right_Left(sheet, -1, shift, out);
        break;
    case kGridKeyWordRight:
        Word_Jump(sheet, 1, shift, out);
        break;
    case kGridKeyWordLeft:
        Word_Jump(sheet, -1, shift, out);
        break;
    case kGridKeyPageUp:
        Page(sheet, -1, shift, control, out);
        break;
    case kGridKeyPageDown:
        Page(sheet, 1, shift, control, out);
        break;
    case kGridKeyLineStart:
        Line_End(sheet, false, shift, out);
        break;
    case kGridKeyLineEnd:
        Line_End(sheet, true, shift, out);
        break;
    case kGridKeyFirstRow:
        First_Last_Row(sheet, false, shift, out);
        break;
    case kGridKeyLastRow:
        First_Last_Row(sheet, true, shift, out);
        break;
    case kGridKeyTab:
        Tab(sheet, out);
        break;
    case kGridKeyBackTab:
        Back_Tab(sheet, out);
        break;
    case kGridKeyEnter:
        Enter(sheet, shift ? -1 : 1);
        break;
    default:
        break;
    }
    if (!Is_Live_Sheet(sheet))
        return;
    if (out.range_changed && !range_running)
    {
        sheet->range_rows[0] = sheet->focus_row;
        sheet->range_columns[0] = sheet->focus_column;
    }
    if (out.selection_changed)
        Show_Selection(sheet);
    if (out.at_edge)
    {
        // A held key beeps only at its first failed step; the next key that is no edge allows the
        // beep again.
        if (!g_edge_beep_given)
            Beep(DEFAULT_BEEP);
        g_edge_beep_given = 1;
    }
    else
        g_edge_beep_given = 0;
    // Leaves range_started set, so that the next Shift key extends the same range.
    if (out.range_mode)
        return;
    sheet->range_started = 0;
    Show_Moved_Focus(sheet, old_column, old_row);
}

} // namespace

// Keys are ignored while the sheet is busy, which includes the time Clear_Current_Marks takes the
// focus from the grid.
void Grid_Key_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    // The handler acts before the grid does; afterwards there is nothing left to do.
    if (!Is_Live_Sheet(sheet) || event.type != Q5S_WINDOW_BEFORE || sheet->busy)
        return;
    Key_Pressed(sheet, event);
}

/*
 * Turns mouse input on a sheet's grid into changes of the sheet's own state: selected flags on
 * columns and row records, a cell range, or a cell set. Grid_Mouse_Event drops events for a sheet
 * that is no longer live and passes the others to the handler for their type. One gesture spans
 * several events: a press with Shift or Control stores range corners that the release and the
 * selection event read later. Handlers clear competing selections, update flags, anchors and
 * selection_mode, and only then have the result drawn. Click times and the last right-press point
 * live in variables shared by all sheets.
 */
#include "sheet/files/read_only_guard.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/grid.h"

#include <QApplication>
#include <algorithm>
#include <climits>
#include <vector>

// Mouse selection in a Book window: the grid's selection event (37) for column headings, row
// labels and cells dragged over, and the window's mouse events before (47) and after (48) the
// grid. The selection event is always refused: the grid keeps no selection of its own, the
// handler sets the model's selection and draws it.

namespace
{

constexpr double MS_PER_DAY = 86400000.0;
// One tenth of a second in days: the selection times of the columns of one shifted click.
constexpr double TENTH_OF_A_SECOND = 1.1574074074074074e-7;
constexpr int32_t HEADING_DOUBLE_CLICK_COMMAND = 52;
constexpr int32_t ROW_HEADING_DOUBLE_CLICK_COMMAND = 124;
// A press at y 21 or above lies on the tab strip of a Book of several pages.
constexpr int32_t TAB_STRIP_LAST_Y = 21;

// Written only while single_click_column_selection is on. It starts at -1 so that the first
// heading click matches no earlier one.
int32_t g_last_heading_column = -1;
// Times are in days; zero lies so far back that the first click cannot count as the second of a
// pair.
double g_last_heading_time = 0;
double g_last_row_heading_time = 0;
// Mouse_Down_Point: the point of the last right-button press.
int32_t g_mouse_down_x = 0;
int32_t g_mouse_down_y = 0;
// Holds the page under the pointer only while Right_Press_On_Tab runs, which puts it back to 0 at
// its end.
int32_t g_clicked_page = 0;

// The difference in days is scaled to milliseconds for Qt's interval: 0.000005 days become 432 ms,
// which is a double click when the interval is 500.
bool Within_Double_Click(double earlier, double now)
{
    return (now - earlier) * MS_PER_DAY <= QApplication::doubleClickInterval();
}

// Gives null for a dead book, a book without pages or an index out of range, so callers need to
// test only the result.
Sheet* Current_Page(Book* book)
{
    if (!Is_Live_Book(book) || !book->pages || book->current_page < 0 ||
        book->current_page >= book->page_count)
        return nullptr;
    return book->pages[book->current_page];
}

// Compares pointers without reading through the sheet, so it can be asked about a sheet that may
// already be gone. A dead book has no pages here.
bool Is_Page_Of(const Book* book, const Sheet* sheet)
{
    for (int32_t i = 0; Is_Live_Book(book) && i < book->page_count; ++i)
        if (book->pages[i] == sheet)
            return true;
    return false;
}

// The top of the sheet's list in the window: rows are found from the list's own coordinates.
int32_t List_Top(const Sheet* sheet)
{
    const toolkit::GridList* list = Sheet_Grid_List(sheet);
    return list ? list->Rect().top : 0;
}

// Get_Row_Info turns a sheet row into its place in the grid; a negative place means there is no
// grid row to mark. The attributes are read first so that only the selected bit changes.
void Set_Row_Mark(Sheet* sheet, int32_t row, bool on)
{
    const int32_t place = Get_Row_Info(sheet, row);
    if (place < 0)
        return;
    Sheet_Grid& grid = Get_Sheet_Grid();
    const uint32_t bits = grid.Get_Row_Attributes(sheet, place);
    grid.Set_Row_Attributes(sheet, place, on ? bits | GRID_ROW_SELECTED : bits & ~GRID_ROW_SELECTED);
}

// Every row from one row to another (either order), past hidden restricted rows, marked or
// unmarked with its grid row when shown.
void Mark_Rows_Between(Sheet* sheet, int32_t from, int32_t to, bool on)
{
    const bool hidden = Hides_Restricted_Rows(sheet);
    // The ends may come in either order: an anchor of 7 and a click on row 3 cover rows 3 to 7,
    // both included.
    for (int32_t row = std::min(from, to); row <= std::max(from, to); ++row)
    {
        Row_Record* record = Get_Row_Record(sheet, row);
        if (!record || (hidden && record->restricted))
            continue;
        record->selected = on ? 1 : 0;
        Set_Row_Mark(sheet, row, on);
    }
}

// Whether x lies on the row labels (the row-number column), which are no cells.
bool On_Row_Labels(Sheet* sheet, int32_t x)
{
    Sheet_Grid& grid = Get_Sheet_Grid();
    int32_t left = 0;
    int32_t width = 0;
    // The edges are used only if both calls succeed. The right edge is excluded: with left 0 and
    // width 40, x 39 is on the labels and x 40 is not.
    return grid.Get_Column_Left(sheet, 0, &left) && grid.Get_Column_Pixel_Width(sheet, 0, &width) &&
           x >= left && x < left + width;
}

// A mouse-up at the point of the last right-button press, through the window's handler.
void Dispatch_Mouse_Up(Book* book)
{
    // The point comes from the stored press, so callers must set g_mouse_down_x and g_mouse_down_y
    // first. The handler may close the sheet or book, which is why callers check that they are
    // live before using them again.
    Q5S_Event_Record up;
    up.type = Q5S_WINDOW_BEFORE;
    up.window_type = Q5S_WINDOW_MOUSE_UP;
    up.button = toolkit::kGridRightButton;
    up.x = g_mouse_down_x;
    up.y = g_mouse_down_y;
    Q5S_Event(Book_Grid_Interface(book), up);
}

void Cancel_Grid_Tracking(Sheet* sheet)
{
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->CancelMouseTracking();
}

// The heading of the row-number column: every row's mark is toggled.
void Row_Number_Heading(Sheet* sheet)
{
    Clear_Cell_Selection(sheet);
    Clear_Column_Selection(sheet);
    Clear_Cell_Set(sheet);
    const bool hidden = Hides_Restricted_Rows(sheet);
    bool any = false;
    int32_t row = 0;
    // Each flag is inverted, not set: with rows 0 and 2 of four selected, the click leaves rows 1
    // and 3 selected. Hidden restricted rows keep their flag but still count towards the row
    // number.
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        if (hidden && record->restricted)
            continue;
        record->selected = record->selected ? 0 : 1;
        // Stays false when the click turned off the last selected row; the selection is then
        // cleared as a whole below.
        any = any || record->selected;
    }
    // The rows on screen take their marks first, so that none keeps its bit after a clear.
    sheet->selection_mode = SELECT_ROWS;
    Show_Selection(sheet);
    if (!any)
        Clear_Selection(sheet);
    Get_Sheet_Grid().Redraw_Column(sheet, 0);
    // No single row was clicked, so a later shifted click on a row label must find no anchor to
    // extend from.
    sheet->row_anchor = -1;
    Show_Focus_Cell(sheet);
    Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
    const double now = Date_Now(1);
    // The timing first: a protected sheet is not asked about at every single click.
    const bool again = Within_Double_Click(g_last_row_heading_time, now);
    g_last_row_heading_time = now;
    // The tests run left to right: the read-only check may take time or ask the user, so whether
    // the sheet is still live is tested after it.
    if (again && Check_Read_Only(sheet, 0) == 0 && Is_Live_Sheet(sheet))
        Give_Sheet_Command(sheet, ROW_HEADING_DOUBLE_CLICK_COMMAND);
}

void Column_Heading(Sheet* sheet, const Q5S_Event_Record& event)
{
    const int32_t c = event.column;
    Column* column = Get_Column_Pointer(sheet, c);
    // Leaves before anything is cleared, so a click on a missing or hidden column keeps the
    // present selection.
    if (!column || column->hidden)
        return;
    if (column->column_type == COLUMN_ROW_LABEL)
    {
        Row_Number_Heading(sheet);
        return;
    }
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    Clear_Cell_Selection(sheet);
    Clear_Row_Selection(sheet);
    if (sheet->selection_mode == SELECT_COLUMNS && !options->sticky_column_selection && !event.shift &&
        !event.control)
    {
        // A plain click drops the other columns but must still toggle this one. Without the saved
        // flag, the clear would make it 0 and the toggle below would select it again, so a click
        // on the only selected column could never deselect it.
        const int16_t own = column->selected;
        Clear_Column_Selection(sheet);
        column->selected = own;
    }
    Clear_Cell_Set(sheet);
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The mark is taken off while focus_column still names the old column; after the next
    // assignment that column would be unknown.
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    sheet->focus_column = c;
    // Keeps the focus out of the part above the diagonal: with one label column, a click on column
    // 5 moves a focus in row 2 down to row 4.
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
        sheet->focus_row = std::max(sheet->focus_row, c - sheet->label_column_count);

    const double now = Date_Now(1);
    column->selected = column->selected ? 0 : 1;
    if (column->selected)
        column->selected_at = now;
    if (!column->property_id)
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL Column ID in Event handler.");
        return;
    }
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    // The attributes are read first so that only the selected bit changes and the column's other
    // bits survive.
    uint32_t bits = 0;
    if (!shell.Get_Grid_Column_Attributes(column, &bits))
        return;
    shell.Set_Grid_Column_Attributes(column,
                                     column->selected ? bits | GRID_ROW_SELECTED : bits & ~GRID_ROW_SELECTED);

    // Read before column_anchor is replaced by the clicked column further down.
    const int32_t anchor = sheet->column_anchor;
    if (column->selected)
    {
        sheet->selection_mode = SELECT_COLUMNS;
        if (event.shift && anchor >= 0)
        {
            double at = now;
            // Times rise from left to right, whichever end was clicked, so the columns of one
            // click keep distinct, ordered times. With anchor 2 and a click on 5, column 2 gets
            // now and column 5 gets now plus three steps, replacing the time set above.
            for (int32_t k = std::min(anchor, c); k <= std::max(anchor, c); ++k, at += TENTH_OF_A_SECOND)
                if (Column* between = Get_Column_Pointer(sheet, k);
                    between && between->column_type != COLUMN_ROW_LABEL)
                {
                    between->selected = 1;
                    between->selected_at = at;
                }
            Show_Selection(sheet);
        }
    }
    else
    {
        // The clicked column's new state is spread over the whole stretch, so a shifted click on a
        // selected heading deselects everything back to the anchor.
        if (event.shift && anchor >= 0)
        {
            for (int32_t k = std::min(anchor, c); k <= std::max(anchor, c); ++k)
                if (Column* between = Get_Column_Pointer(sheet, k))
                    between->selected = 0;
            Show_Selection(sheet);
        }
        // Other columns may still be selected, so the mode is worked out again after the flags
        // have changed instead of being reset to none.
        Update_Column_Selection_Mode(sheet);
    }
    sheet->column_anchor = c;
    Set_Multi_Column_Mode(sheet);
    Show_Focus_Cell(sheet);
    shell.Update_Sheet_Status_Text(sheet, 0);

    if (options->single_click_column_selection)
    {
        // Both clicks of a pair have already toggled the column, so two plain clicks leave its
        // flag as it was before the first. The command comes last, after all changes to the sheet.
        if (c == g_last_heading_column && Within_Double_Click(g_last_heading_time, now))
        {
            sheet->focus_column = c;
            g_last_heading_time = now;
            Give_Sheet_Command(sheet, HEADING_DOUBLE_CLICK_COMMAND);
            return;
        }
        g_last_heading_column = c;
    }
    g_last_heading_time = now;
}

// The cells a drag went over: a cell range, or cells of the cell set.
void Dragged_Cells(Sheet* sheet, const Q5S_Event_Record& event)
{
    Sheet_Grid& grid = Get_Sheet_Grid();
    // Whether the edit could be left is remembered for the decision about the focus cell at the
    // end.
    const bool left_edit = grid.Leave_Cell_Edit(sheet);
    // The first call, without a buffer, only asks for the count; a negative answer is taken as
    // zero.
    std::vector<Grid_Cell> cells(
        static_cast<size_t>(std::max(grid.Get_Selected_Cells(sheet, nullptr, 0), 0)));
    // The second call fills the buffer. Its count is held to the buffer's size, so the list is cut
    // to the cells filled in and never grows with blank ones.
    cells.resize(static_cast<size_t>(
        std::clamp(grid.Get_Selected_Cells(sheet, cells.data(), static_cast<int32_t>(cells.size())), 0,
                   static_cast<int32_t>(cells.size()))));
    // The loops below stop at the first cell that fails this test, so cells listed after it are
    // not looked at.
    const auto in_sheet = [sheet](const Grid_Cell& cell)
    { return cell.row >= 0 && Get_Row_Record(sheet, cell.row) != nullptr; };

    // A Control drag with a cell set toggles each cell: those already in the set leave it and the
    // others join. The range and the selection mode are not touched.
    if (event.control && sheet->cell_set)
    {
        for (const Grid_Cell& cell : cells)
        {
            if (!in_sheet(cell))
                break;
            Toggle_Cell_In_Set(Get_Column_Pointer(sheet, cell.position), cell.row);
        }
        Show_Selection(sheet);
        return;
    }

    // Index 0 of the range arrays is the cell the range started from; 1 and 2 are opposite
    // corners, sorted here before use. The old bounds are copied now because the clearing below
    // may change them.
    const bool had_range = sheet->selection_mode == SELECT_CELL_RANGE && sheet->range_rows[1] >= 0 &&
                           sheet->range_columns[1] >= 0;
    const int32_t old_rows[2] = {std::min(sheet->range_rows[1], sheet->range_rows[2]),
                                 std::max(sheet->range_rows[1], sheet->range_rows[2])};
    const int32_t old_columns[2] = {std::min(sheet->range_columns[1], sheet->range_columns[2]),
                                    std::max(sheet->range_columns[1], sheet->range_columns[2])};
    // The question is asked only when neither rows nor columns were selected and the set has
    // cells. Any answer but yes empties the set, and the drag becomes a plain range.
    bool add = false;
    if (sheet->selection_mode == SELECT_ROWS)
    {
        Clear_Row_Selection(sheet);
        sheet->selection_mode = SELECT_CELL_RANGE;
    }
    else if (sheet->selection_mode == SELECT_COLUMNS)
    {
        Clear_Column_Selection(sheet);
        sheet->selection_mode = SELECT_CELL_RANGE;
    }
    else if (Cell_Set_Count(sheet) > 0)
        add = Ask_Sheet_Question("Do you want to add the selected cells to the cell selection?",
                                 QUESTION_YES_NO, 1) == ANSWER_YES;
    if (!add)
        Clear_Cell_Set(sheet);

    // Starts inside out, with each minimum above its maximum, so box[0] > box[1] after the loop
    // means that no cell was collected.
    int32_t box[4] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}; // rows, then columns
    for (const Grid_Cell& cell : cells)
    {
        if (!in_sheet(cell))
            break;
        if (add)
        {
            Toggle_Cell_In_Set(Get_Column_Pointer(sheet, cell.position), cell.row);
            continue;
        }
        box[0] = std::min(box[0], cell.row);
        box[1] = std::max(box[1], cell.row);
        box[2] = std::min(box[2], cell.position);
        box[3] = std::max(box[3], cell.position);
    }
    // The grid keeps none of the drag's marks: the selection the model now has is drawn.
    if (add || box[0] > box[1])
    {
        Show_Selection(sheet);
        return;
    }

    // The event's row may widen the box. Cells in rows 3 to 6 with an event row of 9 in a sheet of
    // 20 give rows 3 to 8; an event row of 1 gives 1 to 6; one of 25 gives 3 to 19, the sheet's
    // last row.
    int32_t first_row = std::min(box[0], std::max(event.row, 0));
    int32_t last_row = event.row < sheet->row_count ? std::max(box[1], event.row - 1) : sheet->row_count - 1;
    int32_t first_column = box[2];
    int32_t last_column = box[3];
    // The result is one rectangle around both ranges: old rows 2 to 4 and new rows 6 to 8 give 2
    // to 8, row 5 included.
    if ((event.shift || event.control) && had_range)
    {
        first_row = std::min(first_row, old_rows[0]);
        last_row = std::max(last_row, old_rows[1]);
        first_column = std::min(first_column, old_columns[0]);
        last_column = std::max(last_column, old_columns[1]);
    }
    sheet->range_rows[0] = sheet->range_rows[1] = first_row;
    sheet->range_rows[2] = last_row;
    sheet->range_columns[0] = sheet->range_columns[1] = first_column;
    sheet->range_columns[2] = last_column;
    sheet->range_started = 1;
    sheet->selection_mode = SELECT_CELL_RANGE;

    Show_Selection(sheet);
    // If the edit could not be left, the focus is shown without further tests. Otherwise the
    // grid's focus must be on a cell, its row must have a place in the grid, and Is_Column_Visible
    // must give 0.
    if (!left_edit || (grid.Focus_On_Cell(sheet) && Get_Row_Info(sheet, sheet->focus_row) >= 0 &&
                       Is_Column_Visible(sheet, sheet->focus_column) == 0))
        Show_Focus_Cell(sheet);
}

// Unlike a plain click on a column heading, a plain click here does not clear the other rows, so
// clicks on row labels add up.
void Row_Label(Sheet* sheet, const Q5S_Event_Record& event)
{
    Clear_Cell_Selection(sheet);
    if (sheet->selection_mode == SELECT_COLUMNS)
        Clear_Column_Selection(sheet);
    Clear_Cell_Set(sheet);
    Get_Sheet_Grid().Mark_Current_Row(sheet, sheet->focus_position, false);
    const int32_t row = event.row;
    Row_Record* record = Get_Row_Record(sheet, row);
    if (row < 0 || !record)
        return;
    sheet->focus_row = row;
    // The focus is kept twice: focus_row counts rows of the sheet, focus_position places in the
    // grid. A row with no place in the grid falls back to place 0.
    sheet->focus_position = std::max(Get_Row_Info(sheet, row), 0);

    record->selected = record->selected ? 0 : 1;
    Set_Row_Mark(sheet, row, record->selected != 0);
    // A shifted click gives every row back to the anchor the clicked row's new state: with anchor
    // 2 and a click on 6, rows 2 to 6 are all selected if row 6 was not, and all deselected if it
    // was.
    const int32_t anchor = sheet->row_anchor;
    if (record->selected)
    {
        sheet->selection_mode = SELECT_ROWS;
        if (event.shift && anchor >= 0)
            Mark_Rows_Between(sheet, anchor, row, true);
    }
    else
    {
        if (event.shift && anchor >= 0)
            Mark_Rows_Between(sheet, anchor, row, false);
        Update_Row_Selection_Mode(sheet);
    }
    Set_Multi_Row_Mode(sheet);
    sheet->row_anchor = row;
    Show_Focus_Cell(sheet);
}

void Selection_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    // Set before the switch so that it also holds for unknown kinds and for handlers that return
    // early.
    event.refused = 1;
    switch (event.object_kind)
    {
    case Q5S_OBJECT_COLUMN:
        Column_Heading(sheet, event);
        break;
    case Q5S_OBJECT_LIST:
        Dragged_Cells(sheet, event);
        break;
    case Q5S_OBJECT_ROW:
        Row_Label(sheet, event);
        break;
    default:
        break;
    }
}

// A right press in the grid: the focus moves to the cell under it while nothing is selected.
void Right_Press_In_Grid(Sheet* sheet, Q5S_Event_Record& event)
{
    Book* book = sheet->book;
    g_mouse_down_x = event.x;
    g_mouse_down_y = event.y;
    // Column 0 holds the row labels, so the lowest target is 1. The inner max keeps the upper
    // bound from falling below the lower one in a sheet without columns, where std::clamp would be
    // undefined.
    const int32_t c = std::clamp(Column_At_X(sheet, event.x), 1, std::max(sheet->column_count, 1));
    // A press below the last row counts as the last row; the inner max covers a sheet without
    // rows.
    const int32_t r =
        std::clamp(Row_At_Y(sheet, event.y - List_Top(sheet)), 0, std::max(sheet->row_count - 1, 0));
    const int32_t place = std::max(Get_Row_Info(sheet, r), 0);
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The old marks go before the focus fields may change; the marks are set again further down
    // from whatever the focus is by then.
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    grid.Mark_Current_Row(sheet, sheet->focus_position, false);
    // Focus_Cell is called only when nothing is selected, and only its result 0 lets the sheet's
    // focus fields follow.
    if (sheet->selection_mode == SELECT_NONE && Focus_Cell(sheet, place, c) == 0)
    {
        // The program's own focus move sends no focus event back: the sheet follows it here.
        sheet->focus_column = c;
        sheet->focus_row = r;
        sheet->focus_position = place;
    }
    // The old value is kept because the sheet may have been busy already; restoring it to 0 would
    // end someone else's mark.
    const int16_t busy = sheet->busy;
    sheet->busy = 1;
    // The flag is up only while tracking is cancelled. It is down again before the release is
    // dispatched, since Mouse_Up would cancel the tracking once more if it found it raised.
    Set_Right_Button_Active(1);
    Cancel_Grid_Tracking(sheet);
    Set_Right_Button_Active(0);
    grid.Mark_Current_Column(sheet, sheet->focus_column, true);
    grid.Mark_Current_Row(sheet, sheet->focus_position, true);
    Dispatch_Mouse_Up(book);
    event.refused = 1;
    // No menu follows the press here, so nothing would give the busy mark back: it is restored.
    if (Is_Live_Sheet(sheet))
        sheet->busy = busy;
}

// A right press on the tab strip: the page under it is activated.
void Right_Press_On_Tab(Sheet* sheet, Q5S_Event_Record& event)
{
    // Fetched now because the sheet may not outlive the dispatched release, while the book is
    // still needed after it.
    Book* book = sheet->book;
    g_mouse_down_x = event.x;
    g_mouse_down_y = event.y;
    g_clicked_page = Page_At_X(book, event.x);
    Cancel_Grid_Tracking(sheet);
    // When the cell edit cannot be left, the page stays as it is and the event is not refused.
    if (Get_Sheet_Grid().Leave_Cell_Edit(sheet))
    {
        Dispatch_Mouse_Up(book);
        if (Is_Live_Book(book))
            Activate_Book_Page(book, g_clicked_page);
        if (Sheet* page = Current_Page(book))
        {
            const int16_t busy = page->busy;
            page->busy = 1;
            if (Is_Live_Book(book) && Is_Page_Of(book, page) && Is_Live_Sheet(page))
                page->busy = busy;
        }
        event.refused = 1;
    }
    Set_Right_Button_Active(0);
    g_clicked_page = 0;
}

// A shifted or Control press on a cell widens or starts the cell range.
void Extend_Range_To(Sheet* sheet, const Q5S_Event_Record& event, int32_t c, int32_t r)
{
    // With a cell set, the press only notes its cell. Mouse_Up compares the release with it for a
    // single click; a drag is handled by Dragged_Cells.
    if (event.control && sheet->cell_set)
    {
        sheet->range_rows[0] = r;
        sheet->range_columns[0] = c;
        return;
    }
    const int32_t mode = sheet->selection_mode;
    if (mode == SELECT_CELL_RANGE)
    {
        // The range only grows: rows 3 to 5 become 3 to 8 after a press on row 8 and stay 3 to 5
        // after one on row 4. The starting cell at index 0 is left alone.
        const int32_t rows[2] = {std::min(sheet->range_rows[1], sheet->range_rows[2]),
                                 std::max(sheet->range_rows[1], sheet->range_rows[2])};
        const int32_t columns[2] = {std::min(sheet->range_columns[1], sheet->range_columns[2]),
                                    std::max(sheet->range_columns[1], sheet->range_columns[2])};
        sheet->range_rows[1] = std::min(rows[0], r);
        sheet->range_rows[2] = std::max(rows[1], r);
        sheet->range_columns[1] = std::min(columns[0], c);
        sheet->range_columns[2] = std::max(columns[1], c);
    }
    else if (mode == SELECT_NONE)
    {
        // With no selection, the range runs from the focus cell: focus at row 4, column 2 and a
        // press at row 1, column 6 give rows 1 to 4 and columns 2 to 6, with row 4, column 2 kept
        // as the start.
        sheet->range_rows[0] = sheet->focus_row;
        sheet->range_columns[0] = sheet->focus_column;
        sheet->range_rows[1] = std::min(sheet->focus_row, r);
        sheet->range_rows[2] = std::max(sheet->focus_row, r);
        sheet->range_columns[1] = std::min(sheet->focus_column, c);
        sheet->range_columns[2] = std::max(sheet->focus_column, c);
    }
    else
    {
        // Another kind of selection is dropped first, so that the clear cannot touch the one-cell
        // range set after it.
        Clear_Selection(sheet);
        sheet->range_rows[0] = sheet->range_rows[1] = sheet->range_rows[2] = r;
        sheet->range_columns[0] = sheet->range_columns[1] = sheet->range_columns[2] = c;
    }
    sheet->selection_mode = SELECT_CELL_RANGE;
    // mode still holds the value from before the press, so the menu item is enabled only when a
    // range begins, not each time it grows.
    if (mode != SELECT_CELL_RANGE)
        Get_Spreadsheet_Shell().Enable_Menu_Item(sheet, SELECTION_MENU_ITEM, true);
    sheet->range_by_drag = 1;
    sheet->range_started = 1;
    Show_Selection(sheet);
}

void Mouse_Down(Sheet* sheet, Q5S_Event_Record& event)
{
    Book* book = sheet->book;
    const bool on_strip = Is_Live_Book(book) && book->page_count > 1 && event.y <= TAB_STRIP_LAST_Y;
    if (event.button == toolkit::kGridRightButton)
    {
        if (on_strip)
            Right_Press_On_Tab(sheet, event);
        else
            Right_Press_In_Grid(sheet, event);
        return;
    }
    if (event.button != toolkit::kGridLeftButton)
        return;
    // A left press ends a right-button state that is still raised, together with the busy mark,
    // before anything else is decided.
    if (Get_Right_Button_Active())
    {
        Set_Right_Button_Active(0);
        sheet->busy = 0;
    }
    int update = 0;
    if (Corner_Button_At(sheet, event.x, event.y, &update))
    {
        // Only a hit that sets update toggles the automatic update; any corner button hit keeps
        // the press from selecting cells.
        if (update)
        {
            sheet->auto_update_off = sheet->auto_update_off ? 0 : 1;
            Draw_Corner_Buttons(sheet);
        }
        // A code the grid does not act on: it ignores the press.
        event.window_type = Q5S_WINDOW_MOUSE_UP;
        return;
    }
    if (event.shift || event.control)
    {
        const int32_t c = Column_At_X(sheet, event.x);
        const int32_t r = Row_At_Y(sheet, event.y - List_Top(sheet));
        if (!on_strip && !On_Row_Labels(sheet, event.x) && c >= 1 && c <= sheet->column_count && r >= 0 &&
            r < sheet->row_count)
        {
            Extend_Range_To(sheet, event, c, r);
            return;
        }
    }
    // Reached by a plain press and by a shifted or Control press that is not on a cell; in both
    // cases no range was extended.
    sheet->range_by_drag = 0;
}

void Mouse_Up(Sheet* sheet, const Q5S_Event_Record& event)
{
    // This clean-up runs for a release of any button; everything after it needs the left button,
    // Control and a cell set.
    if (Get_Right_Button_Active())
    {
        Cancel_Grid_Tracking(sheet);
        Set_Right_Button_Active(0);
    }
    if (!event.control || !sheet->cell_set || event.button != toolkit::kGridLeftButton)
        return;
    int32_t c = Column_At_X(sheet, event.x);
    int32_t r = Row_At_Y(sheet, event.y - List_Top(sheet));
    if (On_Row_Labels(sheet, event.x) || c < 1 || c > sheet->column_count || r < 0 || r >= sheet->row_count)
        return;
    const int32_t first = sheet->label_column_count;
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && r < c - first)
    {
        // A cell above the diagonal is exchanged for its mirror: with one label column, row 2,
        // column 5 becomes row 4, column 3. The old row is saved because r is overwritten first.
        const int32_t row = r;
        r = c - first;
        c = row + first;
    }
    // Only a release on the cell noted in index 0 toggles it here. The one-cell range is then
    // cleared, since the cell now belongs to the set.
    if (c == sheet->range_columns[0] && r == sheet->range_rows[0])
    {
        Toggle_Cell_In_Set(Get_Column_Pointer(sheet, c), r);
        Clear_Cell_Selection(sheet);
    }
}

// The window's events after the grid: a plain press or drag that began a cell range ends the
// selection there was.
void Mouse_After(Sheet* sheet, const Q5S_Event_Record& event)
{
    if (event.button != toolkit::kGridLeftButton || event.shift || event.control)
        return;
    const toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list || !list->DragSelecting())
        return;
    // A press clears any kind of selection, but a move clears only rows or columns; otherwise each
    // move of a drag would wipe the cell range being made.
    if (event.window_type == Q5S_WINDOW_MOUSE_DOWN && sheet->selection_mode != SELECT_NONE)
        Clear_Selection(sheet);
    else if (event.window_type == Q5S_WINDOW_MOUSE_MOVE &&
             (sheet->selection_mode == SELECT_COLUMNS || sheet->selection_mode == SELECT_ROWS))
    {
        Clear_Selection(sheet);
        Sheet_Grid& grid = Get_Sheet_Grid();
        // Comes after the clear so that the focus cell's mark is not removed again; the old bits
        // are kept by the OR.
        grid.Set_Cell_Attributes(sheet, sheet->focus_row, sheet->focus_column,
                                 grid.Get_Cell_Attributes(sheet, sheet->focus_row, sheet->focus_column) |
                                     GRID_ROW_SELECTED);
    }
}

} // namespace

void Grid_Mouse_Event(Sheet* sheet, Q5S_Event_Record& event)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (event.type == Q5S_SELECTION)
    {
        Selection_Event(sheet, event);
        return;
    }
    if (event.type == Q5S_WINDOW_AFTER)
    {
        Mouse_After(sheet, event);
        return;
    }
    // Whatever is neither a selection nor an after-event is treated as coming before the grid, so
    // Mouse_Down can still refuse or rewrite the event.
    switch (event.window_type)
    {
    case Q5S_WINDOW_MOUSE_DOWN:
        Mouse_Down(sheet, event);
        break;
    case Q5S_WINDOW_MOUSE_UP:
        Mouse_Up(sheet, event);
        break;
    default:
        // A move needs nothing before the grid.
        break;
    }
}

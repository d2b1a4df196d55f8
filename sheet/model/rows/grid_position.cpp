/*
 * Keeps a sheet's displayed row range, focus cell and selection modes in step with its row and
 * column lists, and passes the outcome to the grid. A row has two coordinates here: its index in
 * the data and its place, the line it takes on screen; Get_Row_Info turns the first into the
 * second. Set_Displayed_Row_Range has to run after the restricted flags, the row count or
 * show_restricted change, because Go_To_Row and Show_Focus_Cell clamp to the range it stores.
 * Show_Focus_Cell settles the focus, scrolls when its row has no place on screen, and then hands
 * the cell to Focus_Cell.
 */
#include "sheet/model/rows/grid_position.h"

#include "sheet/model/columns/column_display.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>

namespace
{

// The part of a column that has to lie left of the client area's right edge before
// Is_Column_Visible accepts it.
constexpr int32_t VISIBLE_COLUMN_PIXELS = 40;

bool Is_Restricted_Row(Sheet* sheet, int32_t row)
{
    const Row_Record* record = Get_Row_Record(sheet, row);
    return record && record->restricted;
}

// Runs a grid call with the sheet's page made its book's current page, as the grid draws the
// current page only.
template <typename Call> void With_Sheet_Page(Sheet* sheet, Call call)
{
    Book* book = sheet->book;
    // The old page is put back after the call, so only code run inside the call sees the switch. A
    // sheet without a book has no page to switch and the call runs directly.
    const int32_t saved = book ? book->current_page : 0;
    if (book)
        book->current_page = sheet->page_index;
    call();
    if (book)
        book->current_page = saved;
}

// The condition for calls that address a place on screen. Is_Live_Sheet is tested first, so the
// other fields are read only from a live sheet.
bool Has_Ready_Grid(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) && sheet->grid_list && !sheet->grid_not_ready;
}

} // namespace

void Set_Displayed_Row_Range(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (sheet->row_count < 1)
    {
        sheet->first_displayed_row = -1;
        sheet->last_displayed_row = -1;
        sheet->displayed_row_count = 0;
        return;
    }
    if (sheet->show_restricted)
    {
        sheet->first_displayed_row = 0;
        sheet->last_displayed_row = sheet->row_count - 1;
        sheet->displayed_row_count = sheet->row_count;
        return;
    }
    // Example: of rows 0 to 5, rows 0, 3 and 5 are restricted. The walk gives first 1 and last 4,
    // and the count is 6 - 3 = 3. The count relies on restricted_count, which must therefore be
    // current before this call.
    int32_t first = -1;
    int32_t last = -1;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        if (record->restricted)
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    // When every row is restricted, last stays -1 and lies below first. Users of the range raise
    // last to first before std::clamp, which requires ordered bounds.
    sheet->first_displayed_row = first < 0 ? 0 : first;
    sheet->last_displayed_row = last;
    sheet->displayed_row_count = std::max(sheet->row_count - sheet->restricted_count, 0);
}

int32_t Count_Shown_Rows(Sheet* sheet, int32_t first, int32_t limit)
{
    if (!Is_Live_Sheet(sheet) || first >= sheet->row_count)
        return 0;
    first = std::max(first, 0);
    if (!Hides_Restricted(sheet))
        return sheet->row_count - first;
    // Counting ends at limit + 1, which is enough to answer "more than limit" without walking a
    // long sheet: with limit 20 and 500 unrestricted rows the result is 21. The shortcut above
    // ignores limit, as it needs no walk.
    int32_t count = 0;
    Row_Record* record = Get_Row_Record(sheet, first);
    for (int32_t row = first; record && row < sheet->row_count && count <= limit;
         ++row, record = record->next)
        if (!record->restricted)
            ++count;
    return count;
}

void Go_To_Row(Sheet* sheet, int32_t* row, int force)
{
    if (!Has_Ready_Grid(sheet) || !row || !sheet->book || sheet->displayed_row_count < 1)
        return;
    Sheet_Grid& grid = Get_Sheet_Grid();
    const int32_t held = grid.Rows_Held(sheet);
    // When everything fits there is nothing to scroll, and *row, the focus column and
    // focus_position all stay as they were.
    if (!force && sheet->displayed_row_count <= held)
        return;

    // The lower bound is applied last, so it wins when the sheet has fewer columns than label
    // columns. With one label column and column_count 5, a focus of 9 becomes 5; with column_count
    // 0 it becomes 1.
    sheet->focus_column =
        std::max(std::min(sheet->focus_column, sheet->column_count), sheet->label_column_count);
    // The range can contain restricted rows between its ends, so clamping alone is not enough
    // while they are hidden. With rows 0, 3 and 5 restricted, a request for row 5 is clamped to 4,
    // and a request for row 3 moves back to 2.
    int32_t target = std::clamp(*row, sheet->first_displayed_row,
                                std::max(sheet->last_displayed_row, sheet->first_displayed_row));
    if (Hides_Restricted(sheet) && !Previous_Unrestricted_Row(sheet, &target))
        target = -1;
    *row = target;

    grid.Clear_Current_Marks(sheet);
    // A target of -1 also ends up in the first branch. Otherwise the grid scrolls to the target
    // only if more rows follow from it than the grid holds; a shorter tail is shown by scrolling
    // to the end. With 100 shown rows and 20 held, target 79 leaves 21 rows and is scrolled to,
    // while target 80 leaves 20 and goes to the end.
    if (target <= sheet->first_displayed_row)
        grid.Scroll_To_Top(sheet);
    else if (Count_Shown_Rows(sheet, target, held) > held)
    {
        const Row_Record* record = Get_Row_Record(sheet, target);
        With_Sheet_Page(
            sheet, [&]
            { grid.Scroll_To_Row(sheet, target, record ? record->height : 0, record && record->selected); });
    }
    else
        grid.Scroll_To_End(sheet);

    // Asked for after the scrolling, since the row's place on screen depends on it. A row without
    // a place is stored as place 0.
    const int32_t place = Get_Row_Info(sheet, target);
    sheet->focus_position = place < 0 ? 0 : place;
}

void Next_Grid_Position(Sheet* sheet, int32_t* place)
{
    if (!Is_Live_Sheet(sheet) || !place)
        return;
    // The lower bound of 0 keeps the place from becoming negative when the grid has no rows.
    const int32_t last = std::max(sheet->grid_row_count - 1, 0);
    // With 20 grid rows, place 18 becomes 19 without scrolling; at 19 the rows scroll by one and
    // the place remains 19. A place beyond the end is pulled back to the last one in the same
    // branch.
    if (*place >= last)
    {
        Sheet_Grid& grid = Get_Sheet_Grid();
        grid.Clear_Current_Marks(sheet);
        grid.Scroll_Rows(sheet, 1);
        *place = last;
    }
    else
        ++*place;
    sheet->focus_position = *place;
}

void Previous_Grid_Position(Sheet* sheet, int32_t* place)
{
    if (!Is_Live_Sheet(sheet) || !place)
        return;
    // The mirror case: place 0 or a negative one scrolls the rows back by one and is stored as 0.
    if (*place <= 0)
    {
        Sheet_Grid& grid = Get_Sheet_Grid();
        grid.Clear_Current_Marks(sheet);
        grid.Scroll_Rows(sheet, -1);
        *place = 0;
    }
    else
        --*place;
    sheet->focus_position = *place;
}

void Toggle_Restricted_Display(Sheet* sheet, int force)
{
    if (!Is_Live_Sheet(sheet) || !sheet->book || !sheet->grid_list)
        return;
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The marks are taken off while focus_column and focus_position still name the marked cell;
    // the steps below can change both.
    grid.Mark_Current_Column(sheet, sheet->focus_column, false);
    grid.Mark_Current_Row(sheet, sheet->focus_position, false);
    Clear_Selection(sheet);
    sheet->selection_mode = SELECT_NONE;
    if (sheet->restriction_active || force)
    {
        // Recorded before the flip, while show_restricted still has its old value. The displayed
        // range is recomputed after the flip because it depends on that flag.
        Record_Undo(sheet, UNDO_SHOW_RESTRICTED, sheet->first_column);
        sheet->show_restricted = sheet->show_restricted ? 0 : 1;
        Set_Displayed_Row_Range(sheet);
    }
    else
    {
        sheet->focus_row = 0;
        sheet->focus_column = sheet->label_column_count;
    }
    grid.Clear_Current_Marks(sheet);
    With_Sheet_Page(sheet, [&] { grid.Scroll_To_Top(sheet); });
    // Runs after the scroll to the top, so a focus row that is now off screen is brought back into
    // view.
    Show_Focus_Cell(sheet);
    const Book* book = sheet->book;
    if (book->window && !book->windowless)
        grid.Check_Show_Restricted_Item(sheet, sheet->show_restricted != 0);
}

void Update_Column_Selection_Mode(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    bool any = false;
    for (const Column* column = sheet->first_column; column && !any; column = column->next)
        any = column->selected != 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    // Only column mode is ended here; a row selection mode survives when no column is selected.
    // The grid is told in either case, once the mode is settled.
    if (any)
        sheet->selection_mode = SELECT_COLUMNS;
    else if (sheet->selection_mode == SELECT_COLUMNS)
        Clear_Column_Selection(sheet);
    grid.Set_Multi_Column_Mode(sheet);
}

void Update_Row_Selection_Mode(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    bool any = false;
    int32_t row = 0;
    // Bounded by row_count as well as by the list, so a selected record past the sheet's rows does
    // not start row mode.
    for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count && !any;
         record = record->next, ++row)
        any = record->selected != 0;
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (any)
        sheet->selection_mode = SELECT_ROWS;
    else if (sheet->selection_mode == SELECT_ROWS)
        Clear_Row_Selection(sheet);
    grid.Set_Multi_Row_Mode(sheet);
}

int32_t Count_Selected_Columns(Sheet* sheet, int32_t limit)
{
    if (!Is_Live_Sheet(sheet))
        return -1;
    if (sheet->selection_mode != SELECT_COLUMNS || !sheet->first_column)
        return 0;
    int32_t count = 0;
    // Starts after the first column, so a selected flag on the row-label column is not counted. A
    // limit of 2 is enough to tell none, one and several apart.
    for (const Column* column = sheet->first_column->next; column && count < limit; column = column->next)
        if (column->selected)
            ++count;
    return count;
}

int32_t Count_Selected_Rows(Sheet* sheet, int32_t limit)
{
    if (!Is_Live_Sheet(sheet))
        return -1;
    if (sheet->selection_mode != SELECT_ROWS)
        return 0;
    int32_t count = 0;
    int32_t row = 0;
    // Unlike the column count, this one includes the first element.
    for (const Row_Record* record = sheet->first_row; record && row < sheet->row_count && count < limit;
         record = record->next, ++row)
        if (record->selected)
            ++count;
    return count;
}

int Is_Column_Visible(Sheet* sheet, int32_t position)
{
    // Position column_count is valid, as position 0 is the row-label column and data columns run
    // from 1.
    if (!Is_Live_Sheet(sheet) || position < 0 || position > sheet->column_count)
        return 1;
    Sheet_Grid& grid = Get_Sheet_Grid();
    int32_t left = 0;
    int32_t list_left = 0;
    int32_t client_right = 0;
    if (!grid.Get_Column_Left(sheet, position, &left) ||
        !grid.Get_List_Span(sheet, &list_left, &client_right))
        return 1;
    // Zero means visible, so callers compare with 0. With client_right at 500, a column starting
    // at 460 has 40 pixels and gives 0; one starting at 461 has 39 and gives 1.
    return left >= list_left && client_right - left >= VISIBLE_COLUMN_PIXELS ? 0 : 1;
}

int Is_First_Data_Column_Visible(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 1;
    const Column* column = Get_Column_Pointer(sheet, sheet->label_column_count);
    if (!column || column->hidden)
        return 1;
    Sheet_Grid& grid = Get_Sheet_Grid();
    int32_t left = 0;
    int32_t list_left = 0;
    int32_t client_right = 0;
    if (!grid.Get_Column_Left(sheet, column->position, &left) ||
        !grid.Get_List_Span(sheet, &list_left, &client_right))
        return 1;
    // Tests the left edge only: a column that starts beyond the right end of the client area still
    // gives 0 here, unlike in Is_Column_Visible.
    return left >= list_left ? 0 : 1;
}

void Scroll_To_Column(Sheet* sheet, int32_t position)
{
    if (!Is_Live_Sheet(sheet) || position < sheet->label_column_count || position > sheet->column_count)
        return;
    const Column* target = Get_Column_Pointer(sheet, position);
    if (!target || target->hidden)
        return;
    // The span of visible columns is the reference for the scrolling distance; when no column is
    // visible there is nothing to count from and the grid stays put.
    int32_t first_visible = -1;
    int32_t last_visible = -1;
    for (int32_t at = sheet->label_column_count; at <= sheet->column_count; ++at)
    {
        if (Is_Column_Visible(sheet, at) != 0)
            continue;
        if (first_visible < 0)
            first_visible = at;
        last_visible = at;
    }
    if (first_visible < 0)
        return;
    // Hidden columns have no grid column, so they take no scrolling step.
    auto shown_between = [&](int32_t from, int32_t to)
    {
        int32_t count = 0;
        for (int32_t at = from; at <= to; ++at)
        {
            const Column* column = Get_Column_Pointer(sheet, at);
            if (column && !column->hidden)
                ++count;
        }
        return count;
    };
    Sheet_Grid& grid = Get_Sheet_Grid();
    // With columns 4 to 7 visible, position 2 scrolls by -2 (columns 2 and 3) and position 10 by 3
    // (columns 8 to 10), or by 2 if column 9 is hidden. A position inside the span needs no
    // scrolling.
    if (position < first_visible)
        grid.Scroll_Columns(sheet, -shown_between(position, first_visible - 1));
    else if (position > last_visible)
        grid.Scroll_Columns(sheet, shown_between(last_visible + 1, position));
}

int Focus_Cell(Sheet* sheet, int32_t place, int32_t position)
{
    if (!Has_Ready_Grid(sheet) || position < 0 || position > sheet->column_count || place < 0 ||
        place >= sheet->grid_row_count)
        return 1;
    // The old value is restored rather than cleared, so a caller that had already set the flag
    // keeps it.
    const int16_t in_dialog = sheet->in_dialog;
    sheet->in_dialog = 1;
    Get_Sheet_Grid().Focus_Cell(sheet, place, position);
    sheet->in_dialog = in_dialog;
    return 0;
}

void Redraw_Cell(Sheet* sheet, int32_t place, int32_t position)
{
    if (!Has_Ready_Grid(sheet) || position < 0 || position > sheet->column_count || place < 0 ||
        place >= sheet->grid_row_count)
        return;
    Get_Sheet_Grid().Redraw_Cell(sheet, place, position);
}

void Show_Focus_Cell(Sheet* sheet)
{
    // Makes a nested call return at once, for example one caused by the scrolling or focusing
    // below. The flag is shared by all sheets and cleared only at the end, so a new early return
    // after it is set must clear it too.
    static bool running = false;
    if (running || !Has_Ready_Grid(sheet) || sheet->closing || sheet->row_count < 1 ||
        sheet->column_count < 1)
        return;
    running = true;

    bool has_column = true;
    if (sheet->hidden_columns > 0)
    {
        const Column* focus = Get_Column_Pointer(sheet, sheet->focus_column);
        if (focus && focus->hidden)
        {
            // The next visible column, else the nearest one before it, from the end when none is.
            int32_t position = sheet->focus_column;
            has_column = Next_Visible_Column(sheet, &position, 0) == 1 ||
                         Previous_Visible_Column(sheet, &position, 1) == 1;
            if (has_column)
                sheet->focus_column = position;
        }
    }
    if (has_column && sheet->displayed_row_count > 0)
    {
        sheet->focus_column =
            std::max(std::min(sheet->focus_column, sheet->column_count), sheet->label_column_count);
        const int32_t first = sheet->first_displayed_row;
        const int32_t last = std::max(sheet->last_displayed_row, first);
        sheet->focus_row = std::clamp(sheet->focus_row, first, last);
        sheet->anchor_row = std::clamp(sheet->anchor_row, first, last);
        // The clamped row can still be a restricted one inside the range; the focus then moves
        // back to an unrestricted row, or to the first displayed row if there is none.
        if (Hides_Restricted(sheet) && Is_Restricted_Row(sheet, sheet->focus_row) &&
            !Previous_Unrestricted_Row(sheet, &sheet->focus_row))
            sheet->focus_row = first;
        // The focus may just have moved up, and the anchor must not lie below it: with row 3
        // restricted, focus and anchor 3 both become 2.
        sheet->anchor_row = std::min(sheet->anchor_row, sheet->focus_row);

        int32_t place = Get_Row_Info(sheet, sheet->focus_row);
        if (place < 0 || place >= sheet->grid_row_count)
        {
            // A grid that kept a saved scroll state is reset to the first displayed row.
            Sheet_Grid& grid = Get_Sheet_Grid();
            if (grid.Has_Saved_Scroll_State(sheet))
                grid.Rebuild_Grid(sheet);
            else
            {
                // Go_To_Row writes the row it settles on into its argument, so it gets a copy and
                // focus_row is kept. It is forced because it would otherwise do nothing when all
                // rows fit.
                int32_t row = sheet->focus_row;
                Go_To_Row(sheet, &row, 1);
            }
            // Scrolling or rebuilding changes the places, so the old one is useless. If the row
            // still has none, no cell gets the focus.
            place = Get_Row_Info(sheet, sheet->focus_row);
        }
        if (place >= 0)
            Focus_Cell(sheet, place, sheet->focus_column);
    }
    running = false;
}

void Grid_Row_Callback(Sheet* sheet, Grid_Row_Request* request, int32_t row)
{
    if (!request)
        return;
    // Cleared first, so that each early return below already is the answer "no row".
    request->has_row = false;
    request->has_colour = false;
    if (!Is_Live_Sheet(sheet) || row < 0 || row >= sheet->row_count)
        return;
    if (Hides_Restricted(sheet))
    {
        // The search can change row, so the answer may name another row than the one asked for.
        // With row 3 restricted between unrestricted rows 2 and 4, types 20 and 23 get row 2 and
        // the others row 4. If the search finds nothing, has_row stays false.
        const bool backward = request->type == 20 || request->type == 23;
        if (!(backward ? Previous_Unrestricted_Row(sheet, &row) : Next_Unrestricted_Row(sheet, &row)))
            return;
    }
    const Row_Record* record = Get_Row_Record(sheet, row);
    if (!record)
        return;
    request->has_row = true;
    request->row = row;
    request->height = record->height;
    // Only this one bit is changed; the other attributes of the request pass through.
    if (record->selected)
        request->attributes |= GRID_ROW_SELECTED;
    else
        request->attributes &= ~GRID_ROW_SELECTED;
    if (record->restricted && sheet->view_options)
    {
        request->has_colour = true;
        request->colour = sheet->view_options->restricted_row_colour;
    }
}

// The displayed rows, scrolling to a row, the focus cell, the selection modes and the grid's
// row requests, against a recording grid.

#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/rows_test_support.h"

namespace
{

using case_names::operator<<;

struct Displayed_Case
{
    const char* name;
    int32_t rows;
    std::vector<int32_t> restricted;
    int16_t show_restricted;
    int32_t first, last, count;
};

class Displayed_Rows : public Rows_Test, public ::testing::WithParamInterface<Displayed_Case>
{
};

// The range is worked out after both the restriction and the display flag are set, since the
// result depends on both. An empty sheet skips Restrict because it has no row to mark.
TEST_P(Displayed_Rows, FollowTheRestrictionAndItsDisplay)
{
    const Displayed_Case& c = GetParam();
    Sheet* sheet = New_Rows_Sheet(c.rows);
    ASSERT_NE(sheet, nullptr);
    sheet->show_restricted = c.show_restricted;
    if (c.rows > 0)
        Restrict(sheet, c.restricted);
    Set_Displayed_Row_Range(sheet);
    EXPECT_EQ(sheet->first_displayed_row, c.first);
    EXPECT_EQ(sheet->last_displayed_row, c.last);
    EXPECT_EQ(sheet->displayed_row_count, c.count);
}

// The count cannot be derived from the ends: with rows 2 and 5 hidden out of 6, the rows 0, 1, 3
// and 4 remain, so the ends are 0 and 4 but the count is 4, not 5. When nothing is displayed, the
// first row is 0 if rows exist and -1 if there are none, so the count is the value to test for
// emptiness.
INSTANTIATE_TEST_SUITE_P(Cases, Displayed_Rows,
                         ::testing::Values(Displayed_Case{"FirstTwoHidden", 5, {0, 1}, 0, 2, 4, 3},
                                           Displayed_Case{"AllHidden", 5, {0, 1, 2, 3, 4}, 0, 0, -1, 0},
                                           Displayed_Case{"FirstTwoShown", 5, {0, 1}, 1, 0, 4, 5},
                                           Displayed_Case{"MiddleAndLastHidden", 6, {2, 5}, 0, 0, 4, 4},
                                           Displayed_Case{"NoRows", 0, {}, 0, -1, -1, 0}),
                         [](const ::testing::TestParamInfo<Displayed_Case>& param_info)
                         { return param_info.param.name; });

using Grid_Position = Rows_Test;

// The second argument is the starting row and the third a limit meant for comparison. Counting
// stops once the limit is passed, so a limit of 3 gives 4, which tells the caller there are more
// than 3. When restricted rows are shown the limit does not cut the result: from row 3 of 10 the
// answer is 7 although the limit is 1.
TEST_F(Grid_Position, CountShownRowsSkipsHiddenRestrictedRowsAndStopsPastTheLimit)
{
    Sheet* sheet = New_Rows_Sheet(10);
    Restrict(sheet, {2, 5});
    EXPECT_EQ(Count_Shown_Rows(sheet, 0, 100), 8);
    EXPECT_EQ(Count_Shown_Rows(sheet, 0, 3), 4);
    EXPECT_EQ(Count_Shown_Rows(sheet, 10, 100), 0);
    sheet->show_restricted = 1;
    EXPECT_EQ(Count_Shown_Rows(sheet, 3, 1), 7);
}

TEST_F(Grid_Position, GoToRowPastTheLastDisplayedRowFocusesTheLastOne)
{
    Sheet* sheet = New_Rows_Sheet(10);
    // The row is passed by address because Go_To_Row writes back the row it really went to, here 9
    // for the impossible 50.
    int32_t row = 50;
    Go_To_Row(sheet, &row, 0);
    EXPECT_EQ(row, 9);
    EXPECT_TRUE(grid.Called("marks"));
    EXPECT_TRUE(grid.Called("end"));
    // The focus position is a place on the screen, not a row, so it is turned into a row before it
    // is compared.
    EXPECT_EQ(Get_Row_Handle(sheet, sheet->focus_position), 9);
}

TEST_F(Grid_Position, GoToRowScrollsARowWithManyRowsAfterItToTheTop)
{
    Sheet* sheet = New_Rows_Sheet(10);
    Get_Row_Record(sheet, 4)->selected = 1;
    // Page 7 is not this sheet's page. The odd value makes it visible whether the scroll puts the
    // book's former page back.
    sheet->book->current_page = 7;
    int32_t row = 4;
    Go_To_Row(sheet, &row, 0);
    EXPECT_EQ(row, 4);
    EXPECT_TRUE(grid.Called("row 4 height 20 selected"));
    // Five rows follow row 4 and the recording grid shows three, so row 4 can stand at place 0
    // with the screen still full.
    EXPECT_EQ(sheet->focus_position, 0);
    EXPECT_EQ(sheet->book->current_page, 7) << "the page is current only while the grid scrolls";
}

TEST_F(Grid_Position, GoToRowMovesBackPastHiddenRestrictedRows)
{
    Sheet* sheet = New_Rows_Sheet(10);
    // Row 6 is hidden and so is row 5 before it, so the search goes back to 4 and reports that row
    // to the caller.
    Restrict(sheet, {5, 6});
    int32_t row = 6;
    Go_To_Row(sheet, &row, 1);
    EXPECT_EQ(row, 4);
    row = 0;
    Go_To_Row(sheet, &row, 1);
    EXPECT_TRUE(grid.Called("top"));
}

// All three rows fit on the screen, so without force there is nothing to scroll. Force overrides
// that shortcut but not grid_not_ready, and the recorded calls are cleared first so that the
// earlier scroll cannot hide a new one.
TEST_F(Grid_Position, GoToRowDoesNothingWhenEveryDisplayedRowFitsUnlessForced)
{
    Sheet* sheet = New_Rows_Sheet(3);
    int32_t row = 2;
    Go_To_Row(sheet, &row, 0);
    EXPECT_TRUE(grid.calls.empty());
    Go_To_Row(sheet, &row, 1);
    EXPECT_TRUE(grid.Called("end"));
    EXPECT_EQ(sheet->focus_position, 2);

    sheet->grid_not_ready = 1;
    grid.calls.clear();
    Go_To_Row(sheet, &row, 1);
    EXPECT_TRUE(grid.calls.empty()) << "a grid that is not ready is left alone";
}

// A result of 1 means the focus was not moved, and it covers a place off screen, an unknown column
// and a null sheet alike. A result of 0 means the grid got the focus. The in_dialog flag is raised
// only around the focus call and must be down again on return, or later events from the user would
// be taken for the program's own.
TEST_F(Grid_Position, FocusCellOffScreenReturnsOneAndMovesNothing)
{
    Sheet* sheet = New_Rows_Sheet(10);
    Add_Column(sheet, COLUMN_VARIATE, "x", 10);
    EXPECT_EQ(Focus_Cell(sheet, 5, 1), 1) << "place 5 is not among the 3 rows on screen";
    EXPECT_EQ(Focus_Cell(sheet, 0, 2), 1) << "there is no column 2";
    EXPECT_EQ(Focus_Cell(nullptr, 0, 1), 1);
    EXPECT_TRUE(grid.calls.empty());

    EXPECT_EQ(Focus_Cell(sheet, 2, 1), 0);
    EXPECT_TRUE(grid.Called("focus 2,1"));
    EXPECT_EQ(grid.in_dialog_at_focus, 1) << "the focus event must not pass for the user's";
    EXPECT_EQ(sheet->in_dialog, 0);
}

TEST_F(Grid_Position, RedrawCellOnlyForRowsOnScreen)
{
    Sheet* sheet = New_Rows_Sheet(10);
    Add_Column(sheet, COLUMN_VARIATE, "x", 10);
    Redraw_Cell(sheet, 4, 1);
    Redraw_Cell(sheet, 1, 1);
    // The whole call list is compared, so a redraw for place 4, outside the three visible places,
    // would fail the test too.
    EXPECT_EQ(grid.calls, std::vector<std::string>{"redraw 1,1"});
}

TEST_F(Grid_Position, NextAndPreviousPositionScrollAtTheEdgesOfTheScreen)
{
    Sheet* sheet = New_Rows_Sheet(10);
    int32_t place = 1;
    Next_Grid_Position(sheet, &place);
    EXPECT_EQ(place, 2);
    // Place 2 is the bottom of the screen, so the place stays and the grid moves by one row. The
    // screen then holds rows 1, 2 and 3, which puts row 3 at place 2. Going back from place 0
    // works the same way and brings row 0 in again.
    Next_Grid_Position(sheet, &place);
    EXPECT_EQ(place, 2);
    EXPECT_TRUE(grid.Called("rows 1"));
    EXPECT_EQ(Get_Row_Handle(sheet, place), 3);
    EXPECT_EQ(sheet->focus_position, 2);
    place = 0;
    Previous_Grid_Position(sheet, &place);
    EXPECT_EQ(place, 0);
    EXPECT_TRUE(grid.Called("rows -1"));
    EXPECT_EQ(Get_Row_Handle(sheet, 0), 0);
}

// Row and column marks can be set at the same time, but only those matching the selection mode are
// counted. Here the count stops at the limit itself, unlike Count_Shown_Rows, which goes one past
// it. A null sheet gives -1, so it can be told from an empty selection.
TEST_F(Grid_Position, SelectedCountsDependOnTheSelectionMode)
{
    Sheet* sheet = New_Rows_Sheet(4);
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 4);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "b", 4);
    Add_Column(sheet, COLUMN_VARIATE, "c", 4);
    a->selected = 1;
    b->selected = 1;
    sheet->first_column->selected = 1; // the row-label column is not counted
    Get_Row_Record(sheet, 1)->selected = 1;
    Get_Row_Record(sheet, 2)->selected = 1;

    sheet->selection_mode = SELECT_ROWS;
    EXPECT_EQ(Count_Selected_Columns(sheet, 100), 0);
    EXPECT_EQ(Count_Selected_Rows(sheet, 100), 2);
    EXPECT_EQ(Count_Selected_Rows(sheet, 1), 1);
    sheet->selection_mode = SELECT_COLUMNS;
    EXPECT_EQ(Count_Selected_Columns(sheet, 100), 2);
    EXPECT_EQ(Count_Selected_Columns(sheet, 1), 1);
    EXPECT_EQ(Count_Selected_Rows(sheet, 100), 0);
    EXPECT_EQ(Count_Selected_Columns(nullptr, 100), -1);
    EXPECT_EQ(Count_Selected_Rows(nullptr, 100), -1);
}

TEST_F(Grid_Position, SelectionModesFollowTheSelectedMarks)
{
    Sheet* sheet = New_Rows_Sheet(4);
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 4);
    a->selected = 1;
    Update_Column_Selection_Mode(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_COLUMNS);
    // Removing the last column mark drops the mode to none and resets the anchor to -1, so a later
    // extension cannot start from a stale column.
    a->selected = 0;
    sheet->column_anchor = 1;
    Update_Column_Selection_Mode(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(sheet->column_anchor, -1) << "the column selection was ended";
    EXPECT_TRUE(grid.Called("multi-column"));

    grid.calls.clear();
    // A cell range is left alone while no row is marked, including its row anchor. As soon as a
    // row is marked, the row selection replaces the range.
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->row_anchor = 2;
    Update_Row_Selection_Mode(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_CELL_RANGE) << "only a row selection ends";
    EXPECT_EQ(sheet->row_anchor, 2);
    Get_Row_Record(sheet, 3)->selected = 1;
    Update_Row_Selection_Mode(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_ROWS);
    EXPECT_TRUE(grid.Called("multi-row"));
}

// The result runs against the name: 0 means the column can be seen and 1 that it cannot. A column
// must start at or right of the list's left edge, 50, and at least 40 pixels before the right
// edge, 400, so 360 passes and 361 does not.
TEST_F(Grid_Position, ColumnVisibilityNeedsFortyPixelsInsideTheWindow)
{
    Sheet* sheet = New_Rows_Sheet(2);
    for (const char* name : {"a", "b", "c", "d"})
        Add_Column(sheet, COLUMN_VARIATE, name, 2);
    grid.list_left = 50;
    grid.client_right = 400;
    grid.column_left = {0, 20, 50, 360, 361};
    EXPECT_EQ(Is_Column_Visible(sheet, 1), 1) << "starts left of the list";
    EXPECT_EQ(Is_Column_Visible(sheet, 2), 0);
    EXPECT_EQ(Is_Column_Visible(sheet, 3), 0) << "exactly 40 pixels inside";
    EXPECT_EQ(Is_Column_Visible(sheet, 4), 1) << "39 pixels inside";
    EXPECT_EQ(Is_Column_Visible(sheet, 5), 1) << "no such column";
    EXPECT_EQ(Is_First_Data_Column_Visible(sheet), 1);
    grid.column_left[1] = 50;
    EXPECT_EQ(Is_First_Data_Column_Visible(sheet), 0);
    // Column 2 also starts at 50, so an answer of 1 shows that hiding column 1 does not pass the
    // question on to the next column.
    Get_Column_Pointer(sheet, 1)->hidden = 1;
    EXPECT_EQ(Is_First_Data_Column_Visible(sheet), 1);
}

TEST_F(Grid_Position, ScrollToColumnMovesJustEnoughColumns)
{
    Sheet* sheet = New_Rows_Sheet(2);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        Add_Column(sheet, COLUMN_VARIATE, name, 2);
    // Columns 3 and 4 are on screen.
    grid.column_left = {-1, 0, 10, 100, 200, 390, 500};
    grid.list_left = 50;
    // The recording grid keeps the column places as set, so each call starts from the same view of
    // columns 3 and 4. Column 6 is two past the last visible one, column 1 two before the first,
    // and column 4 needs no scrolling and leaves no call.
    Scroll_To_Column(sheet, 6);
    Scroll_To_Column(sheet, 1);
    Scroll_To_Column(sheet, 4);
    EXPECT_EQ(grid.calls, (std::vector<std::string>{"columns 2", "columns -2"}));
}

TEST_F(Grid_Position, ToggleShowsHiddenRestrictedRowsWithUndoAndTheMenuMark)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Rows(sheet, 6);
    Add_Column(sheet, COLUMN_VARIATE, "x", 6);
    // The sheet's own address serves as a non-null grid handle.
    sheet->grid_list = sheet;
    Restrict(sheet, {0, 1});
    grid.calls.clear();
    // The newest undo index is read after the restriction is made, so that a change can only come
    // from the toggle.
    const int32_t newest = sheet->undo_newest;

    Toggle_Restricted_Display(sheet, 0);
    EXPECT_EQ(sheet->show_restricted, 1);
    EXPECT_EQ(sheet->displayed_row_count, 6);
    // The entry index is compared for inequality only, because the undo ring wraps round.
    EXPECT_NE(sheet->undo_newest, newest);
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].action, UNDO_SHOW_RESTRICTED);
    EXPECT_TRUE(grid.Called("top"));
    EXPECT_TRUE(grid.Called("menu checked"));

    Toggle_Restricted_Display(sheet, 0);
    EXPECT_EQ(sheet->show_restricted, 0);
    EXPECT_EQ(sheet->displayed_row_count, 4);
    EXPECT_TRUE(grid.Called("menu unchecked"));
}

// With nothing restricted there is nothing to show, so the flag stays 0. The focus still goes to
// row 0 and to the first data column, whose position equals the number of label columns.
TEST_F(Grid_Position, ToggleWithoutARestrictionOnlyMovesTheFocusHome)
{
    Sheet* sheet = New_Rows_Sheet(6);
    Add_Column(sheet, COLUMN_VARIATE, "x", 6);
    sheet->focus_row = 4;
    sheet->focus_column = 1;
    Toggle_Restricted_Display(sheet, 0);
    EXPECT_EQ(sheet->show_restricted, 0);
    EXPECT_EQ(sheet->focus_row, 0);
    EXPECT_EQ(sheet->focus_column, sheet->label_column_count);
    EXPECT_TRUE(grid.Called("focus 0,1"));
}

struct Row_Request_Case
{
    const char* name;
    int32_t type;
    int32_t asked;
    int16_t show_restricted;
    bool has_row;
    int32_t row;
    bool has_colour;
};

class Row_Requests : public Rows_Test, public ::testing::WithParamInterface<Row_Request_Case>
{
};

TEST_P(Row_Requests, SkipHiddenRestrictedRowsInTheirDirection)
{
    const Row_Request_Case& c = GetParam();
    Sheet* sheet = New_Rows_Sheet(6);
    sheet->view_options->restricted_row_colour = 0xff0000;
    Get_Row_Record(sheet, 3)->selected = 1;
    Restrict(sheet, {2, 4, 5});
    sheet->show_restricted = c.show_restricted;

    Grid_Row_Request request{};
    request.type = c.type;
    // The request starts with the selected bit set, so the callback has to clear it for an
    // unselected row and not merely set it for a selected one. The other bit must survive.
    request.attributes = GRID_ROW_SELECTED | 0x1;
    Grid_Row_Callback(sheet, &request, c.asked);
    EXPECT_EQ(request.has_row, c.has_row);
    // Without a row the remaining fields of the request are not checked, so nothing may be read
    // into them.
    if (!c.has_row)
        return;
    EXPECT_EQ(request.row, c.row);
    EXPECT_EQ(request.height, 20);
    EXPECT_EQ((request.attributes & GRID_ROW_SELECTED) != 0, c.row == 3);
    EXPECT_EQ(request.attributes & 0x1, 0x1u) << "other attribute bits stay";
    EXPECT_EQ(request.has_colour, c.has_colour);
    if (c.has_colour)
    {
        EXPECT_EQ(request.colour, 0xff0000u);
    }
}

// Rows 2, 4 and 5 of 0 to 5 are restricted. Type 21 searches forward, so 2 leads to 3, while 4
// passes 5 and runs out. Types 20 and 23 search backward, from 2 to 1 and from 4 to 3. With
// restricted rows shown, row 2 answers for itself and carries the colour. A request for -1 or 6 is
// refused, not moved to the nearest row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Row_Requests,
    ::testing::Values(Row_Request_Case{"ForwardPastRestricted", 21, 2, 0, true, 3, false},
                      Row_Request_Case{"BackwardPastRestricted", 20, 2, 0, true, 1, false},
                      Row_Request_Case{"BackwardType23", 23, 4, 0, true, 3, false},
                      Row_Request_Case{"RunsOffTheEnd", 21, 4, 0, false, 0, false},
                      Row_Request_Case{"ShownRestrictedIsColoured", 21, 2, 1, true, 2, true},
                      Row_Request_Case{"BeforeTheRows", 21, -1, 1, false, 0, false},
                      Row_Request_Case{"AfterTheRows", 21, 6, 1, false, 0, false}),
    [](const ::testing::TestParamInfo<Row_Request_Case>& param_info) { return param_info.param.name; });

TEST_F(Grid_Position, GridWidthAddsTheDataColumnsToTheRowLabels)
{
    Sheet* sheet = New_Rows_Sheet(3);
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 3; ++i)
        Add_Column(sheet, COLUMN_VARIATE, "v", 3);
    ASSERT_EQ(sheet->column_count, 3);
    // The row-label column at 10..50, the data columns 80, 0 (hidden) and 120 pixels wide.
    grid.column_left = {10, 50, 130, 130};
    grid.column_width = {40, 80, 0, 120};
    // The row labels are measured from their left edge to that of the first data column, 50 - 10,
    // and not from their own width. With the fixed 25 and the data widths this makes 265.
    EXPECT_EQ(Get_Grid_Width(sheet), 50 + 25 + 80 + 0 + 120 - 10);

    // A data column without a grid column counts nothing; row labels without one count 200.
    grid.column_left = {-1, 50, -1, 130};
    EXPECT_EQ(Get_Grid_Width(sheet), 200 + 80 + 120 - 50);

    // With a second label column the row labels end after it.
    sheet->label_column_count = 2;
    grid.column_left = {10, 50, 130, 130};
    // The labels now end at position 2, so the 80 pixels of column 1 are already inside 130 - 10
    // and are not added again. The total is 265 as before.
    EXPECT_EQ(Get_Grid_Width(sheet), 130 + 25 + 0 + 120 - 10);
    EXPECT_EQ(Get_Grid_Width(nullptr), 0);
}

TEST_F(Grid_Position, ShowFocusCellLeavesAHiddenColumnForTheNextVisibleOneElseTheNearestBefore)
{
    Sheet* sheet = New_Rows_Sheet(3);
    for (const char* name : {"a", "b", "c", "d"})
        Add_Column(sheet, COLUMN_VARIATE, name, 3);
    struct Case
    {
        std::vector<int32_t> hidden;
        int32_t focus;
        int32_t shown;
    };
    const Case cases[] = {
        {{2}, 2, 3},       // the next visible column
        {{2, 3, 4}, 3, 1}, // none after it: the nearest before
        {{4}, 4, 3},
    };
    for (const Case& c : cases)
    {
        // All flags are cleared first, since the cases share one sheet and an earlier case would
        // otherwise leave columns hidden.
        for (int32_t position = 1; position <= 4; ++position)
            Get_Column_Pointer(sheet, position)->hidden = 0;
        for (int32_t position : c.hidden)
            Get_Column_Pointer(sheet, position)->hidden = 1;
        // The sheet keeps a count of hidden columns beside the flags, and the test has to keep the
        // two in step because it sets the flags directly.
        sheet->hidden_columns = static_cast<int32_t>(c.hidden.size());
        sheet->focus_column = c.focus;
        sheet->focus_row = 0;
        Show_Focus_Cell(sheet);
        EXPECT_EQ(sheet->focus_column, c.shown) << "from " << c.focus;
    }
}

TEST_F(Grid_Position, ShowFocusCellResetsAGridWithASavedScrollStateInsteadOfScrollingToTheRow)
{
    Sheet* sheet = New_Rows_Sheet(10);
    Add_Column(sheet, COLUMN_VARIATE, "x", 10);
    sheet->focus_column = 1;
    sheet->focus_row = 8;
    // The saved scroll state makes the grid rebuild from the top, so row 0 is at place 0 although
    // the focus row is 8. In the second half the same focus row is scrolled into view instead.
    grid.saved_scroll = true;
    grid.calls.clear();
    Show_Focus_Cell(sheet);
    EXPECT_TRUE(grid.Called("rebuild"));
    EXPECT_EQ(Get_Row_Info(sheet, 0), 0) << "the grid starts at the first displayed row again";

    grid.saved_scroll = false;
    grid.calls.clear();
    Show_Focus_Cell(sheet);
    EXPECT_FALSE(grid.Called("rebuild"));
    // Get_Row_Info goes from a row to its place on the screen, the reverse of Get_Row_Handle. The
    // place is looked up and not assumed, and it must be non-negative before it goes into the
    // expected call text.
    const int32_t place = Get_Row_Info(sheet, 8);
    ASSERT_GE(place, 0) << "scrolled to the focus row";
    EXPECT_TRUE(grid.Called("focus " + std::to_string(place) + ",1"));
}

} // namespace

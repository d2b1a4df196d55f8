/*
 * Checks how Show_Selection carries the selection stored in a sheet over to the grid as selected
 * bits on cells, rows and columns. The tests set the sheet's selection fields directly, call
 * Show_Selection and read the bits back from the recording grid and shell. Only rows listed in
 * grid_rows are on screen, so Hold_Rows_From is used to scroll the range in and out of view. Cell
 * pairs are (row, position) here, the reverse of those of the cell set.
 */
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"
#include "tests/sheet/model/selection_test_support.h"

using Cells = std::vector<std::pair<int32_t, int32_t>>; // (row, position)

class Show_Selection_Test : public Selection_Test
{
protected:
    void SetUp() override
    {
        Selection_Test::SetUp();
        // This has to be set before a sheet is built, because the new grid list is filled with the
        // first rows at once. Four rows make every row of the ranges 0 to 3 visible.
        grid.rows_held = 4;
    }
};

TEST_F(Show_Selection_Test, ASmallerRangeTakesTheBitFromTheOldCells)
{
    Sheet* sheet = New_Selection_Sheet(6, 4);
    Select_Range(sheet, 0, 2, 1, 3);
    Show_Selection(sheet);
    EXPECT_EQ(Selected_Grid_Cells(),
              (Cells{{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
    Select_Range(sheet, 1, 1, 2, 3);
    Show_Selection(sheet);
    // Only two of the nine old cells belong to the new range, so the other seven must lose their
    // bit.
    EXPECT_EQ(Selected_Grid_Cells(), (Cells{{1, 2}, {1, 3}}));
    // A range dragged upward and to the left is the same range.
    sheet->range_rows[1] = 3;
    // Entries 1 and 2 are the two ends of the range in either order: rows 3 to 2 and columns 2 to
    // 1 must select rows 2 to 3 and columns 1 to 2.
    sheet->range_rows[2] = 2;
    sheet->range_columns[1] = 2;
    sheet->range_columns[2] = 1;
    Show_Selection(sheet);
    EXPECT_EQ(Selected_Grid_Cells(), (Cells{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
}

TEST_F(Show_Selection_Test, ColumnsAfterARangeLeaveNoCellSelected)
{
    Sheet* sheet = New_Selection_Sheet(6, 4);
    Select_Range(sheet, 0, 3, 1, 2);
    Show_Selection(sheet);
    ASSERT_FALSE(Selected_Grid_Cells().empty());
    // The range ends in the sheet before the mode changes to columns; Selected_Grid_Cells then
    // shows whether any of its bits stayed behind in the grid.
    Clear_Cell_Selection(sheet);
    Column* c3 = Get_Column_Pointer(sheet, 3);
    c3->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;
    Show_Selection(sheet);
    EXPECT_TRUE(Selected_Grid_Cells().empty());
    EXPECT_EQ(shell.grid_attributes[c3], GRID_ROW_SELECTED);
    for (int32_t position : {1, 2, 4})
        EXPECT_EQ(shell.grid_attributes[Get_Column_Pointer(sheet, position)], 0u) << position;
    EXPECT_TRUE(grid.Called("multi-column"));

    // Mode 0 takes the bit from the columns again; a hidden column is not touched.
    Column* c4 = Get_Column_Pointer(sheet, 4);
    c4->hidden = 1;
    shell.grid_attributes[c4] = GRID_ROW_SELECTED;
    Clear_Column_Selection(sheet);
    EXPECT_EQ(shell.grid_attributes[c3], 0u);
    EXPECT_EQ(shell.grid_attributes[c4], GRID_ROW_SELECTED);
}

TEST_F(Show_Selection_Test, ASheetScrolledAwayFromTheRangeChangesNoCell)
{
    Sheet* sheet = New_Selection_Sheet(12, 3);
    grid.Hold_Rows_From(sheet, 8);
    Select_Range(sheet, 0, 3, 1, 3);
    // Rows 8 to 11 are on screen and the range covers rows 0 to 3. Counting the writes also
    // catches one that would set a cell to the bits it already has.
    const int changes = grid.attribute_changes;
    Show_Selection(sheet);
    EXPECT_EQ(grid.attribute_changes, changes);
    EXPECT_TRUE(Selected_Grid_Cells().empty());
    // Scrolled back, the range's rows on screen are shown.
    grid.Hold_Rows_From(sheet, 2);
    Show_Selection(sheet);
    // Rows 2 to 5 are now on screen, so only rows 2 and 3 of the range can carry the bit.
    EXPECT_EQ(Selected_Grid_Cells(), (Cells{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}));
}

TEST_F(Show_Selection_Test, RowsOnScreenFollowTheirMarksAndHiddenRowsAreSkipped)
{
    Sheet* sheet = New_Selection_Sheet(8, 2);
    Restrict(sheet, {1});
    grid.Hold_Rows_From(sheet, 0); // rows 0, 2, 3, 4 at places 0 to 3
    ASSERT_EQ(sheet->grid_rows[1], 2);
    for (int32_t row : {2, 4, 6})
        Get_Row_Record(sheet, row)->selected = 1;
    grid.row_bits[0] = GRID_ROW_SELECTED; // left over from before
    sheet->selection_mode = SELECT_ROWS;
    Show_Selection(sheet);
    // Row bits are kept by place on screen, not by sheet row: row 2 is at place 1 and row 4 at
    // place 3. Row 6 is off screen, and the unmarked row 0 loses its old bit.
    EXPECT_EQ(grid.row_bits, (std::map<int32_t, uint32_t>{{1, GRID_ROW_SELECTED}, {3, GRID_ROW_SELECTED}}));

    Select_Range(sheet, 0, 3, 1, 1);
    grid.row_bits.clear();
    Show_Selection(sheet);
    // Cell bits are kept by sheet row, so the rows read 0, 2 and 3 although they stand at places 0
    // to 2.
    EXPECT_EQ(Selected_Grid_Cells(), (Cells{{0, 1}, {2, 1}, {3, 1}})) << "the hidden row 1 is not on screen";
}

TEST_F(Show_Selection_Test, AGridWithoutARowAtItsTopIsRedrawn)
{
    Sheet* sheet = New_Selection_Sheet(4, 2);
    Select_Range(sheet, 0, 1, 1, 1);
    // The -1 in the first entry says that no row stands at the top place, in which case a redraw
    // is expected instead of any cell change.
    int32_t no_row[] = {-1, 1};
    int32_t* held = sheet->grid_rows;
    sheet->grid_rows = no_row;
    const int redraws = shell.grid_redraws;
    Show_Selection(sheet);
    EXPECT_EQ(shell.grid_redraws, redraws + 1);
    EXPECT_TRUE(Selected_Grid_Cells().empty());
    // The list has to be put back because the sheet must not keep a pointer to the local array
    // after the test returns.
    sheet->grid_rows = held;

    sheet->grid_list = nullptr;
    Show_Selection(sheet);
    EXPECT_TRUE(Selected_Grid_Cells().empty()) << "nothing without a grid";
    // A null sheet must simply be accepted; the test passes if the call returns.
    Show_Selection(nullptr);
}

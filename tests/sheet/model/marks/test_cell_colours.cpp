// Sparse cell colours: one entry per row, kept sorted and in step with row operations, with undo.

#include "sheet/model/marks/cell_colours.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <vector>

namespace
{

// The column has ten rows, so 0 to 9 can be coloured. The sheet is made with a window because the
// tests also read its undo ring.
class Cell_Colours : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Window_Sheet(50);
        ASSERT_NE(sheet, nullptr);
        column = Add_Column(sheet, COLUMN_VARIATE, "x", 10);
        ASSERT_NE(column, nullptr);
    }

    // Reads the entries in the order they are stored, so comparing with a list also checks the
    // sorting.
    std::vector<int32_t> Rows() const
    {
        std::vector<int32_t> rows;
        const auto* entries = static_cast<const Cell_Colour*>(column->cell_colours);
        for (int32_t i = 0; i < column->colour_count; ++i)
            rows.push_back(entries[i].row);
        return rows;
    }

    // The kinds of the colour undo entries, oldest first.
    std::vector<int32_t> Undo_Kinds() const
    {
        std::vector<int32_t> kinds;
        // The first entry is the one after undo_oldest, and the index wraps: with size 5, oldest 3
        // and newest 1 it visits 4, 0 and 1. The end is tested after an entry is used, so the
        // newest is included; there must be at least one entry.
        for (int32_t i = (sheet->undo_oldest + 1) % sheet->undo_size;; i = (i + 1) % sheet->undo_size)
        {
            if (sheet->undo_ring[i].action == UNDO_CELL_COLOUR)
                kinds.push_back(sheet->undo_ring[i].data.cell_colour.kind);
            if (i == sheet->undo_newest)
                break;
        }
        return kinds;
    }

    Sheet* sheet = nullptr;
    Column* column = nullptr;
};

TEST_F(Cell_Colours, SettingTwiceKeepsOneEntry)
{
    ASSERT_EQ(Set_Cell_Colour(column, 4, 0xff, 0x00), 1);
    EXPECT_EQ(sheet->has_cell_colours, 1);
    ASSERT_EQ(Set_Cell_Colour(column, 4, 0x11, 0x22), 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{4}));
    const Cell_Colour* entry = Find_Cell_Colour(column, 4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text_colour, 0x11);
    EXPECT_EQ(entry->background, 0x22);
    // Kind 2 records a colour being set and kind 1 an old one being removed. The first call leaves
    // a 2, and replacing the colour leaves a 1 and then a 2.
    EXPECT_EQ(Undo_Kinds(), (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(Find_Cell_Colour(column, 5), nullptr);
}

TEST_F(Cell_Colours, EntriesStaySortedAndRowsAreChecked)
{
    for (int32_t row : {7, 2, 9, 0, 3})
        ASSERT_EQ(Set_Cell_Colour(column, row, row, row), 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2, 3, 7, 9}));
    // The column has ten rows, so 10 is just past the end. It is refused with 0, like a negative
    // row or a null column.
    EXPECT_EQ(Set_Cell_Colour(column, 10, 1, 1), 0);
    EXPECT_EQ(Set_Cell_Colour(column, -1, 1, 1), 0);
    EXPECT_EQ(Set_Cell_Colour(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(Find_Cell_Colour(column, 7)->text_colour, 7);
}

TEST_F(Cell_Colours, Remove)
{
    EXPECT_EQ(Remove_Cell_Colour(column, 3), 1); // a column without colours
    Set_Cell_Colour(column, 3, 1, 1);
    Set_Cell_Colour(column, 5, 1, 1);
    // The column has colours but none at row 4, which gives 0. A column with no colours at all
    // gave 1 above.
    EXPECT_EQ(Remove_Cell_Colour(column, 4), 0);
    EXPECT_EQ(Remove_Cell_Colour(column, 3), 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{5}));
}

TEST_F(Cell_Colours, RowOperationsMoveTheEntries)
{
    for (int32_t row : {2, 3, 7})
        Set_Cell_Colour(column, row, 1, 2);
    // The entry of row 3 goes with its row and 7 becomes 6. The shift then moves entries from row
    // 3 on by two, so 6 becomes 8 while 2 stays.
    Delete_Cell_Colour_Row(sheet, 3);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 6}));
    Shift_Cell_Colour_Rows(sheet, 3, 2);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 8}));
    Copy_Cell_Colour_Row(sheet, 2, 5);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 5, 8}));
    // The row numbers follow the earlier deletions: {2, 5, 8} becomes {4, 7}, then {6}, then
    // nothing. The sheet's flag is cleared with the last entry.
    Delete_Cell_Colour_Row(sheet, 2);
    Delete_Cell_Colour_Row(sheet, 4);
    Delete_Cell_Colour_Row(sheet, 6);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(sheet->has_cell_colours, 0);
}

TEST_F(Cell_Colours, ClearRemovesCellAndColumnColoursWithUndo)
{
    Column* labels = sheet->first_column;
    Set_Cell_Colour(labels, 1, 5, 6);
    Set_Cell_Colour(column, 2, 7, 8);
    Set_Cell_Colour(column, 6, 9, 10);
    column->column_text_colour = 0x123;
    column->column_background = 0x456;
    // Marks where the undo entries of the clearing begin, as the calls above have left entries of
    // their own.
    const int32_t before = sheet->undo_newest;

    EXPECT_EQ(Clear_Cell_Colours(sheet), 1);
    EXPECT_EQ(labels->colour_count, 0);
    EXPECT_EQ(column->colour_count, 0);
    EXPECT_EQ(column->cell_colours, nullptr);
    EXPECT_EQ(column->column_text_colour, 0);
    EXPECT_EQ(column->column_background, 0);
    EXPECT_EQ(sheet->has_cell_colours, 0);
    EXPECT_EQ(shell.grid_redraws, 1);

    // One entry per removed cell colour with its old colours, one for the column colours.
    std::vector<Undo_Cell_Colour> cells;
    Undo_Colours whole{};
    // Counts up without wrapping, which holds while the ring has not come round to its start
    // again.
    for (int32_t i = before + 1; i <= sheet->undo_newest; ++i)
    {
        const Undo_Entry& entry = sheet->undo_ring[i];
        if (entry.action == UNDO_CELL_COLOUR)
            cells.push_back(entry.data.cell_colour);
        else if (entry.action == UNDO_COLUMN_COLOURS && entry.subject.column == column)
            whole = entry.data.colours;
    }
    // Columns are taken in order and rows within them, so the label column's row 1 comes first and
    // row 6 of x last.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].row, 1);
    EXPECT_EQ(cells[0].text_colour, 5);
    EXPECT_EQ(cells[2].row, 6);
    EXPECT_EQ(cells[2].background, 10);
    for (const Undo_Cell_Colour& cell : cells)
        EXPECT_EQ(cell.kind, 1);
    EXPECT_EQ(whole.text_colour, 0x123);
    EXPECT_EQ(whole.background, 0x456);

    // A count without an array behind it is reported; the grid is left alone while not ready.
    sheet->grid_not_ready = 1;
    column->colour_count = 2;
    EXPECT_EQ(Clear_Cell_Colours(sheet), 0);
    EXPECT_EQ(column->colour_count, 0);
    EXPECT_EQ(shell.grid_redraws, 1);
}

TEST_F(Cell_Colours, ReorderMovesEntriesToTheirRowsNewPlaces)
{
    Column* labels = sheet->first_column;
    for (int32_t row : {1, 4, 7, 9})
        Set_Cell_Colour(column, row, row * 10, row * 100);
    Set_Cell_Colour(labels, 4, 1, 1);
    const int32_t undo_before = sheet->undo_newest;
    sheet->row_count = 9; // the entry of row 9 lies past the rows now and goes

    // The rows reversed: the old row 8 - i stands at place i.
    std::vector<int32_t> order(9), work(9);
    for (int32_t i = 0; i < 9; ++i)
        order[i] = 8 - i;
    Reorder_Cell_Colour_Rows(sheet, order.data(), work.data());
    EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 4, 7}));
    EXPECT_EQ(Find_Cell_Colour(column, 7)->text_colour, 10);
    EXPECT_EQ(Find_Cell_Colour(column, 1)->background, 700);
    // The work array comes back holding row places. A reversal reads the same in both directions,
    // so this value fits either.
    EXPECT_EQ(work[1], 7);
    EXPECT_NE(Find_Cell_Colour(labels, 4), nullptr); // the row-label column keeps its places
    // Reordering leaves no undo entries of its own.
    EXPECT_EQ(sheet->undo_newest, undo_before);

    // A rotation by one: old row 8 first, then rows 0 to 7.
    for (int32_t i = 0; i < 9; ++i)
        order[i] = (i + 8) % 9;
    // The work array may be null. Entries 1, 4 and 7 each move one place on, and the colour 10
    // that stood at row 7 is now at row 8.
    Reorder_Cell_Colour_Rows(sheet, order.data(), nullptr);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 5, 8}));
    EXPECT_EQ(Find_Cell_Colour(column, 8)->text_colour, 10);

    // With nine rows the highest valid value is 8. One bad value stops the whole reordering, and
    // the entries stay where they were.
    order[3] = 9; // not a row
    Reorder_Cell_Colour_Rows(sheet, order.data(), nullptr);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 5, 8}));
}

} // namespace

// Sparse cell colours: one entry per row, kept sorted and in step with row operations, with undo.

#include "sheet/model/cell_colours.h"
#include "sheet_test_support.h"

#include <vector>

namespace
{

// Gives each test a window sheet, which has an undo ring, and one column of 10 rows, so the valid
// rows are 0 to 9.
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

    // Lists the rows in stored order without sorting them, so a comparison also checks that the
    // entries are kept sorted.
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
        // undo_oldest is the slot before the oldest entry, so the walk starts one further on and
        // wraps at undo_size; with size 50 and undo_oldest 49 it starts at slot 0. It ends after
        // undo_newest, which requires at least one recorded entry.
        for (int32_t i = (sheet->undo_oldest + 1) % sheet->undo_size;; i = (i + 1) % sheet->undo_size) {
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
    // The first setting records kind 2. Changing an existing colour records a pair, 1 and then 2.
    EXPECT_EQ(Undo_Kinds(), (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(Find_Cell_Colour(column, 5), nullptr);
}

TEST_F(Cell_Colours, EntriesStaySortedAndRowsAreChecked)
{
    for (int32_t row : {7, 2, 9, 0, 3})
        ASSERT_EQ(Set_Cell_Colour(column, row, row, row), 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2, 3, 7, 9}));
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
    // Row 4 has no entry while the column has others, which gives 0; a column without any colours
    // gave 1 above.
    EXPECT_EQ(Remove_Cell_Colour(column, 4), 0);
    EXPECT_EQ(Remove_Cell_Colour(column, 3), 1);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{5}));
}

TEST_F(Cell_Colours, RowOperationsMoveTheEntries)
{
    for (int32_t row : {2, 3, 7})
        Set_Cell_Colour(column, row, 1, 2);
    // Deleting row 3 drops its entry and moves 7 up to 6. The shift by 2 from row 3 then leaves 2
    // alone and moves 6 to 8.
    Delete_Cell_Colour_Row(sheet, 3);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 6}));
    Shift_Cell_Colour_Rows(sheet, 3, 2);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 8}));
    Copy_Cell_Colour_Row(sheet, 2, 5);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 5, 8}));
    // The rows to delete allow for the earlier deletions: {2, 5, 8} becomes {4, 7}, then {6}, then
    // nothing.
    Delete_Cell_Colour_Row(sheet, 2);
    Delete_Cell_Colour_Row(sheet, 4);
    Delete_Cell_Colour_Row(sheet, 6);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(sheet->has_cell_colours, 0);
}

} // namespace

// The row list that readers and new sheets get: one record per row and the row numbers in the
// row-label column.

#include "sheet/model/records/row_record.h"
#include "sheet/model/rows/row_index.h"
#include "tests/sheet/model/rows_test_support.h"

#include <vector>

namespace
{

class Row_Index : public Rows_Test
{
};

TEST_F(Row_Index, EveryRowGetsItsRecordAndItsNumber)
{
    Sheet* sheet = New_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->font_height = 14;
    // The row count has to be set before the call, which makes as many records and labels as it
    // says.
    sheet->row_count = 3;
    ASSERT_EQ(Create_Row_Index(sheet), 1);

    std::vector<int32_t> positions;
    for (const Row_Record* row = sheet->first_row; row; row = row->next)
    {
        positions.push_back(row->position);
        // The font height of 14 plus 6.
        EXPECT_EQ(row->height, 20);
        EXPECT_EQ(row->empty_mark, 1);
        EXPECT_EQ(row->restricted, 0);
    }
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2}));
    // Checked before the pointer is followed. An insertion at the end starts from this record, so
    // it must be the true tail of the chain.
    ASSERT_NE(sheet->last_row, nullptr);
    EXPECT_EQ(sheet->last_row->position, 2);

    const Column* label = sheet->first_column;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->value_count, 3);
    std::vector<double> numbers;
    for (const Cell_Node* node = label->value_first; node; node = node->next)
        numbers.push_back(node->value.number);
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(label->width, 4);
    EXPECT_EQ(label->decimals, 0);

    // A second call keeps the chain the sheet has.
    const Row_Record* kept = sheet->first_row;
    // Comparing the pointer, not the contents, shows that no second chain was built in place of
    // the first.
    EXPECT_EQ(Create_Row_Index(sheet), 1);
    EXPECT_EQ(sheet->first_row, kept);
}

TEST_F(Row_Index, TheLabelWidthFollowsTheRowCountAndNoRowsMakeNoIndex)
{
    const struct
    {
        // Each case sits at a step: 1000 rows still fit the smallest width of 4, and one row more
        // widens the column to 5. The next steps come just past 10000 and 100000.
        int32_t rows;
        int32_t width;
    } cases[] = {{1000, 4}, {1001, 5}, {10001, 6}, {100001, 7}};
    for (const auto& c : cases)
    {
        Sheet* sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        sheet->row_count = c.rows;
        ASSERT_EQ(Create_Row_Index(sheet), 1) << c.rows;
        EXPECT_EQ(sheet->first_column->width, c.width) << c.rows;
        EXPECT_EQ(sheet->last_row->position, c.rows - 1);
    }
    // With a row count of 0 the call returns 0 and leaves the sheet without a chain.
    Sheet* empty = New_Sheet();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Create_Row_Index(empty), 0);
    EXPECT_EQ(empty->first_row, nullptr);
}

} // namespace

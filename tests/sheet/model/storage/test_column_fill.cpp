// Columns filled row by row as a reader takes them from a file: whatever part of the rows the
// reader wrote, the chain is whole in both directions across block borders, the rows it did
// not reach hold the missing value or an empty text, and the column then behaves as any other
// (lookups, rows added and deleted, freeing; the sanitizer sees a node read before it was
// written, the nodes not being cleared).

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/row_operations_support.h"

#include <string>
#include <vector>

namespace
{

class Column_Fills : public Row_Operations_Test
{
protected:
    // Row numbers walked forward from value_first and backward from value_last; both must
    // give every row exactly once.
    static void Expect_Whole_Chain(const Column* column, int32_t rows)
    {
        int32_t forward = 0;
        const Cell_Node* last = nullptr;
        for (const Cell_Node* node = column->value_first; node && forward <= rows;
             node = node->next, ++forward)
        {
            EXPECT_EQ(node->previous, last) << forward;
            last = node;
        }
        EXPECT_EQ(forward, rows);
        EXPECT_EQ(column->value_last, last);
        int32_t backward = 0;
        for (const Cell_Node* node = column->value_last; node && backward <= rows; node = node->previous)
            ++backward;
        EXPECT_EQ(backward, rows);
        EXPECT_EQ(column->value_count, rows);
    }
};

using case_names::operator<<;

struct Fill_Case
{
    const char* name;
    int32_t type;
    int32_t rows;
    int32_t written; // rows the reader writes before Finish
};

class Fill_Cases : public Column_Fills, public ::testing::WithParamInterface<Fill_Case>
{
};

TEST_P(Fill_Cases, TheChainIsWholeAndTheRowsNotWrittenAreEmpty)
{
    const Fill_Case& c = GetParam();
    Sheet* sheet = Make_Sheet(1, {});
    ASSERT_NE(sheet, nullptr);
    Column* column = Create_Column_With_Values(sheet, c.type, "Filled", 0);
    ASSERT_NE(column, nullptr);
    const bool text = c.type == COLUMN_TEXT || c.type == COLUMN_UNIT_TEXT;
    {
        Column_Fill fill;
        ASSERT_EQ(fill.Begin(column, c.rows), 1);
        for (int32_t i = 0; i < c.written; ++i)
        {
            Cell_Node* node = fill.Next();
            ASSERT_NE(node, nullptr) << i;
            if (text)
            {
                const std::string cell = "t" + std::to_string(i);
                node->value.text = Carve_Cell_Text(column, cell.data(), static_cast<int32_t>(cell.size()));
            }
            else
                node->value.number = i + 1;
        }
        if (c.written == c.rows)
        {
            EXPECT_EQ(fill.Next(), nullptr) << "no node past the last row";
        }
        ASSERT_EQ(fill.Finish(), 1);
        EXPECT_EQ(fill.Next(), nullptr) << "a finished fill hands out nothing";
    }
    Expect_Whole_Chain(column, c.rows);

    // Rows on both sides of what was written, and of a block border.
    for (const int32_t row : {0, c.written - 1, c.written, NODES_PER_BLOCK - 1, NODES_PER_BLOCK, c.rows - 1})
    {
        if (row < 0 || row >= c.rows)
            continue;
        SCOPED_TRACE(row);
        const Cell_Node* node = Get_Row_Pointer(column, row);
        ASSERT_NE(node, nullptr);
        if (row < c.written)
        {
            if (text)
                EXPECT_STREQ(node->value.text, ("t" + std::to_string(row)).c_str());
            else
                EXPECT_EQ(node->value.number, row + 1);
        }
        else
        {
            if (text)
            {
                ASSERT_NE(node->value.text, nullptr);
                EXPECT_STREQ(node->value.text, "");
            }
            else
                EXPECT_EQ(node->value.number, sheet->missing_value);
            EXPECT_EQ(Is_Empty_Cell(column, row), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fill_Cases,
    ::testing::Values(
        Fill_Case{"variate_whole", COLUMN_VARIATE, 5, 5},
        Fill_Case{"variate_cut_short", COLUMN_VARIATE, 5, 2},
        Fill_Case{"factor_unwritten", COLUMN_FACTOR, 3, 0}, Fill_Case{"text_cut_short", COLUMN_TEXT, 4, 1},
        Fill_Case{"unit_text_whole", COLUMN_UNIT_TEXT, 3, 3},
        // Two blocks: the border is crossed by the reader, or left to Finish.
        Fill_Case{"two_blocks_written", COLUMN_VARIATE, NODES_PER_BLOCK + 3, NODES_PER_BLOCK + 3},
        Fill_Case{"two_blocks_finished", COLUMN_VARIATE, NODES_PER_BLOCK + 3, NODES_PER_BLOCK - 2}),
    [](const ::testing::TestParamInfo<Fill_Case>& param) { return param.param.name; });

TEST_F(Column_Fills, LeavingAFillUnfinishedFinishesItStill)
{
    Sheet* sheet = Make_Sheet(1, {});
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 0);
    ASSERT_NE(column, nullptr);
    {
        Column_Fill fill;
        ASSERT_EQ(fill.Begin(column, 4), 1);
        fill.Next()->value.number = 7;
    }
    Expect_Whole_Chain(column, 4);
    EXPECT_EQ(Cells(column), (std::vector<double>{7, 0, 0, 0}));
}

TEST_F(Column_Fills, AFilledColumnTakesRowsAddedAndDeletedLater)
{
    Sheet* sheet = Make_Sheet(1, {});
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 0);
    ASSERT_NE(column, nullptr);
    Column_Fill fill;
    ASSERT_EQ(fill.Begin(column, 3), 1);
    for (int32_t i = 0; i < 3; ++i)
        fill.Next()->value.number = 10 * (i + 1);
    ASSERT_EQ(fill.Finish(), 1);
    ASSERT_EQ(Insert_Column_Rows(column, 1, 2), 1);
    ASSERT_EQ(Insert_Column_Rows(column, 99, 1), 1);
    EXPECT_EQ(Cells(column), (std::vector<double>{10, 0, 0, 20, 30, 0}));
    ASSERT_EQ(Delete_Column_Row(column, 0), 1);
    EXPECT_EQ(Cells(column), (std::vector<double>{0, 0, 20, 30, 0}));
    Expect_Whole_Chain(column, 5);
}

TEST_F(Column_Fills, ColumnsItCannotFillAreLeftAsTheyWere)
{
    Sheet* sheet = Make_Sheet(2, {{1, 2}});
    Column* with_values = Find_Column_Of_Type(sheet, COLUMN_VARIATE, 1);
    ASSERT_NE(with_values, nullptr);
    Column* long_text = Create_Column_With_Values(sheet, COLUMN_LONG_TEXT, "Note", 0);
    Column* empty = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Empty", 0);
    ASSERT_TRUE(long_text && empty);
    Column_Fill fill;
    EXPECT_EQ(fill.Begin(with_values, 2), 0);
    EXPECT_EQ(Cells(with_values), (std::vector<double>{1, 2}));
    EXPECT_EQ(fill.Begin(long_text, 2), 0) << "long texts are not carved";
    EXPECT_EQ(fill.Begin(empty, 0), 0);
    EXPECT_EQ(fill.Begin(nullptr, 2), 0);
    EXPECT_EQ(empty->value_first, nullptr);
    EXPECT_EQ(long_text->value_first, nullptr);
    EXPECT_EQ(fill.Next(), nullptr);
    EXPECT_EQ(fill.Finish(), 0) << "nothing began";
}

} // namespace

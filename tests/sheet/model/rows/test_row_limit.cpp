// The largest insertion there is: a sheet of one variate takes 33,554,432 rows at once, carved in
// blocks below 32,000,000 bytes. It needs about 3 GB and runs alone.

#include "platform/hierarchical_memory.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/sheet/model/row_operations_support.h"

namespace
{

using Row_Limit = Row_Operations_Test;

// The longest run of records that lie one after another in memory: one block at most.
int64_t Longest_Block_Run(const Sheet* sheet)
{
    int64_t longest = 0;
    int64_t run = 0;
    for (const Row_Record* record = sheet->first_row; record; record = record->next)
    {
        run = record->previous && record->previous + 1 == record ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(Row_Limit, TheLargestInsertionIsTakenInBlocksBelowTheLimit)
{
    Sheet* sheet = Make_Sheet(1, {{7}});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Insert_Rows(sheet, 0, MAX_ROWS_PER_INSERT, 0, 0, 0), 1);
    EXPECT_EQ(sheet->row_count, MAX_ROWS_PER_INSERT + 1);
    EXPECT_TRUE(shell.messages.empty());
    for (int32_t position = 0; position <= 1; ++position)
    {
        Column* column = Get_Column_Pointer(sheet, position);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->value_count, MAX_ROWS_PER_INSERT + 1);
        ASSERT_GT(column->value_block_count, 1);
        for (int32_t i = 0; i < column->value_block_count; ++i)
            ASSERT_LT(platform::MemSize(column->value_blocks[i]), static_cast<std::size_t>(BLOCK_BYTE_LIMIT));
    }
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->value_last->value.number, 7);
    EXPECT_EQ(Get_Column_Pointer(sheet, 0)->value_last->value.number, MAX_ROWS_PER_INSERT + 1.0);
    EXPECT_LE(Longest_Block_Run(sheet), ROW_RECORDS_PER_BLOCK);
    EXPECT_LT(static_cast<int64_t>(sizeof(Row_Record)) * ROW_RECORDS_PER_BLOCK, BLOCK_BYTE_LIMIT);
}

} // namespace

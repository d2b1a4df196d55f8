// Walking the column, row and value chains, the block storage behind them, text slots and
// pools, and the cell queries.

#include "sheet/model/records/row_record.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Column_Access = Sheet_Test;

// Walks from the head by next links alone and leaves the column's cursor where it was, so a test
// can find nodes without disturbing the lookup it examines. Gives null past the end.
Cell_Node* Node_At(Column* column, int32_t row)
{
    Cell_Node* node = column->value_first;
    for (int32_t i = 0; node && i < row; ++i)
        node = node->next;
    return node;
}

TEST_F(Column_Access, ColumnPositions)
{
    Sheet* sheet = New_Sheet();
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 1);
    Add_Column(sheet, COLUMN_VARIATE, "b", 1);
    Column* c = Add_Column(sheet, COLUMN_VARIATE, "c", 1);
    // Position 0 is the column a new sheet comes with, so the three added here are at 1 to 3.
    EXPECT_EQ(Get_Column_Pointer(sheet, 0), sheet->first_column);
    EXPECT_EQ(Get_Column_Pointer(sheet, 3), c);
    EXPECT_EQ(Get_Column_Pointer(sheet, 3), sheet->last_column);
    EXPECT_EQ(Get_Column_Pointer(sheet, 4), nullptr);
    EXPECT_EQ(Get_Column_Pointer(sheet, -1), nullptr);
    EXPECT_EQ(Get_Column_Pointer(sheet, 1), a);
    // A successful lookup leaves the sheet's cursor on the column it found, together with its
    // position.
    EXPECT_EQ(sheet->column_cursor, a);
    EXPECT_EQ(sheet->column_cursor_index, 1);
    a->position = 7;
    EXPECT_EQ(Get_Column_Pointer(sheet, 1), nullptr) << "a column whose position disagrees is not trusted";
}

TEST_F(Column_Access, NextRowTakesOneStepFromTheCursor)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 1000);
    // Places the cursor at row 500, one step before the row looked up once the chain is cut.
    ASSERT_NE(Get_Row_Pointer(column, 500), nullptr);
    EXPECT_EQ(column->value_cursor_row, 500);

    // Cut the chain on both sides: only the step from the cursor still reaches row 501.
    Cell_Node* expected = Node_At(column, 501);
    // The cuts at rows 250 and 700 enclose row 501, so a walk from the head stops at the first and
    // a walk from the tail at the second.
    Cell_Node* head_side = Node_At(column, 250);
    Cell_Node* tail_side = Node_At(column, 700);
    Cell_Node* head_next = head_side->next;
    Cell_Node* tail_previous = tail_side->previous;
    head_side->next = nullptr;
    tail_side->previous = nullptr;
    EXPECT_EQ(Get_Row_Pointer(column, 501), expected);
    EXPECT_EQ(column->value_cursor_row, 501);
    // Without a cursor the walk has to start from an end, and row 251 is the first one behind the
    // cut on the head side.
    column->value_cursor = nullptr;
    EXPECT_EQ(Get_Row_Pointer(column, 251), nullptr) << "a walk that meets a broken link gives none";
    // The links are mended before the lookups below and before the sheet is taken down.
    head_side->next = head_next;
    tail_side->previous = tail_previous;

    EXPECT_EQ(Get_Row_Pointer(column, 0), column->value_first);
    EXPECT_EQ(Get_Row_Pointer(column, 999), column->value_last);
    EXPECT_EQ(Get_Row_Pointer(column, 1000), nullptr);
    EXPECT_EQ(Get_Row_Pointer(nullptr, 3), nullptr);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: In Get_Row_Pointer - NULL column."));
}

// The lengths of the runs of records that lie one after another in memory, walking the chain
// from its head; the chain must be linked both ways and end at `last`.
template <typename Node> std::vector<int32_t> Block_Runs(const Node* first, const Node* last)
{
    std::vector<int32_t> runs;
    const Node* previous = nullptr;
    for (const Node* node = first; node; previous = node, node = node->next)
    {
        // Two neighbours in the chain belong to one run when the second lies directly after the
        // first in memory. The spare node at the end of each block keeps this honest: even if two
        // blocks were adjacent, the next would not begin right after the last node in use. The
        // first node has no previous one, so it always opens a run.
        EXPECT_EQ(node->previous, previous);
        if (previous && previous + 1 == node)
            ++runs.back();
        else
            runs.push_back(1);
    }
    // After the loop this is the last node visited, or null for an empty chain.
    EXPECT_EQ(previous, last);
    return runs;
}

using case_names::operator<<;

// The block lengths are written out rather than computed, so the test does not repeat the rule it
// checks.
struct Chain_Case
{
    const char* name;
    int32_t kind;
    int32_t count;
    std::vector<int32_t> blocks; // the nodes of each block, worked out by hand
};

class Chain_Blocks : public Sheet_Test, public ::testing::WithParamInterface<Chain_Case>
{
};

// A chain starts with a block of at most 1,024 nodes and each next block holds twice the last,
// up to the block limit; every block has one spare node and stays below 32,000,000 bytes.
TEST_P(Chain_Blocks, BlocksStartSmallAndDoubleUpToTheLimit)
{
    const Chain_Case& c = GetParam();
    // An empty allocation that serves only as the owner of the blocks.
    void* parent = platform::MemZalloc(0, nullptr);
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    // The result is the number of blocks in the table, not the number of nodes.
    const int32_t entries = Allocate_Column_Values(parent, c.kind, c.count, 0, &first, &last, &table);
    ASSERT_EQ(entries, static_cast<int32_t>(c.blocks.size()));
    // Row records and cell nodes differ in size, so the chain must be walked and measured by its
    // own type.
    const bool rows = c.kind == STORAGE_ROW_RECORDS;
    const std::size_t node_size = rows ? sizeof(Row_Record) : sizeof(Cell_Node);
    const std::vector<int32_t> runs =
        rows ? Block_Runs(static_cast<Row_Record*>(first), static_cast<Row_Record*>(last))
             : Block_Runs(static_cast<Cell_Node*>(first), static_cast<Cell_Node*>(last));
    EXPECT_EQ(runs, c.blocks);
    // The table has one entry more than there are blocks, a null that marks its end.
    ASSERT_EQ(table[entries], nullptr);
    EXPECT_EQ(table[0], first);
    for (int32_t i = 0; i < entries; ++i)
    {
        SCOPED_TRACE(i);
        // The spare node is part of the block's size but is not linked into the chain, so the run
        // lengths do not show it.
        EXPECT_EQ(platform::MemSize(table[i]), node_size * (c.blocks[i] + 1));
        EXPECT_LT(platform::MemSize(table[i]), static_cast<std::size_t>(BLOCK_BYTE_LIMIT));
    }
    // The blocks and the table belong to the parent, which is why none is freed on its own as in
    // the tests that allocate without one.
    platform::MemFree(parent);
}

// The last block takes what is left: 5,000 less 1,024 and 2,048 leaves 1,928. For numbers, the
// eleven doubling blocks hold 2,096,128 nodes, the full block brings that to 3,429,459, and 5
// remain of 3,429,464. For rows, ten blocks hold 1,047,552, one full block makes 1,847,550, and
// 152,450 remain of 2,000,000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chain_Blocks,
    ::testing::Values(Chain_Case{"one_value", COLUMN_VARIATE, 1, {1}},
                      Chain_Case{"one_first_block", COLUMN_VARIATE, 1024, {1024}},
                      Chain_Case{"one_past_the_first_block", COLUMN_FACTOR, 1025, {1024, 1}},
                      Chain_Case{"three_blocks", STORAGE_ROW_RECORDS, 5000, {1024, 2048, 1928}},
                      // 1,333,331 nodes a block at most: the doubling stops there.
                      Chain_Case{"numbers_up_to_the_limit",
                                 COLUMN_VARIATE,
                                 3429464,
                                 {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288,
                                  1048576, 1333331, 5}},
                      // 799,998 records a block at most.
                      Chain_Case{"rows_up_to_the_limit",
                                 STORAGE_ROW_RECORDS,
                                 2000000,
                                 {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288, 799998,
                                  152450}}),
    [](const ::testing::TestParamInfo<Chain_Case>& param) { return param.param.name; });

// Each node block of a text column has slot blocks of its own, of at most 351,646 slots: a node
// block of more nodes than that takes two.
TEST_F(Column_Access, TextColumnCarvesSlotBlocks)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_TEXT, "names", 1000000);
    // Node blocks of 1,024 .. 262,144 nodes with a slot block each, then one of 476,736 nodes
    // with two slot blocks.
    ASSERT_EQ(column->value_block_count, 2 * 9 + 1 + 2);
    // The table lists each node block followed by its slot blocks, so nine pairs fill entries 0 to
    // 17 and the tenth node block is entry 18. The nine hold 523,264 nodes, which leaves 476,736
    // of the million.
    auto* large_nodes = static_cast<Cell_Node*>(column->value_blocks[18]);
    EXPECT_EQ(platform::MemSize(large_nodes), sizeof(Cell_Node) * (476736 + 1));
    EXPECT_EQ(platform::MemSize(column->value_blocks[19]),
              static_cast<std::size_t>(TEXT_SLOT_SIZE) * (351646 + 1));
    // The second slot block serves the nodes that the first cannot: 476,736 less 351,646 is
    // 125,090.
    EXPECT_EQ(platform::MemSize(column->value_blocks[20]),
              static_cast<std::size_t>(TEXT_SLOT_SIZE) * (125090 + 1));
    EXPECT_EQ(column->value_blocks[21], nullptr);
    EXPECT_EQ(large_nodes[0].previous, Get_Row_Pointer(column, 523263)) << "the blocks are linked";
    // The first nine blocks hold rows 0 to 523,263, so this row is the first node of the tenth.
    EXPECT_EQ(Get_Row_Pointer(column, 523264), &large_nodes[0]);
    EXPECT_EQ(large_nodes[351645].value.text,
              static_cast<char*>(column->value_blocks[19]) + 351645 * TEXT_SLOT_SIZE);
    // Node 351,645 has the last slot of the first slot block, so the next node starts the second.
    EXPECT_EQ(large_nodes[351646].value.text, static_cast<char*>(column->value_blocks[20]));
    // The last row is node 476,735 of its block; less 351,646 that is slot 125,089.
    EXPECT_EQ(Get_Row_Pointer(column, 999999)->value.text,
              static_cast<char*>(column->value_blocks[20]) + 125089 * TEXT_SLOT_SIZE);
    // The first blocks: 1,024 nodes and their 1,024 slots.
    EXPECT_EQ(platform::MemSize(column->value_blocks[0]), sizeof(Cell_Node) * (1024 + 1));
    EXPECT_EQ(platform::MemSize(column->value_blocks[1]),
              static_cast<std::size_t>(TEXT_SLOT_SIZE) * (1024 + 1));
    EXPECT_EQ(Get_Row_Pointer(column, 1023)->value.text,
              static_cast<char*>(column->value_blocks[1]) + 1023 * TEXT_SLOT_SIZE);
    // Entry 2 is the second node block, so its slots begin in entry 3.
    EXPECT_EQ(Get_Row_Pointer(column, 1024)->value.text, static_cast<char*>(column->value_blocks[3]));
    // Label slots are smaller than text slots, so more of them fit under the same byte limit.
    EXPECT_EQ(Slots_Per_Block(LABEL_SLOT_SIZE), 524588);
}

TEST_F(Column_Access, AllocationRefusesBadRequests)
{
    // The outputs start as non-null markers, so a refusal has to clear them rather than leave them
    // as they were.
    void* first = reinterpret_cast<void*>(1);
    void* last = reinterpret_cast<void*>(1);
    void** table = reinterpret_cast<void**>(1);
    // A count of zero is refused, and so is the storage kind 21 below.
    EXPECT_EQ(Allocate_Column_Values(nullptr, 4, 0, 0, &first, &last, &table), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(Allocate_Column_Values(nullptr, 21, 5, 0, &first, &last, &table), 0);

    // A zero text length is reported but not refused: one node block and one slot block are still
    // made.
    EXPECT_EQ(Allocate_Column_Values(nullptr, STORAGE_LABELS, 3, 0, &first, &last, &table), 2);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null text length allocation requested."));
    // Without a parent the caller owns each block and the table, and frees the table last because
    // it holds the block addresses.
    platform::MemFree(table[0]);
    platform::MemFree(table[1]);
    platform::MemFree(table);

    ASSERT_EQ(Allocate_Column_Values(nullptr, STORAGE_ROW_RECORDS, 3, 0, &first, &last, &table), 1);
    auto* head = static_cast<Row_Record*>(first);
    EXPECT_EQ(head->next->next, last);
    EXPECT_EQ(static_cast<Row_Record*>(last)->previous->previous, head);
    platform::MemFree(table[0]);
    platform::MemFree(table);
}

TEST_F(Column_Access, CellTextsGrowAndFillPools)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_LONG_TEXT, "notes", 1);
    // A text gets at least 91 bytes even when only 40 characters are asked for.
    char* text = Allocate_Cell_Text(column, nullptr, 40);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(platform::MemSize(text), 91u);
    // 85 characters and a terminator fit in the 91 bytes, so the text stays where it is.
    EXPECT_EQ(Allocate_Cell_Text(column, text, 85), text);
    std::memset(text, 'x', 40);
    // Growing past the minimum allocates exactly the length and its terminator, and the old
    // characters are kept.
    char* grown = Allocate_Cell_Text(column, text, 200);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(platform::MemSize(grown), 201u);
    EXPECT_EQ(std::string(grown, 40), std::string(40, 'x'));

    // Starts at 1 because the text grown above already counts as one; 799 more bring the first
    // pool to its 800.
    for (int i = 1; i < TEXTS_PER_POOL; ++i)
        Allocate_Cell_Text(column, nullptr, 10);
    EXPECT_EQ(platform::MemChildCount(column->text_pools[0]), 800u);
    EXPECT_EQ(platform::MemChildCount(column->text_pools[1]), 0u);
    Allocate_Cell_Text(column, nullptr, 10);
    EXPECT_EQ(platform::MemChildCount(column->text_pools[1]), 1u) << "the 801st text opens the second pool";
    // The table is made for ten pools at once, so opening the second one does not enlarge it.
    EXPECT_EQ(column->text_pool_count, 10);

    // A length above the limit is cut rather than refused: 5,000 becomes 1,000 and a terminator. A
    // negative length or a missing column gives null.
    Get_Spreadsheet_Options()->maximum_text_length = 1000;
    EXPECT_EQ(platform::MemSize(Allocate_Cell_Text(column, nullptr, 5000)), 1001u);
    EXPECT_EQ(Allocate_Cell_Text(column, nullptr, -1), nullptr);
    EXPECT_EQ(Allocate_Cell_Text(nullptr, nullptr, 5), nullptr);
}

TEST_F(Column_Access, PoolTableGrowsByTenPools)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_LONG_TEXT, "notes", 1);
    // Ten pools of 800 texts are filled by the first 8,000; the one after that needs an eleventh
    // pool and so a larger table.
    for (int i = 0; i < 10 * TEXTS_PER_POOL + 1; ++i)
        ASSERT_NE(Allocate_Cell_Text(column, nullptr, 5), nullptr);
    EXPECT_EQ(column->text_pool_count, 20);
    // The index counts from 0, so 10 is the eleventh pool. The table of 20 ends with a null entry.
    EXPECT_EQ(column->text_pool_current, 10);
    EXPECT_EQ(column->text_pools[20], nullptr);
    // Kind 0 releases the cells themselves, and the pools and all the counts go with them.
    Free_Column_Values(column, 0);
    EXPECT_EQ(column->text_pools, nullptr);
    EXPECT_EQ(column->text_pool_count, 0);
    EXPECT_EQ(column->value_count, 0);
    EXPECT_EQ(column->value_first, nullptr);
}

TEST_F(Column_Access, SlotTextThatOutgrowsItsSlotMovesIntoAPool)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_TEXT, "t", 3);
    // The second row's slot lies inside a block shared with the other rows, so it cannot be
    // enlarged where it is. A longer text is allocated apart, the old characters are copied, and
    // the caller must store the new address.
    char* slot = column->value_first->next->value.text;
    std::strcpy(slot, "kept text");
    char* moved = Allocate_Cell_Text(column, slot, 150);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, slot);
    EXPECT_STREQ(moved, "kept text");
    EXPECT_EQ(platform::MemSize(moved), 151u);
}

TEST_F(Column_Access, InsertAndDeleteRows)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 3, {1, 2, 3});
    // The new rows go in front of row 1 and hold the missing value, so 1, 2, 3 becomes 1, missing,
    // missing, 2, 3.
    ASSERT_EQ(Insert_Column_Rows(column, 1, 2), 1);
    EXPECT_EQ(column->value_count, 5);
    const double expected[] = {1, -1e307, -1e307, 2, 3};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Get_Row_Pointer(column, row)->value.number, expected[row]) << "row " << row;
    // A position past the end is not an error; the row is added at the end.
    EXPECT_EQ(Insert_Column_Rows(column, 99, 1), 1);
    EXPECT_EQ(column->value_last->value.number, -1e307);
    EXPECT_EQ(Insert_Column_Rows(column, 0, MAX_ROWS_PER_INSERT + 1), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Too many rows to insert.\nAt most 33 million rows can be added at one time."));

    ASSERT_EQ(Delete_Column_Row(column, 0), 1);
    EXPECT_EQ(column->value_first->value.number, -1e307);
    // Deleting a row must not leave the cursor on the removed node; it ends at row 0 here.
    EXPECT_EQ(column->value_cursor_row, 0);
    // Six rows less the one deleted leaves rows 0 to 4, so row 5 does not exist.
    EXPECT_EQ(Delete_Column_Row(column, 5), 0);
    while (column->value_count > 0)
        ASSERT_EQ(Delete_Column_Row(column, column->value_count - 1), 1);
    EXPECT_EQ(column->value_blocks, nullptr) << "an empty column gives its blocks back";
    // A column that gave its blocks back can still grow again from nothing.
    EXPECT_EQ(Insert_Column_Rows(column, 0, 2), 1);
    EXPECT_EQ(column->value_count, 2);

    // A scalar has a fixed single value, so rows can be neither added nor deleted.
    Column* scalar = Add_Column(sheet, COLUMN_SCALAR, "s", 1);
    EXPECT_EQ(Insert_Column_Rows(scalar, 0, 1), 0);
    EXPECT_EQ(Delete_Column_Row(scalar, 0), 0);
}

// Rows added one at a time take nodes carved in advance: a block per quarter of the column, not
// one block and one table entry per row.
TEST_F(Column_Access, AppendedRowsShareTheirBlocks)
{
    constexpr int32_t rows = 20000;
    Sheet* sheet = New_Sheet();
    Column* numbers = Add_Column(sheet, COLUMN_VARIATE, "x", 0);
    // Taken after the column is made, so the difference is the cost of the rows alone.
    const std::size_t before = platform::MemBytesInUse();
    for (int32_t row = 0; row < rows; ++row)
    {
        ASSERT_EQ(Insert_Column_Rows(numbers, numbers->value_count, 1), 1);
        numbers->value_last->value.number = row;
    }
    EXPECT_LT(numbers->value_block_count, 40);
    // Spare nodes of about a quarter of the column cost roughly 1.25 nodes a row; the bound of 1.5
    // leaves room for that but not for a separate block per row.
    EXPECT_LE(static_cast<double>(platform::MemBytesInUse() - before) / rows, 1.5 * sizeof(Cell_Node));
    ASSERT_EQ(numbers->value_count, rows);
    int32_t forward = 0;
    // Each row holds its own number, so a lost, doubled or misplaced node shows at once.
    for (const Cell_Node* node = numbers->value_first; node; node = node->next, ++forward)
        ASSERT_EQ(node->value.number, forward);
    int32_t backward = 0;
    // The previous links are followed separately, since a forward walk would not notice a broken
    // one.
    for (const Cell_Node* node = numbers->value_last; node; node = node->previous)
        ++backward;
    EXPECT_EQ(forward, rows);
    EXPECT_EQ(backward, rows);
    ASSERT_EQ(Insert_Column_Rows(numbers, 0, 1), 1) << "an insert in front takes a spare node too";
    EXPECT_EQ(numbers->value_first->value.number, -1e307);
    EXPECT_EQ(numbers->value_first->next->value.number, 0);

    Column* texts = Add_Column(sheet, COLUMN_TEXT, "t", 0);
    for (int32_t row = 0; row < 500; ++row)
    {
        ASSERT_EQ(Insert_Column_Rows(texts, texts->value_count, 1), 1);
        char* slot = texts->value_last->value.text;
        ASSERT_NE(slot, nullptr);
        // Every slot is filled after this check, so one handed out twice would not be empty.
        ASSERT_EQ(slot[0], '\0') << "row " << row << " gets an unused slot";
        std::snprintf(slot, TEXT_SLOT_SIZE, "t%d", static_cast<int>(row));
    }
    EXPECT_STREQ(Get_Row_Pointer(texts, 0)->value.text, "t0");
    EXPECT_STREQ(Get_Row_Pointer(texts, 499)->value.text, "t499");
    EXPECT_LT(texts->value_block_count, 40);
}

TEST_F(Column_Access, LongTextRowsGetTheirOwnTexts)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_LONG_TEXT, "notes", 0);
    ASSERT_EQ(Insert_Column_Rows(column, 0, 3), 1);
    for (int row = 0; row < 3; ++row)
    {
        // Unlike a slot, the text of each of these rows is an allocation of its own in a pool,
        // with the usual minimum of 91 bytes.
        char* text = Get_Row_Pointer(column, row)->value.text;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(platform::MemSize(text), 91u);
    }
    EXPECT_EQ(Delete_Column_Row(column, 1), 1);
    EXPECT_EQ(platform::MemChildCount(column->text_pools[0]), 2u) << "a deleted row frees its text";
}

TEST_F(Column_Access, LevelValues)
{
    Sheet* sheet = New_Sheet();
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 2);
    EXPECT_EQ(Get_Level_Value(factor, 2.0), 2.0) << "without level values a level is its own value";
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    // The block count and table are kept in the column along with the chain.
    factor->level_blocks = Allocate_Column_Values(factor, STORAGE_LEVEL_VALUES, 3, 0, &first, &last, &table);
    factor->level_block_table = table;
    factor->levels = static_cast<Cell_Node*>(first);
    factor->nlevels = 3;
    factor->nlevel_values = 3;
    const double values[] = {10, 20, 30};
    Cell_Node* node = factor->levels;
    for (double value : values)
        (node->value.number = value, node = node->next);
    // The fraction is dropped before the lookup: 2.7 is level 2 and gives 20, while 0.5 becomes
    // level 0 and is missing. Level 4 is past the three there are.
    EXPECT_EQ(Get_Level_Value(factor, 2.7), 20.0);
    EXPECT_EQ(Get_Level_Value(factor, 3.0), 30.0);
    EXPECT_EQ(Get_Level_Value(factor, 0.5), sheet->missing_value);
    EXPECT_EQ(Get_Level_Value(factor, 4.0), sheet->missing_value);
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "v", 1);
    // A variate has no levels, so even a valid number gives the missing value.
    EXPECT_EQ(Get_Level_Value(variate, 1.0), -1e307);
    // Naming the storage kind releases only the level values and resets their count.
    Free_Column_Values(factor, STORAGE_LEVEL_VALUES);
    EXPECT_EQ(factor->levels, nullptr);
    EXPECT_EQ(factor->nlevel_values, 0);
}

TEST_F(Column_Access, RowsAndRestrictions)
{
    Sheet* sheet = New_Sheet();
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    ASSERT_EQ(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, 6, 0, &first, &last, &table), 1);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = 6;
    // Rows 0, 3, 4 and 5 are restricted, which leaves 1 and 2.
    for (int row = 0; row < 6; ++row)
        Get_Row_Record(sheet, row)->restricted = row == 0 || row >= 3;
    EXPECT_EQ(Get_Row_Record(sheet, 6), nullptr);

    int32_t row = 0;
    // The search begins after the given row and stores the row it finds in the same variable.
    EXPECT_EQ(Next_Unrestricted_Row(sheet, &row), 1);
    EXPECT_EQ(row, 1);
    // Nothing after row 3 is unrestricted, so the forward search gives 0, while the backward one
    // stops at row 2, the nearest.
    row = 3;
    EXPECT_EQ(Next_Unrestricted_Row(sheet, &row), 0);
    EXPECT_EQ(Previous_Unrestricted_Row(sheet, &row), 1);
    EXPECT_EQ(row, 2);
    row = 0;
    EXPECT_EQ(Previous_Unrestricted_Row(sheet, &row), 0);
}

TEST_F(Column_Access, RowsHeldByTheGrid)
{
    Sheet* sheet = New_Sheet();
    // The rows are in ascending order, with 6 left out to give a gap.
    int32_t held[] = {4, 5, 7, 8};
    EXPECT_EQ(Get_Row_Info(sheet, 5), -1) << "no grid list";
    // The list only has to be non-null here, and the sheet's own address serves for that.
    sheet->grid_list = sheet;
    sheet->grid_rows = held;
    sheet->grid_row_count = 4;
    // A row before the first one held gives -1, a row after the last gives -2, and a row between
    // them that is absent gives -3 with a message. A row that is held gives its index: 7 is at 2.
    EXPECT_EQ(Get_Row_Info(sheet, 3), -1);
    EXPECT_EQ(Get_Row_Info(sheet, 9), -2);
    EXPECT_EQ(Get_Row_Info(sheet, 7), 2);
    EXPECT_EQ(Get_Row_Info(sheet, 6), -3);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: In Get_Row_Info - rec not found in row handles."));
    // The reverse lookup, from index to row; one past the last index gives -1.
    EXPECT_EQ(Get_Row_Handle(sheet, 3), 8);
    EXPECT_EQ(Get_Row_Handle(sheet, 4), -1);
    // The array is local to this test, so the sheet must let go of it before the function returns.
    sheet->grid_list = nullptr;
    sheet->grid_rows = nullptr;
}

TEST_F(Column_Access, ColumnsByTypeAndProperty)
{
    Sheet* sheet = New_Sheet();
    Column* f1 = Add_Column(sheet, COLUMN_FACTOR, "f1", 1);
    Add_Column(sheet, COLUMN_VARIATE, "v", 1);
    Column* f2 = Add_Column(sheet, COLUMN_FACTOR, "f2", 1);
    f2->selected = 1;
    f2->property_id = 0x8001;
    EXPECT_EQ(Count_Columns_Of_Type(sheet, COLUMN_FACTOR, 0), 2);
    // Type 99 matches the columns of every type among those added, but the sheet's own first
    // column is not counted.
    EXPECT_EQ(Count_Columns_Of_Type(sheet, 99, 0), 3);
    // The last argument limits the count to selected columns, of which f2 is the only one.
    EXPECT_EQ(Count_Columns_Of_Type(sheet, 99, 1), 1);
    EXPECT_EQ(Find_Column_Of_Type(sheet, COLUMN_FACTOR, 0), f1);
    // The last argument picks which match to return, counting from 1; 0 gives the first as well,
    // and a number past the matches gives null.
    EXPECT_EQ(Find_Column_Of_Type(sheet, COLUMN_FACTOR, 2), f2);
    EXPECT_EQ(Find_Column_Of_Type(sheet, COLUMN_FACTOR, 3), nullptr);
    EXPECT_EQ(Find_Column_Of_Type(sheet, COLUMN_ROW_LABEL, 1), sheet->first_column);
    EXPECT_EQ(Find_Column_By_Property(sheet, 0x8001), f2);
    // A property of 0 finds no column.
    EXPECT_EQ(Find_Column_By_Property(sheet, 0), nullptr);
}

struct Missing_Text_Case
{
    const char* text;
    const char* missing;
    int expected;
};

class Missing_Texts : public ::testing::TestWithParam<Missing_Text_Case>
{
};

TEST_P(Missing_Texts, ImportedCellTexts)
{
    const Missing_Text_Case& c = GetParam();
    // The missing text is shared by the whole process, so the case sets it first and puts the
    // default back when done.
    Set_Missing_Text(c.missing);
    EXPECT_EQ(Is_Missing_Text(c.text), c.expected) << (c.text ? c.text : "(null)");
    Set_Missing_Text(nullptr);
}

// Blanks around a text are ignored, and a null or blank text is missing whatever is set. Otherwise
// the whole text must match: "NAN" is not "NA", and "**" is not "*".
INSTANTIATE_TEST_SUITE_P(
    Texts, Missing_Texts,
    ::testing::Values(Missing_Text_Case{nullptr, nullptr, 1}, Missing_Text_Case{"", nullptr, 1},
                      Missing_Text_Case{"   ", nullptr, 1}, Missing_Text_Case{" * ", nullptr, 1},
                      Missing_Text_Case{"**", nullptr, 0}, Missing_Text_Case{"NA", nullptr, 0},
                      Missing_Text_Case{" NA ", "NA", 1}, Missing_Text_Case{"NAN", "NA", 0},
                      Missing_Text_Case{"missing", "missing", 1},
                      Missing_Text_Case{"missingX", "missing", 0}));

} // namespace

// Text cells carved to their length (a column read from a file): they read like slot texts, a
// longer text written over one moves to storage of its own (the sanitizer sees any write past a
// carved text), rows added later take slots, and everything goes with the column.

#include "platform/hierarchical_memory.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/rows/row_copy.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/sheet/model/row_operations_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

class Carved_Texts : public Row_Operations_Test
{
protected:
    // A text column of the rows with the texts carved into its cells.
    Column* Carved_Column(Sheet* sheet, const std::vector<std::string>& texts)
    {
        Column* column = Create_Column_With_Values(sheet, COLUMN_TEXT, "Comment", 0);
        EXPECT_NE(column, nullptr);
        if (!column)
            return nullptr;
        const auto rows = static_cast<int32_t>(texts.size());
        EXPECT_EQ(Allocate_Carved_Text_Values(column, rows), 1);
        Cell_Node* node = column->value_first;
        for (const std::string& text : texts)
        {
            if (!text.empty())
                node->value.text = Carve_Cell_Text(column, text.data(), static_cast<int32_t>(text.size()));
            node = node->next;
        }
        return column;
    }

    static std::string Text(Column* column, int32_t row)
    {
        const Cell_Node* node = Get_Row_Pointer(column, row);
        return node && node->value.text ? node->value.text : "(none)";
    }
};

TEST_F(Carved_Texts, CellsHoldTheirTextsAndEmptyCellsAnEmptyText)
{
    Sheet* sheet = Make_Sheet(3, {});
    Column* column = Carved_Column(sheet, {"lodged", "", "bird, damage"});
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->value_count, 3);
    EXPECT_EQ(Text(column, 0), "lodged");
    EXPECT_EQ(Text(column, 1), "");
    EXPECT_EQ(Text(column, 2), "bird, damage");
    EXPECT_EQ(Is_Empty_Cell(column, 1), 1);
    EXPECT_EQ(Is_Empty_Cell(column, 0), 0);
    EXPECT_LT(column->text_chunk_count, 2) << "short texts share one chunk";

    EXPECT_EQ(Allocate_Carved_Text_Values(column, 3), 0) << "a column with values is refused";
    Column* numbers = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 0);
    EXPECT_EQ(Allocate_Carved_Text_Values(numbers, 3), 0);
    EXPECT_EQ(Carve_Cell_Text(column, "x", -1), nullptr);
}

// Texts are carved one after the other, each just below the one before: a copy that wrote a
// byte past its own length would spoil its neighbour, one that missed a byte its own text.
TEST_F(Carved_Texts, TextsOfEveryLengthKeepTheirOwnBytesAndTheirNeighbours)
{
    std::vector<std::string> texts;
    for (int length = 0; length <= 100; ++length)
    {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += static_cast<char>('!' + (length * 7 + i) % 90);
        texts.push_back(text);
    }
    Sheet* sheet = Make_Sheet(static_cast<int32_t>(texts.size()), {});
    Column* column = Carved_Column(sheet, texts);
    ASSERT_NE(column, nullptr);
    for (std::size_t row = 0; row < texts.size(); ++row)
        EXPECT_EQ(Text(column, static_cast<int32_t>(row)), texts[row]) << "length " << row;
}

TEST_F(Carved_Texts, AChunkEndsWhereTheNextTextNoLongerFits)
{
    Sheet* sheet = Make_Sheet(1, {});
    Column* column = Carved_Column(sheet, {"a"});
    ASSERT_NE(column, nullptr);
    const std::string big(TEXT_CHUNK_SIZE - 10, 'x');
    char* first = Carve_Cell_Text(column, big.data(), static_cast<int32_t>(big.size()));
    const int32_t chunks = column->text_chunk_count;
    char* second = Carve_Cell_Text(column, "0123456789abcdef", 16);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::string(first), big);
    EXPECT_STREQ(second, "0123456789abcdef");
    EXPECT_EQ(column->text_chunk_count, chunks + 1);
    const std::string huge(TEXT_CHUNK_SIZE + 5, 'y');
    char* third = Carve_Cell_Text(column, huge.data(), static_cast<int32_t>(huge.size()));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::string(third), huge) << "a text longer than a chunk has a chunk of its own";
}

// A file of many short text columns must not cost a full chunk a column; a long column still
// takes few chunks, none of them beyond a full one.
TEST_F(Carved_Texts, ChunksGrowWithTheTextsOfTheColumn)
{
    Sheet* sheet = Make_Sheet(3, {});
    Column* column = Carved_Column(sheet, {"lodged", "", "bird, damage"});
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->text_chunk_count, 1);
    EXPECT_LE(platform::MemSize(column->text_chunks[0]), static_cast<std::size_t>(FIRST_TEXT_CHUNK_SIZE));

    const std::string text(100, 'z');
    for (int i = 0; i < 40000; ++i) // 4 MB of texts
        ASSERT_NE(Carve_Cell_Text(column, text.data(), static_cast<int32_t>(text.size())), nullptr);
    EXPECT_LE(column->text_chunk_count, 12);
    for (int32_t k = 0; k < column->text_chunk_count; ++k)
        EXPECT_LE(platform::MemSize(column->text_chunks[k]), static_cast<std::size_t>(TEXT_CHUNK_SIZE)) << k;
}

TEST_F(Carved_Texts, WritingOverACarvedTextKeepsItOnlyWhenTheNewTextFits)
{
    Sheet* sheet = Make_Sheet(3, {});
    Column* column = Carved_Column(sheet, {"ok", "lodged", ""});
    ASSERT_NE(column, nullptr);
    char* old = Get_Row_Pointer(column, 1)->value.text;
    EXPECT_EQ(Allocate_Cell_Text(column, old, 6), old);
    char* grown = Allocate_Cell_Text(column, old, 40);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, old);
    EXPECT_STREQ(grown, "lodged") << "the old text comes along";
    char* long_one = Allocate_Cell_Text(column, old, 300);
    ASSERT_NE(long_one, nullptr);
    EXPECT_STREQ(long_one, "lodged");
}

TEST_F(Carved_Texts, EntriesAndRowCopiesWriteLongerTextsIntoStorageOfTheirOwn)
{
    Sheet* sheet = Make_Sheet(3, {}, true);
    ASSERT_NE(sheet, nullptr);
    Column* column = Carved_Column(sheet, {"ok", "", "late sown"});
    ASSERT_NE(column, nullptr);
    const std::string longer = "lodged after the storm of the 3rd, replanted";
    ASSERT_EQ(Enter_Cell_Text(column, 0, longer.c_str(), 0), 1);
    EXPECT_EQ(Text(column, 0), longer);
    ASSERT_EQ(Enter_Cell_Text(column, 1, "a", 0), 1) << "the empty cell grows";
    EXPECT_EQ(Text(column, 1), "a");
    ASSERT_EQ(Copy_Row(sheet, 2, 1), 1);
    EXPECT_EQ(Text(column, 1), "late sown");
    ASSERT_EQ(Copy_Row(sheet, 0, 2), 1);
    EXPECT_EQ(Text(column, 2), longer);
    EXPECT_EQ(Text(column, 0), longer);
}

TEST_F(Carved_Texts, RowsAddedAndDeletedLaterLeaveTheOtherCellsAlone)
{
    Sheet* sheet = Make_Sheet(3, {});
    Column* column = Carved_Column(sheet, {"one", "two", "three"});
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(Insert_Column_Rows(column, 1, 2), 1);
    EXPECT_EQ(column->value_count, 5);
    EXPECT_EQ(Text(column, 0), "one");
    EXPECT_EQ(Text(column, 1), "");
    EXPECT_EQ(Text(column, 3), "two");
    char* slot = Get_Row_Pointer(column, 1)->value.text;
    EXPECT_EQ(Allocate_Cell_Text(column, slot, 90), slot) << "an inserted row has a slot";
    ASSERT_EQ(Delete_Column_Row(column, 0), 1);
    EXPECT_EQ(Text(column, 0), "");
    EXPECT_EQ(Text(column, 3), "three");
    Free_Column_Values(column, 0);
    EXPECT_EQ(column->text_chunks, nullptr);
    EXPECT_EQ(column->text_chunk_count, 0);
}

// A column that becomes numbers keeps its nodes only when no value block can hold text slots:
// its texts go and the nodes stay where they were; a column with slots is left as it was.
TEST_F(Carved_Texts, TextsAreFreedForNumbersOnlyWhereNoSlotsAre)
{
    Sheet* sheet = Make_Sheet(3, {});
    Column* carved = Carved_Column(sheet, {"one", "", "three"});
    ASSERT_NE(carved, nullptr);
    Cell_Node* first = carved->value_first;
    const std::size_t before = platform::MemBytesInUse();
    ASSERT_EQ(Free_Texts_Keeping_Nodes(carved), 1);
    EXPECT_LT(platform::MemBytesInUse(), before);
    EXPECT_EQ(carved->text_chunks, nullptr);
    EXPECT_EQ(carved->value_first, first);
    EXPECT_EQ(carved->value_count, 3);

    Column* long_texts = Create_Column_With_Values(sheet, COLUMN_LONG_TEXT, "Notes", 2);
    ASSERT_NE(long_texts, nullptr);
    for (Cell_Node* node = long_texts->value_first; node; node = node->next)
        node->value.text = Allocate_Cell_Text(long_texts, nullptr, 200);
    EXPECT_EQ(Free_Texts_Keeping_Nodes(long_texts), 1);
    EXPECT_EQ(long_texts->text_pools, nullptr);

    Column* grown = Carved_Column(sheet, {"one", "two", "three"});
    ASSERT_NE(grown, nullptr);
    ASSERT_EQ(Insert_Column_Rows(grown, 1, 2), 1);
    Column* slots = Create_Column_With_Values(sheet, COLUMN_TEXT, "Slots", 3);
    Column* numbers = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 3);
    for (Column* refused : {grown, slots, numbers})
    {
        const std::size_t held = platform::MemBytesInUse();
        EXPECT_EQ(Free_Texts_Keeping_Nodes(refused), 0) << refused->name;
        EXPECT_EQ(platform::MemBytesInUse(), held) << refused->name;
    }
    EXPECT_EQ(Text(grown, 4), "three");
}

} // namespace

// Keep-masks: empty rows and columns, the four selection modes and the unrestricted rows, each
// mask ending in the count of what it keeps; and the empty-row marks they rest on.

#include "engine_text_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/model/rows/empty_rows.h"
#include "sheet/model/storage/column_access.h"

#include <vector>

namespace
{

constexpr double M = DEFAULT_MISSING_VALUE;

class Row_Column_Masks : public Sheet_Test
{
protected:
    // Columns A (variate), B (text) and C (variate) over four rows.
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
        a = Add_Column(sheet, COLUMN_VARIATE, "A", 4, {1, M, 3, M});
        b = Add_Column(sheet, COLUMN_TEXT, "B", 4);
        c = Add_Column(sheet, COLUMN_VARIATE, "C", 4, {5, M, 7, 8});
        ASSERT_TRUE(a && b && c);
        Set_Texts(b, {"x", "", "", ""});
        Give_Rows(sheet, 4);
    }

    static std::vector<int32_t> Entries(const int32_t* mask, int32_t count)
    {
        return std::vector<int32_t>(mask, mask + count + 1);
    }

    Sheet* sheet = nullptr;
    Column* a = nullptr;
    Column* b = nullptr;
    Column* c = nullptr;
    int32_t* columns = nullptr;
    int32_t* rows = nullptr;
};

TEST_F(Row_Column_Masks, EmptyRowsAndColumnsAreLeftOutAndCounted)
{
    // Row 1 is empty everywhere; column C only loses it. Make B empty too.
    Set_Texts(b, {"", "", "", ""});
    ASSERT_EQ(Get_Row_Column_Masks(sheet, &columns, &rows, 1), 1);
    EXPECT_EQ(Entries(columns, 3), (std::vector<int32_t>{1, 0, 1, 2}));
    EXPECT_EQ(Entries(rows, 4), (std::vector<int32_t>{1, 0, 1, 1, 3}));
    // The masks hang under the sheet and go with Free_Row_Column_Masks.
    EXPECT_EQ(platform::MemChildCount(sheet) >= 2, true);
    Free_Row_Column_Masks(&columns, &rows);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(rows, nullptr);
}

TEST_F(Row_Column_Masks, NothingEmptyOrNoAddressMakesNoMasks)
{
    Cell_Node* node = Get_Row_Pointer(a, 1);
    node->value.number = 2;
    EXPECT_EQ(Get_Row_Column_Masks(sheet, &columns, &rows, 1), 0);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(rows, nullptr);

    node->value.number = M; // row 1 empty again, but a mask address is missing
    EXPECT_EQ(Get_Row_Column_Masks(sheet, nullptr, &rows, 1), 0);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(Get_Row_Column_Masks(nullptr, &columns, &rows, 1), 0);
}

TEST_F(Row_Column_Masks, SelectionModesChooseRowsAndColumns)
{
    struct Case
    {
        const char* label;
        int32_t mode;
        std::vector<int32_t> columns;
        std::vector<int32_t> rows;
    };
    // Cell range: columns 2..3 (positions), rows 1..2. Columns B selected; rows 0 and 3 selected.
    sheet->range_columns[1] = 2;
    sheet->range_columns[2] = 3;
    sheet->range_rows[1] = 1;
    sheet->range_rows[2] = 2;
    b->selected = 1;
    Get_Row_Record(sheet, 0)->selected = 1;
    Get_Row_Record(sheet, 3)->selected = 1;
    const Case cases[] = {
        {"nothing selected", SELECT_NONE, {1, 1, 1, 3}, {1, 1, 1, 1, 4}},
        {"cell range", SELECT_CELL_RANGE, {0, 1, 1, 2}, {0, 1, 1, 0, 2}},
        {"whole columns", SELECT_COLUMNS, {0, 1, 0, 1}, {1, 1, 1, 1, 4}},
        {"whole rows", SELECT_ROWS, {1, 1, 1, 3}, {1, 0, 0, 1, 2}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        sheet->selection_mode = test.mode;
        ASSERT_EQ(Get_Row_Column_Masks(sheet, &columns, &rows, 0), 1);
        EXPECT_EQ(Entries(columns, 3), test.columns);
        EXPECT_EQ(Entries(rows, 4), test.rows);
        Free_Row_Column_Masks(&columns, &rows);
    }
    // Where only rows matter the column mask may be left out, except with nothing selected.
    sheet->selection_mode = SELECT_ROWS;
    ASSERT_EQ(Get_Row_Column_Masks(sheet, nullptr, &rows, 0), 1);
    EXPECT_EQ(Entries(rows, 4), (std::vector<int32_t>{1, 0, 0, 1, 2}));
    Free_Row_Column_Masks(nullptr, &rows);
    sheet->selection_mode = SELECT_NONE;
    EXPECT_EQ(Get_Row_Column_Masks(sheet, nullptr, &rows, 0), 0);
}

TEST_F(Row_Column_Masks, UnrestrictedRowsAreKept)
{
    Get_Row_Record(sheet, 1)->restricted = 1;
    Get_Row_Record(sheet, 2)->restricted = 1;
    sheet->restricted_count = 2;
    ASSERT_EQ(Get_Unrestricted_Row_Mask(sheet, &columns, &rows), 1);
    EXPECT_EQ(Entries(columns, 3), (std::vector<int32_t>{1, 1, 1, 3}));
    EXPECT_EQ(Entries(rows, 4), (std::vector<int32_t>{1, 0, 0, 1, 2}));
    Free_Row_Column_Masks(&columns, &rows);

    ASSERT_EQ(Get_Unrestricted_Row_Mask(sheet, nullptr, &rows), 1);
    EXPECT_EQ(Entries(rows, 4), (std::vector<int32_t>{1, 0, 0, 1, 2}));
    Free_Row_Column_Masks(nullptr, &rows);
}

TEST_F(Row_Column_Masks, FailedMemoryMakesNeitherMask)
{
    sheet->selection_mode = SELECT_NONE;
    platform::MemFailAfter(1); // the column mask is made, the row mask fails
    EXPECT_EQ(Get_Row_Column_Masks(sheet, &columns, &rows, 0), 0);
    platform::MemFailAfter(-1);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(rows, nullptr);
    shell.messages.clear();
}

TEST_F(Row_Column_Masks, EveryColumnClearsTheMarksOfTheRowsItFillsWhateverTheOldMarks)
{
    // A short chain (two values over four rows) and a text column; the rows' old marks say
    // nothing about the new ones.
    Sheet* other = New_Sheet();
    ASSERT_NE(other, nullptr);
    Column* x = Add_Column(other, COLUMN_VARIATE, "x", 2, {M, 2});
    Column* y = Add_Column(other, COLUMN_TEXT, "y", 4);
    ASSERT_TRUE(x && y);
    Set_Texts(y, {"", "", "t", ""});
    Give_Rows(other, 4);
    const auto marks = [&]
    {
        std::vector<int16_t> found;
        for (int32_t row = 0; row < 4; ++row)
            found.push_back(Get_Row_Record(other, row)->empty_mark);
        return found;
    };
    for (int32_t row = 0; row < 4; ++row)
        Get_Row_Record(other, row)->empty_mark = static_cast<int16_t>(row % 2);
    EXPECT_EQ(Mark_Empty_Rows(other, 0), 2);
    EXPECT_EQ(marks(), (std::vector<int16_t>{1, 0, 0, 1}));
    Set_Texts(y, {"", "", "t", "u"});
    EXPECT_EQ(Mark_Empty_Rows(other, 0), 1);
    EXPECT_EQ(marks(), (std::vector<int16_t>{1, 0, 0, 0}));
}

TEST_F(Row_Column_Masks, EmptyRowsOfASymmetricMatrixFollowItsDiagonal)
{
    // A 3 by 3 lower triangle: column k holds rows k-1.. only. Row 1 has no value in the
    // triangle; with the columns, a row stays marked only when its diagonal column is empty too.
    Sheet* matrix = New_Sheet();
    ASSERT_NE(matrix, nullptr);
    matrix->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* c1 = Add_Column(matrix, COLUMN_SYMMETRIC, "1", 3, {1, M, 4});
    Column* c2 = Add_Column(matrix, COLUMN_SYMMETRIC, "2", 3, {M, 6});
    Column* c3 = Add_Column(matrix, COLUMN_SYMMETRIC, "3", 3, {9});
    ASSERT_TRUE(c1 && c2 && c3);
    c2->value_count = 2;
    c3->value_count = 1;
    Give_Rows(matrix, 3);
    EXPECT_EQ(Mark_Empty_Rows(matrix, 0), 1);
    EXPECT_EQ(Get_Row_Record(matrix, 1)->empty_mark, 1);
    EXPECT_EQ(Get_Row_Record(matrix, 2)->empty_mark, 0);
    // Column 2 (the diagonal of row 1) holds 6 below it, so it is not empty: the row loses its mark.
    EXPECT_EQ(Mark_Empty_Rows(matrix, 1), 0);
    EXPECT_EQ(Get_Row_Record(matrix, 1)->empty_mark, 0);

    EXPECT_EQ(Mark_Empty_Rows(nullptr, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null sheet in Mark_Empty_Rows."));
}

} // namespace

// Jumps to the edges of blocks of data across a row and down a column.

#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/data_edge.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <vector>

namespace
{

constexpr double MISSING = DEFAULT_MISSING_VALUE;

struct Jump_Case
{
    int direction;
    int32_t from;
    int32_t to;
};

class Data_Edge : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
    }

    // Runs the cases along row `row` (directions 0 and 1) or down column `column` (2 and 3).
    void Check(const std::vector<Jump_Case>& cases, int32_t column, int32_t row)
    {
        for (const Jump_Case& c : cases)
        {
            const bool across = c.direction == JUMP_RIGHT || c.direction == JUMP_LEFT;
            int32_t position = across ? c.from : column;
            int32_t at_row = across ? row : c.from;
            SCOPED_TRACE("direction " + std::to_string(c.direction) + " from " + std::to_string(c.from));
            ASSERT_EQ(Jump_To_Data_Edge(sheet, c.direction, &position, &at_row), 1);
            EXPECT_EQ(across ? position : at_row, c.to);
            EXPECT_EQ(across ? at_row : position, across ? row : column);
        }
    }

    Sheet* sheet = nullptr;
};

// Row 0 across eight columns: filled 1 2 3, empty 4 5, filled 6 7, empty 8.
TEST_F(Data_Edge, AcrossARow)
{
    const std::vector<bool> filled = {true, true, true, false, false, true, true, false};
    for (bool full : filled)
        ASSERT_NE(Add_Column(sheet, COLUMN_VARIATE, "", 1, {full ? 1.0 : MISSING}), nullptr);
    Check({{JUMP_RIGHT, 1, 3},
           {JUMP_RIGHT, 3, 6},
           {JUMP_RIGHT, 4, 6},
           {JUMP_RIGHT, 7, 8},
           {JUMP_RIGHT, 8, 8},
           {JUMP_LEFT, 7, 6},
           {JUMP_LEFT, 6, 3},
           {JUMP_LEFT, 5, 3},
           {JUMP_LEFT, 2, 1},
           {JUMP_LEFT, 1, 1}},
          0, 0);

    // Hidden columns are passed over.
    Get_Column_Pointer(sheet, 6)->hidden = 1;
    Get_Column_Pointer(sheet, 8)->hidden = 1;
    Check({{JUMP_RIGHT, 3, 7}, {JUMP_RIGHT, 7, 7}, {JUMP_LEFT, 7, 3}}, 0, 0);
    Get_Column_Pointer(sheet, 2)->hidden = 1;
    Check({{JUMP_RIGHT, 1, 3}, {JUMP_LEFT, 3, 1}}, 0, 0);
}

// Column 1 down ten rows: filled 0 1 2, empty 3 4, filled 5 6, empty 7 8 9; text and factor
// cells count as empty when their text is empty or their level below 1.
TEST_F(Data_Edge, DownAColumnPastHiddenRows)
{
    ASSERT_NE(Add_Column(sheet, COLUMN_FACTOR, "f", 10, {1, 2, 1, 0, 0.5, 2, 1, 0, 0, 0}), nullptr);
    Check({{JUMP_DOWN, 0, 2},
           {JUMP_DOWN, 2, 5},
           {JUMP_DOWN, 3, 5},
           {JUMP_DOWN, 6, 9},
           {JUMP_UP, 9, 6},
           {JUMP_UP, 5, 2},
           {JUMP_UP, 1, 0}},
          1, 0);

    // Restricted rows are passed over only while restricted rows are hidden.
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    ASSERT_EQ(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, 10, 0, &first, &last, &table), 1);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    Get_Row_Record(sheet, 5)->restricted = 1;
    Get_Row_Record(sheet, 9)->restricted = 1;
    sheet->show_restricted = 1;
    Check({{JUMP_DOWN, 2, 5}, {JUMP_DOWN, 6, 9}}, 1, 0);
    sheet->show_restricted = 0;
    Check({{JUMP_DOWN, 2, 6}, {JUMP_DOWN, 6, 8}, {JUMP_UP, 6, 2}}, 1, 0);
}

// A symmetric matrix of four rows: the column at data position k holds rows k to 3.
TEST_F(Data_Edge, StaysInTheLowerTriangle)
{
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    for (int32_t k = 0; k < 4; ++k)
        ASSERT_NE(Add_Column(sheet, COLUMN_SYMMETRIC, std::to_string(k + 1).c_str(), 4 - k,
                             std::vector<double>(static_cast<std::size_t>(4 - k), 1.0)),
                  nullptr);
    sheet->row_count = 4;
    ASSERT_EQ(sheet->label_column_count, 1);
    Check({{JUMP_RIGHT, 1, 2}, {JUMP_RIGHT, 2, 2}}, 0, 1);
    Check({{JUMP_UP, 3, 2}, {JUMP_UP, 2, 2}, {JUMP_DOWN, 2, 3}}, 3, 0);
}

TEST_F(Data_Edge, BadCellsAreRefused)
{
    ASSERT_NE(Add_Column(sheet, COLUMN_VARIATE, "v", 3, {1, 2, 3}), nullptr);
    struct Bad_Case
    {
        int direction;
        int32_t column;
        int32_t row;
    };
    const Bad_Case cases[] = {{JUMP_RIGHT, 0, 0}, {JUMP_RIGHT, 2, 0}, {JUMP_DOWN, 1, 3},
                              {JUMP_UP, 1, -1},   {4, 1, 0},          {-1, 1, 0}};
    for (const Bad_Case& c : cases)
    {
        int32_t column = c.column;
        int32_t row = c.row;
        EXPECT_EQ(Jump_To_Data_Edge(sheet, c.direction, &column, &row), 0);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    int32_t column = 1, row = 0;
    EXPECT_EQ(Jump_To_Data_Edge(nullptr, JUMP_DOWN, &column, &row), 0);
    EXPECT_EQ(Jump_To_Data_Edge(sheet, JUMP_DOWN, nullptr, &row), 0);
}

} // namespace

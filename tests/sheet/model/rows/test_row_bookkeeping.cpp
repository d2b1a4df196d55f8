// Column names by number, renumbering rows and columns, and filling a column with one value.

#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/rows_test_support.h"

#include <cstring>

namespace
{

using Row_Bookkeeping = Rows_Test;

// The names are given out of alphabetical order, so the result shows that numbers follow the
// column order and replace whatever name was there.
TEST_F(Row_Bookkeeping, AMatrixWithoutRowLabelsIsNamedByNumber)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    sheet->sheet_type = SHEET_MATRIX;
    for (const char* name : {"c", "a", "b"})
        Add_Column(sheet, COLUMN_MATRIX, name, 3);
    Number_Column_Names(sheet);
    EXPECT_EQ(Column_Names(sheet), (std::vector<std::string>{"1", "2", "3"}));
}

// The margin uses up number 2 without taking it, so y becomes 3. A number therefore still tells
// the column's place among the body and margin columns.
TEST_F(Row_Bookkeeping, MarginColumnsKeepTheirNamesButAreCounted)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    sheet->sheet_type = SHEET_TABLE;
    Add_Column(sheet, COLUMN_TABLE_BODY, "x", 3);
    Add_Column(sheet, COLUMN_MARGIN, "Margin", 3);
    Add_Column(sheet, COLUMN_TABLE_BODY, "y", 3);
    Number_Column_Names(sheet);
    EXPECT_EQ(Column_Names(sheet), (std::vector<std::string>{"1", "Margin", "3"}));
}

TEST_F(Row_Bookkeeping, ASymmetricMatrixWithRowLabelsTakesTheLabels)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    sheet->table_kind = 1;
    Column* labels = Add_Column(sheet, COLUMN_UNIT_TEXT, "Units", 3);
    // The count covers the row-number column as well as Units, so the matrix columns begin after
    // two columns.
    ASSERT_EQ(sheet->label_column_count, 2);
    // Just the first and third labels are written. The second column finds no label text and falls
    // back to its number, 2, counted from the first matrix column.
    std::strcpy(labels->value_first->value.text, "north");
    std::strcpy(labels->value_first->next->next->value.text, "south");
    for (const char* name : {"a", "b", "c"})
        Add_Column(sheet, COLUMN_SYMMETRIC, name, 3);
    Number_Column_Names(sheet);
    EXPECT_EQ(Column_Names(sheet), (std::vector<std::string>{"Units", "north", "2", "south"}));
}

// A sheet that is neither matrix nor table refers to its columns by name, so numbering must leave
// them untouched.
TEST_F(Row_Bookkeeping, SheetsOfNamedColumnsKeepTheirNames)
{
    Sheet* sheet = New_Rows_Sheet(3, false);
    Add_Column(sheet, COLUMN_VARIATE, "yield", 3);
    Number_Column_Names(sheet);
    EXPECT_EQ(Column_Names(sheet), std::vector<std::string>{"yield"});
}

TEST_F(Row_Bookkeeping, RenumberingRewritesPositionsAndRowNumbers)
{
    Sheet* sheet = New_Rows_Sheet(4, false);
    // Each number is made wrong beforehand: the labels all read 9, both columns claim position 7
    // and the records claim 42. Nothing can pass by having been right already.
    ASSERT_EQ(Fill_Column_Values(sheet->first_column, COLUMN_ROW_LABEL, 4, 0, "9"), 1);
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "a", 4);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "b", 4);
    a->position = 7;
    b->position = 7;
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        record->position = 42;
    Renumber_Columns(sheet);
    Renumber_Rows(sheet);
    EXPECT_EQ(a->position, 1);
    EXPECT_EQ(b->position, 2);
    // Record positions count from 0, while the numbers shown in the label column count from 1.
    int32_t expected = 0;
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        EXPECT_EQ(record->position, expected++);
    double number = 1;
    for (Cell_Node* node = sheet->first_column->value_first; node; node = node->next)
        EXPECT_EQ(node->value.number, number++);
    // Ends at 5 only if four cells were visited, so an empty or cut-off chain cannot pass
    // unnoticed.
    EXPECT_EQ(number, 5);
}

using case_names::operator<<;

// One text to fill with and the number that every cell should then hold. For a factor that number
// is the level's place in the list, not its label or value.
struct Fill_Case
{
    // Also used as the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int32_t type;
    // Passed on as the level count. With 0 a factor has no level to refer to, and its cells become
    // missing.
    int32_t levels;
    int32_t display; // level display of a factor
    const char* text;
    double value; // -1e307 stands for the missing value
};

class Fill_Numbers : public Rows_Test, public ::testing::WithParamInterface<Fill_Case>
{
};

TEST_P(Fill_Numbers, EveryRowGetsTheValueTheTextStandsFor)
{
    const Fill_Case& c = GetParam();
    Sheet* sheet = New_Rows_Sheet(3, false);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 3);
    if (c.display == LEVELS_LABELS)
    {
        // The allocator hands back a chain and its block table, and the column must be given both
        // together, along with the count. The labels are 1 low, 2 Mid and 3 high.
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        ASSERT_GT(Allocate_Column_Values(column, STORAGE_LABELS, 3, 1, &first, &last, &table), 0);
        column->labels = static_cast<Cell_Node*>(first);
        column->label_block_table = table;
        column->nlabels = 3;
        int i = 0;
        for (const char* label : {"low", "Mid", "high"})
        {
            // Each pass starts again at the head and walks i nodes, which is enough for three
            // labels.
            Cell_Node* node = column->labels;
            for (int k = 0; k < i; ++k)
                node = node->next;
            std::strcpy(node->value.text, label);
            ++i;
        }
    }
    if (c.display == LEVELS_VALUES)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        ASSERT_GT(Allocate_Column_Values(column, STORAGE_LEVEL_VALUES, 3, 0, &first, &last, &table), 0);
        column->levels = static_cast<Cell_Node*>(first);
        column->level_block_table = table;
        column->nlevel_values = 3;
        // The level values become 10, 20 and 30, well apart from the level numbers 1 to 3, so a
        // cell holding a value in place of a number would show.
        double value = 10;
        for (Cell_Node* node = column->levels; node; node = node->next, value += 10)
            node->value.number = value;
    }
    // Set before the fill, because the display decides how the text is read: as a label, as a
    // level value or as a plain level number.
    column->level_display = c.display;
    ASSERT_EQ(Fill_Column_Values(column, c.type, 3, c.levels, c.text), 1);
    EXPECT_EQ(column->column_type, c.type);
    EXPECT_EQ(column->value_count, 3);
    int32_t rows = 0;
    // The comparison with -1e307 is exact, which is sound because the case holds the same literal
    // and it is never calculated with.
    for (Cell_Node* node = column->value_first; node; node = node->next, ++rows)
        EXPECT_EQ(node->value.number, c.value == -1e307 ? sheet->missing_value : c.value);
    EXPECT_EQ(rows, 3);
}

// A level number is rounded and then held within 1 to the level count: 1.5 gives 2, 7 gives 3 and
// -2 gives 1. Labels are matched without regard to case, and a text matching none is read as a
// number. For level values the nearest wins: 24 is 4 from 20 and 6 from 30, so the cell gets level
// 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fill_Numbers,
    ::testing::Values(Fill_Case{"Number", COLUMN_VARIATE, 0, 0, "3.5", 3.5},
                      Fill_Case{"Empty", COLUMN_VARIATE, 0, 0, "", -1e307},
                      Fill_Case{"Star", COLUMN_VARIATE, 0, 0, "*12", -1e307},
                      Fill_Case{"NotANumber", COLUMN_VARIATE, 0, 0, "abc", -1e307},
                      Fill_Case{"LevelRounded", COLUMN_FACTOR, 3, 0, "1.5", 2},
                      Fill_Case{"LevelHeldToTheLevels", COLUMN_FACTOR, 3, 0, "7", 3},
                      Fill_Case{"LevelHeldAboveZero", COLUMN_FACTOR, 3, 0, "-2", 1},
                      Fill_Case{"FactorWithoutLevels", COLUMN_FACTOR, 0, 0, "2", -1e307},
                      Fill_Case{"LabelExact", COLUMN_FACTOR, 3, LEVELS_LABELS, "high", 3},
                      Fill_Case{"LabelWithoutCase", COLUMN_FACTOR, 3, LEVELS_LABELS, "mid", 2},
                      Fill_Case{"NoSuchLabelKeepsTheNumber", COLUMN_FACTOR, 3, LEVELS_LABELS, "2", 2},
                      Fill_Case{"NearestLevelValue", COLUMN_FACTOR, 3, LEVELS_VALUES, "24", 2}),
    [](const ::testing::TestParamInfo<Fill_Case>& param_info) { return param_info.param.name; });

TEST_F(Row_Bookkeeping, FillingTextsCopiesTheTextIntoEveryCell)
{
    Sheet* sheet = New_Rows_Sheet(2, false);
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 2);
    // The same 120 characters go into both kinds of text column. A plain text cell cuts them at
    // TEXT_CELL_LENGTH, whereas a long text cell keeps them whole. In both, nlevels ends up
    // holding the text length instead of a number of levels.
    const std::string long_text(120, 'w');
    ASSERT_EQ(Fill_Column_Values(text, COLUMN_TEXT, 2, 0, long_text.c_str()), 1);
    for (Cell_Node* node = text->value_first; node; node = node->next)
        EXPECT_EQ(std::string(node->value.text), long_text.substr(0, TEXT_CELL_LENGTH));
    EXPECT_EQ(text->nlevels, TEXT_CELL_LENGTH);

    Column* long_column = Add_Column(sheet, COLUMN_LONG_TEXT, "l", 2);
    ASSERT_EQ(Fill_Column_Values(long_column, COLUMN_LONG_TEXT, 2, 0, long_text.c_str()), 1);
    for (Cell_Node* node = long_column->value_first; node; node = node->next)
        EXPECT_EQ(std::string(node->value.text), long_text);
    // This compares addresses, not characters. With one shared buffer, a change to one cell would
    // show in the other.
    EXPECT_NE(long_column->value_first->value.text, long_column->value_last->value.text)
        << "each cell has its own text";
    EXPECT_EQ(long_column->nlevels, 120);
}

TEST_F(Row_Bookkeeping, FillRefusesWhatItCannotFill)
{
    Sheet* sheet = New_Rows_Sheet(2, false);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 2);
    EXPECT_EQ(Fill_Column_Values(nullptr, COLUMN_VARIATE, 2, 0, "1"), 0);
    EXPECT_EQ(Fill_Column_Values(column, COLUMN_VARIATE, 0, 0, "1"), 0);
    // Checked here because the null column and the zero length are refused silently, while the
    // scalar refusal that follows does leave a message.
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(Fill_Column_Values(column, COLUMN_SCALAR, 2, 0, "1"), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Requested Scalar type with length <> 1."));
    // The same type is accepted once the length is 1, even though the column held two cells
    // before.
    EXPECT_EQ(Fill_Column_Values(column, COLUMN_SCALAR, 1, 0, "4"), 1);
    EXPECT_EQ(column->value_first->value.number, 4);
}

} // namespace

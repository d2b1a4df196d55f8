// The display text, number and range of cells, and the labels of factor levels.

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/unloaded_cells.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The value that columns hold in cells given no number, and what a query answers when no sheet is
// at hand to supply its own missing value. Numbers below it, such as -1e308, also show as missing.
constexpr double MISSING = DEFAULT_MISSING_VALUE;

// Gives each test a fresh sheet and fills its columns through the storage functions themselves, so
// a test reads back exactly the nodes, counts and display modes it set. Text then reads one cell
// the way a caller would.
class Cell_Text : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
    }
    void TearDown() override
    {
        // The reader is set for the whole process, not for one sheet. It is cleared here because a
        // later test may expect to start with none installed.
        Set_Unloaded_Cell_Reader(nullptr);
        Sheet_Test::TearDown();
    }

    // Fills a factor's level table: each cell keeps its ordinal and the table turns it into a
    // number. With {10, 20, 30} a cell holding 2 shows 20. Both level counts are set along with
    // the chain, and the display mode is switched so that the table is used.
    static void Give_Level_Values(Column* column, const std::vector<double>& values)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const auto count = static_cast<int32_t>(values.size());
        // The column is passed as the parent of the new blocks. The text length is 0 because
        // number nodes need no text slots.
        ASSERT_GT(Allocate_Column_Values(column, STORAGE_LEVEL_VALUES, count, 0, &first, &last, &table), 0);
        column->levels = static_cast<Cell_Node*>(first);
        Cell_Node* node = column->levels;
        for (double value : values)
        {
            node->value.number = value;
            node = node->next;
        }
        column->nlevels = count;
        column->nlevel_values = count;
        column->level_display = LEVELS_VALUES;
    }

    // Sets the labels and their count but leaves nlevels to the caller, so a test can have more
    // levels than labels or fewer.
    static void Give_Labels(Column* column, const std::vector<std::string>& labels)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const auto count = static_cast<int32_t>(labels.size());
        // Labels need a text length other than 0; with 0 the allocation reports an internal error.
        ASSERT_GT(Allocate_Column_Values(column, STORAGE_LABELS, count, 1, &first, &last, &table), 0);
        column->labels = static_cast<Cell_Node*>(first);
        Cell_Node* node = column->labels;
        for (const std::string& label : labels)
        {
            // The copy stops after LABEL_LENGTH characters; a shorter label is padded with zeros.
            std::strncpy(node->value.text, label.c_str(), LABEL_LENGTH);
            node = node->next;
        }
        column->nlabels = count;
        column->level_display = LEVELS_LABELS;
        column->format = DISPLAY_TEXT;
    }

    // Writes texts from the first row on; rows beyond the list keep what they had. The list must
    // not be longer than the column.
    static void Set_Texts(Column* column, const std::vector<std::string>& texts)
    {
        Cell_Node* node = column->value_first;
        for (const std::string& text : texts)
        {
            // A long text column asks for a new text by passing null, while a plain text column
            // offers the slot its node already points at. The slot comes back if the text fits,
            // otherwise a larger text does, so the node must take the returned pointer.
            char* cell = Allocate_Cell_Text(
                column, column->column_type == COLUMN_LONG_TEXT ? nullptr : node->value.text,
                static_cast<int32_t>(text.size()));
            ASSERT_NE(cell, nullptr);
            // The extra byte is the terminator; an allocation leaves room for it beyond the length
            // asked for.
            std::memcpy(cell, text.c_str(), text.size() + 1);
            node->value.text = cell;
            node = node->next;
        }
    }

    std::string Text(int32_t position, int32_t row, int* result = nullptr)
    {
        // The starting text is one no cell holds, so a call that fails to set its output shows up
        // as "unchanged".
        std::string out = "unchanged";
        const int done = Get_Cell_Text(sheet, position, row, &out);
        if (result)
            *result = done;
        return out;
    }

    // Positions count from 1 in the order the columns are added, because a new sheet already has a
    // first column at position 0. Rows count from 0.
    Sheet* sheet = nullptr;
};

struct Text_Case
{
    int32_t position;
    int32_t row;
    std::string expected;
};

TEST_F(Cell_Text, EachKindOfColumn)
{
    // The default that a column with date format 0 takes up when it is shown; here it gives
    // 03/01/1999.
    Get_Spreadsheet_Options()->date_format = 2;
    Get_Spreadsheet_Options()->gregorian_dates = 0;
    Set_Date_Base(0);
    const double date = Make_Date(3, 1, 1999);

    Column* general = Add_Column(sheet, COLUMN_VARIATE, "v", 4, {1234.5, MISSING, 1.5e-7, -1e308});
    Column* exponent = Add_Column(sheet, COLUMN_VARIATE, "e", 4, {150000});
    Column* fixed = Add_Column(sheet, COLUMN_VARIATE, "f", 4, {3.14159});
    Column* dated = Add_Column(sheet, COLUMN_VARIATE, "d", 4, {date});
    // With three levels, 2 is an ordinary level, 0 is missing, 4 is one past the last and so
    // stands for the margin, and 5 lies beyond even that.
    Column* ordinals = Add_Column(sheet, COLUMN_FACTOR, "g", 4, {2, 0, 4, 5});
    Column* values = Add_Column(sheet, COLUMN_FACTOR, "h", 4, {2, 0});
    Column* labels = Add_Column(sheet, COLUMN_FACTOR, "k", 4, {3, 0});
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 4);
    Column* long_text = Add_Column(sheet, COLUMN_LONG_TEXT, "l", 4);
    ASSERT_TRUE(general && exponent && fixed && dated && ordinals && values && labels && text && long_text);
    exponent->format = DISPLAY_EXPONENT;
    exponent->decimals = 2;
    fixed->format = DISPLAY_FIXED;
    fixed->decimals = 2;
    dated->format = DISPLAY_DATE;
    dated->date_format = 0;
    ordinals->nlevels = 3;
    Give_Level_Values(values, {10, 20, 30});
    Give_Labels(labels, {"low", "mid", "high"});
    labels->nlevels = 3;

    std::string accented;
    // Each of these characters takes two bytes in UTF-8, so the text is 200 bytes long. A cut at
    // 90 characters leaves 180 bytes, which tells it apart from a cut at 90 bytes.
    for (int i = 0; i < 100; ++i)
        accented += "\u00e9";
    Set_Texts(text, {"abc", accented});
    // The two lengths lie on either side of the 90-character limit: 95 characters come back as 89
    // and a closing mark, 90 come back whole.
    Set_Texts(long_text, {std::string(95, 'x'), std::string(90, 'y')});

    // A missing cell shows "*" in a variate or in a factor shown by ordinal or value, but nothing
    // in a factor shown by labels.
    const Text_Case cases[] = {
        {1, 0, "1234.5"},
        {1, 1, "*"},
        {1, 2, "1.5e-7"},
        {1, 3, "*"}, // below the missing value
        {2, 0, "1.50e+5"},
        {3, 0, "3.14"},
        {4, 0, "03/01/1999"},
        {5, 0, "2"},
        {5, 1, "*"},
        {5, 2, ""}, // the margin level of a sheet without margins
        {5, 3, "*"},
        {6, 0, "20"},
        {6, 1, "*"},
        {7, 0, "high"},
        {7, 1, ""},
        {8, 0, "abc"},
        {8, 1, accented.substr(0, 180)}, // 90 characters, none split
        {9, 0, std::string(89, 'x') + "\xC2\xBD"},
        {9, 1, std::string(90, 'y')},
        {9, 2, ""},
    };
    for (const Text_Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.position) + "," + std::to_string(c.row));
        int result = -1;
        EXPECT_EQ(Text(c.position, c.row, &result), c.expected);
        // Missing, empty and margin cells all count as read; 0 is kept for cells that do not
        // exist.
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(dated->date_format, 2); // the options' default was taken
    // The cell read as empty above still has a text to point at.
    EXPECT_NE(Get_Row_Pointer(long_text, 2)->value.text, nullptr);

    // The same cell, holding level 4 of three, now takes the sheet's margin name instead of an
    // empty text.
    sheet->has_margins = 1;
    std::strcpy(sheet->margin_name, "Total");
    EXPECT_EQ(Text(5, 2), "Total");
}

TEST_F(Cell_Text, RefusedCells)
{
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "v", 2, {1, 2});
    ASSERT_NE(column, nullptr);
    int result = -1;
    // Each case is just outside the sheet: one past the only column, one past the last of two
    // rows, and a negative row and position.
    const Text_Case cases[] = {{2, 0, ""}, {1, 2, ""}, {1, -1, ""}, {-1, 0, ""}};
    for (const Text_Case& c : cases)
    {
        EXPECT_EQ(Text(c.position, c.row, &result), "");
        EXPECT_EQ(result, 0);
    }
    std::string out = "unchanged";
    EXPECT_EQ(Get_Cell_Text(nullptr, 1, 0, &out), 0);
    EXPECT_EQ(out, "");
    // The column still has its two nodes, so this refusal comes from the sheet's row count.
    sheet->row_count = 0;
    EXPECT_EQ(Text(1, 0, &result), "");
    EXPECT_EQ(result, 0);
}

// A column of a symmetric matrix starts at the diagonal, so the second column's first value
// belongs to row 1: rows 1 and 2 give 22 and 32. A cell above the diagonal is a valid cell with an
// empty text and a missing number, not a refused one.
TEST_F(Cell_Text, LowerTriangleColumns)
{
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* first = Add_Column(sheet, COLUMN_SYMMETRIC, "1", 3, {11, 21, 31});
    Column* second = Add_Column(sheet, COLUMN_SYMMETRIC, "2", 2, {22, 32});
    ASSERT_TRUE(first && second);
    sheet->row_count = 3;
    int result = -1;
    EXPECT_EQ(Text(2, 0, &result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Text(2, 1), "22");
    EXPECT_EQ(Text(2, 2), "32");
    EXPECT_EQ(Get_Cell_Number(second, 0), MISSING);
    EXPECT_EQ(Get_Cell_Number(second, 2), 32);
    EXPECT_EQ(Get_Cell_Number(first, 2), 31);
}

TEST_F(Cell_Text, NumbersOfCells)
{
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "v", 3, {2.5, MISSING});
    Column* values = Add_Column(sheet, COLUMN_FACTOR, "h", 3, {3, 0});
    Column* ordinals = Add_Column(sheet, COLUMN_FACTOR, "g", 3, {2});
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 3);
    ASSERT_TRUE(variate && values && ordinals && text);
    Give_Level_Values(values, {10, 20, 30});
    // A value other than the default shows which one a query returns: the sheet's own for its
    // columns, the default only for the null column.
    sheet->missing_value = -1e300;

    struct Number_Case
    {
        Column* column;
        int32_t row;
        double expected;
    };
    // The factor with level values gives 30 for its ordinal 3, while the one without gives the
    // ordinal itself.
    const Number_Case cases[] = {
        {variate, 0, 2.5},   {variate, 3, -1e300}, {variate, -1, -1e300}, {values, 0, 30},
        {values, 1, -1e300}, {ordinals, 0, 2},     {text, 0, -1e300},     {nullptr, 0, MISSING},
    };
    for (const Number_Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Get_Cell_Number(c.column, c.row), c.expected);
    }
    // The level table is still there, but in this mode the cell's ordinal is returned
    // untranslated.
    values->level_display = LEVELS_ORDINALS;
    EXPECT_EQ(Get_Cell_Number(values, 0), 3);
}

TEST_F(Cell_Text, LevelLabels)
{
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "k", 2);
    ASSERT_NE(factor, nullptr);
    Give_Labels(factor, {"low", "mid"});
    factor->nlevels = 3; // a third level without a label

    struct Label_Case
    {
        int32_t level;
        int expected_result;
        std::string expected;
    };
    // Level 3 exists but has no label, 4 would be the margin of a sheet that has none, and 5 is
    // out of range, so all three give 0. Level 0 succeeds with an empty text.
    const Label_Case cases[] = {
        {1, 1, "low"}, {2, 1, "mid"}, {3, 0, ""}, {4, 0, ""}, {5, 0, ""}, {0, 1, ""},
    };
    for (const Label_Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        std::string out = "unchanged";
        EXPECT_EQ(Get_Level_Label(factor, c.level, &out), c.expected_result);
        EXPECT_EQ(out, c.expected);
    }

    std::string out;
    // In a table, level 0 is named after the margin, even before the sheet is marked as having
    // margins.
    sheet->sheet_type = SHEET_TABLE;
    std::strcpy(sheet->margin_name, "All");
    EXPECT_EQ(Get_Level_Label(factor, 0, &out), 1);
    EXPECT_EQ(out, "All");
    sheet->has_margins = 1;
    EXPECT_EQ(Get_Level_Label(factor, 4, &out), 1);
    EXPECT_EQ(out, "All");

    // Shown by ordinals, a level needs no label: level 3, refused above, is now named by its
    // number.
    factor->level_display = LEVELS_ORDINALS;
    EXPECT_EQ(Get_Level_Label(factor, 3, &out), 1);
    EXPECT_EQ(out, "3");

    // A column that belongs to no sheet names its margin level plainly.
    factor->sheet = nullptr;
    EXPECT_EQ(Get_Level_Label(factor, 4, &out), 1);
    EXPECT_EQ(out, "Margin");
    factor->sheet = sheet;

    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "v", 2);
    EXPECT_EQ(Get_Level_Label(variate, 1, &out), 0);
}

// The labels read in one walk are those Get_Level_Label gives level by level: cut to their
// length, for the levels that have a label, whether labels or levels are the fewer.
TEST_F(Cell_Text, LevelLabelTextsAreTheLabelsOfEachLevel)
{
    const std::string long_label(80, 'x');
    for (const int32_t levels : {1, 2, 3, 4})
    {
        SCOPED_TRACE(levels);
        Column* factor = Add_Column(sheet, COLUMN_FACTOR, "k", 2);
        ASSERT_NE(factor, nullptr);
        // The third label is empty but present, so its level must give 1 with an empty text,
        // unlike a level that has no label at all.
        Give_Labels(factor, {"low", long_label, ""});
        factor->nlevels = levels;
        factor->level_display = LEVELS_LABELS;
        const std::vector<std::string> texts = Level_Label_Texts(factor);
        // Entry 0 is a filler so that the index is the level itself. One level gives 2 entries;
        // four levels with three labels give 4.
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(std::min(levels, 3)) + 1);
        for (int32_t level = 1; level < static_cast<int32_t>(texts.size()); ++level)
        {
            std::string expected;
            EXPECT_EQ(Get_Level_Label(factor, level, &expected), 1);
            EXPECT_EQ(texts[static_cast<std::size_t>(level)], expected) << "level " << level;
        }
        factor->level_display = LEVELS_ORDINALS;
        EXPECT_TRUE(Level_Label_Texts(factor).empty());
    }
    EXPECT_TRUE(Level_Label_Texts(Add_Column(sheet, COLUMN_VARIATE, "v", 2)).empty());
}

TEST_F(Cell_Text, ColumnRanges)
{
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "v", 4, {3, MISSING, -2, 7});
    Column* empty = Add_Column(sheet, COLUMN_VARIATE, "e", 4);
    Column* ordinals = Add_Column(sheet, COLUMN_FACTOR, "g", 4);
    Column* values = Add_Column(sheet, COLUMN_FACTOR, "h", 4);
    Column* text = Add_Column(sheet, COLUMN_TEXT, "t", 4);
    ASSERT_TRUE(variate && empty && ordinals && values && text);
    ordinals->nlevels = 3;
    Give_Level_Values(values, {40, MISSING, 15});

    struct Range_Case
    {
        Column* column;
        int expected_result;
        double smallest;
        double largest;
    };
    // A factor's range comes from its levels, not its cells: 1 to nlevels for ordinals, and the
    // smallest and largest level value otherwise. Missing values are skipped, and a column without
    // any number gives 0 with both ends missing.
    const Range_Case cases[] = {
        {variate, 1, -2, 7}, {empty, 0, MISSING, MISSING}, {ordinals, 1, 1, 3},
        {values, 1, 15, 40}, {text, 0, MISSING, MISSING},
    };
    for (const Range_Case& c : cases)
    {
        SCOPED_TRACE(c.column->name);
        double smallest = 0, largest = 0;
        EXPECT_EQ(Get_Column_Range(c.column, &smallest, &largest), c.expected_result);
        EXPECT_EQ(smallest, c.smallest);
        EXPECT_EQ(largest, c.largest);
    }
}

// Cells of a view-only sheet come from the book file's reader.
const std::vector<std::string>& Unloaded_Texts()
{
    static const std::vector<std::string> texts = {"2.5", "*", "", "03/01/1999", "x"};
    return texts;
}

// Ignores the column, so every column of the sheet shows the same texts by row. A row past the
// list gives 0 and leaves the text alone.
int Read_Test_Cell(Column*, int32_t row, std::string* text)
{
    if (row < 0 || row >= static_cast<int32_t>(Unloaded_Texts().size()))
        return 0;
    *text = Unloaded_Texts()[static_cast<std::size_t>(row)];
    return 1;
}

TEST_F(Cell_Text, ViewOnlyCellsComeFromTheReader)
{
    sheet->view_only = 1;
    // One row more than the reader has texts, so row 5 is within the sheet and only the reader can
    // refuse it.
    sheet->row_count = 6;
    Column* number = Create_Column(sheet, COLUMN_VARIATE, "n", 65);
    Column* dated = Create_Column(sheet, COLUMN_VARIATE, "d", 65);
    Column* text = Create_Column(sheet, COLUMN_TEXT, "t", 91);
    ASSERT_TRUE(number && dated && text);
    dated->format = DISPLAY_DATE;
    dated->date_format = 2;
    dated->date_base = 0;

    int result = -1;
    EXPECT_EQ(Text(1, 0, &result), ""); // no reader installed
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get_Cell_Number(number, 0), MISSING);

    Set_Unloaded_Cell_Reader(&Read_Test_Cell);
    EXPECT_EQ(Text(1, 0), "2.5");
    EXPECT_EQ(Text(1, 5, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get_Cell_Number(number, 0), 2.5);
    EXPECT_EQ(Get_Cell_Number(number, 1), MISSING);
    // The date text is turned back into a number, so the base must match the one used for the
    // expected date.
    Set_Date_Base(0);
    EXPECT_EQ(Get_Cell_Number(dated, 3), Make_Date(3, 1, 1999));

    struct Empty_Case
    {
        Column* column;
        int32_t row;
        int expected;
    };
    // In a number column both "*" and an empty text mean an empty cell; in a text column "*" is
    // ordinary text and only the empty one counts.
    const Empty_Case cases[] = {
        {number, 0, 0}, {number, 1, 1}, {number, 2, 1}, {text, 1, 0}, {text, 2, 1}, {text, 4, 0},
    };
    for (const Empty_Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Is_Empty_Cell(c.column, c.row), c.expected);
    }
}

// Under a comma-decimal locale (as the GUI toolkit may set it) cell numbers still show a point.
TEST_F(Cell_Text, IndependentOfTheProcessLocale)
{
    Column* general = Add_Column(sheet, COLUMN_VARIATE, "v", 1, {1234.5});
    Column* fixed = Add_Column(sheet, COLUMN_VARIATE, "f", 1, {0.25});
    ASSERT_TRUE(general && fixed);
    fixed->format = DISPLAY_FIXED;
    fixed->decimals = 3;
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call changes nothing, so the test can be skipped without restoring the locale.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Both texts are taken while the comma locale is active and compared only after the old one is
    // back.
    const std::string general_text = Text(1, 0);
    const std::string fixed_text = Text(2, 0);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(general_text, "1234.5");
    EXPECT_EQ(fixed_text, "0.250");
}

} // namespace

// Pasting clipboard text into cells: from the current cell, into a range (repeated), into
// selected columns and rows, the growing of the Sheet, items lost at its edges, hidden columns,
// the names line and refused items; and reading the clipboard's text.

#include "r_data_test_support.h"

#include "sheet/formats/csv/paste_text.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/records/cell_node.h"

#include <string>
#include <vector>

namespace
{

constexpr const char* LOST = "At least one paste item has been lost due to row or column limitations.";
constexpr const char* HIDDEN = "Do you want to Paste to the hidden columns in this range?";

class Paste_Text : public R_Data_Test
{
protected:
    // A vector sheet of `rows` rows and `columns` empty variates named V1, V2, ...
    Sheet* Variates(int32_t rows, int columns)
    {
        Sheet* sheet = New_Sheet();
        sheet->sheet_type = SHEET_VECTOR;
        sheet->row_count = rows;
        sheet->missing_value = DEFAULT_MISSING_VALUE;
        EXPECT_TRUE(Create_Row_Index(sheet));
        for (int j = 1; j <= columns; ++j)
            EXPECT_NE(Create_Column_With_Values(sheet, COLUMN_VARIATE, ("V" + std::to_string(j)).c_str(), rows),
                      nullptr);
        return sheet;
    }

    std::vector<double> Column_Numbers(Sheet* sheet, int position)
    {
        return Numbers_Of(Get_Column_Pointer(sheet, position));
    }

    int16_t Paste(Sheet* sheet, const std::string& text, int16_t names = 0)
    {
        shell.Set_Clipboard_Text(text);
        return Paste_Text_To_Cells(sheet, names, 0, nullptr, 0);
    }

    double m = DEFAULT_MISSING_VALUE;
};

TEST_F(Paste_Text, An_Empty_Clipboard_Text_Pastes_Nothing_And_Says_Nothing)
{
    Sheet* sheet = Variates(3, 2);
    sheet->focus_column = 1;
    EXPECT_EQ(Paste(sheet, ""), 0);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, m, m}));
}

TEST_F(Paste_Text, A_Text_Without_Separators_Goes_Down_One_Column_From_The_Current_Cell)
{
    Sheet* sheet = Variates(5, 2);
    sheet->focus_column = 2;
    sheet->focus_row = 1;
    EXPECT_EQ(Paste(sheet, "1.5\n2\n3\n"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, m, m, m, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, 1.5, 2, 3, m}));
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(sheet->focus_row, 1);
    EXPECT_EQ(sheet->focus_column, 2);
}

TEST_F(Paste_Text, A_Range_Is_Filled_By_Repeating_The_Items_And_Lines)
{
    Sheet* sheet = Variates(4, 5);
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_rows[1] = 1;
    sheet->range_rows[2] = 2;
    sheet->range_columns[1] = 1;
    sheet->range_columns[2] = 4;
    EXPECT_EQ(Paste(sheet, "1\t2\t3"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, 1, 1, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, 2, 2, m}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{m, 3, 3, m}));
    EXPECT_EQ(Column_Numbers(sheet, 4), (std::vector<double>{m, 1, 1, m}));
    EXPECT_EQ(Column_Numbers(sheet, 5), (std::vector<double>{m, m, m, m}));
    EXPECT_TRUE(shell.messages.empty());
    // No hidden column, no question.
    EXPECT_TRUE(shell.questions.empty());

    // Lines start again from the first when the range is longer; extra items and lines of a
    // range are not lost.
    sheet->range_rows[1] = 0;
    sheet->range_rows[2] = 3;
    sheet->range_columns[2] = 1;
    EXPECT_EQ(Paste(sheet, "7 8\n9\n"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{7, 9, 7, 9}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, 2, 2, m}));
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Paste_Text, Items_Past_The_End_Are_Lost_With_One_Warning_Without_Auto_Extend)
{
    Get_Spreadsheet_Options()->auto_extend_paste = 0;
    Sheet* sheet = Variates(100, 1);
    sheet->focus_column = 1;
    sheet->focus_row = 95;
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += std::to_string(i) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(Paste(sheet, text), 1);
    EXPECT_EQ(sheet->row_count, 100);
    EXPECT_EQ(sheet->column_count, 1);
    const std::vector<double> values = Column_Numbers(sheet, 1);
    EXPECT_EQ(std::vector<double>(values.begin() + 94, values.end()), (std::vector<double>{m, 1, 2, 3, 4, 5}));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, LOST);
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_WARNING);
}

TEST_F(Paste_Text, With_Auto_Extend_The_Sheet_Grows_By_Rows_And_Columns)
{
    Sheet* sheet = Variates(2, 1);
    sheet->focus_column = 1;
    sheet->focus_row = 1;
    EXPECT_EQ(Paste(sheet, "1\t2\t3\n4\t5\t6\n7\n"), 1);
    EXPECT_EQ(sheet->row_count, 4);
    ASSERT_EQ(sheet->column_count, 3);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, 1, 4, 7}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, 2, 5, m}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{m, 3, 6, m}));
    EXPECT_EQ(Get_Column_Pointer(sheet, 3)->column_type, COLUMN_VARIATE);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Paste_Text, Selected_Columns_And_Rows_Take_The_Lines)
{
    Sheet* sheet = Variates(4, 3);
    sheet->selection_mode = SELECT_COLUMNS;
    Get_Column_Pointer(sheet, 1)->selected = 1;
    Get_Column_Pointer(sheet, 3)->selected = 1;
    EXPECT_EQ(Paste(sheet, "1,2\n3,4\n"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{1, 3, m, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, m, m, m}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{2, 4, m, m}));

    Sheet* rows = Variates(5, 2);
    rows->selection_mode = SELECT_ROWS;
    Get_Row_Record(rows, 1)->selected = 1;
    Get_Row_Record(rows, 3)->selected = 1;
    EXPECT_EQ(Paste(rows, "5;6\n7;8\n"), 1);
    EXPECT_EQ(Column_Numbers(rows, 1), (std::vector<double>{m, 5, m, 7, m}));
    EXPECT_EQ(Column_Numbers(rows, 2), (std::vector<double>{m, 6, m, 8, m}));
    EXPECT_TRUE(shell.messages.empty());
}

// The set's cells take the items in the set's order, line after line and from the first line
// again, whatever the current cell; cells outside the set keep their values.
TEST_F(Paste_Text, The_Cell_Set_Takes_The_Items_In_Its_Order_And_Starts_The_Text_Again)
{
    Sheet* sheet = Variates(4, 3);
    sheet->focus_column = 3;
    sheet->focus_row = 3;
    for (const auto& [position, row] : std::vector<std::pair<int, int32_t>>{{2, 3}, {1, 0}, {3, 1}, {1, 2}})
        ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(sheet, position), row), 1);
    EXPECT_EQ(Paste(sheet, "1\t2\n3\n"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{2, m, 1, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, m, m, 1}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{m, 3, m, m}));
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(sheet->focus_row, 3);
    EXPECT_EQ(sheet->focus_column, 2);

    // A hidden column of the set is asked about; No leaves its cells alone and keeps the others
    // on their own rows.
    Sheet* other = Variates(3, 2);
    for (const auto& [position, row] : std::vector<std::pair<int, int32_t>>{{1, 0}, {2, 1}, {1, 2}})
        ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(other, position), row), 1);
    Get_Column_Pointer(other, 2)->hidden = 1;
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Paste(other, "7\t8\n"), 1);
    EXPECT_EQ(Column_Numbers(other, 1), (std::vector<double>{7, m, 8}));
    EXPECT_EQ(Column_Numbers(other, 2), (std::vector<double>{m, m, m}));
    ASSERT_FALSE(shell.questions.empty());
    EXPECT_EQ(shell.questions.front(), HIDDEN);
}

TEST_F(Paste_Text, Hidden_Columns_Of_A_Range_Are_Asked_About)
{
    Sheet* sheet = Variates(2, 3);
    Get_Column_Pointer(sheet, 2)->hidden = 1;
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_rows[1] = 0;
    sheet->range_rows[2] = 0;
    sheet->range_columns[1] = 1;
    sheet->range_columns[2] = 3;

    shell.answers = {ANSWER_CANCEL};
    EXPECT_EQ(Paste(sheet, "1\t2\t3"), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], HIDDEN);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, m}));

    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Paste(sheet, "1\t2\t3"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{1, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{m, m}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{2, m}));

    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Paste(sheet, "4\t5\t6"), 1);
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{5, m}));
    EXPECT_EQ(shell.questions.size(), 3u);
}

TEST_F(Paste_Text, A_Names_Line_Renames_And_Stars_Empty_Cells)
{
    Sheet* sheet = Variates(2, 2);
    sheet->focus_column = 1;
    Get_Column_Pointer(sheet, 1)->value_first->value.number = 9;
    EXPECT_EQ(Paste(sheet, "Yield:2\tPlot#\n*\t4\n", 1), 1);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 1)->name, "Yield");
    EXPECT_EQ(Get_Column_Pointer(sheet, 1)->decimals, 2);
    EXPECT_STREQ(Get_Column_Pointer(sheet, 2)->name, "Plot");
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{m, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{4, m}));
}

TEST_F(Paste_Text, Refused_Items_Are_Listed_For_The_Summary)
{
    Sheet* sheet = Variates(2, 1);
    sheet->focus_column = 1;
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Paste(sheet, "1\nabc\n"), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], " Bad cell data at: R2C1\n\nDo you want a summary of errors in the Output Window?");
    EXPECT_EQ(Column_Numbers(sheet, 1)[0], 1);
}

TEST_F(Paste_Text, Reading_The_Clipboard_Text_And_Its_Failures)
{
    std::string text;
    int32_t length = 0;
    shell.Set_Clipboard_Text("a\tb\n");
    EXPECT_EQ(Read_Clipboard_Text(&text, &length), 1);
    EXPECT_EQ(text, "a\tb\n");
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Read_Clipboard_Text(nullptr, nullptr), 1);

    struct Case
    {
        bool opens;
        bool has_text;
        bool closes;
        const char* message;
    };
    const Case cases[] = {
        {false, true, true, "Paste error: Cannot open clipboard for read."},
        {true, false, true, "Paste error: Cannot read clipboard (invalid format?)."},
        {true, true, false, "Paste error: Cannot close Clipboard."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        shell.messages.clear();
        shell.clipboard.clear();
        if (c.has_text)
            shell.Set_Clipboard_Text("x");
        shell.clipboard_opens = c.opens;
        shell.clipboard_closes = c.closes;
        text = "kept";
        EXPECT_EQ(Read_Clipboard_Text(&text, nullptr), 0);
        EXPECT_EQ(text, "kept");
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, c.message);
    }
}

} // namespace

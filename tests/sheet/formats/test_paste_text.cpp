// Pasting clipboard text into cells: from the current cell, into a range (repeated), into
// selected columns and rows, the growing of the Sheet, items lost at its edges, hidden columns,
// the names line and refused items; and reading the clipboard's text.

#include "format_test_support.h"
#include "sheet/formats/csv/paste_text.h"
#include "sheet/model/cells/cell_edit_selection.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_restore.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* LOST = "At least one paste item has been lost due to row or column limitations.";
constexpr const char* HIDDEN = "Do you want to Paste to the hidden columns in this range?";
constexpr const char* QUOTED =
    "Items in the text for the new spreadsheet look as if they are quoted\nDo you want to "
    "use the quotes to demark text items?";

// The cells a paste redraws one by one, as places of the rows on screen (the sheet's first
// rows) and column positions.
class Cell_Redraws : public Sheet_Grid
{
public:
    std::vector<std::pair<int32_t, int32_t>> cells;
    void Redraw_Cell(Sheet*, int32_t place, int32_t position) override
    {
        cells.emplace_back(place, position);
    }

    // Puts the sheet's first `rows` rows on screen.
    void Show_Rows(Sheet* sheet, int32_t rows)
    {
        m_rows.clear();
        for (int32_t row = 0; row < rows && row < sheet->row_count; ++row)
            m_rows.push_back(row);
        sheet->grid_list = sheet; // any non-null object stands for the list
        sheet->grid_rows = m_rows.data();
        sheet->grid_row_count = static_cast<int32_t>(m_rows.size());
    }

private:
    std::vector<int32_t> m_rows;
};

class Paste_Text : public Format_Test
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
            EXPECT_NE(
                Create_Column_With_Values(sheet, COLUMN_VARIATE, ("V" + std::to_string(j)).c_str(), rows),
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

    // A table sheet: one factor "Site" of `levels` levels per row and, with margins, a margin
    // row after them; `ways` 2 gives body columns "1", "2" and with margins the margin column.
    Sheet* Table(int32_t ways, int32_t levels, bool margins, Sheet* sheet = nullptr)
    {
        if (!sheet)
            sheet = New_Sheet();
        const int32_t rows = levels + (margins ? 1 : 0);
        sheet->sheet_type = SHEET_TABLE;
        sheet->table_ways = ways;
        sheet->row_count = rows;
        sheet->missing_value = DEFAULT_MISSING_VALUE;
        EXPECT_TRUE(Create_Row_Index(sheet));
        std::vector<double> codes;
        for (int32_t level = 1; level <= rows; ++level)
            codes.push_back(level);
        Add_Column(sheet, COLUMN_FACTOR, "Site", rows, codes)->nlevels = levels;
        sheet->label_column_count = 2;
        Add_Column(sheet, COLUMN_TABLE_BODY, "1", rows);
        if (ways >= 2)
            Add_Column(sheet, COLUMN_TABLE_BODY, "2", rows);
        if (margins)
        {
            sheet->has_margins = 1;
            if (ways >= 2)
                Add_Column(sheet, COLUMN_MARGIN, "Margin", rows);
        }
        return sheet;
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

// One item pasted while the current cell's editor had a text selection replaces the selected
// characters (editor positions: "ü" is one); a caret, two items or two lines paste as usual.
TEST_F(Paste_Text, One_Item_Replaces_The_Selected_Characters_Of_The_Current_Cell)
{
    struct Case
    {
        const char* name;
        int32_t type;
        const char* before;
        int32_t start, end;
        const char* pasted;
        const char* after;
    };
    const std::string long_text = std::string(120, 'x') + "END";
    const std::string long_after = "y" + std::string(119, 'x') + "END";
    const Case cases[] = {
        {"text", COLUMN_TEXT, "Alphabet", 1, 4, "ZZ", "AZZabet"},
        {"reversed selection", COLUMN_TEXT, "Alphabet", 4, 1, "ZZ", "AZZabet"},
        {"after a two-byte character", COLUMN_TEXT, "Müller", 2, 4, "-", "Mü-er"},
        {"number", COLUMN_VARIATE, "12345", 1, 3, "9", "1945"},
        {"selection past the end", COLUMN_TEXT, "abc", 2, 40, "Z", "abZ"},
        {"a caret only", COLUMN_TEXT, "Alphabet", 3, 3, "ZZ", "ZZ"},
        {"two items", COLUMN_TEXT, "Alphabet", 1, 4, "P\tQ", "P"},
        {"two lines", COLUMN_TEXT, "Alphabet", 1, 4, "P\nQ\n", "P"},
        {"long text keeps its stored text", COLUMN_LONG_TEXT, long_text.c_str(), 0, 1, "y",
         long_after.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sheet* sheet = New_Sheet();
        sheet->sheet_type = SHEET_VECTOR;
        sheet->row_count = 3;
        sheet->missing_value = DEFAULT_MISSING_VALUE;
        ASSERT_TRUE(Create_Row_Index(sheet));
        Column* column = Create_Column_With_Values(sheet, c.type, "C", 3);
        ASSERT_NE(column, nullptr);
        ASSERT_NE(Enter_Cell_Text(column, 1, c.before, 0), 0);
        sheet->focus_column = 1;
        sheet->focus_row = 1;
        Set_Cell_Edit_Selection(c.start, c.end);
        EXPECT_EQ(Paste(sheet, c.pasted), 1);
        std::string text;
        if (c.type == COLUMN_LONG_TEXT)
            text = Get_Row_Pointer(column, 1)->value.text;
        else
            Get_Cell_Text(sheet, 1, 1, &text);
        EXPECT_EQ(text, c.after);
        Set_Cell_Edit_Selection(0, 0);
    }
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
    EXPECT_EQ(std::vector<double>(values.begin() + 94, values.end()),
              (std::vector<double>{m, 1, 2, 3, 4, 5}));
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

// Outside a range the question waits for a hidden column that an item reaches, and is asked
// once for the whole paste; No sends the items on to the columns shown.
TEST_F(Paste_Text, A_Hidden_Column_Outside_A_Range_Asks_When_An_Item_Reaches_It)
{
    Get_Spreadsheet_Options()->auto_extend_paste = 0;
    Sheet* sheet = Variates(3, 4);
    Get_Column_Pointer(sheet, 4)->hidden = 1;
    sheet->focus_column = 1;
    EXPECT_EQ(Paste(sheet, "1\t2\n3\t4\n"), 1);
    EXPECT_TRUE(shell.questions.empty()) << "no item reached the hidden column";
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{2, 4, m}));

    Get_Column_Pointer(sheet, 2)->hidden = 1;
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Paste(sheet, "5\t6\n7\t8\n"), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0], HIDDEN);
    EXPECT_EQ(Column_Numbers(sheet, 1), (std::vector<double>{5, 7, m}));
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{2, 4, m}));
    EXPECT_EQ(Column_Numbers(sheet, 3), (std::vector<double>{6, 8, m}));

    // Yes: the hidden columns take their items; asked once for every line.
    shell.questions.clear();
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Paste(sheet, "1\t2\t3\t4\n5\t6\t7\t8\n"), 1);
    EXPECT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(Column_Numbers(sheet, 2), (std::vector<double>{2, 6, m}));
    EXPECT_EQ(Column_Numbers(sheet, 4), (std::vector<double>{4, 8, m}));
    EXPECT_TRUE(shell.messages.empty());
}

// The quote question waits for an item that begins with a quote character and is asked once;
// a quote inside an item asks nothing.
TEST_F(Paste_Text, The_Quote_Question_Comes_At_The_First_Quoted_Item)
{
    struct Case
    {
        const char* text;
        int answer; // 0: no question expected
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const Case cases[] = {
        {"5\"\tx\n6'\ty\n", 0, {"5\"", "6'"}, {"x", "y"}},
        {"a\t\"b c\"\n\"d\"\t'e'\n", ANSWER_YES, {"a", "d"}, {"b c", "e"}},
        {"a\t\"b c\"\n\"d\"\t'e'\n", ANSWER_NO, {"a", "\"d\""}, {"\"b c\"", "'e'"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        shell.questions.clear();
        shell.answers.clear();
        if (c.answer)
            shell.answers = {c.answer};
        Sheet* sheet = Variates(2, 0);
        Add_Texts(sheet, "T1", {"", ""});
        Add_Texts(sheet, "T2", {"", ""});
        sheet->focus_column = 1;
        EXPECT_EQ(Paste(sheet, c.text), 1);
        EXPECT_EQ(shell.questions.size(), c.answer ? 1u : 0u);
        if (c.answer && !shell.questions.empty())
        {
            EXPECT_EQ(shell.questions[0], QUOTED);
        }
        EXPECT_EQ(Texts_Of(Get_Column_Pointer(sheet, 1)), c.first);
        EXPECT_EQ(Texts_Of(Get_Column_Pointer(sheet, 2)), c.second);
    }
}

// A small Sheet has each cell on screen redrawn as it is filled and no redraw of the whole
// grid; a larger one (more than 1,000 cells in its first 50 rows) one redraw at the end.
TEST_F(Paste_Text, A_Small_Sheet_Is_Redrawn_Cell_By_Cell_A_Larger_One_Once)
{
    Get_Spreadsheet_Options()->auto_extend_paste = 0;
    Cell_Redraws grid;
    Set_Sheet_Grid(&grid);
    Sheet* small = Variates(60, 20); // 50 x 20 = 1,000 cells
    grid.Show_Rows(small, 2);
    small->focus_column = 2;
    EXPECT_EQ(Paste(small, "1\t2\n3\t4\n5\t6\n"), 1);
    EXPECT_EQ(grid.cells, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, 3}, {1, 2}, {1, 3}}))
        << "the third line's row is not on screen";
    EXPECT_EQ(shell.grid_redraws, 0);

    grid.cells.clear();
    Sheet* large = Variates(60, 21);
    grid.Show_Rows(large, 2);
    large->focus_column = 1;
    EXPECT_EQ(Paste(large, "1\t2\n"), 1);
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_EQ(shell.grid_redraws, 1);

    // A small Sheet that grew is redrawn whole, so the grid knows its new rows.
    Get_Spreadsheet_Options()->auto_extend_paste = 1;
    Sheet* grown = Variates(2, 1);
    grid.Show_Rows(grown, 2);
    grown->focus_column = 1;
    EXPECT_EQ(Paste(grown, "1\n2\n3\n"), 1);
    EXPECT_EQ(grown->row_count, 3);
    EXPECT_EQ(shell.grid_redraws, 2);
    Set_Sheet_Grid(nullptr);
}

// A table of more than two classifying factors grows only while it holds tables in columns.
TEST_F(Paste_Text, A_Table_Of_More_Than_Two_Ways_Grows_Only_As_Tables_In_Columns)
{
    for (const int16_t in_columns : {0, 1})
    {
        SCOPED_TRACE(in_columns);
        shell.messages.clear();
        Sheet* sheet = Table(3, 2, false);
        sheet->tables_in_columns = in_columns;
        sheet->focus_column = 2;
        sheet->focus_row = 1;
        EXPECT_EQ(Paste(sheet, "1\t2\t3\n4\t5\t6\n"), 1);
        EXPECT_EQ(sheet->row_count, in_columns ? 3 : 2);
        EXPECT_EQ(sheet->column_count, in_columns ? 4 : 3);
        EXPECT_EQ(Column_Numbers(sheet, 2)[1], 1);
        EXPECT_EQ(shell.messages.size(), in_columns ? 0u : 1u);
    }
}

// The margin row's factor cell names the margins: with one factor the label alone, with two
// the margin column too, undone with the paste.
TEST_F(Paste_Text, The_Margin_Row_Of_A_Table_Takes_The_Margin_Label)
{
    Sheet* one = Table(1, 2, true);
    one->focus_column = 1;
    one->focus_row = 0;
    EXPECT_EQ(Paste(one, "x\t1\ny\t2\nTotal\t3\n"), 1);
    EXPECT_STREQ(one->margin_name, "Total");
    EXPECT_EQ(Column_Numbers(one, 1), (std::vector<double>{1, 2, 3})) << "the factor keeps its levels";
    EXPECT_EQ(Column_Numbers(one, 2), (std::vector<double>{1, 2, 3}));

    Sheet* two = Table(2, 2, true, New_Window_Sheet());
    Column* margin = two->last_column;
    ASSERT_EQ(margin->column_type, COLUMN_MARGIN);
    two->focus_column = 1;
    two->focus_row = 2;
    EXPECT_EQ(Paste(two, "Sum\t4\t5\t9"), 1);
    EXPECT_STREQ(margin->name, "Sum");
    EXPECT_STREQ(two->margin_name, "Sum");
    EXPECT_EQ(Column_Numbers(two, 2)[2], 4);
    const Undo_Entry* rename = nullptr;
    for (int32_t i = 0; i < two->undo_size; ++i)
        if (two->undo_ring[i].action == UNDO_ATTRIBUTES && two->undo_ring[i].subject.column == margin)
            rename = &two->undo_ring[i];
    ASSERT_NE(rename, nullptr) << "the rename of the margin column is undone with the paste";
    EXPECT_EQ(Restore_Undo_Entry(two, *rename), 1);
    EXPECT_STREQ(margin->name, "Margin");
    EXPECT_STREQ(two->margin_name, "Margin");

    // Not in a table of three factors, nor on another row.
    Sheet* three = Table(3, 2, true);
    three->focus_column = 1;
    three->focus_row = 2;
    EXPECT_EQ(Paste(three, "Sum"), 1);
    EXPECT_STREQ(three->margin_name, "Margin");
    two->focus_row = 0;
    EXPECT_EQ(Paste(two, "Other"), 1);
    EXPECT_STREQ(two->margin_name, "Margin");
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
    EXPECT_EQ(shell.questions[0],
              " Bad cell data at: R2C1\n\nDo you want a summary of errors in the Output Window?");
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

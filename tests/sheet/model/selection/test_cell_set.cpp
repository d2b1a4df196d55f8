/*
 * Toggles single cells in and out of a sheet's cell set, turns column, row and range selections
 * into that set, and clears selections. Questions the model asks take their answers from
 * shell.answers and are recorded in shell.questions, so a test can check both the wording and the
 * effect. The set is read back either in stored order through Set_Cells or by look-ups through
 * Is_In_Cell_Set. A separate parameterised group checks when a cell's display text gives way to
 * its stored number with more digits.
 */
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/full_precision_text.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/selection_test_support.h"

#include <cstring>

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Adds nothing to Selection_Test; it names the suite and serves as the base of the parameterised
// question tests.
class Cell_Set_Test : public Selection_Test
{
};

TEST_F(Cell_Set_Test, TogglingKeepsTheOrderAndTheOnlyCellFreesTheSet)
{
    // Rows count from 0 but data columns from position 1, since position 0 is the row-label
    // column. The pairs in these tests are (position, row).
    Sheet* sheet = New_Selection_Sheet(4, 3);
    Column* c1 = Get_Column_Pointer(sheet, 1);
    Column* c3 = Get_Column_Pointer(sheet, 3);
    ASSERT_EQ(Toggle_Cell_In_Set(c3, 2), 1);
    ASSERT_EQ(Toggle_Cell_In_Set(c1, 0), 1);
    ASSERT_EQ(Toggle_Cell_In_Set(c1, 3), 1);
    EXPECT_EQ(Set_Cells(sheet), (Cells{{3, 2}, {1, 0}, {1, 3}}));
    // The look-ups scan by position and then by row, so the same three cells come out sorted here,
    // while Set_Cells gives them in the order they were toggled.
    EXPECT_EQ(Cells_In_Set(sheet), (Cells{{1, 0}, {1, 3}, {3, 2}}));
    EXPECT_EQ(Toggle_Cell_In_Set(c3, 2), 1) << "a cell in the set is taken out";
    // Taking out the first entry must move the others down without changing their order.
    EXPECT_EQ(Set_Cells(sheet), (Cells{{1, 0}, {1, 3}}));
    EXPECT_EQ(Toggle_Cell_In_Set(c1, 0), 1);
    // Column 1, row 3 is still held, so the set must survive until the next toggle takes that cell
    // out.
    ASSERT_NE(sheet->cell_set, nullptr);
    EXPECT_EQ(Toggle_Cell_In_Set(c1, 3), 1);
    EXPECT_EQ(sheet->cell_set, nullptr) << "taking out the only cell frees the set";
    EXPECT_TRUE(Cells_In_Set(sheet).empty());
    // No selection was on, so even the first cell put into a set that did not exist yet raised no
    // question.
    EXPECT_TRUE(shell.questions.empty());
}

TEST_F(Cell_Set_Test, RefusedCellsAndBoundsOfTheLookUp)
{
    Sheet* sheet = New_Selection_Sheet(3, 2);
    Column* c1 = Get_Column_Pointer(sheet, 1);
    EXPECT_EQ(Toggle_Cell_In_Set(nullptr, 0), 0);
    EXPECT_EQ(Toggle_Cell_In_Set(c1, -1), 0);
    EXPECT_EQ(Toggle_Cell_In_Set(c1, 3), 0) << "a row past the sheet's rows";
    // The marker is kept so that the column can be used again; while it is 0 the toggle refuses
    // the column even for a valid row.
    const uint32_t marker = c1->marker;
    c1->marker = 0;
    EXPECT_EQ(Toggle_Cell_In_Set(c1, 0), 0) << "a column without its marker";
    c1->marker = marker;
    // Four toggles were refused by now, and none of them may leave an empty set allocated behind
    // it.
    EXPECT_EQ(sheet->cell_set, nullptr);

    // The toggle answers 1 for the row-label column although the look-up at position 0 answers 0,
    // so the return value alone does not prove that Is_In_Cell_Set will find a cell.
    ASSERT_EQ(Toggle_Cell_In_Set(sheet->first_column, 1), 1);
    EXPECT_EQ(Is_In_Cell_Set(sheet, 0, 1), 0) << "the row-label column is never in the set";
    EXPECT_EQ(Is_In_Cell_Set(nullptr, 1, 1), 0);
    ASSERT_EQ(Toggle_Cell_In_Set(c1, 2), 1);
    EXPECT_EQ(Is_In_Cell_Set(sheet, 1, 2), 1);
    // The data columns end at position 2 and the rows at 2, so this look-up and the next each go
    // one past an edge while their other coordinate matches the held cell.
    EXPECT_EQ(Is_In_Cell_Set(sheet, 3, 2), 0);
    EXPECT_EQ(Is_In_Cell_Set(sheet, 1, 3), 0);
}

TEST_F(Cell_Set_Test, TheSetGrowsPastItsFirstCapacity)
{
    Sheet* sheet = New_Selection_Sheet(50, 2);
    Column* c2 = Get_Column_Pointer(sheet, 2);
    for (int32_t row = 0; row < 50; ++row)
        ASSERT_EQ(Toggle_Cell_In_Set(c2, row), 1);
    ASSERT_NE(sheet->cell_set, nullptr);
    // The remaining ten cells fit in the second block of 40, so the capacity stays at 80 while the
    // count reaches 50.
    EXPECT_EQ(sheet->cell_set->capacity, 80) << "40, then grown by 40 when the 40th cell came";
    EXPECT_EQ(Cell_Set_Count(sheet), 50);
    // Looking up every row shows that the cells stored before the growth were carried over.
    for (int32_t row = 0; row < 50; ++row)
        EXPECT_EQ(Is_In_Cell_Set(sheet, 2, row), 1) << row;
}

// A first cell toggled while a selection is on: the question of its mode, then what each answer
// does.
struct Question_Case
{
    // The selection mode that is on when the first cell is toggled.
    int32_t mode;
    // The only answer queued in the shell, so a second question would have none prepared.
    int answer;
    // The exact wording expected; it depends on the mode and not on the answer.
    const char* question;
};

class Cell_Set_Question : public Cell_Set_Test, public ::testing::WithParamInterface<Question_Case>
{
};

// The toggled cell, column 3 at row 0, lies outside each of the three selections. The resulting
// set therefore tells apart a converted selection, the lone toggled cell and no change at all.
TEST_P(Cell_Set_Question, AsksByModeAndFollowsTheAnswer)
{
    const Question_Case& c = GetParam();
    Sheet* sheet = New_Selection_Sheet(4, 3);
    Column* c2 = Get_Column_Pointer(sheet, 2);
    Column* c3 = Get_Column_Pointer(sheet, 3);
    Cells selected; // what the selection holds, in the order the conversion adds it
    if (c.mode == SELECT_COLUMNS)
    {
        c2->selected = 1;
        sheet->selection_mode = SELECT_COLUMNS;
        // A selected column gives its cells from the top row down.
        selected = {{2, 0}, {2, 1}, {2, 2}, {2, 3}};
    }
    else if (c.mode == SELECT_ROWS)
    {
        Get_Row_Record(sheet, 1)->selected = 1;
        sheet->selection_mode = SELECT_ROWS;
        // A selected row gives one cell for each data column; the row-label column at position 0
        // is left out.
        selected = {{1, 1}, {2, 1}, {3, 1}};
    }
    else
    {
        // Rows come first in the arguments: rows 2 to 3 and columns 1 to 2. The conversion goes
        // along each row before the next, so (1, 2) and (2, 2) come before (1, 3).
        Select_Range(sheet, 2, 3, 1, 2);
        selected = {{1, 2}, {2, 2}, {1, 3}, {2, 3}};
    }
    shell.answers = {c.answer};

    const int result = Toggle_Cell_In_Set(c3, 0);
    // Comparing the whole list also proves that the question was asked only once, even where the
    // conversion adds several cells.
    ASSERT_EQ(shell.questions, std::vector<std::string>{c.question});
    if (c.answer == ANSWER_CANCEL)
    {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(sheet->cell_set, nullptr);
        EXPECT_EQ(sheet->selection_mode, c.mode) << "Cancel changes nothing";
        // Only the mark that this mode set can be checked; for the other modes the expression
        // compares 1 with 1.
        EXPECT_EQ(c.mode == SELECT_COLUMNS ? c2->selected : 1, 1);
        EXPECT_EQ(c.mode == SELECT_ROWS ? Get_Row_Record(sheet, 1)->selected : 1, 1);
        return;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(c2->selected, 0);
    EXPECT_EQ(Get_Row_Record(sheet, 1)->selected, 0);
    // A first row of -1 means that no range is left. In the range cases it was 2 before the
    // toggle.
    EXPECT_EQ(sheet->range_rows[1], -1);
    if (c.answer == ANSWER_NO)
        EXPECT_EQ(Set_Cells(sheet), (Cells{{3, 0}})) << "No leaves only the toggled cell";
    else
        EXPECT_EQ(Set_Cells(sheet), selected) << "Yes converts the selection; the cell itself is not toggled";
}

// The question text is repeated for each answer of a mode, because the model has to ask before it
// knows the answer.
INSTANTIATE_TEST_SUITE_P(
    Modes, Cell_Set_Question,
    ::testing::Values(
        Question_Case{SELECT_COLUMNS, ANSWER_NO, "Make cells in selection columns the cell selection?"},
        Question_Case{SELECT_COLUMNS, ANSWER_CANCEL, "Make cells in selection columns the cell selection?"},
        Question_Case{SELECT_COLUMNS, ANSWER_YES, "Make cells in selection columns the cell selection?"},
        Question_Case{SELECT_ROWS, ANSWER_NO, "Make cells in selected rows the cell selection?"},
        Question_Case{SELECT_ROWS, ANSWER_YES, "Make cells in selected rows the cell selection?"},
        Question_Case{SELECT_CELL_RANGE, ANSWER_CANCEL, "Make cells in selected range the cell selection?"},
        Question_Case{SELECT_CELL_RANGE, ANSWER_YES, "Make cells in selected range the cell selection?"}));

TEST_F(Cell_Set_Test, ConvertingLeavesHiddenRestrictedRowsOut)
{
    Sheet* sheet = New_Selection_Sheet(5, 2);
    // With five rows, hiding rows 1 and 3 leaves rows 0, 2 and 4 for the conversions below.
    Restrict(sheet, {1, 3});
    ASSERT_TRUE(sheet->restriction_active);
    ASSERT_EQ(sheet->show_restricted, 0);
    // The hidden rows are marked as well, so it is the conversion that has to skip them, not the
    // marking.
    for (int32_t row = 0; row < 5; ++row)
        Get_Row_Record(sheet, row)->selected = 1;
    sheet->selection_mode = SELECT_ROWS;
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_EQ(Set_Cells(sheet), (Cells{{1, 0}, {2, 0}, {1, 2}, {2, 2}, {1, 4}, {2, 4}}));
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(Count_Selected_Rows(sheet, 10), 0);

    // The set has to go before the next conversion, which would otherwise toggle out the cells
    // that both selections share, such as column 2 at row 0.
    Clear_Cell_Set(sheet);
    Get_Column_Pointer(sheet, 2)->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_EQ(Set_Cells(sheet), (Cells{{2, 0}, {2, 2}, {2, 4}}));

    // Shown restricted rows are converted like the others.
    Clear_Cell_Set(sheet);
    sheet->show_restricted = 1;
    // Rows 0 to 2 of column 1 include restricted row 1, which now counts because show_restricted
    // is on.
    Select_Range(sheet, 0, 2, 1, 1);
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_EQ(Set_Cells(sheet), (Cells{{1, 0}, {1, 1}, {1, 2}}));
}

TEST_F(Cell_Set_Test, ConvertingARangeTogglesTheCellsTheSetHeldAlready)
{
    Sheet* sheet = New_Selection_Sheet(3, 2);
    ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(sheet, 1), 0), 1);
    Select_Range(sheet, 0, 1, 1, 2);
    // The set starts with (1, 0), the first cell of the range, so that cell is toggled out and the
    // set runs empty. Then (2, 0), (1, 1) and (2, 1) are added. A user's toggle into an empty set
    // during a selection would ask a question, but the conversion must not.
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_TRUE(shell.questions.empty()) << "the set running empty half way asks nothing";
    EXPECT_EQ(Set_Cells(sheet), (Cells{{2, 0}, {1, 1}, {2, 1}})) << "the cell held before is toggled out";

    // A range of exactly the cells held empties the set, which then goes.
    Select_Range(sheet, 0, 1, 2, 2);
    // This takes (1, 1) out and leaves (2, 0) and (2, 1), exactly the cells of the range.
    Toggle_Cell_In_Set(Get_Column_Pointer(sheet, 1), 1);
    // The range is set again so that the conversion does not depend on what the toggle did to the
    // selection.
    Select_Range(sheet, 0, 1, 2, 2);
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_EQ(sheet->cell_set, nullptr);
}

TEST_F(Cell_Set_Test, WithoutASelectionTheFocusCellIsConverted)
{
    Sheet* sheet = New_Selection_Sheet(3, 2);
    sheet->focus_column = 2;
    sheet->focus_row = 1;
    // The mode was not set by this test, so the conversion falls back on the focus column and row
    // and still reports success.
    ASSERT_EQ(Selection_To_Cell_Set(sheet), 1);
    EXPECT_EQ(Set_Cells(sheet), (Cells{{2, 1}}));
    // Clearing an existing set answers 1 and redraws the grid once; with no set to clear the
    // answer is 0.
    const int redraws = shell.grid_redraws;
    EXPECT_EQ(Clear_Cell_Set(sheet), 1);
    EXPECT_EQ(shell.grid_redraws, redraws + 1);
    EXPECT_EQ(Clear_Cell_Set(sheet), 0) << "there is none left";
}

TEST_F(Cell_Set_Test, ClearSelectionEndsEveryKindOnlyWithAWindow)
{
    Sheet* sheet = New_Selection_Sheet(4, 3);
    Column* c2 = Get_Column_Pointer(sheet, 2);
    // A cell set, a column mark, a row mark and an anchor are put on together, so that one call
    // has to end them all whatever the current mode says.
    ASSERT_EQ(Toggle_Cell_In_Set(c2, 0), 1);
    c2->selected = 1;
    Get_Row_Record(sheet, 2)->selected = 1;
    sheet->selection_mode = SELECT_COLUMNS;
    sheet->column_anchor = 2;
    shell.grid_attributes[c2] = GRID_ROW_SELECTED;

    // The window pointer is kept so that the same state can be tried first without a window and
    // then with it.
    void* window = sheet->window;
    sheet->window = nullptr;
    const int changes = grid.attribute_changes;
    Clear_Selection(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_COLUMNS) << "nothing at all happens without a window";
    EXPECT_EQ(c2->selected, 1);
    EXPECT_EQ(Get_Row_Record(sheet, 2)->selected, 1);
    EXPECT_EQ(sheet->column_anchor, 2);
    EXPECT_EQ(Cell_Set_Count(sheet), 1);
    EXPECT_EQ(shell.grid_attributes[c2], GRID_ROW_SELECTED);
    // The counter shows that the grid was not written to at all, which comparing the bits alone
    // could not prove.
    EXPECT_EQ(grid.attribute_changes, changes);
    EXPECT_TRUE(shell.menu_items.empty());

    sheet->window = window;
    Clear_Selection(sheet);
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(c2->selected, 0);
    EXPECT_EQ(Get_Row_Record(sheet, 2)->selected, 0);
    EXPECT_EQ(sheet->column_anchor, -1);
    EXPECT_EQ(sheet->row_anchor, -1);
    EXPECT_EQ(sheet->cell_set, nullptr);
    EXPECT_EQ(shell.grid_attributes[c2], 0u) << "the grid column loses its selected bit";
    // Exactly one menu change is expected, switching the selection item off; the call without a
    // window recorded none.
    EXPECT_EQ(shell.menu_items, (std::vector<std::pair<int32_t, bool>>{{SELECTION_MENU_ITEM, false}}));
}

TEST_F(Cell_Set_Test, ARowSelectionEndsOnScreenAndInEveryRow)
{
    Sheet* sheet = New_Selection_Sheet(6, 1);
    for (int32_t row : {1, 4})
        Get_Row_Record(sheet, row)->selected = 1;
    sheet->selection_mode = SELECT_ROWS;
    sheet->row_anchor = 1;
    grid.row_bits[1] = GRID_ROW_SELECTED; // the grid holds rows 0 to 2; row 4 is off screen
    Clear_Row_Selection(sheet);
    EXPECT_TRUE(grid.row_bits.empty());
    EXPECT_EQ(Get_Row_Record(sheet, 4)->selected, 0) << "rows off screen lose their marks too";
    EXPECT_EQ(sheet->selection_mode, SELECT_NONE);
    EXPECT_EQ(sheet->row_anchor, -1);
    EXPECT_TRUE(grid.Called("multi-row"));
}

TEST_F(Cell_Set_Test, DeletingAColumnTakesItsCellsOutOfTheSet)
{
    Sheet* sheet = New_Selection_Sheet(3, 3);
    ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(sheet, 2), 0), 1);
    ASSERT_EQ(Toggle_Cell_In_Set(Get_Column_Pointer(sheet, 3), 1), 1);
    ASSERT_EQ(Delete_Column(Get_Column_Pointer(sheet, 2), 0, 0, 0), 1);
    // Set_Cells reads the position from the stored column, so a cell toggled at position 3 is
    // reported at 2 after the deletion without having been toggled again.
    EXPECT_EQ(Set_Cells(sheet), (Cells{{2, 1}})) << "the third column moved to position 2";
    EXPECT_EQ(Is_In_Cell_Set(sheet, 2, 1), 1);
    // The column now at position 2 owns the last cell of the set, so deleting it must also free
    // the set.
    ASSERT_EQ(Delete_Column(Get_Column_Pointer(sheet, 2), 0, 0, 0), 1);
    EXPECT_EQ(sheet->cell_set, nullptr);
}

using case_names::operator<<;

// Full-precision texts: a column kind, a stored value and its display text, and the text that
// leaves the program.
struct Precision_Case
{
    // Names the test once its spaces are replaced, and is printed when a case fails.
    const char* name;
    int32_t type;
    // Used only for factors, as is the list of level values that the test installs.
    int32_t level_display;
    int32_t format;
    // With 1 a date keeps its display text; with 0 it leaves as its stored number, for example
    // 45000.25.
    int paste_dates_as_text;
    // For a factor this is a level number counted from 1, not the value of that level.
    double value;
    const char* shown;
    const char* expected;
};

class Full_Precision : public Selection_Test, public ::testing::WithParamInterface<Precision_Case>
{
};

TEST_P(Full_Precision, ReplacesOnlyNumbersThatHaveMoreDigits)
{
    const Precision_Case& c = GetParam();
    Sheet* sheet = New_Rows_Sheet(2, false);
    Column* column = Add_Column(sheet, c.type, "x", 2, {c.value});
    column->format = c.format;
    if (c.type == COLUMN_FACTOR)
    {
        column->nlevels = 2;
        column->level_display = c.level_display;
        // Level 2 stands for 2/3, so a stored 2 shown as "0.67" becomes "0.666666666666667". A
        // stored 0 lies below the first level, has no value to look up and keeps its text.
        ASSERT_EQ(Install_Level_Values(column, {0.125, 2.0 / 3.0}), 1);
    }
    // The options belong to no sheet, so every case sets this one and no case inherits the value
    // of the case before it.
    Get_Spreadsheet_Options()->paste_dates_as_text = static_cast<int16_t>(c.paste_dates_as_text);
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.shown);
    // The buffer is both input and output: it arrives holding the display text and is overwritten
    // only when a fuller number replaces it.
    Full_Precision_Cell_Text(column, 0, text, sizeof text);
    EXPECT_STREQ(text, c.expected) << c.name;
}

// Numbers come out with up to 15 significant digits and no padding, so a third gains digits while
// 0.1 only loses its trailing zero. A star or an empty text stays even though 2.5 is stored behind
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Full_Precision,
    ::testing::Values(
        Precision_Case{"one tenth", COLUMN_VARIATE, 0, FORMAT_FIXED, 1, 0.1, "0.10", "0.1"},
        Precision_Case{"a third", COLUMN_VARIATE, 0, FORMAT_FIXED, 1, 1.0 / 3.0, "0.33", "0.333333333333333"},
        Precision_Case{"a star", COLUMN_VARIATE, 0, FORMAT_FIXED, 1, 2.5, "*", "*"},
        Precision_Case{"missing", COLUMN_VARIATE, 0, FORMAT_FIXED, 1, DEFAULT_MISSING_VALUE, "-", "-"},
        Precision_Case{"empty", COLUMN_VARIATE, 0, FORMAT_FIXED, 1, 2.5, "", ""},
        Precision_Case{"text column", COLUMN_TEXT, 0, FORMAT_TEXT, 1, 0, "0.10", "0.10"},
        Precision_Case{"factor of labels", COLUMN_FACTOR, LEVELS_LABELS, FORMAT_GENERAL, 1, 1, "low", "low"},
        Precision_Case{"factor of values", COLUMN_FACTOR, LEVELS_VALUES, FORMAT_GENERAL, 1, 2, "0.67",
                       "0.666666666666667"},
        Precision_Case{"level below 1", COLUMN_FACTOR, LEVELS_VALUES, FORMAT_GENERAL, 1, 0, "0", "0"},
        Precision_Case{"date kept", COLUMN_VARIATE, 0, FORMAT_DATE, 1, 45000.25, "15/03/2023", "15/03/2023"},
        Precision_Case{"date as number", COLUMN_VARIATE, 0, FORMAT_DATE, 0, 45000.25, "15/03/2023",
                       "45000.25"}),
    [](const ::testing::TestParamInfo<Precision_Case>& param_info)
    {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "one
        // tenth" becomes "one_tenth".
        std::string name = param_info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

/*
 * Checks what decides how columns appear: freezing, hiding, stepping over hidden columns, widths
 * and decimals. The model calls a recording grid that the fixture installs, so a test can compare
 * the sheet's fields, the undo ring and what the grid was told. Most sheets come from Make_Sheet
 * with one list of numbers for each column; text columns are added by Set_Texts. Tests that count
 * undo entries clear the ring after building the sheet, since building may leave entries of its
 * own.
 */
#include "sheet/model/columns/column_display.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "tests/case_names.h"
#include "tests/sheet/model/row_operations_support.h"

#include <cstring>
#include <map>
#include <vector>

namespace
{

// Stands in for the real grid: it stores what the model sends and answers the window width from a
// field the test sets.
class Display_Grid : public Recording_Grid
{
public:
    std::map<int32_t, int32_t> widths; // pixels by position
    // Starts at -1, a count no freeze sends, so a missing call shows up.
    int32_t fixed = -1;
    // Counts calls that tick the menu item; a call that clears the tick leaves it unchanged.
    int freeze_checks = 0;
    // At 0 the default widths come out uncapped, as the first checks of the default width test
    // show.
    int32_t main_width = 0;
    void Set_Column_Width(Sheet*, int32_t position, int32_t pixels) override { widths[position] = pixels; }
    void Set_Fixed_Columns(Sheet*, int32_t count) override { fixed = count; }
    void Check_Freeze_Item(Sheet*, bool checked) override { freeze_checks += checked ? 1 : 0; }
    int32_t Main_Client_Width() override { return main_width; }
};

class Column_Display : public Row_Operations_Test
{
protected:
    void SetUp() override
    {
        Row_Operations_Test::SetUp();
        // Comes after the base set-up, so this grid is the one in use when a test body starts.
        Set_Sheet_Grid(&display);
    }
    // A vector sheet of three variates shown in a grid whose columns all start in view.
    Sheet* Shown_Sheet()
    {
        Sheet* sheet = Make_Sheet(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, true);
        if (!sheet)
            return nullptr;
        // Freezing returns 0 while grid_list is null, so the sheet gets a non-null entry to count
        // as shown.
        sheet->grid_list = sheet;
        // Left edges in pixels: the row-label column at 0, then three data columns 40 pixels
        // apart.
        display.column_left = {0, 40, 80, 120};
        Clear_Undo(sheet, 0);
        return sheet;
    }
    Column* Set_Texts(Sheet* sheet, int32_t type, const std::vector<std::string>& texts)
    {
        // The column gets as many rows as there are texts, so the loop below finds a cell node for
        // each of them.
        Column* column = Add_Column(sheet, type, "t", static_cast<int32_t>(texts.size()));
        Cell_Node* node = column->value_first;
        for (const std::string& text : texts)
        {
            // The length passed leaves out the terminating zero, while strcpy writes it too, so
            // the allocation has to have room for one character more.
            node->value.text =
                Allocate_Cell_Text(column, node->value.text, static_cast<int32_t>(text.size()));
            std::strcpy(node->value.text, text.c_str());
            node = node->next;
        }
        return column;
    }
    Display_Grid display;
};

TEST_F(Column_Display, FreezingNeedsAColumnAfterTheLabelsAndRecordsTheOldState)
{
    Sheet* sheet = Shown_Sheet();
    ASSERT_NE(sheet, nullptr);
    // The columns before the given position are the ones frozen. Before position 1 there is just
    // the row-label column, so the call gives a message and changes nothing, yet returns 1.
    EXPECT_EQ(Freeze_Columns(sheet, 1, 1, 1), 1);
    EXPECT_TRUE(shell.Saw_Message("There are no non-units columns to the left to freeze"));
    EXPECT_EQ(sheet->frozen, 0);
    EXPECT_EQ(sheet->frozen_count, 0);

    ASSERT_EQ(Freeze_Columns(sheet, 1, 2, 1), 1);
    EXPECT_EQ(sheet->frozen, 1);
    // Freezing before position 2 holds two columns: the row labels and the first data column.
    EXPECT_EQ(sheet->frozen_count, 2);
    EXPECT_EQ(display.fixed, 2);
    EXPECT_EQ(display.freeze_checks, 1);
    ASSERT_EQ(Freeze_Columns(sheet, 0, 0, 1), 1);
    EXPECT_EQ(sheet->frozen, 0);
    // After the thaw one column stays fixed, the row labels.
    EXPECT_EQ(display.fixed, 1);
    // Each entry holds the count before its change: 0 for the freeze, 2 for the thaw. The refused
    // first call left no entry.
    EXPECT_EQ(Undo_Entries(sheet),
              (std::vector<std::pair<int32_t, uintptr_t>>{{UNDO_FREEZE, 0}, {UNDO_FREEZE, 2}}));
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.flag, 1) << "the thaw keeps the frozen flag it ended";
}

TEST_F(Column_Display, FreezingRefusesHiddenColumnsAndColumnsOutOfView)
{
    Sheet* sheet = Shown_Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(Hide_Column(Get_Column_Pointer(sheet, 2), 1), 1);
    // Freezing before position 3 would take in the hidden column 2, so the call returns 0.
    EXPECT_EQ(Freeze_Columns(sheet, 1, 3, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot freeze hidden columns.\nShow the hidden columns first."));
    ASSERT_EQ(Unhide_Column(Get_Column_Pointer(sheet, 2)), 1);

    display.list_left = 50; // the first data column is scrolled out of view
    // Column 1 starts at 40 pixels, left of the scroll offset 50. This refusal returns 1, unlike
    // the one for hidden columns, so the caller has to look at frozen to learn the outcome.
    EXPECT_EQ(Freeze_Columns(sheet, 1, 2, 1), 1);
    EXPECT_TRUE(
        shell.Saw_Message("Not all columns to be frozen are visible in the current view.\nScroll bar to the "
                          "first column (i.e. use the Home key)\nand either increase the window width or "
                          "decrease the column widths"));
    EXPECT_EQ(sheet->frozen, 0);
    sheet->grid_list = nullptr;
    EXPECT_EQ(Freeze_Columns(sheet, 1, 2, 0), 0);
}

TEST_F(Column_Display, OneDataColumnStaysVisibleWhenAsked)
{
    Sheet* sheet = Shown_Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->focus_column = 3;
    // The second argument asks to keep one data column visible. It does not matter yet, as two
    // others remain.
    ASSERT_EQ(Hide_Column(Get_Column_Pointer(sheet, 3), 1), 1);
    EXPECT_EQ(sheet->focus_column, 2) << "the focus goes to the previous visible column";
    EXPECT_EQ(display.widths[3], 0);
    ASSERT_EQ(Hide_Column(Get_Column_Pointer(sheet, 1), 1), 1);
    // Columns 1 and 3 are hidden, so column 2 is the last visible one and the call is refused.
    EXPECT_EQ(Hide_Column(Get_Column_Pointer(sheet, 2), 1), 0);
    EXPECT_TRUE(shell.Saw_Message("You cannot hide all columns in a spreadsheet"));
    EXPECT_EQ(sheet->hidden_columns, 2);
    EXPECT_EQ(Hide_Column(Get_Column_Pointer(sheet, 2), 0), 1) << "without keep-one-visible it goes too";
    EXPECT_EQ(sheet->hidden_columns, 3);
    EXPECT_EQ(Hide_Column(Get_Column_Pointer(sheet, 2), 0), 0) << "already hidden";
    EXPECT_EQ(Hide_Column(sheet->first_column, 0), 0);

    Column* column = Get_Column_Pointer(sheet, 1);
    // The width is in characters and the grid takes pixels, at 8 for a character: 7 gives 56.
    column->width = 7;
    ASSERT_EQ(Unhide_Column(column), 1);
    EXPECT_EQ(display.widths[1], 56);
    EXPECT_EQ(sheet->hidden_columns, 2);
    // Showing a visible column succeeds but records nothing, which is why the count below stays at
    // four.
    EXPECT_EQ(Unhide_Column(column), 1);
    EXPECT_EQ(Undo_Entries(sheet).size(), 4u) << "three hides and one unhide";
    // The same column could be hidden before; the sheet type alone now makes the call return 0.
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    EXPECT_EQ(Hide_Column(column, 0), 0);
}

using case_names::operator<<;

// One start position is stepped both forwards and backwards, with the listed positions hidden.
struct Step_Case
{
    std::vector<int> hidden;
    int32_t from;
    // When not 0, a step may run on past the end of the sheet to the other side.
    int16_t wrap;
    // 1 when a visible column was found, 0 when there was none to go to; the position then stays
    // as it was.
    int next_result;
    int32_t next;
    int previous_result;
    int32_t previous;
};

class Visible_Steps : public Column_Display, public ::testing::WithParamInterface<Step_Case>
{
};

TEST_P(Visible_Steps, HiddenColumnsArePassedOver)
{
    Sheet* sheet = Make_Sheet(2, {{1, 2}, {1, 2}, {1, 2}, {1, 2}});
    ASSERT_NE(sheet, nullptr);
    for (int position : GetParam().hidden)
        Get_Column_Pointer(sheet, position)->hidden = 1;
    // The flags were set directly and not through Hide_Column, so the sheet's own count of hidden
    // columns has to be brought up to date before stepping.
    Count_Hidden_Columns(sheet);
    int32_t position = GetParam().from;
    EXPECT_EQ(Next_Visible_Column(sheet, &position, GetParam().wrap), GetParam().next_result);
    EXPECT_EQ(position, GetParam().next);
    // The first call wrote its result into position, so the start is restored.
    position = GetParam().from;
    EXPECT_EQ(Previous_Visible_Column(sheet, &position, GetParam().wrap), GetParam().previous_result);
    EXPECT_EQ(position, GetParam().previous);
    EXPECT_EQ(Next_Visible_Column(sheet, nullptr, 1), -1);
    EXPECT_EQ(Previous_Visible_Column(nullptr, &position, 1), -1);
}

// With 2 and 3 hidden and wrapping on, the step from 4 goes round to 1; with 1 and 4 hidden, the
// step from 3 passes both and lands on 2. The first two cases also have wrapping on but nothing
// hidden, and there the step past the end returns 0 and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Visible_Steps,
    ::testing::Values(Step_Case{{}, 4, 1, 0, 4, 1, 3}, Step_Case{{}, 1, 1, 1, 2, 0, 1},
                      Step_Case{{}, 2, 0, 1, 3, 1, 1}, Step_Case{{2, 3}, 1, 0, 1, 4, 0, 1},
                      Step_Case{{2, 3}, 4, 0, 0, 4, 1, 1}, Step_Case{{2, 3}, 4, 1, 1, 1, 1, 1},
                      Step_Case{{1, 4}, 3, 1, 1, 2, 1, 2}, Step_Case{{1}, 2, 1, 1, 3, 1, 4}));

TEST_F(Column_Display, ValueWidthsFollowWhatTheColumnShows)
{
    Sheet* sheet = Make_Sheet(3, {{1.5, 22.25, 0}});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Column_Value_Width(Get_Column_Pointer(sheet, 1)), 5) << "22.25";
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 3, {1, 2, 1});
    // Ordinals take the digits of the level count plus one: 9 gives 2, 99 gives 3, 100 gives 4.
    // The cells hold no more than 2, so the width follows nlevels and not the values present.
    for (const auto& [levels, width] : {std::pair{9, 2}, std::pair{99, 3}, std::pair{100, 4}})
    {
        factor->nlevels = levels;
        EXPECT_EQ(Column_Value_Width(factor), width) << levels << " levels as ordinals";
    }
    factor->nlevels = 2;
    ASSERT_EQ(Install_Labels(factor, {"low", "rather high"}), 1);
    factor->level_display = LEVELS_LABELS;
    // Cleared so that the call has to measure the labels again; "rather high" has 11 characters.
    factor->max_label_length = 0;
    EXPECT_EQ(Column_Value_Width(factor), 11);
    EXPECT_EQ(factor->max_label_length, 11);
    ASSERT_EQ(Install_Level_Values(factor, {0.5, 1250}), 1);
    factor->level_display = LEVELS_VALUES;
    // The longest level value, 1250, has four characters.
    EXPECT_EQ(Column_Value_Width(factor), 4);
    Column* texts = Set_Texts(sheet, COLUMN_TEXT, {"a", "abcdef", ""});
    EXPECT_EQ(Column_Value_Width(texts), 6);
    // A text column keeps the length of its longest text in nlevels, and measuring refreshes it.
    EXPECT_EQ(texts->nlevels, 6);
    EXPECT_EQ(Column_Value_Width(nullptr), 0);
}

// A long column measures its distinct numbers once: the widest still counts wherever it lies,
// however often the others repeat, as in a short column of the same numbers.
TEST_F(Column_Display, LongColumnsOfRepeatedNumbersAreMeasuredWhole)
{
    constexpr int ROWS = 20000;
    std::vector<double> values;
    // Repeats 1.5, 22.25 and whole numbers from 3 to 52, so without the extra value the widest is
    // 22.25 with five characters.
    for (int row = 0; row < ROWS; ++row)
        values.push_back(row % 3 == 0 ? 1.5 : row % 3 == 1 ? 22.25 : 3 + row % 50);
    // Puts the wide number in the last row, in the middle and in the first row, to catch a
    // measurement that stops early or skips an end.
    for (const auto& [row, wide] :
         {std::pair{ROWS - 1, -123.125}, std::pair{4097, 98765.25}, std::pair{0, -0.125}})
    {
        // The short column holds the same kinds of numbers once, and its width is the one the long
        // column must reach.
        Sheet* few = Make_Sheet(4, {{1.5, 22.25, 52, wide}});
        ASSERT_NE(few, nullptr);
        const int32_t width = Column_Value_Width(Get_Column_Pointer(few, 1));
        EXPECT_GT(width, 5) << wide << " is wider than the other numbers";
        std::vector<double> column = values;
        column[static_cast<std::size_t>(row)] = wide;
        Sheet* sheet = Make_Sheet(ROWS, {column});
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Column_Value_Width(Get_Column_Pointer(sheet, 1)), width) << wide << " in row " << row;
    }
}

TEST_F(Column_Display, DefaultWidthWeighsTheNameAgainstTheValues)
{
    Sheet* sheet = Make_Sheet(2, {{1, 2}}, true);
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 1);
    std::strcpy(column->name, "twenty_characters_xx");
    column->width = 10;
    Clear_Undo(sheet, 0);
    Get_Spreadsheet_Options()->use_full_name_width = 0;
    // The name has 20 characters. With the option off the result is 12; with it on the name counts
    // in full, plus one, which gives 21.
    EXPECT_EQ(Default_Column_width(column), 12);
    Get_Spreadsheet_Options()->use_full_name_width = 1;
    EXPECT_EQ(Default_Column_width(column), 21);
    EXPECT_EQ(Undo_Entries(sheet),
              (std::vector<std::pair<int32_t, uintptr_t>>{{UNDO_WIDTH, 0}, {UNDO_WIDTH, 0}}));
    // The second entry holds 12, the result of the first call: the function stores the width in
    // the column as well as returning it.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.bytes[0], 12);

    display.main_width = 100; // a very narrow main window still allows 8 characters
    EXPECT_EQ(Default_Column_width(column), 8);
    // The cap is a third of the window in characters of 8 pixels: 360 / 24 = 15. A width of 100
    // would give 4, which is raised to 8.
    display.main_width = 24 * 15;
    EXPECT_EQ(Default_Column_width(column), 15);
    // 480 pixels counted once would cap the width at 20; counted twice they allow 40, so the full
    // 21 comes back.
    sheet->window_rect.right = 24 * 20; // a saved window wide enough counts twice
    EXPECT_EQ(Default_Column_width(column), 21);

    Column* texts = Set_Texts(sheet, COLUMN_TEXT, {"abcdefghij", "x"});
    // A one-letter name leaves the width to the texts, the longest of which has ten characters.
    texts->name[0] = 'n';
    texts->name[1] = '\0';
    EXPECT_EQ(Default_Column_width(texts), 12) << "a text column adds one";
    // Both widths are set to a value the defaults cannot give, so the checks below show that both
    // columns were reached.
    column->width = 1;
    texts->width = 1;
    Default_Column_Width_All(sheet);
    EXPECT_EQ(column->width, 21);
    EXPECT_EQ(texts->width, 12);
    // The width changes of all columns are closed as one undo group.
    EXPECT_EQ(Undo_Entries(sheet).back(), (std::pair<int32_t, uintptr_t>{UNDO_GROUP_CLOSE, 30}));
    EXPECT_EQ(Default_Column_width(nullptr), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: Null column in Default Column width."));
}

// Format and decimals before and after one step; a nonzero more adds a decimal, 0 takes one away.
struct Decimal_Case
{
    std::vector<double> values;
    int32_t format;
    int32_t decimals;
    int16_t more;
    int32_t new_format;
    int32_t new_decimals;
};

class Decimal_Steps : public Column_Display, public ::testing::WithParamInterface<Decimal_Case>
{
};

TEST_P(Decimal_Steps, OneDecimalMoreOrFewer)
{
    Sheet* sheet = Make_Sheet(static_cast<int32_t>(GetParam().values.size()), {GetParam().values});
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 1);
    column->format = GetParam().format;
    column->decimals = GetParam().decimals;
    // The step also returns 1 at a limit, where the decimals stay as they are.
    ASSERT_EQ(Step_Column_Decimals(column, GetParam().more), 1);
    EXPECT_EQ(column->format, GetParam().new_format);
    EXPECT_EQ(column->decimals, GetParam().new_decimals);
}

// In the general format the step starts from the decimals the values need: 2.25 needs two, so it
// gives 3 or 1 and the format becomes fixed. Fixed decimals stay within 0 and 9, while the
// exponent format goes no lower than 1.
INSTANTIATE_TEST_SUITE_P(Cases, Decimal_Steps,
                         ::testing::Values(Decimal_Case{{1.5, 2.25}, FORMAT_GENERAL, -1, 1, FORMAT_FIXED, 3},
                                           Decimal_Case{{1.5, 2.25}, FORMAT_GENERAL, -1, 0, FORMAT_FIXED, 1},
                                           Decimal_Case{{3, 4}, FORMAT_GENERAL, -1, 0, FORMAT_FIXED, 0},
                                           Decimal_Case{{1.5}, FORMAT_FIXED, 0, 0, FORMAT_FIXED, 0},
                                           Decimal_Case{{1.5}, FORMAT_FIXED, 9, 1, FORMAT_FIXED, 9},
                                           Decimal_Case{{1.5}, FORMAT_FIXED, 2, 1, FORMAT_FIXED, 3},
                                           Decimal_Case{{1.5}, FORMAT_EXPONENT, 1, 0, FORMAT_EXPONENT, 1},
                                           Decimal_Case{{1.5}, FORMAT_EXPONENT, 3, 0, FORMAT_EXPONENT, 2}));

TEST_F(Column_Display, DecimalsAreNotSteppedForTextsDatesAndOrdinals)
{
    Sheet* sheet = Make_Sheet(2, {{1.5, 2}}, true);
    ASSERT_NE(sheet, nullptr);
    Column* column = Get_Column_Pointer(sheet, 1);
    Clear_Undo(sheet, 0);
    for (int32_t format : {FORMAT_TEXT, FORMAT_DATE})
    {
        column->format = format;
        EXPECT_EQ(Step_Column_Decimals(column, 1), 0);
    }
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "f", 2, {1, 2});
    factor->nlevels = 2;
    factor->format = FORMAT_GENERAL;
    // The factor shows ordinals, which have no decimals to step, even though its format is
    // general.
    EXPECT_EQ(Step_Column_Decimals(factor, 1), 0);
    EXPECT_EQ(Step_Column_Decimals(nullptr, 1), 0);
    EXPECT_TRUE(Undo_Entries(sheet).empty());
    column->format = FORMAT_FIXED;
    column->decimals = 1;
    ASSERT_EQ(Step_Column_Decimals(column, 1), 1);
    EXPECT_EQ(Undo_Entries(sheet), (std::vector<std::pair<int32_t, uintptr_t>>{{UNDO_ATTRIBUTES, 0}}));
    // The entry holds the decimals from before the step, 1, while the column now has 2.
    EXPECT_EQ(sheet->undo_ring[sheet->undo_newest].data.attributes.decimals, 1);
}

TEST_F(Column_Display, MaxTextLengthFillsOnlyTheFirstMissingLength)
{
    Sheet* sheet = Make_Sheet(2, {{1, 2}});
    ASSERT_NE(sheet, nullptr);
    Column* first = Set_Texts(sheet, COLUMN_TEXT, {"abc", std::string(90, 'y')});
    Column* second = Set_Texts(sheet, COLUMN_TEXT, {"abcdef", "g"});
    // A length of 0 means not yet measured; the call looks for the first text column in this state
    // and stops after it.
    first->nlevels = 0;
    second->nlevels = 0;
    Set_Max_Text_Length(sheet, 0);
    EXPECT_EQ(first->nlevels, 90);
    EXPECT_EQ(second->nlevels, 0);
    Set_Max_Text_Length(sheet, 0);
    EXPECT_EQ(second->nlevels, 6);
    // A wrong length that is not 0 would be left alone by an unforced call, so the 90 below comes
    // from force.
    first->nlevels = 3;
    Set_Max_Text_Length(sheet, 1);
    EXPECT_EQ(first->nlevels, 90) << "force measures the first text column again";
    EXPECT_EQ(second->nlevels, 6);
}

} // namespace

/*
 * Checks which text and background colour a cell shows. The table tests set the rule or scale
 * fields of a one-value column and ask Conditional_Cell_Colour or Scale_Cell_Colour directly,
 * where 0 stands for no colour. The later tests go through Cell_Display_Colours, which brings
 * rules and scale together with notes, the selected set, factor levels, and column and cell
 * colours. They set competing sources on one cell, then switch sheet or column fields to show
 * which source wins.
 */
#include "sheet/model/colouring/cell_colouring.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_note.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/storage/column_access.h"
#include "tests/case_names.h"
#include "tests/sheet/model/selection_test_support.h"

#include <cstdio>

class Colouring_Test : public Selection_Test
{
protected:
    // A sheet of one variate holding `value` in row 0.
    Column* One_Value(double value)
    {
        Sheet* sheet = New_Selection_Sheet(2, 0);
        return Add_Column(sheet, COLUMN_VARIATE, "x", 2, {value});
    }
};

using case_names::operator<<;

// One rule in a slot, or a between rule over two slots, against a value.
struct Rule_Case
{
    const char* name;
    int slot;
    int16_t kind;
    double bound;
    double upper; // the next slot's value (between)
    double x;
    bool matches;
};

// Colouring_Test is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class Rule_Table : public Colouring_Test, public ::testing::WithParamInterface<Rule_Case>
{
};

TEST_P(Rule_Table, MatchesWithTheTolerance)
{
    const Rule_Case& c = GetParam();
    Column* column = One_Value(c.x);
    column->has_conditional_format = 1;
    column->condition_kinds[c.slot] = c.kind;
    column->condition_values[c.slot] = c.bound;
    column->condition_colours[c.slot] = 0x112233;
    // The last slot has no next one, so this guard keeps the writes inside the arrays. It also
    // means that a between rule in the last slot has no upper bound, and its case expects no
    // match.
    if (c.slot + 1 < CONDITION_RULES)
    {
        column->condition_values[c.slot + 1] = c.upper;
        column->condition_colours[c.slot + 1] = 0x445566;
    }
    // A between rule takes its colour from the second of its two slots. The two slots get
    // different colours, so reading the wrong one shows up.
    const int32_t expected = !c.matches ? 0 : c.kind == CONDITION_BETWEEN ? 0x445566 : 0x112233;
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, nullptr), expected) << c.name;
    char text[40];
    // With a null text the stored value is compared, and here the same value goes in as text.
    // Seventeen significant digits bring a double back exactly, so 0.1 + 0.2 keeps its small
    // distance from 0.3 and both calls must agree.
    std::snprintf(text, sizeof text, "%.17g", c.x);
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, text), expected) << c.name << " from the text";
}

// The tolerance lies between the two near cases: 1 - 1e-14 still counts as at least 1, while 1 -
// 1e-13 does not. It also makes 0.1 + 0.2 equal to 0.3. Less and greater fail at their bound, and
// between takes in its upper end, as 4 in 2 to 4 shows.
INSTANTIATE_TEST_SUITE_P(
    Rules, Rule_Table,
    ::testing::Values(
        Rule_Case{"at_least_at_its_bound", 0, CONDITION_AT_LEAST, 5, 0, 5, true},
        Rule_Case{"at_most_at_its_bound", 0, CONDITION_AT_MOST, 5, 0, 5, true},
        Rule_Case{"at_least_just_inside_the_tolerance", 0, CONDITION_AT_LEAST, 1, 0, 1 - 1e-14, true},
        Rule_Case{"at_least_below_the_tolerance", 0, CONDITION_AT_LEAST, 1, 0, 1 - 1e-13, false},
        Rule_Case{"less_than_at_its_bound", 1, CONDITION_LESS, 5, 0, 5, false},
        Rule_Case{"less_than_below", 1, CONDITION_LESS, 5, 0, 4.5, true},
        Rule_Case{"greater_than_at_its_bound", 2, CONDITION_GREATER, 5, 0, 5, false},
        Rule_Case{"greater_than_above", 2, CONDITION_GREATER, 5, 0, 6, true},
        Rule_Case{"equal", 0, CONDITION_EQUAL, 0.3, 0, 0.1 + 0.2, true},
        Rule_Case{"not_equal", 0, CONDITION_NOT_EQUAL, 0.3, 0, 0.1 + 0.2, false},
        Rule_Case{"between_inside", 0, CONDITION_BETWEEN, 2, 4, 4, true},
        Rule_Case{"between_outside", 1, CONDITION_BETWEEN, 2, 4, 4.5, false},
        Rule_Case{"between_in_the_third_slot", 2, CONDITION_BETWEEN, 2, 0, 3, false}),
    [](const ::testing::TestParamInfo<Rule_Case>& param_info) { return std::string(param_info.param.name); });

TEST_F(Colouring_Test, TheFirstMatchingRuleWinsAndBetweenPassesOverItsPartner)
{
    Column* column = One_Value(3);
    column->has_conditional_format = 1;
    column->condition_kinds[0] = CONDITION_BETWEEN;
    // The between rule runs from 5 to 2, so the value 3 does not match it. Slot 1 would match as
    // "at least 2" and give 0x0000AA; getting the colour of slot 2 proves that the partner slot
    // was passed over.
    column->condition_values[0] = 5;
    column->condition_values[1] = 2; // the upper bound, also the rule "at least 2" were it tried
    column->condition_kinds[1] = CONDITION_AT_LEAST;
    column->condition_colours[1] = 0x0000AA;
    column->condition_kinds[2] = CONDITION_GREATER;
    column->condition_values[2] = 1;
    column->condition_colours[2] = 0x00AA00;
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, nullptr), 0x00AA00);
    // The column still holds 3, which matches slot 2, so the 0 expected here and below shows that
    // a given text takes the place of the stored value. In the last case 0.5 is not greater than
    // 1.
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, "*"), 0) << "a starred text";
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, ""), 0);
    EXPECT_EQ(Conditional_Cell_Colour(column, 0, "0.5 t/ha"), 0) << "the text's leading number is compared";
}

struct Scale_Case
{
    const char* name;
    int16_t palette;
    bool reversed;
    double intensity;
    double x;
    int32_t expected;
};

class Scale_Table : public Colouring_Test, public ::testing::WithParamInterface<Scale_Case>
{
};

TEST_P(Scale_Table, GivesThePaletteColourBlendedByTheIntensity)
{
    const Scale_Case& c = GetParam();
    Column* column = One_Value(c.x);
    column->scale_palette = c.palette;
    column->scale_reversed = c.reversed ? 1 : 0;
    // The scale runs from 0 to 4, so the five colours of palette 1 fall on the whole numbers and x
    // = 1 is exactly the second colour.
    column->scale_low = 0;
    column->scale_high = 4;
    column->scale_intensity = c.intensity;
    EXPECT_EQ(Scale_Cell_Colour(column, 0), c.expected) << c.name;
}

// Between two colours each byte is interpolated: at 0.5 the first byte lies halfway from 0x50 to
// 0x32, which is 0x41. Half intensity mixes with white, (0x50 + 0xFF) / 2 = 0xA7 with the fraction
// dropped, and an intensity of 3 acts as 1. Reversing turns x = 1 into the place of 3, and values
// outside the scale take the colour of the nearer end. With seven colours, 4 * 5 / 6 is the place
// of the sixth.
INSTANTIATE_TEST_SUITE_P(Palettes, Scale_Table,
                         ::testing::Values(Scale_Case{"middle_of_palette_1", 1, false, 1, 2, 0xFFFFFF},
                                           Scale_Case{"second_colour", 1, false, 1, 1, 0x32B4FF},
                                           Scale_Case{"second_colour_reversed", 1, true, 1, 1, 0xFF6464},
                                           Scale_Case{"half_way", 1, false, 1, 0.5, 0x4182FF},
                                           Scale_Case{"below_the_low_end", 1, false, 1, -3, 0x5050FF},
                                           Scale_Case{"above_the_high_end_reversed", 1, true, 1, 9, 0x5050FF},
                                           Scale_Case{"half_intensity", 1, false, 0.5, 0, 0xA7A7FF},
                                           Scale_Case{"intensity_above_one", 1, false, 3, 0, 0x5050FF},
                                           Scale_Case{"palette_5_between_its_ends", 5, false, 1, 2, 0},
                                           Scale_Case{"palette_5_at_its_end", 5, false, 1, 4, 0xC81E1E},
                                           Scale_Case{"seven_colours", 2, false, 1, 4.0 * 5 / 6, 0xFAFA00},
                                           Scale_Case{"palette_6", 6, false, 1, 2, 0},
                                           Scale_Case{"missing", 1, false, 1, DEFAULT_MISSING_VALUE, 0}),
                         [](const ::testing::TestParamInfo<Scale_Case>& param_info)
                         { return std::string(param_info.param.name); });

// Low and high are equal here, so a position worked out as a share of the width would divide by
// zero. The value at that point takes the first palette colour.
TEST_F(Colouring_Test, AScaleWithoutWidthGivesColoursOnlyAtItsEnds)
{
    Column* column = One_Value(2);
    column->scale_palette = 1;
    column->scale_low = 2;
    column->scale_high = 2;
    column->scale_intensity = 1;
    EXPECT_EQ(Scale_Cell_Colour(column, 0), 0x5050FF);
    column->scale_low = 3;
    // Both 2 and 1.5 are below the low end 3 and above the high end 1. The expected colour is that
    // of the low end, so the low end decides.
    column->scale_high = 1; // ends the wrong way round: nothing lies between them
    EXPECT_EQ(Scale_Cell_Colour(column, 0), 0x5050FF);
    column->value_first->value.number = 1.5;
    EXPECT_EQ(Scale_Cell_Colour(column, 0), 0x5050FF);
}

TEST_F(Colouring_Test, ARuleColourOnItsOwnBackgroundTurnsTheBackground)
{
    Column* column = One_Value(7);
    Sheet* sheet = column->sheet;
    sheet->view_options->colour_bookmarked_cells = 0x0000FF;
    sheet->has_cell_notes = 1;
    // The note is tied to the cell by window, page, row and column, and the record is filled in by
    // hand, as is has_cell_notes above. The bookmark colour equals the rule colour on purpose, to
    // make text and background clash.
    Cell_Note* note = Append_Cell_Note();
    ASSERT_NE(note, nullptr);
    note->book_window = sheet->window;
    note->kind = NOTE_CELL;
    note->page = sheet->page_index;
    note->row = 0;
    note->column = column->position;
    column->has_conditional_format = 1;
    column->condition_kinds[0] = CONDITION_AT_LEAST;
    column->condition_values[0] = 1;
    column->condition_colours[0] = 0x0000FF;
    sheet->colour_text = 1;
    Cell_Colours colours = Cell_Display_Colours(sheet, column->position, 0, "7");
    EXPECT_EQ(colours.text, 0x0000FF);
    // Text in 0x0000FF on a background of 0x0000FF could not be read, so the background becomes
    // its complement: 0xFFFFFF less 0x0000FF is 0xFFFF00.
    EXPECT_EQ(colours.background, 0xFFFF00);

    sheet->colour_text = 0; // the rule colours the background itself
    colours = Cell_Display_Colours(sheet, column->position, 0, "7");
    EXPECT_EQ(colours.text, 0);
    EXPECT_EQ(colours.background, 0x0000FF);

    sheet->colours_off = 1;
    colours = Cell_Display_Colours(sheet, column->position, 0, "7");
    EXPECT_EQ(colours.background, 0x0000FF) << "the note's colour; no rules";
}

TEST_F(Colouring_Test, ACellOfTheSetShowsTheAverageWithTheSelectionColour)
{
    Column* column = One_Value(1);
    Sheet* sheet = column->sheet;
    // A background other than 0 is needed to see the mixing, since 0 means the default background
    // and gives the plain selection colour, as the end of the test shows.
    column->column_background = 0xFFFFFF;
    const int32_t selection = static_cast<int32_t>(sheet->view_options->colour_cell_selection & 0xFFFFFF);
    ASSERT_EQ(Toggle_Cell_In_Set(column, 0), 1);
    // The average is taken byte by byte with integer division, so that no carry runs from one
    // colour part into the next. A selection byte of 0x00 would give (0xFF + 0) / 2 = 0x7F.
    const int32_t average = (((0xFF + ((selection >> 16) & 0xFF)) / 2) << 16) |
                            (((0xFF + ((selection >> 8) & 0xFF)) / 2) << 8) |
                            ((0xFF + (selection & 0xFF)) / 2);
    EXPECT_EQ(Cell_Display_Colours(sheet, column->position, 0, "1").background, average);
    // Guards the check above: were the two colours the same, it would also pass with no mixing
    // done.
    EXPECT_NE(average, selection);
    EXPECT_EQ(Cell_Display_Colours(sheet, column->position, 1, "").background, 0xFFFFFF)
        << "a cell not in the set";
    column->column_background = 0;
    EXPECT_EQ(Cell_Display_Colours(sheet, column->position, 0, "1").background, selection)
        << "on the default background the selection colour itself";
}

TEST_F(Colouring_Test, LevelColumnAndCellColoursComeInTheirOrder)
{
    Sheet* sheet = New_Selection_Sheet(3, 0);
    Column* factor = Add_Column(sheet, COLUMN_FACTOR, "F", 3, {2, 1, 5});
    factor->nlevels = 2;
    // A level's colour is at index level - 1, so row 0 with level 2 shows 0x202020. The array has
    // one entry more than there are levels, and level 5 in row 2 must give 0 and not the 0xFFFFFF
    // stored in it.
    factor->level_colours = static_cast<int32_t*>(platform::MemZalloc(3 * sizeof(int32_t), factor));
    factor->level_colours[0] = 0x101010;
    factor->level_colours[1] = 0x202020;
    factor->level_colours[2] = 0xFFFFFF;
    Column* y = Add_Column(sheet, COLUMN_VARIATE, "y", 3, {1, 2, 3});
    y->colour_source = factor;
    y->column_background = 0x777777; // not used while the column takes its colours from a factor
    y->column_text_colour = 0x00FF00;
    EXPECT_EQ(Cell_Display_Colours(sheet, y->position, 0, "1").background, 0x202020);
    EXPECT_EQ(Cell_Display_Colours(sheet, y->position, 1, "2").background, 0x101010);
    EXPECT_EQ(Cell_Display_Colours(sheet, y->position, 2, "3").background, 0) << "level 5 has no colour";
    EXPECT_EQ(Cell_Display_Colours(sheet, y->position, 0, "1").text, 0x00FF00);

    // Row 1 showed the colour of level 1 until now. The cell's own background goes before the
    // factor's, while the column's text colour stays because -1 was passed for the text.
    ASSERT_EQ(Set_Cell_Colour(y, 1, -1, 0xABCDEF), 1);
    const Cell_Colours cell = Cell_Display_Colours(sheet, y->position, 1, "2");
    EXPECT_EQ(cell.background, 0xABCDEF);
    EXPECT_EQ(cell.text, 0x00FF00) << "-1 keeps the colour";

    // Without a colour source the column's own background shows again. Row 0 is asked because row
    // 1 now has a colour of its own.
    y->colour_source = nullptr;
    EXPECT_EQ(Cell_Display_Colours(sheet, y->position, 0, "1").background, 0x777777);
}

TEST_F(Colouring_Test, ColourModeStopsAfterTheRulesAndDropsTheScale)
{
    Column* column = One_Value(0);
    Sheet* sheet = column->sheet;
    column->scale_palette = 1;
    column->scale_low = 0;
    column->scale_high = 4;
    column->scale_intensity = 1;
    // Set so that the second half proves something: in colour mode the text must come back as 0
    // although the column has a text colour, just as the background loses its scale colour.
    column->column_text_colour = 0x00FF00;
    EXPECT_EQ(Cell_Display_Colours(sheet, column->position, 0, "0").background, 0x5050FF);
    sheet->colour_mode = 1;
    const Cell_Colours colours = Cell_Display_Colours(sheet, column->position, 0, "0");
    EXPECT_EQ(colours.background, 0);
    EXPECT_EQ(colours.text, 0) << "nothing after the rules";
}

TEST_F(Colouring_Test, TheRowNumbersOfASubsetRestrictionShowTheRestrictedColour)
{
    Sheet* sheet = New_Selection_Sheet(4, 1);
    // Row 0, which is asked about below, is not the row named here. Its number changes colour once
    // subset_on_update is set, so the restriction by itself is not enough.
    Restrict(sheet, {2});
    const int32_t restricted = static_cast<int32_t>(sheet->view_options->colour_restricted_rows & 0xFFFFFF);
    EXPECT_EQ(Cell_Display_Colours(sheet, 0, 0, "1").text, 0);
    sheet->subset_on_update = 1;
    EXPECT_EQ(Cell_Display_Colours(sheet, 0, 0, "1").text, restricted);
    EXPECT_EQ(Cell_Display_Colours(sheet, 1, 0, "1").text, 0) << "only the row-number column";
}

/*
 * Checks the conversions between column types, through Change_Column_Type and by calling single
 * conversions directly. Change_Column_Type picks the conversion from the type its caller names,
 * and the conversion then checks the column itself. Snapshots taken before a call are compared
 * afterwards to show that a refusal, a failed allocation or an undo leaves the column as it was.
 * Unit columns get tests of their own because becoming one also moves the column to the front. The
 * last tests cover column copies and a factor made from thousands of values.
 */
#include "sheet/model/columns/column_links.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/undo/column_copy.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// A null text reads as an empty string, so the two cannot be told apart in the results. The walk
// ends at value_count even if the list has more nodes.
std::vector<std::string> Texts(const Column* column)
{
    std::vector<std::string> texts;
    int32_t row = 0;
    for (const Cell_Node* node = column->value_first; node && row < column->value_count;
         node = node->next, ++row)
        texts.emplace_back(node->value.text ? node->value.text : "");
    return texts;
}

// ---- conversions through Change_Column_Type ------------------------------------------------

using case_names::operator<<;

// The from type decides which input fields are read: cells, levels, level_values and labels for a
// factor, texts for the two text types, and cells alone for the rest. Fields a case does not use
// are left empty or 0.
struct Conversion_Case
{
    const char* what;
    int32_t from;
    int32_t to;
    // The column is made by one of these.
    std::vector<double> cells; // factor cells (0 missing) or variate values (0 missing)
    int32_t levels;
    std::vector<double> level_values;
    Strings labels;
    Strings texts;
    // Given apart from the requested type because the two can differ: the matrix column asked to
    // become long text ends as plain text.
    int32_t type_after;
    std::vector<double> numbers_after; // 0 missing
    Strings texts_after;
};

class Column_Conversion_Test : public Factor_Test, public ::testing::WithParamInterface<Conversion_Case>
{
protected:
    Column* Make(Sheet* sheet, const Conversion_Case& c)
    {
        if (c.from == COLUMN_FACTOR)
            return Make_Factor(sheet, c.cells, c.levels, c.level_values, c.labels);
        if (c.from == COLUMN_TEXT || c.from == COLUMN_LONG_TEXT)
            return Make_Texts(sheet, c.texts, c.from);
        std::vector<double> numbers;
        // A 0 in the case stands for missing, so a variate gets the sheet's own missing value in
        // its place, and a real zero cannot be given in these cases. Factor cells are passed on
        // unchanged, as 0 already means missing there.
        for (const double v : c.cells)
            numbers.push_back(v == 0 ? sheet->missing_value : v);
        return Add_Column(sheet, c.from, "V", static_cast<int32_t>(numbers.size()), numbers);
    }
};

TEST_P(Column_Conversion_Test, ValuesAfterTheChange)
{
    const Conversion_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make(sheet, c);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(Change_Column_Type(column, c.from, c.to, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(column->column_type, c.type_after);
    if (Is_Text_Column_Type(c.type_after))
        EXPECT_EQ(Texts(column), c.texts_after);
    else
        EXPECT_EQ(Cells(column), c.numbers_after);
    // No case ends in a factor, so labels and level values must both be gone.
    EXPECT_TRUE(Labels(column).empty());
    EXPECT_TRUE(Level_Values(column).empty());
    EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
}

const std::string NINETY(90, 'n');

// The factor cases show which content wins. Labels that are all numbers supply the variate: levels
// 1, 2, 3 with labels 1.5, 2, 7 give 1.5, 2, 7. Labels such as low and high cannot, so the level
// numbers stay. With level values 10 and 20, cells 2, 1 give 20, 10. Text is made from the labels,
// from the level values, or from the plain level numbers when a factor has neither. A missing cell
// becomes an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Column_Conversion_Test,
    ::testing::Values(Conversion_Case{"numeric_labels_give_their_numbers",
                                      COLUMN_FACTOR,
                                      COLUMN_VARIATE,
                                      {1, 2, 3, 0, 2},
                                      3,
                                      {},
                                      {"1.5", "2", "7"},
                                      {},
                                      COLUMN_VARIATE,
                                      {1.5, 2, 7, 0, 2},
                                      {}},
                      Conversion_Case{"level_values_shown_give_the_values",
                                      COLUMN_FACTOR,
                                      COLUMN_VARIATE,
                                      {2, 1, 0},
                                      2,
                                      {10, 20},
                                      {},
                                      {},
                                      COLUMN_VARIATE,
                                      {20, 10, 0},
                                      {}},
                      Conversion_Case{"text_labels_give_level_numbers",
                                      COLUMN_FACTOR,
                                      COLUMN_VARIATE,
                                      {2, 1, 0},
                                      2,
                                      {},
                                      {"low", "high"},
                                      {},
                                      COLUMN_VARIATE,
                                      {2, 1, 0},
                                      {}},
                      Conversion_Case{"labels_become_texts",
                                      COLUMN_FACTOR,
                                      COLUMN_TEXT,
                                      {2, 1, 0, 2},
                                      2,
                                      {},
                                      {"low", "high"},
                                      {},
                                      COLUMN_TEXT,
                                      {},
                                      {"high", "low", "", "high"}},
                      Conversion_Case{"level_numbers_become_texts",
                                      COLUMN_FACTOR,
                                      COLUMN_TEXT,
                                      {3, 1, 0},
                                      3,
                                      {},
                                      {},
                                      {},
                                      COLUMN_TEXT,
                                      {},
                                      {"3", "1", ""}},
                      Conversion_Case{"level_values_become_texts",
                                      COLUMN_FACTOR,
                                      COLUMN_TEXT,
                                      {2, 1},
                                      2,
                                      {0.5, 12},
                                      {},
                                      {},
                                      COLUMN_TEXT,
                                      {},
                                      {"12", "0.5"}},
                      Conversion_Case{"variate_becomes_texts",
                                      COLUMN_VARIATE,
                                      COLUMN_TEXT,
                                      {1.5, 0, -3},
                                      0,
                                      {},
                                      {},
                                      {},
                                      COLUMN_TEXT,
                                      {},
                                      {"1.5", "", "-3"}},
                      Conversion_Case{"matrix_column_becomes_texts",
                                      COLUMN_MATRIX,
                                      COLUMN_LONG_TEXT,
                                      {4},
                                      0,
                                      {},
                                      {},
                                      {},
                                      COLUMN_TEXT,
                                      {},
                                      {"4"}},
                      Conversion_Case{"long_text_keeps_ninety_characters",
                                      COLUMN_TEXT,
                                      COLUMN_LONG_TEXT,
                                      {},
                                      0,
                                      {},
                                      {},
                                      {NINETY, "", "b"},
                                      COLUMN_LONG_TEXT,
                                      {},
                                      {NINETY, "", "b"}},
                      // Back to text, as the undo of text to long text needs it: each text kept.
                      Conversion_Case{"long_text_back_to_text",
                                      COLUMN_LONG_TEXT,
                                      COLUMN_TEXT,
                                      {},
                                      0,
                                      {},
                                      {},
                                      {NINETY, "a", ""},
                                      COLUMN_TEXT,
                                      {},
                                      {NINETY, "a", ""}}),
    [](const ::testing::TestParamInfo<Conversion_Case>& param_info)
    { return std::string(param_info.param.what); });

TEST_F(Factor_Test, ConvertingToTheSameTypeChangesNothing)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make_Factor(sheet, {1, 2, 0}, 2, {5, 6}, {"a", "b"});
    const Column_Snapshot before = Snapshot(column);
    // An unchanged index of the newest entry shows that no undo was recorded for a call that did
    // nothing, even though it reports success.
    const int32_t entries = sheet->undo_newest;
    EXPECT_EQ(Change_Column_Type(column, COLUMN_FACTOR, COLUMN_FACTOR, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(Snapshot(column), before);
    EXPECT_EQ(sheet->undo_newest, entries);
}

TEST_F(Factor_Test, ProtectionRefusesUnlessALiveLinkFeedsTheSheet)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "V", 2, {1, 2});
    column->is_protected = 1;
    EXPECT_EQ(Change_Column_Type(column, COLUMN_VARIATE, COLUMN_TEXT, 0, 0, 0, -1.0), 0);
    EXPECT_EQ(column->column_type, COLUMN_VARIATE);
    // An active link lifts the refusal here, whereas in Check_Sheet_Protection an active link is
    // itself a reason to refuse.
    sheet->dde_linked = 1;
    sheet->dde_active = 1;
    EXPECT_EQ(Change_Column_Type(column, COLUMN_VARIATE, COLUMN_TEXT, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(column->column_type, COLUMN_TEXT);
    EXPECT_EQ(Change_Column_Type(nullptr, COLUMN_VARIATE, COLUMN_TEXT, 0, 0, 0, -1.0), 0);
}

// The conversion is chosen by the type the caller names, not by the column's own, so a wrong from
// type reaches a conversion that does not fit. Its 0 has to come back through Change_Column_Type.
TEST_F(Factor_Test, AFailedConversionIsTheResult)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "V", 2, {1, 2});
    const Column_Snapshot before = Snapshot(column);
    // The column is a variate, not a factor: the single conversion refuses.
    EXPECT_EQ(Change_Column_Type(column, COLUMN_FACTOR, COLUMN_TEXT, 0, 0, 0, -1.0), 0);
    EXPECT_EQ(Snapshot(column), before);
}

// A refused conversion changed nothing: it leaves no undo entry and the sheet saved.
TEST_F(Factor_Test, ARefusedConversionLeavesNoUndoAndTheSheetSaved)
{
    const std::pair<int32_t, int32_t> refusals[] = {
        {COLUMN_FACTOR, COLUMN_TEXT}, {COLUMN_FACTOR, COLUMN_VARIATE}, {COLUMN_TEXT, COLUMN_FACTOR}};
    for (const auto& [from, to] : refusals)
    {
        Sheet* sheet = New_Window_Sheet();
        Column* column = Add_Column(sheet, COLUMN_VARIATE, "V", 2, {1, 2});
        // Marked saved after the column is added and just before the call, so a 0 found later must
        // come from the conversion. The book has its own flag, which is checked as well.
        Set_Sheet_Saved(sheet, 1, 1);
        const int32_t newest = sheet->undo_newest;
        const Column_Snapshot before = Snapshot(column);
        EXPECT_EQ(Change_Column_Type(column, from, to, 0, 0, 0, -1.0), 0) << from << " to " << to;
        EXPECT_EQ(Snapshot(column), before);
        EXPECT_EQ(sheet->undo_newest, newest) << from << " to " << to << ": an undo entry was left";
        EXPECT_EQ(sheet->saved, 1) << from << " to " << to;
        EXPECT_EQ(sheet->book->saved, 1) << from << " to " << to;
    }
}

TEST_F(Factor_Test, InvalidLevelsAreReportedOnceWithTheirCount)
{
    Sheet* sheet = New_Sheet();
    // Only 5 and 9 lie outside the two levels, so the count in the message is 2; the 0 is an
    // ordinary missing cell and is not counted. The conversion still succeeds and gives 10,
    // missing, missing, 20, missing, with missing shown as 0 by Cells.
    Column* column = Make_Factor(sheet, {1, 5, 9, 2, 0}, 2, {10, 20});
    ASSERT_EQ(Factor_to_Variate(column, 1), 1);
    EXPECT_EQ(Cells(column), (std::vector<double>{10, 0, 0, 20, 0}));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "Internal Spreadsheet Error: In Factor_to_Variate - invalid factor "
                                      "level.\n2 cells were set to missing.");
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
    EXPECT_EQ(Factor_to_Variate(column, 1), 0); // no longer a factor
}

TEST_F(Factor_Test, UndoGivesBackTheFactorAsCopied)
{
    Sheet* sheet = New_Window_Sheet();
    // The variate holds just 1.5, 2, 7 and a missing value, without levels or labels, so
    // converting it back could not be relied on to give the same factor. The undo must restore the
    // copy stored before the change.
    Column* column = Make_Factor(sheet, {1, 2, 3, 0}, 3, {}, {"1.5", "2", "7"});
    const Column_Snapshot before = Snapshot(column);
    ASSERT_EQ(Change_Column_Type(column, COLUMN_FACTOR, COLUMN_VARIATE, 0, 0, 0, -1.0), 1);
    ASSERT_EQ(column->column_type, COLUMN_VARIATE);
    EXPECT_GT(Undo_Newest_Entry(sheet), 0);
    EXPECT_EQ(Snapshot(column), before);
}

// ---- unit columns ---------------------------------------------------------------------------

TEST_F(Factor_Test, TextBecomesNumericUnitsWithRowNumbersInItsGaps)
{
    Sheet* sheet = New_Window_Sheet();
    // A data column in front, so that the text starts at position 2 and has to move to 1 when it
    // becomes the unit column.
    Add_Column(sheet, COLUMN_VARIATE, "first", 3, {1, 2, 3});
    Column* column = Make_Texts(sheet, {"7", "", "9"});
    ASSERT_EQ(column->position, 2);
    EXPECT_EQ(Change_Column_Type(column, COLUMN_TEXT, COLUMN_UNIT_NUMBER, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(column->column_type, COLUMN_UNIT_NUMBER);
    EXPECT_EQ(column->position, 1);
    EXPECT_EQ(sheet->label_column_count, 2);
    // The empty text in the second row is filled with its row number, 2; the other rows keep 7 and
    // 9.
    EXPECT_EQ(Cells(column), (std::vector<double>{7, 2, 9}));

    // A second unit column is refused and its column stays as it was.
    Column* second = Make_Texts(sheet, {"", "b", ""});
    EXPECT_EQ(Text_to_Text_Units(second), 0);
    EXPECT_EQ(second->column_type, COLUMN_TEXT);
    // Through Change_Column_Type the same refusal gives 1, unlike the direct call above, so it is
    // the column's type that shows whether it was converted.
    EXPECT_EQ(Change_Column_Type(second, COLUMN_TEXT, COLUMN_UNIT_TEXT, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(second->column_type, COLUMN_TEXT);
    // The gaps are still empty: the refusal has to come before row numbers are filled in.
    EXPECT_EQ(Texts(second), (Strings{"", "b", ""}));

    // Unmade, the unit column is a variate among the data columns again.
    EXPECT_EQ(Change_Column_Type(column, COLUMN_UNIT_NUMBER, COLUMN_VARIATE, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(column->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sheet->label_column_count, 1);
    EXPECT_EQ(sheet->units_reset_due, 1);
}

TEST_F(Factor_Test, TextUnitsGetRowNumbersAndGoBackToText)
{
    Sheet* sheet = New_Sheet();
    Column* column = Make_Texts(sheet, {"", "plot b", ""});
    EXPECT_EQ(Change_Column_Type(column, COLUMN_TEXT, COLUMN_UNIT_TEXT, 0, 0, 0, -1.0), 1);
    EXPECT_EQ(column->column_type, COLUMN_UNIT_TEXT);
    EXPECT_EQ(Texts(column), (Strings{"1", "plot b", "3"}));
    EXPECT_EQ(Change_Column_Type(column, COLUMN_UNIT_TEXT, COLUMN_FACTOR, 0, 0, 1, -1.0), 1);
    EXPECT_EQ(column->column_type, COLUMN_FACTOR);
    // The labels are in ascending text order, not in row order, where plot b would come second.
    EXPECT_EQ(Labels(column), (Strings{"1", "3", "plot b"}));
    EXPECT_EQ(sheet->label_column_count, 1);
}

TEST_F(Factor_Test, AUnitColumnOnlyMovesToTheFirstPosition)
{
    Sheet* sheet = New_Sheet();
    Column* units = Make_Texts(sheet, {"a", "b"});
    Column* data = Add_Column(sheet, COLUMN_VARIATE, "x", 2, {1, 2});
    ASSERT_EQ(Text_to_Text_Units(units), 1);
    EXPECT_EQ(move_column(sheet, 1, 2, nullptr), 0);
    EXPECT_EQ(units->position, 1);
    // A data column cannot go in front of it either, but moves among the data columns.
    EXPECT_EQ(move_column(sheet, 2, 1, nullptr), 0);
    Column* more = Add_Column(sheet, COLUMN_VARIATE, "y", 2, {3, 4});
    // y starts at position 3 behind x. Moving it to 2 gives the order units, y, x, so x becomes
    // the last column and last_column must be updated with it.
    EXPECT_EQ(move_column(sheet, 3, 2, nullptr), 1);
    EXPECT_EQ(more->position, 2);
    EXPECT_EQ(data->position, 3);
    EXPECT_EQ(sheet->last_column, data);
    EXPECT_EQ(move_column(nullptr, 1, 2, nullptr), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL sheet pointer in move_column."));
}

// ---- failures and copies ---------------------------------------------------------------------

struct Memory_Case
{
    const char* what;
    int kind; // 0 factor, 1 variate, 2 text
    int (*convert)(Column*);
};

class Single_Conversion_Memory_Test : public Factor_Test, public ::testing::WithParamInterface<Memory_Case>
{
};

TEST_P(Single_Conversion_Memory_Test, FailureLeavesTheColumnAlone)
{
    const Memory_Case& c = GetParam();
    // Passed as a function so that the helper can build the column itself on the sheet it
    // supplies.
    const auto make = [&](Sheet* sheet)
    {
        return c.kind == 0   ? Make_Factor(sheet, {1, 2, 0}, 2, {}, {"a", "b"})
               : c.kind == 1 ? Add_Column(sheet, COLUMN_VARIATE, "V", 3, {1.5, 2, 3})
                             : Make_Texts(sheet, {"a", std::string(90, 'z'), ""});
    };
    // The result has to be above 0, because without a failed allocation the test would pass and
    // have checked nothing.
    EXPECT_GT(Failures_Leave_The_Column_Alone(make, c.convert, 40, true), 0)
        << "no allocation of the conversion was made to fail";
}

INSTANTIATE_TEST_SUITE_P(Conversions, Single_Conversion_Memory_Test,
                         ::testing::Values(Memory_Case{"factor_to_text", 0, Factor_to_Text},
                                           Memory_Case{"variate_to_text", 1, Variate_to_Text},
                                           Memory_Case{"text_to_long_text", 2, Text_to_Long_Text}),
                         [](const ::testing::TestParamInfo<Memory_Case>& param_info)
                         { return std::string(param_info.param.what); });

TEST_F(Factor_Test, CopyStandsApartWithAUniqueName)
{
    Sheet* sheet = New_Sheet();
    Column* column = Make_Factor(sheet, {1, 2, 0}, 2, {3, 4}, {"a", "b"});
    // Eight bytes are enough for x+1 and its end mark, 4 in all. The text has its own block, so
    // the checks below can tell a real copy from a shared pointer.
    column->calculation = static_cast<char*>(Sheet_Alloc(8, column));
    std::strcpy(column->calculation, "x+1");
    Column* copy = Copy_Column(sheet, column, 1);
    ASSERT_NE(copy, nullptr);
    // The copy is not linked into the sheet: it has no neighbours and no property id, and
    // column_count stays at 1. Placing it is left to the caller.
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->previous, nullptr);
    EXPECT_EQ(copy->property_id, 0);
    EXPECT_EQ(copy->changed, 1);
    EXPECT_STRNE(copy->name, column->name);
    ASSERT_NE(copy->calculation, nullptr);
    EXPECT_NE(copy->calculation, column->calculation);
    EXPECT_STREQ(copy->calculation, "x+1");
    Column_Snapshot same = Snapshot(copy);
    // Equal although the names differ, so a snapshot leaves the name out.
    EXPECT_EQ(same, Snapshot(column));
    EXPECT_EQ(sheet->column_count, 1);
    EXPECT_EQ(std::strcmp(Copy_Column(sheet, column, 0)->name, column->name), 0);
}

TEST_F(Factor_Test, ManyDistinctValuesGiveOneLevelEach)
{
    // Enough values that the table of distinct values grows several times while they are found.
    Sheet* sheet = New_Sheet();
    std::vector<double> values;
    // 7919 has no factor in common with 3000, so the first 3000 values of i hit each remainder
    // from 0 to 2999 once, in scattered order, and the next 3000 repeat them. That gives 3000
    // distinct values, each twice, from -749.75 up to 0. Quarters are exact in binary, so repeats
    // compare equal, and the largest product, 5999 times 7919, fits an int.
    for (int i = 0; i < 6000; ++i)
        values.push_back(-0.25 * ((i * 7919) % 3000));
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "y", static_cast<int32_t>(values.size()), values);
    ASSERT_EQ(Change_Column_Type(column, COLUMN_VARIATE, COLUMN_FACTOR, 0, 0, 1, -1), 1);
    EXPECT_EQ(column->nlevels, 3000);
    const std::vector<double> levels = Level_Values(column);
    ASSERT_EQ(levels.size(), 3000u);
    // Strictly rising neighbours prove two things at once: the levels are sorted and none occurs
    // twice.
    for (std::size_t i = 1; i < levels.size(); ++i)
        ASSERT_LT(levels[i - 1], levels[i]) << "level " << i;
    // Cells hold level numbers counted from 1, so 1 is taken off for the index. For i = 1 the
    // value is -0.25 * 1919 = -479.75, which is level 1081 in rising order and entry 1080 here.
    EXPECT_EQ(levels[static_cast<std::size_t>(Cells(column)[1] - 1)], values[1]);
}

} // namespace

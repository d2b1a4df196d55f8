/*
 * Checks the conversions between text, variate and factor columns, along with the label orders
 * used to sort levels. Tests build a column, convert it and compare levels, cells and display
 * settings; several then undo the newest entry and expect the snapshot taken beforehand. Text that
 * cannot be read as a number or date is followed through to the report captured by the recording
 * shell. The last suite repeats each conversion with allocations failing at successive points and
 * expects an unchanged column after a failure.
 */
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/label_orders.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// ---- Text_to_Factor ----------------------------------------------------------------------

using case_names::operator<<;

// The labels are listed in the expected level order, and each cell is a 1-based position in that
// list. For labels {"a", "b"}, a cell of 2 means "b".
struct Text_Case
{
    const char* what;
    Strings texts;
    int16_t ignore_case;
    int16_t ignore_blanks;
    int16_t sort_levels;
    Strings labels;
    std::vector<double> cells; // 0 missing
};

class Text_To_Factor_Test : public Factor_Test, public ::testing::WithParamInterface<Text_Case>
{
};

TEST_P(Text_To_Factor_Test, LevelsAndCells)
{
    const Text_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make_Texts(sheet, c.texts);
    const Column_Snapshot before = Snapshot(column);
    ASSERT_EQ(Text_to_Factor(column, c.ignore_case, c.ignore_blanks, c.sort_levels, 0), 1);
    EXPECT_EQ(column->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Labels(column), c.labels);
    EXPECT_EQ(Cells(column), c.cells);
    EXPECT_EQ(column->nlevels, static_cast<int32_t>(c.labels.size()));
    EXPECT_EQ(column->level_display, LEVELS_LABELS);
    EXPECT_EQ(column->format, FORMAT_TEXT);
    EXPECT_TRUE(Level_Values(column).empty());

    // Undo has to bring back the texts as well as the column type and formats, since the snapshot
    // compares them all.
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(column), before);
}

// The two long texts differ only after their first 60 characters. Labels are cut there, so both
// fall into one level.
const std::string LONG_A = std::string(60, 'k') + "first";
const std::string LONG_B = std::string(60, 'k') + "second";
// The accented character takes bytes 60 and 61. Cutting at 60 would keep half of it, so the label
// must end before it, at 59 bytes.
const std::string ACCENTED = std::string(59, 'e') + "\xC3\xA9" + "z"; // the 2-byte character crosses 60

// In "sorted", Apple and apple share a level that keeps the first spelling, so pear, Apple, fig,
// apple become 3, 1, 2, 1. Months and days sort in calendar order: the alphabet would put Feb
// before Jan and Friday before Monday. In "empty_missing" the text of three blanks is squeezed to
// nothing and becomes missing like the empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Text_To_Factor_Test,
    ::testing::Values(
        Text_Case{"case_ignored", {"abc", "ABC", "x"}, 1, 0, 0, {"abc", "x"}, {1, 1, 2}},
        Text_Case{"case_counts", {"abc", "ABC"}, 0, 0, 0, {"abc", "ABC"}, {1, 2}},
        Text_Case{"blanks_squeezed", {"  a   b ", "a b", "a\tb"}, 0, 1, 0, {"a b"}, {1, 1, 1}},
        Text_Case{"blanks_kept", {"  a   b ", "a b"}, 0, 0, 0, {"  a   b ", "a b"}, {1, 2}},
        Text_Case{"first_sixty", {LONG_A, LONG_B}, 0, 0, 0, {std::string(60, 'k')}, {1, 1}},
        Text_Case{"utf8_cut", {ACCENTED}, 0, 0, 0, {std::string(59, 'e')}, {1}},
        Text_Case{"empty_missing", {"b", "", "a", "   "}, 0, 1, 1, {"a", "b"}, {2, 0, 1, 0}},
        Text_Case{
            "sorted", {"pear", "Apple", "fig", "apple"}, 1, 0, 1, {"Apple", "fig", "pear"}, {3, 1, 2, 1}},
        Text_Case{"months", {"Mar", "Jan", "Feb", "Jan"}, 1, 1, 1, {"Jan", "Feb", "Mar"}, {3, 1, 2, 1}},
        Text_Case{
            "days", {"Sunday", "Monday", "Friday"}, 1, 1, 1, {"Monday", "Friday", "Sunday"}, {3, 1, 2}}),
    [](const ::testing::TestParamInfo<Text_Case>& param_info) { return std::string(param_info.param.what); });

// With no text there is nothing to make levels from, so a level count of 0 fails and leaves the
// column alone. A count of 3 gives a factor with three unlabelled levels and missing cells
// throughout. A variate is refused even when a count is given.
TEST_F(Factor_Test, TextWithoutAnyTextNeedsALevelCount)
{
    Sheet* sheet = New_Sheet();
    Column* column = Make_Texts(sheet, {"", " "});
    const Column_Snapshot before = Snapshot(column);
    EXPECT_EQ(Text_to_Factor(column, 1, 1, 1, 0), 0);
    EXPECT_EQ(Snapshot(column), before);
    ASSERT_EQ(Text_to_Factor(column, 1, 1, 1, 3), 1);
    EXPECT_EQ(column->nlevels, 3);
    EXPECT_EQ(Cells(column), (std::vector<double>{0, 0}));
    EXPECT_EQ(column->level_display, LEVELS_ORDINALS);
    EXPECT_TRUE(Labels(column).empty());

    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "V", 2);
    EXPECT_EQ(Text_to_Factor(variate, 1, 1, 1, 3), 0);
}

TEST_F(Factor_Test, LongTextColumnsBecomeFactorsToo)
{
    Sheet* sheet = New_Sheet();
    const std::string long_text(300, 'w');
    Column* column = Make_Texts(sheet, {long_text, "short", long_text}, COLUMN_LONG_TEXT);
    // Eight bytes hold the four characters of the formula and its terminating zero. The column is
    // passed as the owner of the memory.
    column->calculation = static_cast<char*>(Sheet_Alloc(8, column));
    std::strcpy(column->calculation, "T//2");
    ASSERT_EQ(Text_to_Factor(column, 0, 0, 0, 0), 1);
    EXPECT_EQ(column->calculation, nullptr); // a calculation of texts does not make levels
    EXPECT_EQ(Labels(column), (Strings{std::string(60, 'w'), "short"}));
    EXPECT_EQ(Cells(column), (std::vector<double>{1, 2, 1}));
}

// The result lists old level positions, counted from 0, in their new order. For mar, JAN, feb the
// calendar order is JAN (1), feb (2), mar (0), giving {1, 2, 0}. Starting one place later in the
// list gives feb, mar, JAN, hence {2, 0, 1}. Matching ignores case.
TEST_F(Factor_Test, StandardOrdersMatchOnlyWhenEveryLabelIsInTheList)
{
    Sheet* sheet = New_Sheet();
    Column* months = Make_Factor(sheet, {1}, 3, {}, {"mar", "JAN", "feb"});
    EXPECT_EQ(Matches_Label_Order(months, 2), 1);
    EXPECT_EQ(Matches_Label_Order(months, 1), 0);
    EXPECT_EQ(Matches_Label_Order(months, 0), 0); // the built-in list is empty
    EXPECT_EQ(Matches_Label_Order(months, 11), 1);
    // One entry per level is needed, and the factors reordered here have three.
    int32_t order[3] = {};
    ASSERT_EQ(Reorder_By_Label_Order(months, 2, 0, 1, order), 1);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{1, 2, 0}));
    ASSERT_EQ(Reorder_By_Label_Order(months, 2, 1, 1, order), 1); // from February
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{2, 0, 1}));

    // One foreign label is enough to rule out the whole list, although Jan and Feb are in it.
    Column* mixed = Make_Factor(sheet, {1}, 3, {}, {"Jan", "Lunch", "Feb"});
    EXPECT_EQ(Matches_Label_Order(mixed, 2), 0);
    Column* unlabelled = Make_Factor(sheet, {1}, 3, {}, {"Jan", "Feb"});
    EXPECT_EQ(Matches_Label_Order(unlabelled, 2), 0); // a level without a label is in no list
    // Order 8 compares the numbers inside the labels, giving plot9, plot10, plot100. Order 6
    // compares them as text, giving plot10, plot100, plot9.
    Column* numbered = Make_Factor(sheet, {1}, 3, {}, {"plot10", "plot9", "plot100"});
    ASSERT_EQ(Reorder_By_Label_Order(numbered, 8, 0, 1, order), 1);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{1, 0, 2}));
    ASSERT_EQ(Reorder_By_Label_Order(numbered, 6, 0, 1, order), 1);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), (std::vector<int32_t>{0, 2, 1}));
}

// ---- Variate_to_Factor -------------------------------------------------------------------

struct Variate_Case
{
    const char* what;
    std::vector<double> values; // 0 missing
    // With 1 the levels come from the distinct values. With 0 the values themselves are rounded to
    // level numbers.
    int16_t distinct;
    int16_t sort_levels;
    // Values no further than this from an existing level join it instead of starting a new one.
    double tolerance;
    std::vector<double> level_values; // empty: ordinals
    int32_t levels;
    std::vector<double> cells;
};

class Variate_To_Factor_Test : public Factor_Test, public ::testing::WithParamInterface<Variate_Case>
{
};

TEST_P(Variate_To_Factor_Test, LevelsAndCells)
{
    const Variate_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet();
    std::vector<double> numbers;
    for (const double v : c.values)
        numbers.push_back(v == 0 ? sheet->missing_value : v);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "V", static_cast<int32_t>(numbers.size()), numbers);
    const Column_Snapshot before = Snapshot(column);
    ASSERT_EQ(Variate_to_Factor(column, c.distinct, c.sort_levels, c.tolerance, 0), 1);
    EXPECT_EQ(column->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Level_Values(column), c.level_values);
    // Distinct values that are just 1, 2, 3 need no stored level values, so such a factor displays
    // plain ordinals.
    EXPECT_EQ(column->level_display, c.level_values.empty() ? LEVELS_ORDINALS : LEVELS_VALUES);
    EXPECT_EQ(column->nlevels, c.levels);
    EXPECT_EQ(Cells(column), c.cells);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(column), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Variate_To_Factor_Test,
    ::testing::Values(
        Variate_Case{"ordinals", {3, 1, 3, 2}, 1, 1, 0, {}, 3, {3, 1, 3, 2}},
        Variate_Case{"values", {10, 20, 10, 0}, 1, 1, 0, {10, 20}, 2, {1, 2, 1, 0}},
        Variate_Case{"appearance", {20, 10, 20}, 1, 0, 0, {20, 10}, 2, {1, 2, 1}},
        Variate_Case{"tolerance_sorted", {1.0, 1.3, 1.6, 3}, 1, 1, 0.5, {1.0, 1.6, 3}, 3, {1, 1, 2, 3}},
        Variate_Case{"tolerance_unsorted", {3, 1.0, 1.3, 3.2}, 1, 0, 0.5, {3, 1.0}, 2, {1, 2, 2, 1}},
        Variate_Case{"rounding", {2.4, 0.2, 70000, 0, 3.5}, 0, 0, 0, {}, 4, {2, 1, 0, 0, 4}}),
    [](const ::testing::TestParamInfo<Variate_Case>& param_info)
    { return std::string(param_info.param.what); });

// 70000 cannot be a level number and the other cell is missing already, so no level remains. The
// conversion must fail with the column's name in the message and change nothing. An empty variate
// can still be converted when a level count is given.
TEST_F(Factor_Test, RoundingWithoutAnyValueFailsWithItsMessage)
{
    Sheet* sheet = New_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "Height", 2, {70000, sheet->missing_value});
    const Column_Snapshot before = Snapshot(column);
    EXPECT_EQ(Variate_to_Factor(column, 0, 0, 0, 0), 0);
    EXPECT_TRUE(shell.Saw_Message(
        "Spreadsheet Error: Cannot convert variate Height to factor\nNo factor levels - all units missing"));
    EXPECT_EQ(Snapshot(column), before);

    Column* empty = Add_Column(sheet, COLUMN_VARIATE, "E", 2);
    EXPECT_EQ(Variate_to_Factor(empty, 1, 1, 0, 0), 0);
    ASSERT_EQ(Variate_to_Factor(empty, 1, 1, 0, 2), 1);
    EXPECT_EQ(empty->nlevels, 2);
}

// A negative tolerance means the one in the options is used. At 0.25, 5.2 joins the level of 5 and
// 6 starts its own.
TEST_F(Factor_Test, NegativeToleranceTakesTheCreationOption)
{
    Sheet* sheet = New_Sheet();
    Get_Spreadsheet_Options()->factor_level_creation_tolerance = 0.25;
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "V", 3, {5, 5.2, 6});
    ASSERT_EQ(Variate_to_Factor(column, 1, 0, -1, 0), 1);
    EXPECT_EQ(Level_Values(column), (std::vector<double>{5, 6}));
}

// ---- Text_to_Variate ---------------------------------------------------------------------

TEST_F(Factor_Test, UnreadableDateFallsBackAndIsReported)
{
    Sheet* sheet = New_Window_Sheet();
    // The second text has no valid day-first reading because 13 is not a month, so it is read
    // month first and gives the same day as the first. The asterisk is an accepted way to write a
    // missing value and is not reported.
    Column* column = Make_Texts(sheet, {"13/12/2020", "12/13/2020", "*", "no date"});
    std::snprintf(column->name, sizeof column->name, "Sown");
    const Column_Snapshot before = Snapshot(column);
    ASSERT_EQ(Text_to_Variate(column, 1, 1), 1); // 1: day first
    EXPECT_EQ(column->column_type, COLUMN_VARIATE);
    EXPECT_EQ(column->format, FORMAT_DATE);
    const std::vector<double> cells = Cells(column);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], cells[1]); // the fallback read the same day
    EXPECT_GT(cells[0], 0);
    EXPECT_EQ(cells[2], 0);
    EXPECT_EQ(cells[3], 0);
    std::string written;
    // The expected date text is produced by the same writer the report is compared with, so the
    // test does not depend on its exact layout.
    Write_Date(&written, cells[1], 0, 1);
    EXPECT_EQ(shell.output_text, "\n  Errors occurred while converting text in Sown to a dates:\n"
                                 "    Row 2: '12/13/2020' read as date (" +
                                     written +
                                     ")\n"
                                     "    Row 4: 'no date' set to missing value (*)\n");
    // Two rows were reported, but the output is flushed only once.
    EXPECT_EQ(shell.output_flushes, 1);
    EXPECT_TRUE(shell.messages.empty()); // the Output window took the report

    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(column), before);
}

// Times of day are kept in the engine's date base; dates keep the base they were read in.
TEST_F(Factor_Test, TimesOfDayTakeTheEngineBase)
{
    Sheet* sheet = New_Window_Sheet();
    Column* times = Make_Texts(sheet, {"10:30", "12:00"});
    ASSERT_EQ(Text_to_Variate(times, 1, 36), 1);
    EXPECT_EQ(times->format, FORMAT_DATE);
    EXPECT_EQ(times->date_base, 1);
    const std::vector<double> cells = Cells(times);
    ASSERT_EQ(cells.size(), 2u);
    // Noon is half a day, so the stored value is 0.5.
    EXPECT_NEAR(cells[1], 0.5, 1e-9);

    Column* dates = Make_Texts(sheet, {"13/12/2020"});
    ASSERT_EQ(Text_to_Variate(dates, 1, 1), 1);
    EXPECT_EQ(dates->date_base, 0);
}

// A date before 1900 moves the column to the engine base part-way: a text read before the move
// reads again in the new base, like every cell before it.
TEST_F(Factor_Test, ARepeatedDateReadsInTheBaseOfItsRow)
{
    Sheet* sheet = New_Window_Sheet();
    // The third row forces the change of base. Equal texts stand on both sides of it, so a reading
    // remembered from row 1 and reused unchanged in row 4 would show up as a different number.
    Column* column =
        Make_Texts(sheet, {"2020-05-01", "2020-05-01", "1850-01-01", "2020-05-01", "2020-05-02"});
    ASSERT_EQ(Text_to_Variate(column, 1, 20), 1); // 20: year-month-day
    EXPECT_EQ(column->date_base, 1);
    const std::vector<double> cells = Cells(column);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[1], cells[0]);
    EXPECT_EQ(cells[3], cells[0]);
    EXPECT_EQ(cells[4], cells[0] + 1);
    EXPECT_LT(cells[2], cells[0]);
    std::string written;
    Write_Date(&written, cells[3], 1, 20);
    EXPECT_EQ(written, "2020/05/01"); // format 20 writes slashes
}

// A column without text slots (long texts, or texts carved by a file reader) takes its numbers
// in its own nodes; undo brings the texts back all the same.
TEST_F(Factor_Test, NumbersWrittenIntoTheColumnsOwnNodesAreUndone)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make_Texts(sheet, {"1.5", "", "2", "abc"}, COLUMN_LONG_TEXT);
    const Column_Snapshot before = Snapshot(column);
    // Kept to show that the conversion reuses the same nodes: the first node's address must be
    // unchanged afterwards, while the text pools are gone.
    const Cell_Node* first = column->value_first;
    ASSERT_EQ(Text_to_Variate(column, 0, 0), 1);
    EXPECT_EQ(column->value_first, first);
    EXPECT_EQ(column->text_pools, nullptr);
    EXPECT_EQ(Cells(column), (std::vector<double>{1.5, 0, 2, 0}));
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(column), before);
}

// "2,5" is mended to 2.5 and the empty text becomes missing. The report is searched for its
// heading and the failing row rather than compared whole.
TEST_F(Factor_Test, NumbersReadAndMendedTextsAreReported)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make_Texts(sheet, {"1.50", "2,5", "", "abc"});
    std::snprintf(column->name, sizeof column->name, "Yield");
    const Column_Snapshot before = Snapshot(column);
    ASSERT_EQ(Text_to_Variate(column, 0, 0), 1);
    EXPECT_EQ(column->format, FORMAT_GENERAL);
    EXPECT_EQ(Cells(column), (std::vector<double>{1.5, 2.5, 0, 0}));
    EXPECT_NE(shell.output_text.find("\n  Non-numerical text converted in Column Yield:\n"),
              std::string::npos)
        << shell.output_text;
    EXPECT_NE(shell.output_text.find("    Row 4: 'abc' set to missing value (*)\n"), std::string::npos)
        << shell.output_text;
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(column), before);
}

// The Output window is the one report of many failing cells: no message box per cell.
class Quiet_Output_Shell_Test : public Factor_Test
{
};

TEST_F(Quiet_Output_Shell_Test, HundredThousandBadCellsGiveOneReport)
{
    Sheet* sheet = New_Sheet();
    Strings texts(100000, "bad");
    Column* column = Make_Texts(sheet, texts);
    ASSERT_EQ(Text_to_Variate(column, 0, 0), 1);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(shell.output_flushes, 1);
    // Shows that the cells were all processed, even though there was a single report.
    EXPECT_EQ(Count_Missing_Values(column), 100000);

    // Without an Output window the failure summary is the one message.
    struct No_Output : Recording_Shell
    {
        // Returning false tells the conversion that the text was not taken, so it has to use a
        // message instead.
        bool Append_Output_Text(const char*, bool) override { return false; }
    } no_output;
    Set_Spreadsheet_Shell(&no_output);
    Column* again = Make_Texts(sheet, texts);
    ASSERT_EQ(Text_to_Variate(again, 1, 1), 1);
    // The replacement shell is a local object, so the fixture's shell is put back before the
    // summary is examined.
    Set_Spreadsheet_Shell(&shell);
    ASSERT_EQ(no_output.messages.size(), 1u);
    const std::string& summary = no_output.messages[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(summary.rfind("Some text did not read correctly as dates (See Output Window):\nbad, bad", 0),
              0u);
    // The summary quotes only a few of the 100000 texts and stays short.
    EXPECT_LE(summary.size(), 300u);
}

TEST_F(Factor_Test, TextToVariateRefusesOtherColumns)
{
    Sheet* sheet = New_Sheet();
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "V", 2);
    EXPECT_EQ(Text_to_Variate(variate, 0, 0), 0);
}

} // namespace

namespace
{

// A conversion that runs out of memory at any allocation fails and leaves the column as it was.
struct Memory_Case
{
    const char* what;
    bool texts;
    // The lambdas in the table capture nothing, so they convert to plain function pointers.
    int (*convert)(Column*);
};

class Conversion_Memory_Test : public Factor_Test, public ::testing::WithParamInterface<Memory_Case>
{
};

TEST_P(Conversion_Memory_Test, FailureLeavesTheColumnAlone)
{
    const Memory_Case& c = GetParam();
    const auto make = [&](Sheet* sheet)
    {
        // The texts include a repeat, a decimal comma and an unreadable entry, so one column
        // serves both text conversions. The variate likewise repeats 3 and has a fractional value
        // that needs stored level values.
        return c.texts ? Make_Texts(sheet, {"b", "a", "1,5", "b", "x y"})
                       : Add_Column(sheet, COLUMN_VARIATE, "V", 4, {3, 1.5, 3, 2});
    };
    // At least one run must fail, or the check for an unchanged column was never reached.
    EXPECT_GT(Failures_Leave_The_Column_Alone(make, c.convert, 60), 0)
        << "no allocation of the conversion was made to fail";
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, Conversion_Memory_Test,
    ::testing::Values(
        Memory_Case{"text_to_factor", true, [](Column* c) { return Text_to_Factor(c, 1, 1, 1, 0); }},
        Memory_Case{"variate_to_factor", false, [](Column* c) { return Variate_to_Factor(c, 1, 1, 0, 0); }},
        Memory_Case{"text_to_variate", true, [](Column* c) { return Text_to_Variate(c, 0, 0); }}),
    [](const ::testing::TestParamInfo<Memory_Case>& param_info)
    { return std::string(param_info.param.what); });

} // namespace

/*
 * Typed text goes through Enter_Cell_Text into one cell of a column, and the tests then check the
 * stored value, the column's type and format, the messages and questions raised, and the undo
 * ring. A result of 1 means the entry was dealt with and 0 that it was refused; rows count from 0.
 * The fixture adds small helpers to Factor_Test, whose shell records messages, questions and
 * output text and hands out prepared answers. Auto-adding of levels, decimal-comma mode and the
 * spreadsheet options are set outside the sheet, so the order of setting and entering matters
 * within a test. The last tests put their own shell or grid in place and take it out again before
 * they end.
 */
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/cells/import_questions.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"
#include "tests/case_names.h"
#include "tests/sheet/model/factor_test_support.h"
#include "tests/sheet/model/rows_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

class Cell_Entry_Test : public Factor_Test
{
protected:
    // Auto-adding is not held in a sheet, so a test that leaves it on would let a later test add
    // levels where it expects a refusal.
    void TearDown() override
    {
        Set_Auto_Add_Levels(0);
        Factor_Test::TearDown();
    }

    static int32_t Undo_Count(const Sheet* sheet)
    {
        // The two positions run round a ring, so the newest may lie below the oldest. With size
        // 10, oldest 8 and newest 2 the difference is -6, and adding the size gives 4 entries.
        // Equal positions count as an empty ring.
        const int32_t count = sheet->undo_newest - sheet->undo_oldest;
        return count < 0 ? count + sheet->undo_size : count;
    }

    // A row without a node and a node without text both read as "", so a failed lookup shows up as
    // a failed comparison instead of a crash.
    static std::string Text_At(Column* column, int32_t row)
    {
        const Cell_Node* node = Get_Row_Pointer(column, row);
        return node && node->value.text ? node->value.text : "";
    }

    // The whole text must match and the kind must be a warning. The count covers all messages
    // recorded so far in the test, so a later check includes the earlier warnings.
    int Warnings(const std::string& text) const
    {
        int count = 0;
        for (const Recorded_Message& message : shell.messages)
            count += message.text == text && message.kind == MESSAGE_WARNING;
        return count;
    }
};

// ---- Numbers and dates ----------------------------------------------------------------------

TEST_F(Cell_Entry_Test, LargeNumberInFixedColumnTurnsItGeneralOnce)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "X", 3, {1, 2, 3});
    column->format = FORMAT_FIXED;
    column->decimals = 2;
    ASSERT_EQ(Enter_Cell_Text(column, 0, "1e45", 0), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, 1e45);
    EXPECT_EQ(column->format, FORMAT_GENERAL);
    // The first entry has already made the column General, so this one finds no Fixed format to
    // change and the count of warnings stays at 1.
    ASSERT_EQ(Enter_Cell_Text(column, 1, "2e45", 0), 1);
    EXPECT_EQ(
        Warnings("Entering a large number has forced the column format to be changed from Fixed to General."),
        1);

    // With three decimals the bound is 1e40 / 10^3.
    Column* small = Add_Column(sheet, COLUMN_VARIATE, "Y", 3, {1, 2, 3});
    small->format = FORMAT_FIXED;
    small->decimals = 3;
    // The bound works out as 1e40 / 1000 = 1e37, so 1e36 leaves the column Fixed and 2e37 turns it
    // General. The last argument is the bulk flag: the format still changes, but the count of
    // warnings stays at the 1 from the first column.
    ASSERT_EQ(Enter_Cell_Text(small, 0, "1e36", 1), 1);
    EXPECT_EQ(small->format, FORMAT_FIXED);
    ASSERT_EQ(Enter_Cell_Text(small, 0, "2e37", 1), 1);
    EXPECT_EQ(small->format, FORMAT_GENERAL);
    EXPECT_EQ(
        Warnings("Entering a large number has forced the column format to be changed from Fixed to General."),
        1)
        << "no warning with the bulk flag";
}

TEST_F(Cell_Entry_Test, NumbersMissingValuesAndRefusals)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "X", 2, {1, 2});
    struct Case
    {
        const char* text;
        int16_t accepted;
        double value; // after the entry into row 0, which starts at 1
    };
    const double missing = sheet->missing_value;
    // Blanks and a currency sign around a number are dropped, a star or an empty text stores the
    // missing value, and 1e400, too large for a double, is held at TEXT_NUMBER_LIMIT. Text after a
    // number refuses the entry here because the column already has values; a fresh column would
    // ask instead.
    for (const Case c :
         {Case{"3.5", 1, 3.5}, Case{" $12 ", 1, 12}, Case{"*", 1, missing}, Case{"", 1, missing},
          Case{"12 kg", 0, 1}, Case{"abc", 0, 1}, Case{"1e400", 1, TEXT_NUMBER_LIMIT}})
    {
        // Each case starts from 1 again, so a refused text must leave exactly 1 and cannot pass on
        // the value of the case before.
        Get_Row_Pointer(column, 0)->value.number = 1;
        EXPECT_EQ(Enter_Cell_Text(column, 0, c.text, 0), c.accepted) << c.text;
        EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, c.value) << c.text;
    }
    EXPECT_EQ(Enter_Cell_Text(column, 2, "1", 0), 0) << "a row past the rows";
    EXPECT_EQ(Enter_Cell_Text(column, 0, nullptr, 0), 0);
    column->is_protected = 1;
    // A protected column reports 1 although the 5 is not stored, so a result of 1 alone does not
    // prove that the cell changed.
    EXPECT_EQ(Enter_Cell_Text(column, 0, "5", 0), 1);
    EXPECT_NE(Get_Row_Pointer(column, 0)->value.number, 5);
}

// In decimal-comma mode the comma of an entry is its decimal separator, and the Output window
// lists each such cell under one heading.
TEST_F(Cell_Entry_Test, DecimalCommaEntryKeepsTheNumberAndIsReported)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "Yield", 3, {1, 2, 3});
    // The mode is on just for the two entries. It is switched off before the checks, so that the
    // last part of the test can show the same kind of text being refused.
    Set_Decimal_Comma(1);
    EXPECT_EQ(Enter_Cell_Text(column, 0, "2,5", 0), 1);
    EXPECT_EQ(Enter_Cell_Text(column, 2, "7,25,1", 0), 1);
    Set_Decimal_Comma(0);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, 2.5);
    EXPECT_EQ(Get_Row_Pointer(column, 2)->value.number, 7.25) << "read up to the second comma";
    // The report counts rows from 1, so the entries in rows 0 and 2 are listed as rows 1 and 3.
    // The heading comes once although the two entries were separate calls.
    EXPECT_EQ(shell.output_text, "\nErrors in reading numerical values:\n"
                                 "Column Yield, row 1: '2,5' read as 2.5\n"
                                 "Column Yield, row 3: '7,25,1' read as 7.25\n");

    shell.output_text.clear();
    EXPECT_EQ(Enter_Cell_Text(column, 1, "4,5", 0), 0) << "without decimal-comma mode the comma refuses";
    EXPECT_EQ(Get_Row_Pointer(column, 1)->value.number, 2);
    EXPECT_EQ(shell.output_text, "");
}

TEST_F(Cell_Entry_Test, NewRowLabelOfASymmetricMatrixRenamesItsColumn)
{
    Sheet* sheet = New_Window_Sheet();
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Column* labels = Make_Texts(sheet, {"p", "q"}, COLUMN_UNIT_TEXT);
    sheet->label_column_count = 2;
    sheet->table_kind = 2;
    // The columns of the symmetric matrix shrink along the triangle: with two labels the first
    // holds 2 values and the second 1. The label in row 1 belongs to the second column, so only
    // "q" is renamed.
    Column* first = Add_Column(sheet, COLUMN_SYMMETRIC, "p", 2, {1, 2});
    Column* second = Add_Column(sheet, COLUMN_SYMMETRIC, "q", 1, {3});
    ASSERT_EQ(Enter_Cell_Text(labels, 1, "yield", 0), 1);
    EXPECT_STREQ(second->name, "yield");
    EXPECT_STREQ(first->name, "p");
    EXPECT_EQ(Text_At(labels, 1), "yield");

    // In any other sheet a label is only a label.
    Sheet* vector = New_Window_Sheet();
    Column* texts = Make_Texts(vector, {"p", "q"}, COLUMN_UNIT_TEXT);
    Column* other = Add_Column(vector, COLUMN_VARIATE, "q", 2, {1, 2});
    ASSERT_EQ(Enter_Cell_Text(texts, 1, "yield", 0), 1);
    EXPECT_STREQ(other->name, "q");
}

TEST_F(Cell_Entry_Test, ChangedMatrixLabelsTakeANameNoOtherMatrixHolds)
{
    Sheet* holder = New_Window_Sheet();
    // The name is taken by another sheet, as its structure name, so the check for a free name has
    // to look beyond the sheet that is being edited.
    holder->sheet_type = SHEET_MATRIX;
    std::strcpy(holder->structure_name, "Gen");

    Sheet* sheet = New_Window_Sheet();
    sheet->sheet_type = SHEET_MATRIX;
    Column* labels = Make_Texts(sheet, {"a", "b"}, COLUMN_UNIT_TEXT);
    std::strcpy(labels->name, "Gen");
    ASSERT_EQ(Enter_Cell_Text(labels, 0, "c", 0), 1);
    EXPECT_STRNE(labels->name, "Gen");
    // rfind from position 0 finds "Gen" only at the very start, so the new name must extend the
    // old one and not replace it.
    EXPECT_EQ(std::string(labels->name).rfind("Gen", 0), 0u) << labels->name;

    // A vector sheet's text column of that name keeps it.
    Sheet* vector = New_Window_Sheet();
    Column* texts = Make_Texts(vector, {"a", "b"});
    std::strcpy(texts->name, "Gen");
    ASSERT_EQ(Enter_Cell_Text(texts, 0, "c", 0), 1);
    EXPECT_STREQ(texts->name, "Gen");
}

TEST_F(Cell_Entry_Test, FormulaIsRefusedAndLeavesCellAndUndoAlone)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "X", 2, {7, 8});
    const int32_t entries = Undo_Count(sheet);
    // The leading equals sign marks a formula. The refusal must come before anything is saved for
    // undo, or the ring would hold an entry for a change that never happened.
    EXPECT_EQ(Enter_Cell_Text(column, 0, "=1+2", 0), 0);
    EXPECT_EQ(sheet->formula_error, 1);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, 7);
    EXPECT_EQ(Undo_Count(sheet), entries);

    Column* texts = Make_Texts(sheet, {"a", "b"});
    // The refusal above left the flag at 1. It is cleared here so that the last check can tell
    // whether the text entry sets it.
    sheet->formula_error = 0;
    ASSERT_EQ(Enter_Cell_Text(texts, 0, "=1+2", 0), 1) << "a text column keeps the text";
    EXPECT_EQ(Text_At(texts, 0), "=1+2");
    EXPECT_EQ(sheet->formula_error, 0);
}

TEST_F(Cell_Entry_Test, DateBefore1900SwitchesExcelBaseColumnToEngineBase)
{
    Sheet* sheet = New_Window_Sheet();
    double day = 0;
    // The third argument of Read_Date is the date base, 0 for the spreadsheet's and 1 for the
    // engine's, and the fourth is the date format.
    ASSERT_EQ(Read_Date("15/06/2001", &day, 0, 1, sheet->missing_value, 1), 1);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "D", 2, {day, day});
    column->format = FORMAT_DATE;
    column->date_format = 1;
    column->date_base = 0;
    double early = 0;
    ASSERT_EQ(Read_Date("01/01/1850", &early, 0, 1, sheet->missing_value, 0), 1);
    ASSERT_LT(early, 0) << "before 1900 the spreadsheet base has no day number";

    ASSERT_EQ(Enter_Cell_Text(column, 0, "01/01/1850", 0), 1);
    EXPECT_EQ(column->date_base, 1);
    // Row 1 was not typed into, yet its number must change too: the base belongs to the whole
    // column, and an unconverted number would now stand for another day.
    double engine_day = day;
    Excel_Date_To_Engine(&engine_day, sheet->missing_value);
    EXPECT_EQ(Get_Row_Pointer(column, 1)->value.number, engine_day) << "every value converted";
    double expected = 0;
    ASSERT_EQ(Read_Date("01/01/1850", &expected, 1, 1, sheet->missing_value, 0), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, expected);

    // A text that is no date is refused; in a weekday column a cell with a value keeps it.
    EXPECT_EQ(Enter_Cell_Text(column, 1, "soon", 0), 0);
    column->date_format = 29;
    EXPECT_EQ(Enter_Cell_Text(column, 1, "soon", 0), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 1)->value.number, engine_day);
}

TEST_F(Cell_Entry_Test, ADateInAnotherFormatIsStoredInTheColumnsBase)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "D", 2);
    column->format = FORMAT_DATE;
    column->date_format = 1; // day first
    column->date_base = 0;
    double december = 0;
    ASSERT_EQ(Read_Date("13/12/2020", &december, 0, 1, sheet->missing_value, 1), 1);
    ASSERT_EQ(Read_Date("12/13/2020", &december, 0, 1, sheet->missing_value, 1), 0) << "not day first";

    // Read day first, the month would be 13, so the column's own format fails and another format
    // has to read the text. The number stored is the one for 13 December in the column's base.
    ASSERT_EQ(Enter_Cell_Text(column, 0, "12/13/2020", 0), 1);
    // The date is read again after the failed read above, so the expected number does not depend
    // on what that call left in the variable.
    ASSERT_EQ(Read_Date("13/12/2020", &december, 0, 1, sheet->missing_value, 1), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, december);
    EXPECT_EQ(column->date_base, 0);
    EXPECT_EQ(column->date_format, 1) << "the column keeps its own format";

    // Before 1900 the column goes over to the engine's base, its other cell with it.
    ASSERT_EQ(Enter_Cell_Text(column, 1, "12/31/1850", 0), 1);
    EXPECT_EQ(column->date_base, 1);
    double early = 0;
    ASSERT_EQ(Read_Date("31/12/1850", &early, 1, 1, sheet->missing_value, 1), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 1)->value.number, early);
    double engine_december = december;
    Excel_Date_To_Engine(&engine_december, sheet->missing_value);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, engine_december);
    EXPECT_EQ(Enter_Cell_Text(column, 1, "13/13/2020", 0), 0) << "no format reads it";
}

TEST_F(Cell_Entry_Test, FirstEntryOfAnEmptyColumnChoosesItsKind)
{
    Sheet* sheet = New_Window_Sheet();
    // No number at all: text without a question.
    Column* plain = Add_Column(sheet, COLUMN_VARIATE, "A", 2);
    // The mark says that the column has had no entry yet. Only while it is set may an entry choose
    // the column's kind; an accepted entry clears it.
    plain->empty_mark = 1;
    ASSERT_EQ(Enter_Cell_Text(plain, 0, "abc", 0), 1);
    EXPECT_EQ(plain->column_type, COLUMN_TEXT);
    EXPECT_EQ(Text_At(plain, 0), "abc");
    EXPECT_TRUE(shell.questions.empty());
    EXPECT_EQ(plain->empty_mark, 0);

    // A number followed by text asks for text; No leaves the cell alone.
    Column* asked = Add_Column(sheet, COLUMN_VARIATE, "B", 2);
    asked->empty_mark = 1;
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Enter_Cell_Text(asked, 0, "12 kg", 0), 1);
    EXPECT_EQ(asked->column_type, COLUMN_VARIATE);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "You entered the non-numerical item: '12 kg'\nDo you want column B in text format?\n");
    shell.answers = {ANSWER_YES};
    // The No left the column open to a change of kind. Had it cleared the mark, the same text
    // would now be refused as in a column with values.
    EXPECT_EQ(Enter_Cell_Text(asked, 0, "12 kg", 0), 1);
    EXPECT_EQ(asked->column_type, COLUMN_TEXT);
    EXPECT_EQ(Text_At(asked, 0), "12 kg");

    // A date asks for the date format.
    Column* dated = Add_Column(sheet, COLUMN_VARIATE, "C", 2);
    dated->empty_mark = 1;
    // Earlier questions are removed so that the count of 1 below covers this column alone.
    shell.questions.clear();
    shell.answers = {ANSWER_YES};
    ASSERT_EQ(Enter_Cell_Text(dated, 0, "15/06/2001", 0), 1);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "The item '15/06/2001' looks like a date format.\nDo you want column C in date format?");
    EXPECT_EQ(dated->format, FORMAT_DATE);
    double day = 0;
    // The entry picks the base and format itself, so the expected number is read with whatever the
    // column now holds.
    ASSERT_EQ(Read_Date("15/06/2001", &day, dated->date_base, dated->date_format, sheet->missing_value, 1),
              1);
    EXPECT_EQ(Get_Row_Pointer(dated, 0)->value.number, day);

    // Trailing stars after a number only in a fresh column.
    Column* starred = Add_Column(sheet, COLUMN_VARIATE, "E", 2);
    starred->empty_mark = 1;
    ASSERT_EQ(Enter_Cell_Text(starred, 0, "4 *", 0), 1);
    EXPECT_EQ(Get_Row_Pointer(starred, 0)->value.number, 4);
    EXPECT_EQ(Enter_Cell_Text(starred, 1, "4 *", 0), 0) << "the first entry cleared the mark";
}

// ---- Factor levels --------------------------------------------------------------------------

using case_names::operator<<;

// One entry into a factor whose levels are Alpha, Beta and Bravo. Levels count from 1 and 0 is the
// missing level. The field "what" becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct Label_Case
{
    const char* what;
    const char* text;
    int16_t auto_add;
    int16_t first_match;
    int16_t accepted;
    double level;
    int32_t levels_after;
};

class Label_Entry : public Cell_Entry_Test, public ::testing::WithParamInterface<Label_Case>
{
};

TEST_P(Label_Entry, FindsTheLevelByItsLabel)
{
    const Label_Case& c = GetParam();
    Sheet* sheet = New_Window_Sheet();
    // Row 0 starts at level 1, so a refused text is expected to leave 1.
    Column* factor = Make_Factor(sheet, {1, 1}, 3, {}, {"Alpha", "Beta", "Bravo"});
    Get_Spreadsheet_Options()->use_first_label_match = c.first_match;
    Set_Auto_Add_Levels(c.auto_add);
    EXPECT_EQ(Enter_Cell_Text(factor, 0, c.text, 0), c.accepted);
    EXPECT_EQ(Cells(factor)[0], c.level);
    EXPECT_EQ(factor->nlevels, c.levels_after);
    // Only an added level raises the count above 3, and its label must be the typed text as it
    // stands.
    if (c.levels_after > 3)
    {
        EXPECT_EQ(Labels(factor).back(), c.text);
    }
}

// The text "b" starts both Beta and Bravo: with first_match it gives level 2, without it level 3.
// "Brx" starts no label, but shares two letters with Bravo and one with Beta, so level 3 wins.
// With auto-adding, "b" becomes a new level 4 because its case differs from the labels, while "Be"
// agrees in case with the start of Beta and still gives level 2.
INSTANTIATE_TEST_SUITE_P(Cases, Label_Entry,
                         ::testing::Values(Label_Case{"exact", "Beta", 0, 1, 1, 2, 3},
                                           Label_Case{"case_free", "bravo", 0, 1, 1, 3, 3},
                                           Label_Case{"start", "al", 0, 1, 1, 1, 3},
                                           Label_Case{"first_start", "b", 0, 1, 1, 2, 3},
                                           Label_Case{"last_start", "b", 0, 0, 1, 3, 3},
                                           Label_Case{"longest_run", "Brx", 0, 1, 1, 3, 3},
                                           Label_Case{"no_match", "zeta", 0, 1, 0, 1, 3},
                                           Label_Case{"new_level", "b", 1, 1, 1, 4, 4},
                                           Label_Case{"auto_add_keeps_case_match", "Be", 1, 1, 1, 2, 3},
                                           Label_Case{"missing", "*", 0, 1, 1, 0, 3}),
                         [](const ::testing::TestParamInfo<Label_Case>& param_info)
                         { return std::string(param_info.param.what); });

TEST_F(Cell_Entry_Test, LevelsByNumberAndByValue)
{
    Sheet* sheet = New_Window_Sheet();
    Column* plain = Make_Factor(sheet, {1, 1}, 3);
    // Without labels or level values the number is the level itself, with its fraction dropped:
    // 2.4 gives 2. A 7 lies beyond the 3 levels and is refused while auto-adding is off.
    EXPECT_EQ(Enter_Cell_Text(plain, 0, "2.4", 0), 1);
    EXPECT_EQ(Cells(plain)[0], 2);
    EXPECT_EQ(Enter_Cell_Text(plain, 0, "7", 0), 0);
    EXPECT_EQ(Enter_Cell_Text(plain, 0, "x", 0), 0);
    Set_Auto_Add_Levels(1);
    ASSERT_EQ(Enter_Cell_Text(plain, 1, "x", 0), 1);
    EXPECT_EQ(plain->nlevels, 4);
    EXPECT_EQ(Cells(plain)[1], 4);
    EXPECT_EQ(Labels(plain).back(), "x");
    Set_Auto_Add_Levels(0);

    // With level values the typed number is looked up among them and its place is stored, so 20
    // gives level 2.
    Column* valued = Make_Factor(sheet, {1, 1}, 3, {10, 20, 30});
    EXPECT_EQ(Enter_Cell_Text(valued, 0, "20", 0), 1);
    EXPECT_EQ(Cells(valued)[0], 2);
    EXPECT_EQ(Enter_Cell_Text(valued, 0, "21", 0), 0) << "beyond the match tolerance of 0";
    Get_Spreadsheet_Options()->factor_level_match_tolerance = 2;
    // The distance from 29 to 30 is 1, within the tolerance of 2, so level 3 is taken. The 45
    // below is 15 away from the nearest value and so becomes level 4.
    EXPECT_EQ(Enter_Cell_Text(valued, 0, "29", 0), 1);
    EXPECT_EQ(Cells(valued)[0], 3);
    Set_Auto_Add_Levels(1);
    EXPECT_EQ(Enter_Cell_Text(valued, 1, "45", 0), 1);
    EXPECT_EQ(valued->nlevels, 4);
    EXPECT_EQ(Level_Values(valued).back(), 45);
    EXPECT_EQ(Cells(valued)[1], 4);
}

TEST_F(Cell_Entry_Test, MarginNameGivesTheMarginLevel)
{
    Sheet* sheet = New_Window_Sheet();
    sheet->sheet_type = SHEET_TABLE;
    sheet->has_margins = 1;
    std::strcpy(sheet->margin_name, "Total");
    // The margin level is one above the ordinary levels, so with 2 levels it is 3. It is not
    // counted in the factor's levels, and the margin name is matched although it is not among the
    // labels.
    Column* factor = Make_Factor(sheet, {1, 2, 3}, 2, {}, {"a", "b"});
    ASSERT_EQ(Enter_Cell_Text(factor, 0, "Total", 0), 1);
    EXPECT_EQ(Cells(factor)[0], 3);
}

TEST_F(Cell_Entry_Test, FactorEntryUndoesAsOneStep)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 1}, 3, {}, {"Alpha", "Beta", "Bravo"});
    const Column_Snapshot before = Snapshot(factor);
    const int32_t entries = Undo_Count(sheet);
    ASSERT_EQ(Enter_Cell_Text(factor, 0, "Alpha", 0), 1);
    EXPECT_EQ(Undo_Count(sheet), entries) << "the same level again leaves no entry";
    ASSERT_EQ(Enter_Cell_Text(factor, 0, "Bravo", 0), 1);
    // The change may take more than one place in the ring, so the check asks only for growth. What
    // counts is that a single undo call brings the whole snapshot back.
    EXPECT_GT(Undo_Count(sheet), entries);
    Undo_Newest_Entry(sheet);
    EXPECT_EQ(Snapshot(factor), before);
}

// ---- Texts ----------------------------------------------------------------------------------

TEST_F(Cell_Entry_Test, TextsKeepTheirLongestLengthAndGrowIntoLongText)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Make_Texts(sheet, {"abcdef", "ab", "abc"});
    // In a text column nlevels holds the length of the longest text, here the 6 of "abcdef".
    column->nlevels = 6;
    column->changed = 0;
    const int32_t entries = Undo_Count(sheet);
    ASSERT_EQ(Enter_Cell_Text(column, 1, "ab", 0), 1);
    EXPECT_EQ(Undo_Count(sheet), entries) << "the same text again changes nothing";
    EXPECT_EQ(column->changed, 0);

    // The longest text is replaced, so the length has to be found again from the rest: "x", "ab"
    // and "abc" give 3.
    ASSERT_EQ(Enter_Cell_Text(column, 0, "x", 0), 1);
    EXPECT_EQ(column->nlevels, 3) << "the longest after the old longest went";
    EXPECT_EQ(Undo_Count(sheet), entries + 1);
    EXPECT_EQ(column->empty_mark, 0);
    EXPECT_EQ(sheet->saved, 0);

    const std::string long_text(150, 'L');
    // The text is too long for the column's type, so the whole column is converted, and the texts
    // in other rows must survive that.
    ASSERT_EQ(Enter_Cell_Text(column, 2, long_text.c_str(), 0), 1);
    EXPECT_EQ(column->column_type, COLUMN_LONG_TEXT);
    EXPECT_EQ(Text_At(column, 2), long_text);
    EXPECT_EQ(Text_At(column, 0), "x");
    EXPECT_EQ(column->nlevels, 150);

    Get_Spreadsheet_Options()->maximum_text_length = 100;
    ASSERT_EQ(Enter_Cell_Text(column, 1, std::string(120, 'M').c_str(), 0), 1);
    EXPECT_EQ(Text_At(column, 1), std::string(100, 'M'));

    // A cut never leaves half of a UTF-8 character.
    Column* slots = Make_Texts(sheet, {"a"}, COLUMN_UNIT_TEXT);
    // The text has 91 bytes, the last two forming one character. A cut after 90 would keep its
    // first byte alone, so the whole character goes and 89 bytes remain.
    const std::string accented = std::string(89, 'e') + "\xC3\xA9";
    ASSERT_EQ(Enter_Cell_Text(slots, 0, accented.c_str(), 0), 1);
    EXPECT_EQ(Text_At(slots, 0), std::string(89, 'e'));
}

// ---- Typing, questions and the undo ring ----------------------------------------------------

TEST_F(Cell_Entry_Test, CharactersAllowedWhileTyping)
{
    Sheet* sheet = New_Window_Sheet();
    Column* variate = Add_Column(sheet, COLUMN_VARIATE, "V", 1);
    Column* dated = Add_Column(sheet, COLUMN_VARIATE, "D", 1);
    dated->format = FORMAT_DATE;
    Column* plain = Make_Factor(sheet, {1}, 2);
    Column* labelled = Make_Factor(sheet, {1}, 2, {}, {"a", "b"});
    Column* texts = Make_Texts(sheet, {"a"});
    struct Case
    {
        Column* column;
        int32_t date_format;
        int character;
        int allowed;
    };
    // A number column takes the e of an exponent but no slash. In a date column the format
    // decides: x is refused in format 1 and taken in format 10. A factor without labels takes
    // digits but no decimal point, while one with labels takes letters.
    const Case cases[] = {
        {variate, 1, '/', 0}, {variate, 1, 'e', 1},  {variate, 1, 'x', 0}, {dated, 1, '/', 1},
        {dated, 1, 'x', 0},   {dated, 10, 'x', 1},   {dated, 10, ' ', 0},  {dated, 35, 'J', 1},
        {dated, 35, 'q', 0},  {dated, 37, 'p', 1},   {dated, 5, '/', 0},   {plain, 1, '.', 0},
        {plain, 1, '7', 1},   {labelled, 1, 'z', 1}, {texts, 1, '~', 1},
    };
    for (const Case& c : cases)
    {
        // The format is set on the date column before each check; the other columns do not use it.
        dated->date_format = c.date_format;
        EXPECT_EQ(Is_Entry_Char_Allowed(c.column, c.character, 0), c.allowed)
            << c.column->name << " " << c.date_format << " '" << static_cast<char>(c.character) << "'";
    }
    EXPECT_EQ(Is_Entry_Char_Allowed(texts, 'a', 1), 0);
}

TEST_F(Cell_Entry_Test, QuotedTextIsAskedOnceAndSeparatorsAreFixed)
{
    Import_Question_State state{};
    shell.answers = {ANSWER_YES};
    EXPECT_EQ(Ask_Quoted_Text(&state), 1);
    // The state keeps the first answer, so the second call returns it without a question. With no
    // state, as below, the answer comes straight from the shell.
    EXPECT_EQ(Ask_Quoted_Text(&state), 1);
    EXPECT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0],
              "Items in the text for the new spreadsheet look as if they are quoted\nDo you want to "
              "use the quotes to demark text items?");
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Ask_Quoted_Text(nullptr), 0);

    // The buffer starts full of other characters, so the comparison holds only if the call also
    // writes the closing zero after the four separators.
    char separators[8] = "xxxxxxx";
    EXPECT_EQ(Get_Import_Separators(separators, 0, 0), 1);
    EXPECT_STREQ(separators, " ,;|");
    EXPECT_EQ(Get_Import_Separators(nullptr, 0, 0), 0);
}

TEST_F(Cell_Entry_Test, RecentUndoEntriesAreDroppedByCountOrPosition)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "X", 4, {1, 2, 3, 4});
    const int32_t start = sheet->undo_newest;
    const int32_t entries = Undo_Count(sheet);
    // Each text differs from the cell's present value, so each entry adds exactly one undo entry;
    // a repeated text would add none.
    for (const char* text : {"5", "6", "7", "8"})
        ASSERT_EQ(Enter_Cell_Text(column, 0, text, 0), 1);
    EXPECT_EQ(Undo_Count(sheet), entries + 4);
    Discard_Recent_Undo(sheet, 1);
    EXPECT_EQ(Undo_Count(sheet), entries + 3);
    // This goes back to a position noted earlier instead of dropping a number of entries, so the
    // three that remain of the four go at once.
    Roll_Back_Undo(sheet, start);
    EXPECT_EQ(Undo_Count(sheet), entries);
    // Asking for more than the ring holds empties it, and the count must stop at 0 and not run
    // past the oldest entry.
    Discard_Recent_Undo(sheet, 100);
    EXPECT_EQ(Undo_Count(sheet), 0);
}

} // namespace

namespace
{

// Plays the part of the window with an open cell edit: it hands out a prepared text and notes
// which cell was asked for. Place and position stay at -1 until the first request.
class Editing_Shell : public Recording_Shell
{
public:
    std::string editing; // the text of the open edit; none when empty
    int32_t place = -1;
    int32_t position = -1;

    // False tells the caller that no edit is open, so an edit emptied by the user cannot be played
    // with this class. The copy is cut to the buffer's size and always ends in a zero.
    bool Get_Cell_Edit_Text(Sheet*, int32_t at_place, int32_t at_position, char* buffer, int size) override
    {
        place = at_place;
        position = at_position;
        if (editing.empty())
            return false;
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", editing.c_str());
        return true;
    }
};

TEST_F(Cell_Entry_Test, CommittingAnEditEntersTheGridText)
{
    Sheet* sheet = New_Window_Sheet();
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "X", 3, {1, 2, 3});
    Editing_Shell editing;
    Set_Spreadsheet_Shell(&editing);
    EXPECT_EQ(Commit_Cell_Edit(sheet), 1) << "no grid list";

    int32_t rows[] = {1, 2}; // the grid holds rows 1 and 2
    sheet->grid_list = sheet;
    sheet->grid_rows = rows;
    sheet->grid_row_count = 2;
    // The place passed to the shell is the index in the grid's rows, not the row itself: row 2 is
    // the second entry, so place 1. The column position counts from 1, and 9 is brought down to
    // the sheet's only column.
    sheet->focus_row = 2;
    sheet->focus_column = 9; // clamped to the columns
    EXPECT_EQ(Commit_Cell_Edit(sheet), 1) << "nothing pending";
    EXPECT_EQ(editing.place, 1);
    EXPECT_EQ(editing.position, 1);
    EXPECT_EQ(sheet->focus_column, 1);

    editing.editing = "42";
    EXPECT_EQ(Commit_Cell_Edit(sheet), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 2)->value.number, 42);
    // A refused text makes the commit return 0, so the caller can tell it from having nothing to
    // commit, and the cell keeps its 42.
    editing.editing = "forty";
    EXPECT_EQ(Commit_Cell_Edit(sheet), 0);
    EXPECT_EQ(Get_Row_Pointer(column, 2)->value.number, 42);

    // Row 0 is not among the grid's rows, so the waiting 7 is left out and the commit still
    // returns 1.
    sheet->focus_row = 0; // not on screen
    editing.editing = "7";
    EXPECT_EQ(Commit_Cell_Edit(sheet), 1);
    EXPECT_EQ(Get_Row_Pointer(column, 0)->value.number, 1);

    // The row array and the editing shell live only as long as this function, so the sheet and the
    // shell setting must let go of them before TearDown runs.
    sheet->grid_list = nullptr;
    sheet->grid_rows = nullptr;
    sheet->grid_row_count = 0;
    Set_Spreadsheet_Shell(&shell);
}

} // namespace

namespace
{

TEST_F(Cell_Entry_Test, LevelEntryRedrawsTheCellsItColours)
{
    Sheet* sheet = New_Window_Sheet();
    Column* factor = Make_Factor(sheet, {1, 1, 1}, 2, {}, {"a", "b"});
    Column* coloured = Add_Column(sheet, COLUMN_VARIATE, "C", 3);
    Add_Column(sheet, COLUMN_VARIATE, "Plain", 3);
    factor->level_colours = static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * 3, factor));
    // The link makes this column's cells take their colours from the factor's levels, so a change
    // of level in a row affects how this column looks in that row.
    coloured->colour_source = factor;
    Recording_Grid grid;
    Set_Sheet_Grid(&grid);
    int32_t rows[] = {1, 2}; // the grid holds rows 1 and 2
    sheet->grid_list = sheet;
    sheet->grid_rows = rows;
    sheet->grid_row_count = 2;

    ASSERT_EQ(Enter_Cell_Text(factor, 2, "b", 0), 1);
    // Row 2 stands at place 1 in the grid. The one redraw is for the linked column; the column
    // named Plain has no link and must not appear.
    EXPECT_EQ(grid.calls, (Strings{"redraw 1," + std::to_string(coloured->position)}));
    grid.calls.clear();
    ASSERT_EQ(Enter_Cell_Text(factor, 2, "b", 0), 1);
    EXPECT_TRUE(grid.calls.empty()) << "nothing changed";
    ASSERT_EQ(Enter_Cell_Text(factor, 0, "b", 0), 1);
    EXPECT_TRUE(grid.calls.empty()) << "a row not on screen";

    // The sheet outlives the local row array and grid, so both are detached before the function
    // returns.
    sheet->grid_list = nullptr;
    sheet->grid_rows = nullptr;
    sheet->grid_row_count = 0;
    Set_Sheet_Grid(nullptr);
}

} // namespace

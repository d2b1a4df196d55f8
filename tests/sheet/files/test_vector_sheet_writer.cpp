// A vector sheet as engine statements: the worked sheet of Plot, Block and Yield against its
// hand-written golden file, the factor declarations and their auxiliary structures, texts, the
// restriction and the subset written for an engine update.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/factor_declaration.h"
#include "sheet/files/engine_text/row_column_masks.h"
#include "sheet/files/engine_text/vector_sheet_writer.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Starts a test with a new sheet and the data summary switched off, which is why the READ
// statements in the expected texts carry [PRINT=*]; the one test that switches it on expects a
// plain READ. Tests fill the sheet or single columns and compare the command text that comes out.
class Vector_Writer : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        // A fatal failure here makes GoogleTest skip the test body, so the tests may use sheet
        // without checking it.
        ASSERT_NE(sheet, nullptr);
        Set_Print_Summary(false);
    }

    void Set_Print_Summary(bool on)
    {
        // The option is set in the general options and, if the sheet has them, in its own view
        // options, so the text does not depend on which one the writer reads.
        Get_Spreadsheet_Options()->print_data_summary = on ? 1 : 0;
        if (sheet->view_options)
            sheet->view_options->print_data_summary = on ? 1 : 0;
    }

    Column* Factor(const char* name, int32_t rows, int32_t levels, const std::vector<double>& values = {})
    {
        Column* column = Add_Column(sheet, COLUMN_FACTOR, name, rows, values);
        if (column)
            column->nlevels = levels;
        return column;
    }

    // The sheet written to a command file; every file must read cleanly through the formatter.
    std::string Written(int16_t expected_result = 1)
    {
        Command_File file;
        EXPECT_EQ(Write_Vector_Sheet(sheet, file.Target(), 0), expected_result);
        const std::string text = file.Text();
        EXPECT_EQ(Formatter_Complaints(text), "") << text;
        return text;
    }

    // One factor's declaration, ended as a file.
    static std::string Declared(Column* column, int32_t nvalues)
    {
        Command_File file;
        EXPECT_EQ(Write_Factor_Declaration(column, nvalues, file.Target()), 1);
        Append_Command_Text(nullptr, 1, 1, file.Target());
        const std::string text = file.Text();
        EXPECT_EQ(Formatter_Complaints(text), "") << text;
        return text;
    }

    // Undoes the continuation of long statements: a line ending in a backslash loses it and runs
    // into the next one, while other lines get their newline back. The lines "A,\" and "B" become
    // "A,B". Expected texts can then ignore where the writer breaks a statement.
    static std::string Joined(const std::string& text)
    {
        std::string joined;
        for (const std::string& line : Split_Lines(text))
            joined += !line.empty() && line.back() == '\\' ? line.substr(0, line.size() - 1) : line + "\n";
        return joined;
    }

    static std::vector<std::string> Numbered(const char* stem, int count)
    {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i)
            names.push_back(stem + std::to_string(i));
        return names;
    }

    Sheet* sheet = nullptr;
};

// Covers a unit text, a labelled factor and a variate with two decimals in one sheet. Continued
// lines are not joined before the comparison, so a change in where lines break also needs a new
// golden file.
TEST_F(Vector_Writer, PlotBlockAndYieldMatchTheGoldenFile)
{
    Column* plot = Add_Column(sheet, COLUMN_UNIT_TEXT, "Plot", 4);
    Column* block = Factor("Block", 4, 2, {1, 2, 1, 2});
    Column* yield = Add_Column(sheet, COLUMN_VARIATE, "Yield", 4, {4.25, 5.5, 3.75, 6});
    ASSERT_TRUE(plot && block && yield);
    Set_Texts(plot, {"P1", "P2", "P3", "P4"});
    ASSERT_EQ(Install_Labels(block, {"I", "II"}), 1);
    yield->decimals = 2;
    Give_Rows(sheet, 4);
    EXPECT_EQ(Written(), Read_Fixture("engine_text/vector_plot_block_yield.txt"));
}

TEST_F(Vector_Writer, FactorDeclarations)
{
    Column* plain = Factor("A", 5, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Declared(plain, 5),
              "FACTOR [MODIFY=no; NVALUES=5; LEVELS=3; REFERENCE=1] A\n\nRETURN [CLOSE=yes]\n");
    // With three levels a reference of 4 names no level, and the declaration falls back to
    // REFERENCE=1; the value count of 0 comes out as NVALUES=*.
    plain->reference_level = 4; // above the levels
    EXPECT_EQ(Declared(plain, 0),
              "FACTOR [MODIFY=no; NVALUES=*; LEVELS=3; REFERENCE=1] A\n\nRETURN [CLOSE=yes]\n");
    plain->reference_level = 2;
    plain->iprint = 2;
    plain->decimals = 1;
    std::snprintf(plain->description, sizeof plain->description, "Farmer's choice");
    EXPECT_EQ(
        Joined(Declared(plain, 5)),
        "FACTOR [MODIFY=no; NVALUES=5; LEVELS=3;IPRINT=extra; REFERENCE=2] A; DECIMALS=1; EXTRA='Farmer''s "
        "choice'\n\nRETURN [CLOSE=yes]\n");

    // Level values and labels inline; the label Farmer's doubled; an empty third label written,
    // and kept, as <3>.
    Column* small = Factor("B", 2, 3);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(Install_Level_Values(small, {10, 20, 30}), 1);
    ASSERT_EQ(Install_Labels(small, {"Farmer's", "x", ""}), 1);
    EXPECT_EQ(
        Joined(Declared(small, 2)),
        "FACTOR [MODIFY=no; NVALUES=2; LEVELS=!(10,20,30); LABELS=!t('Farmer''s','x','<3>'); REFERENCE=1] "
        "B\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(Read_Labels(small)[2], "<3>");
}

// Whether lists stay in the FACTOR statement or move to _levels_ and _labels_ depends on more than
// the number of levels: 40 labels alone stay inline, but 40 values with 40 labels both move. For
// values alone the limit lies between 57 and 58.
TEST_F(Vector_Writer, LongLevelListsGoToAuxiliaryStructures)
{
    // The pool runs 1.5, 3, 4.5 up to 105; a case with values takes its first `levels` entries, so
    // such a case may have at most 70 levels.
    std::vector<double> values;
    for (int i = 1; i <= 70; ++i)
        values.push_back(i * 1.5);
    // Strings in present must occur in the joined declaration, those in absent must not. The
    // search is case-sensitive, so LEVELS and _levels_ are listed separately for the 70 labelled
    // levels, whose FACTOR statement gives labels without a level count.
    struct Case
    {
        const char* label;
        int32_t levels;
        bool values;
        bool labels;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"40 levels with values and labels",
         40,
         true,
         true,
         {"DELETE [REDEFINE=yes] _levels_\nVARIATE [NVALUES=40] _levels_\nREAD [PRINT=*] _levels_\n1.5 3 "
          "4.5 ",
          "DELETE [REDEFINE=yes] _labels_\nTEXT [NVALUES=40] _labels_\nREAD [PRINT=*] _labels_\n'L1' 'L2' ",
          "FACTOR [MODIFY=no; NVALUES=9; LEVELS=!(#_levels_); LABELS=!t(#_labels_); REFERENCE=1] F\n"},
         {}},
        {"40 labelled levels inline",
         40,
         false,
         true,
         {"; LEVELS=40; LABELS=!t('L1','L2',", "'L40'); REFERENCE=1] F\n"},
         {"_labels_", "_levels_"}},
        {"70 labelled levels",
         70,
         false,
         true,
         {"TEXT [NVALUES=70] _labels_",
          "FACTOR [MODIFY=no; NVALUES=9; LABELS=!t(#_labels_); REFERENCE=1] F\n"},
         {"LEVELS", "_levels_"}},
        {"57 valued levels inline", 57, true, false, {"; LEVELS=!(1.5,3,"}, {"_levels_"}},
        {"58 valued levels", 58, true, false, {"LEVELS=!(#_levels_); REFERENCE=1] F"}, {"_labels_"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Column* column = Factor("F", 9, test.levels);
        ASSERT_NE(column, nullptr);
        if (test.values)
        {
            ASSERT_EQ(Install_Level_Values(column,
                                           std::vector<double>(values.begin(), values.begin() + test.levels)),
                      1);
        }
        if (test.labels)
        {
            ASSERT_EQ(Install_Labels(column, Numbered("L", test.levels)), 1);
        }
        const std::string text = Joined(Declared(column, 9));
        for (const std::string& part : test.present)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const std::string& part : test.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

// No row is empty in both columns, so all three stay. The missing number is written as *, 2e10 in
// exponent form with 15 decimals, and in the texts both kinds of quote are doubled; the empty text
// becomes ''.
TEST_F(Vector_Writer, UnitsAndTextValues)
{
    Column* value = Add_Column(sheet, COLUMN_VARIATE, "X", 3, {1, DEFAULT_MISSING_VALUE, 2e10});
    Column* text = Add_Column(sheet, COLUMN_TEXT, "Name", 3);
    ASSERT_TRUE(value && text);
    Set_Texts(text, {"it's", "say \"hi\"", ""});
    Give_Rows(sheet, 3);
    text->characters = 12;
    EXPECT_EQ(Written(),
              "UNITS [NVALUES=*]\n"
              "VARIATE [NVALUES=3] X\nREAD [PRINT=*] X\n1 * 2.000000000000000e+10 :\n"
              "TEXT [NVALUES=3] Name; CHARACTERS=12\nREAD [PRINT=*] Name\n'it''s' 'say \"\"hi\"\"' '':\n"
              "RESTRICT X,Name\n\nRETURN [CLOSE=yes]\n");
}

// The text is compared without Joined, so a continuation inside the 5000 characters would fail the
// test. With the summary on, READ has no [PRINT=*] option.
TEST_F(Vector_Writer, ALongTextValueIsOneDataLine)
{
    Column* notes = Add_Column(sheet, COLUMN_LONG_TEXT, "Notes", 2);
    ASSERT_NE(notes, nullptr);
    const std::string long_text(5000, 'w');
    Set_Texts(notes, {long_text, "short"});
    Give_Rows(sheet, 2);
    Set_Print_Summary(true);
    EXPECT_EQ(Written(), "UNITS [NVALUES=*]\nTEXT [NVALUES=2] Notes\nREAD Notes\n'" + long_text +
                             "'\n'short':\nRESTRICT Notes\n\nRETURN [CLOSE=yes]\n");
}

// Gone has no value at all and disappears from the declarations and from RESTRICT. The second row
// is missing in both columns and is dropped, which leaves two values, 1 and 3.
TEST_F(Vector_Writer, EmptyColumnsAndRowsAreLeftOut)
{
    constexpr double M = DEFAULT_MISSING_VALUE;
    Add_Column(sheet, COLUMN_VARIATE, "A", 3, {1, M, 3});
    Add_Column(sheet, COLUMN_VARIATE, "Gone", 3, {M, M, M});
    Give_Rows(sheet, 3);
    EXPECT_EQ(Written(),
              "UNITS [NVALUES=*]\nVARIATE [NVALUES=2] A\nREAD [PRINT=*] A\n1 3 :\nRESTRICT A\n\nRETURN "
              "[CLOSE=yes]\n");
}

TEST_F(Vector_Writer, SixHundredRestrictedColumnsTakeThreeRestricts)
{
    for (int i = 1; i <= 600; ++i)
        Add_Column(sheet, COLUMN_VARIATE, ("V" + std::to_string(i)).c_str(), 2, {1, 2});
    Give_Rows(sheet, 2);
    // Row indexes start at 0, so this restricts the second row and the mask reads 1 0. The mark,
    // the count and the active flag are set by hand and have to agree.
    Get_Row_Record(sheet, 1)->restricted = 1;
    sheet->restricted_count = 1;
    sheet->restriction_active = 1;
    const std::string text = Joined(Written());
    EXPECT_NE(text.find("DELETE [REDEFINE=yes] _rest_\nREAD [PRINT=*; SETNVALUES=y] _rest_\n1 0 :\n"),
              std::string::npos);
    std::vector<std::string> restricts;
    for (const std::string& line : Split_Lines(text))
        if (line.rfind("RESTRICT ", 0) == 0)
            restricts.push_back(line);
    // A statement takes at most 250 columns here: 600 split into 250, 250 and 100, beginning at
    // V1, V251 and V501.
    ASSERT_EQ(restricts.size(), 3u);
    EXPECT_EQ(restricts[0].substr(0, 16), "RESTRICT V1,V2,V");
    EXPECT_NE(restricts[1].find("RESTRICT V251,"), std::string::npos);
    EXPECT_NE(restricts[2].find("RESTRICT V501,"), std::string::npos);
    for (const std::string& restrict : restricts)
    {
        EXPECT_EQ(restrict.substr(restrict.size() - 8), "; _rest_");
        // A list of n names has n - 1 commas, hence 249 in the full statements and 99 in the last.
        EXPECT_EQ(std::count(restrict.begin(), restrict.end(), ','), restrict == restricts[2] ? 99 : 249);
    }
}

TEST_F(Vector_Writer, ASubsetUpdateSendsTheUnrestrictedRowsWithTheLevelsUsed)
{
    Column* factor = Factor("T", 4, 3, {1, 3, 3, 2});
    ASSERT_NE(factor, nullptr);
    ASSERT_EQ(Install_Labels(factor, {"a", "b", "c"}), 1);
    factor->reference_level = 3;
    Column* value = Add_Column(sheet, COLUMN_VARIATE, "Y", 4, {1, 2, 3, 4});
    ASSERT_NE(value, nullptr);
    Give_Rows(sheet, 4);
    Get_Row_Record(sheet, 3)->restricted = 1;
    sheet->restricted_count = 1;
    sheet->restriction_active = 1;
    sheet->subset_on_update = 1;
    Set_Column_Changed(factor, 0);
    Set_Column_Changed(value, 0);

    // Level 2 occurs only in the restricted row: the used levels 1 and 3 become 1 and 2, and
    // the reference level 3 is 2 in the new numbering.
    int32_t* columns = nullptr;
    int32_t* rows = nullptr;
    // The call hands back two arrays; rows has to live until Write_Subset_Factor has used it, so
    // the pair is freed after that.
    ASSERT_EQ(Get_Unrestricted_Row_Mask(sheet, &columns, &rows), 1);
    Command_File file;
    EXPECT_EQ(Write_Subset_Factor(factor, file.Target(), 0, rows), 1);
    Append_Command_Text(nullptr, 1, 1, file.Target());
    Free_Row_Column_Masks(&columns, &rows);
    // NVALUES counts the three kept rows. LEVELS keeps the old numbers 1 and 3 as level values,
    // whereas the data follow the new ordinals: the kept codes 1, 3, 3 are written as 1 2 2.
    EXPECT_EQ(Joined(file.Text()),
              "FACTOR [MODIFY=no; NVALUES=3; LEVELS=!(1,3); LABELS=!t('a','c'); REFERENCE=2] T\n"
              "READ [PRINT=*] T; FREPRESENTATION=ordinal\n1 2 2 :\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(Formatter_Complaints(file.Text()), "");

    // The engine target has no consumer, but the update still clears the restriction mark.
    sheet->restriction_changed = 1;
    EXPECT_EQ(Write_Vector_Sheet(sheet, COMMAND_TARGET_ENGINE, 0), 1);
    EXPECT_EQ(sheet->restriction_changed, 0);

    // Together with the last row, marked above, this restricts all four rows, and the count is
    // raised to match. With no row left to send, the writer returns 0 and reports it in a message.
    Get_Row_Record(sheet, 0)->restricted = 1;
    Get_Row_Record(sheet, 1)->restricted = 1;
    Get_Row_Record(sheet, 2)->restricted = 1;
    sheet->restricted_count = 4;
    EXPECT_EQ(Write_Vector_Sheet(sheet, COMMAND_TARGET_ENGINE, 0), 0);
    EXPECT_TRUE(shell.Saw_Message(
        "All rows are restricted out:\nUnable to write columns with Subset on Update enabled"));
}

} // namespace

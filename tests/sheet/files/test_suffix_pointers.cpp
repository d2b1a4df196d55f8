// Text suffixes of column names as pointer statements: numbered names of a prefix with text
// suffixes take the text form of their number, the POINTER statement lists every suffix, and
// with "Allow Text Suffixes" off nothing changes; and the DELETE of underscore prefixes.

#include "engine_text_test_support.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <string>

namespace
{

// Checks how column names with suffixes become POINTER and DELETE statements, and how the names
// themselves change on the way. A test adds columns to a fresh sheet, runs Build_Suffix_Pointers
// or Write_Bracket_Deletes, and then compares the column names and the collected text. Where the
// text is compared, Append_Command_Text with a null text comes last, because the closing RETURN
// statement is expected in the file by then. If nothing was written before that call, the text
// stays empty.
class Suffix_Pointers : public Sheet_Test
{
protected:
    // The base set-up runs before the sheet is made. A failed assertion here keeps the test body
    // from running, so the tests use the sheet without checking it again.
    void SetUp() override
    {
        Sheet_Test::SetUp();
        sheet = New_Sheet();
        ASSERT_NE(sheet, nullptr);
    }
    Sheet* sheet = nullptr;
};

TEST_F(Suffix_Pointers, NumberedNameOfATextSuffixedPrefixTakesTextForm)
{
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "Y['a']", 2);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "Y['b']", 2);
    Column* one = Add_Column(sheet, COLUMN_VARIATE, "Y[1]", 2);
    Column* other = Add_Column(sheet, COLUMN_VARIATE, "Z[1]", 2);
    ASSERT_TRUE(a && b && one && other);
    ASSERT_STREQ(a->name, "Y['a']") << "the test needs text suffixes kept by the name rules";

    Command_File file;
    ASSERT_TRUE(file.Is_Open());
    // The suffix 1 is still free beside 'a' and 'b', so the number is kept and just gains quotes.
    // The list starts with '1' although its column was added last, so the order of the suffixes is
    // checked as well.
    EXPECT_EQ(Build_Suffix_Pointers(sheet, file.Target(), 1), 1);
    Append_Command_Text(nullptr, 0, 1, file.Target());
    EXPECT_STREQ(one->name, "Y['1']");
    EXPECT_STREQ(other->name, "Z[1]") << "a prefix without text suffixes keeps its numbers";
    const std::string text = file.Text();
    EXPECT_EQ(text, "POINTER [NVALUE=!T('1','a','b');EXTEND=yes] Y\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(Formatter_Complaints(text), "");
}

TEST_F(Suffix_Pointers, ATakenTextIsRaisedAndAppended)
{
    Add_Column(sheet, COLUMN_VARIATE, "P['1']", 2);
    Column* numbered = Add_Column(sheet, COLUMN_VARIATE, "P[1]", 2);
    Add_Column(sheet, COLUMN_VARIATE, "p['2']", 2); // another prefix: case matters for prefixes
    ASSERT_NE(numbered, nullptr);
    // P['1'] holds the text form of 1, so P[1] moves on to '2'. The column p['2'] does not block
    // that, since it belongs to the prefix p. The rename has to happen even when the statement
    // goes nowhere.
    EXPECT_EQ(Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0), 1);
    EXPECT_STREQ(numbered->name, "P['2']");
}

// A number past the largest a name can count to has no text form that is free or true to it.
TEST_F(Suffix_Pointers, ANumberWithoutAFreeTextFormKeepsItsName)
{
    struct Case
    {
        const char* taken;
        const char* numbered;
    };
    const Case cases[] = {
        {"Q['9223372036854775807']", "Q[9223372036854775807]"}, // the largest number, taken
        {"R['a']", "R[99999999999999999999]"},                  // more digits than a long holds
    };
    // Both cases share one sheet, which works because their prefixes Q and R differ. For Q the
    // text form is taken and the number is the largest signed 64-bit value, so there is no next
    // one to raise it to.
    for (const Case& c : cases)
    {
        Column* taken = Add_Column(sheet, COLUMN_VARIATE, c.taken, 2);
        Column* numbered = Add_Column(sheet, COLUMN_VARIATE, c.numbered, 2);
        ASSERT_TRUE(taken && numbered);
        ASSERT_STREQ(numbered->name, c.numbered) << "the test needs the name kept by the name rules";
        // Leaving a number as it is does not count as a failure: the result is still 1.
        EXPECT_EQ(Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0), 1);
        EXPECT_STREQ(numbered->name, c.numbered);
        EXPECT_STREQ(taken->name, c.taken);
    }
}

TEST_F(Suffix_Pointers, WithTextSuffixesOffNothingChangesOrIsWritten)
{
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "Y['a']", 2);
    Column* one = Add_Column(sheet, COLUMN_VARIATE, "Y[1]", 2);
    ASSERT_TRUE(a && one);
    // A copy of the text, since keeping the pointer would compare the name with itself.
    const std::string before = a->name;
    // Switched off after the columns are added, so the sheet already holds a text suffix beside a
    // number, which would be converted with the option on.
    Get_Spreadsheet_Options()->allow_text_suffixes = 0;
    Command_File file;
    EXPECT_EQ(Build_Suffix_Pointers(sheet, file.Target(), 1), 1);
    Append_Command_Text(nullptr, 0, 1, file.Target());
    EXPECT_EQ(a->name, before);
    EXPECT_STREQ(one->name, "Y[1]");
    EXPECT_EQ(file.Text(), "");
}

TEST_F(Suffix_Pointers, StructureNameOfAMatrixIsChangedInPlace)
{
    sheet->sheet_type = SHEET_MATRIX;
    Column* label = Add_Column(sheet, COLUMN_UNIT_TEXT, "M['a']", 2);
    Add_Column(sheet, COLUMN_MATRIX, "M['b']", 2); // a value column: not a structure name
    ASSERT_NE(label, nullptr);
    // M['a'] is a label column and makes M a prefix with text suffixes, so the structure name M[1]
    // has to become M['1']. The expected list has 'a' and '1' but no 'b', because the value column
    // is left out.
    std::snprintf(sheet->structure_name, sizeof sheet->structure_name, "M[1]");
    Command_File file;
    EXPECT_EQ(Build_Suffix_Pointers(sheet, file.Target(), 1), 1);
    Append_Command_Text(nullptr, 0, 1, file.Target());
    EXPECT_STREQ(sheet->structure_name, "M['1']");
    EXPECT_EQ(sheet->modified, 1);
    EXPECT_EQ(file.Text(), "POINTER [NVALUE=!T('a','1');EXTEND=yes] M\n\nRETURN [CLOSE=yes]\n");
}

TEST_F(Suffix_Pointers, BracketDeletesNameUnderscorePrefixes)
{
    Column* a = Add_Column(sheet, COLUMN_VARIATE, "_t[1]", 2);
    Column* b = Add_Column(sheet, COLUMN_VARIATE, "_t[2]", 2);
    Column* c = Add_Column(sheet, COLUMN_VARIATE, "_u[1][2]", 2);
    Column* d = Add_Column(sheet, COLUMN_VARIATE, "V[1]", 2);
    ASSERT_TRUE(a && b && c && d);
    // Clearing both marks first shows which columns the call marks again: a, whose prefix is
    // deleted, but not d.
    Clear_Column_Changed(a);
    Clear_Column_Changed(d);
    Command_File file;
    Write_Bracket_Deletes(sheet, file.Target());
    Append_Command_Text(nullptr, 0, 1, file.Target());
    // Just the last bracket is dropped, so _u[1][2] gives _u[1], while _t[1] and _t[2] share a
    // single entry _t. V[1] has no leading underscore and is left out.
    EXPECT_EQ(file.Text(), "DELETE [REDEFINE=yes] _t,_u[1]\n\nRETURN [CLOSE=yes]\n");
    EXPECT_EQ(a->changed, 1);
    EXPECT_EQ(d->changed, 0);

    // A sheet without underscore names gives no DELETE, and then no closing RETURN either.
    Command_File none;
    Sheet* plain = New_Sheet();
    Add_Column(plain, COLUMN_VARIATE, "V", 2);
    Write_Bracket_Deletes(plain, none.Target());
    Append_Command_Text(nullptr, 0, 1, none.Target());
    EXPECT_EQ(none.Text(), "");
}

} // namespace

// The small routines the Excel readers and writers share.

#include "../model/sheet_test_support.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/excel_utilities.h"

#include <cstring>
#include <string>

namespace
{

using Excel_Utilities_Test = Sheet_Test;

// An RK number packs a value into 32 bits: bit 1 set means the upper 30 bits are a signed integer,
// clear means they are the top bits of a double; bit 0 set means the result is divided by 100.
TEST(Excel_Utilities, DecodesRkNumbers)
{
    struct Case
    {
        uint32_t rk;
        double value;
    };
    // 0x192 is 402, with low bits 10: the integer 402 >> 2 = 100. 0x193 adds the divide bit, so
    // 100 / 100 = 1. 0xFFFFFE72 is -398 as a signed number, and the shift must keep the sign to
    // give -100.
    const Case cases[] = {
        {0x3FF00000, 1.0},  {0x00000192, 100.0}, {0x00000193, 1.0},
        {0x3FF00001, 0.01}, {0xFFFFFFFE, -1.0},  {0xFFFFFE72, -100.0},
        {0x40280000, 12.0}, {0xC0140000, -5.0},  {0x7FFFFFFE, 536870911.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Decode_RK_Value(c.rk), c.value) << std::hex << c.rk;
}

TEST(Excel_Utilities, MakesLegalSheetNamesInPlace)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Each refused character is exchanged for one other, so the length stays. Only the empty name
    // grows, to a default name.
    const Case cases[] = {
        {"Data:1/2", "Data;1|2"}, {"'it's'", "\"it's\""},       {"a\\b?c*d[e]f", "a|b!c#d{e}f"},
        {"", "QuarNel Data"},     {"Trial 2024", "Trial 2024"},
    };
    for (const Case& c : cases)
    {
        // The buffer must have room for more than the input, as the empty name becomes 12
        // characters and a terminator.
        char buffer[64];
        std::strcpy(buffer, c.in);
        Make_Excel_Sheet_Name(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // A null name must be accepted; the check is that the call returns.
    Make_Excel_Sheet_Name(nullptr);
}

TEST(Excel_Utilities, FindsTheEndOfTheFactorPartOfANote)
{
    struct Case
    {
        const char* text;
        int two_lists;
        int end; // offset of the result, -1 for null
    };
    // The comma and, in the next text, the brackets stand inside quotes and must not end a label
    // or the list.
    const std::string quoted = "!T('a,b',c)\n!(1,2)\nnotes";
    const std::string bracket = "!T('dose (mg)',x)\n!(1,2)\nnotes";
    // With two_lists 1 the end is the ')' of the second list where there is one; with 0 it is the
    // ')' of the first.
    const Case cases[] = {
        {quoted.c_str(), 1, static_cast<int>(quoted.find("2)") + 1)},
        {bracket.c_str(), 1, static_cast<int>(bracket.find("2)") + 1)},
        {quoted.c_str(), 0, static_cast<int>(quoted.find(")"))},
        {"!(1,2,3)\nabout", 0, 7},
        {"!(1,2)  !T(a,b)", 1, 14}, // a level list followed by labels on the same line
        {"!T(a,b)  more", 1, 8},    // no second list: the last blank after the ')'
        {"!T(a,b", 1, -1},          // neither a ')' nor a line feed
        {"!T(a,b\nnext", 1, 6},     // no ')': the first line feed
        {"", 1, -1},
    };
    for (const Case& c : cases)
    {
        const char* end = Find_Factor_Comment_End(c.text, c.two_lists);
        // Null becomes -1 here because an offset cannot be computed from a null pointer.
        EXPECT_EQ(end ? static_cast<int>(end - c.text) : -1, c.end) << c.text;
    }
    EXPECT_EQ(Find_Factor_Comment_End(nullptr, 1), nullptr);
    const char* end = Find_Factor_Comment_End(bracket.c_str(), 1);
    ASSERT_NE(end, nullptr);
    // The result points at the closing ')' itself, so the next line feed is the one before the
    // free notes.
    EXPECT_STREQ(std::strchr(end, '\n') + 1, "notes");
}

// Signs, decimals, exponents, commas, tabs and line feeds may occur in a list. A '!' or ')' ends
// the part examined, so "rest" and "x" do no harm, while a bracket after the first value does.
TEST(Excel_Utilities, TellsLevelListsFromOtherTexts)
{
    EXPECT_TRUE(Is_Level_List("(1, 2.5, -3e2)"));
    EXPECT_TRUE(Is_Level_List("1,2!rest"));
    EXPECT_TRUE(Is_Level_List("1\t2\n+3)x"));
    EXPECT_TRUE(Is_Level_List(""));
    EXPECT_FALSE(Is_Level_List("1,(2)"));
    EXPECT_FALSE(Is_Level_List("low,high"));
}

TEST_F(Excel_Utilities_Test, ParsesCellRangesTypedByTheUser)
{
    struct Case
    {
        const char* text;
        // 1 asks for one cell, returned as both corners; 2 asks for a range.
        int kind;
        int result;
        // Left column, top row, right column, bottom row, counted from 0: B3:D10 gives 1, 2, 3, 9.
        int32_t out[4];
        const char* warning;
    };
    const char* only_first =
        "Only First cell given in range\nAll cells to the right and below this will be used.";
    // An open end runs to the last column and row, 16383 and 1048575. A lone "A1" brings the
    // warning; "C5:" and the empty text do not.
    const Case cases[] = {
        {"B3:D10", 2, 0, {1, 2, 3, 9}, nullptr},
        {"  b3..d10 ", 2, 0, {1, 2, 3, 9}, nullptr},
        {"B3 D10", 2, 0, {1, 2, 3, 9}, nullptr},
        {"AA1", 1, 0, {26, 0, 26, 0}, nullptr},
        {"IW1", 1, 0, {255, 0, 255, 0}, nullptr},
        {"A1", 2, 0, {0, 0, 16383, 1048575}, only_first},
        {"", 2, 0, {0, 0, 16383, 1048575}, nullptr},
        {"C5:", 2, 0, {2, 4, 16383, 1048575}, nullptr},
        {"B$3", 1, 1, {}, nullptr},
        {"Data", 1, 1, {}, nullptr},
        {"A1:B$2", 2, 1, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        char text[100];
        // The parser edits the text it is given, so each literal is copied into a writable array.
        std::strcpy(text, c.text);
        int32_t out[4] = {-9, -9, -9, -9};
        EXPECT_EQ(Parse_Range_Text(text, out, c.kind, nullptr, 1), c.result) << c.text;
        if (c.result == 0)
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(out[i], c.out[i]) << c.text << " field " << i;
        }
        EXPECT_EQ(shell.Saw_Message(c.warning ? c.warning : "-"), c.warning != nullptr) << c.text;
        // Without this a warning from one case would still be found in the next.
        shell.messages.clear();
    }
    char trimmed[] = "  B3:D10  ";
    int32_t out[4];
    Parse_Range_Text(trimmed, out, 2, nullptr, 0);
    EXPECT_STREQ(trimmed, "B3:D10");
}

TEST_F(Excel_Utilities_Test, ANamedRangeMustLieOnTheWorksheetRead)
{
    Worksheet_Entry sheets[2] = {{"Data", 0, 0}, {"Notes", 0, 2}};
    // Other carries 2, the last number of the Notes entry, not that entry's index 1.
    Named_Range_Entry ranges[2] = {{"Plot1", 0, 1, 2, 3, 9}, {"Other", 2, 0, 0, 1, 1}};
    Excel_Import_Selection selection;
    selection.worksheets = sheets;
    selection.worksheet_count = 2;
    selection.named_ranges = ranges;
    selection.named_range_count = 2;
    // The choice counts the worksheets first and the named ranges after them: 0 and 1 are Data and
    // Notes, 2 and 3 are Plot1 and Other.
    selection.chosen = 0;
    int32_t out[4] = {};
    // Range names match without regard to case.
    char name[20] = "plot1";
    EXPECT_EQ(Parse_Range_Text(name, out, 2, &selection, 1), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 9);
    char other[20] = "Other";
    EXPECT_EQ(Parse_Range_Text(other, out, 2, &selection, 1), 1);
    EXPECT_TRUE(shell.Saw_Message("Named ranges should be on the same sheet as the Selected data."));
    // With the named range Other chosen, its worksheet is the one read.
    selection.chosen = 3;
    EXPECT_EQ(Parse_Range_Text(other, out, 2, &selection, 1), 0);
    EXPECT_EQ(out[2], 1);
}

TEST(Excel_Utilities, ReadsCellIdsInBothForms)
{
    struct Case
    {
        const char* text;
        int r1c1;
        int result;
        // Row and column count from 1 here, unlike the corners of Parse_Range_Text.
        int32_t row;
        int32_t column;
    };
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column accepted, so XFE is refused.
    const Case cases[] = {
        {"r3c4", 1, 1, 3, 4},
        {"B12", 1, 1, 12, 2},
        {"AA1", 0, 1, 1, 27},
        {"XFD1048576", 0, 1, 1048576, 16384},
        {"XFE1", 0, 0, 0, 0},
        {"A0", 0, 0, 0, 0},
        {"1A", 0, 0, 0, 0},
        {"R3C4", 0, 1, 3, 18}, // R1C1 not allowed: read as A1, column R and row 3
        {"A99999999999", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        char text[40];
        std::strcpy(text, c.text);
        // -1 is no valid row, so it shows below that a refused text leaves the caller's row alone.
        int32_t row = -1;
        int32_t column = -1;
        EXPECT_EQ(Parse_DDE_Cell_Id(c.r1c1, &row, &column, text), c.result) << c.text;
        if (c.result)
        {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
        else
        {
            EXPECT_EQ(row, -1) << c.text;
        }
    }
    // The text is put into capitals in the caller's own array.
    char lower[] = "b2";
    int32_t row, column;
    Parse_DDE_Cell_Id(0, &row, &column, lower);
    EXPECT_STREQ(lower, "B2");
}

TEST(Excel_Utilities, RecognisesR1C1References)
{
    EXPECT_TRUE(Is_R1C1_Reference("R1C1"));
    EXPECT_TRUE(Is_R1C1_Reference("r2c3:r4c5"));
    // Z and S are the row and column letters of German Excel.
    EXPECT_TRUE(Is_R1C1_Reference("Z3S4"));
    EXPECT_FALSE(Is_R1C1_Reference("B12"));
    EXPECT_TRUE(Is_R1C1_Reference("C1R1")); // any two letters, each with its digits
    // Letters without digits do not count, so RC fails.
    EXPECT_FALSE(Is_R1C1_Reference("A1:RC"));
    EXPECT_FALSE(Is_R1C1_Reference(""));
    EXPECT_FALSE(Is_R1C1_Reference(nullptr));
}

} // namespace

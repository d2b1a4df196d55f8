/*
 * Checks the layout of engine scripts: how statements are tidied, where long ones are broken, and
 * what happens to text that does not parse. A table of cases compares the formatted text and the
 * printed report with exact strings. Separate tests call the parser and the statement writer
 * directly and compare them with the whole-script formatter. The last test wraps statements at
 * many widths and formats the results again, because a wrapped script must still be read as the
 * same statement.
 */
#include "core/exceptions.h"
#include "engine/script_formatter.h"

#include <gtest/gtest.h>

namespace
{

// One row of the table: a script, the width to format it at, and the two texts that must come out.
struct LayoutCase
{
    const char* name;
    const char* input;
    int width;
    const char* expected;
    const char* report; // what goes to the standard output, "" for nothing
};

// GoogleTest finds this function by its name and argument type and uses it to print a parameter. A
// failing case then shows its name, not the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Layout, FormatsAndReports)
{
    const LayoutCase& c = GetParam();
    ::testing::internal::CaptureStdout();
    const std::string formatted = FormatScript(c.input, c.width, "    ");
    // Capturing ends before the checks, since a failure reported while it is on would land in the
    // captured text and not on the console.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(formatted, c.expected);
    // Compared even when nothing is expected, so a script that formats correctly but prints an
    // error still fails.
    EXPECT_EQ(printed, c.report);
}

// The width is measured up to the end of a value; the comma and the backslash may stand beyond it.
// In WrapAtValues "PRINT aaaa,bbbb,cccc" is exactly 20 characters, so the line ends at 22 and dddd
// moves down. A string is split at a blank into two quoted pieces with a comma between them, and
// joining puts the blank back. A statement that does not parse keeps its text and its line breaks,
// while the statements after it are still formatted, as FailedStatementKeepsItsLines shows.
INSTANTIATE_TEST_SUITE_P(
    Statements, Layout,
    ::testing::Values(
        LayoutCase{"OptionsAndParameters", "PRINT[SERIAL = yes]x ,y", 400, "PRINT [SERIAL=yes] x,y", ""},
        LayoutCase{"BlanksInsideValuesKept", "CALCULATE x = y + 1", 400, "CALCULATE x=y + 1", ""},
        LayoutCase{"SharedLine", "  A x : B y", 400, "  A x\n  B y", ""},
        LayoutCase{"TrailingColon", "A x :", 400, "A x\n", ""},
        LayoutCase{"Comment", "\"comment\"", 400, "\"comment\"", ""},
        LayoutCase{"CommentThenStatement", "\"comment\" PRINT x", 400, "\"comment\" PRINT x",
                   "Error while formatting: Unexpected text found while formatting 'PRINT x'\n"},
        LayoutCase{"UnclosedComment", "\"comment", 400, "\"comment",
                   "Error while formatting: Unexpected text found while formatting '\"comment'\n"},
        LayoutCase{"UnterminatedOptions", "PRINT [SERIAL=yes x", 400, "PRINT [SERIAL=yes x",
                   "Error while formatting: Options not terminated by ']'\n"},
        LayoutCase{
            "WrongCloser", "PRINT f(a]", 400, "PRINT f(a]",
            "Error while formatting: Recurse characters not nested correctly, expected ')' found ']'\n"},
        LayoutCase{"TextWithoutStatement", "= x", 400, "= x",
                   "Error while formatting: Unexpected text found while formatting '= x'\n"},
        LayoutCase{"ContinuedStatementJoined", "PRINT a,\\\n      b,\\\n\t c", 400, "PRINT a,b,c", ""},
        LayoutCase{"SplitStringJoined", "TEXT [VALUES='a',\\\n    'b']", 400, "TEXT [VALUES='a b']", ""},
        LayoutCase{"FailedStatementKeepsItsLines", "PRINT [a,\\\n   b\nPRINT  y", 400,
                   "PRINT [a,\\\n   b\nPRINT y", "Error while formatting: Options not terminated by ']'\n"},
        LayoutCase{"WrapAtValues", "PRINT aaaa,bbbb,cccc,dddd,eeee", 20,
                   "PRINT aaaa,bbbb,cccc,\\\n    dddd,eeee", ""},
        LayoutCase{"SplitString", "PRINT 'aaaa bbbb cccc dddd eeee'", 20,
                   "PRINT 'aaaa bbbb',\\\n    'cccc dddd eeee'", ""},
        LayoutCase{"SplitStringJoinedBack", "PRINT 'aaaa bbbb',\\\n    'cccc dddd eeee'", 400,
                   "PRINT 'aaaa bbbb cccc dddd eeee'", ""},
        // An item that ends exactly at the width stays on its line.
        LayoutCase{"WrapAtItems", "PRINT [SERIAL=yes; SQUASH=no] DATA=aaaa; FIELDWIDTH=12", 24,
                   "PRINT [SERIAL=yes; \\\n    SQUASH=no] DATA=aaaa; \\\n    FIELDWIDTH=12", ""},
        LayoutCase{"ContinuationKeepsTheIndent", "  PRINT aaaa,bbbb,cccc,dddd", 16,
                   "  PRINT aaaa,\\\n      bbbb,cccc,\\\n      dddd", ""},
        LayoutCase{"UnbreakableValueOverflows", "PRINT abcdefghijklmnopqrstuvwxyz", 10,
                   "PRINT \\\n    abcdefghijklmnopqrstuvwxyz", ""},
        LayoutCase{"BreakInsideBrackets", "CALCULATE x=f(aaaa,bbbb,cccc,dddd)", 20,
                   "CALCULATE x=f(aaaa,\\\n    bbbb,cccc,dddd)", ""},
        // A comma between two strings starts the next line, so that reading the script back
        // does not join the strings.
        LayoutCase{"CommaBetweenStringValues", "PRINT 'aaaa','bbbb','cccc'", 16,
                   "PRINT 'aaaa'\\\n    ,'bbbb'\\\n    ,'cccc'", ""},
        LayoutCase{"CommaBetweenStringsInAValue", "CALCULATE x=!T('aaaa','bbbb')", 20,
                   "CALCULATE x=\\\n    !T('aaaa'\\\n    ,'bbbb')", ""},
        LayoutCase{"EmptySlotKept", "PRINT x; ; z", 400, "PRINT x; ; z", ""},
        LayoutCase{"EmptyItemDropped", "PRINT ; DATA=x", 400, "PRINT DATA=x", ""},
        LayoutCase{"EmptyOptionsDropped", "PRINT [ ] x", 400, "PRINT x", ""},
        LayoutCase{"EmptyValuesDropped", "VAIC [PRINT=aic,; INCLUDE=*]", 400, "VAIC [PRINT=aic; INCLUDE=*]",
                   ""},
        LayoutCase{"NameOnly", "ENDIF", 400, "ENDIF", ""},
        LayoutCase{"Subscripts", "CALCULATE X[1] = 5; Y$[2]=3; _m['a']=1", 400,
                   "CALCULATE X[1]=5; Y$[2]=3; _m['a']=1", ""},
        LayoutCase{"SubscriptWithoutEquals", "PRINT X[1], Y$[2]", 400, "PRINT X[1],Y$[2]", ""},
        LayoutCase{"Procedure", "&[X=1] y", 400, "& [X=1] y", ""},
        LayoutCase{"QuotedColonIsText", "PRINT 'a:b' : STOP", 400, "PRINT 'a:b'\nSTOP", ""},
        LayoutCase{"TabIndent", "\tPRINT  x", 400, "\tPRINT x", ""},
        LayoutCase{"EmptyScript", "", 400, "", ""},
        LayoutCase{"LinesOfBlanksKept", "\n   \n\t\nPRINT x\n", 400, "\n   \n\t\nPRINT x\n", ""},
        LayoutCase{"NoFinalLineFeed", "PRINT x\nPRINT y", 400, "PRINT x\nPRINT y", ""},
        LayoutCase{"ContinuationOnLastLine", "PRINT x,\\", 400, "PRINT x", ""}),
    [](const ::testing::TestParamInfo<LayoutCase>& test) { return test.param.name; });

TEST(ScriptFormatter, ParseStatementStopsAtTheColon)
{
    const std::string text = "  PRINT [SERIAL=yes; ch=_result_] DATA=a,b; FIELD=1 : STOP";
    // Passed by reference: parsing starts here and leaves it where the statement ended, so a
    // caller can go on with the rest of the line.
    size_t position = 0;
    const EngineStatement statement = ParseStatement(text, position);
    EXPECT_EQ(statement.indent, "  ");
    EXPECT_EQ(statement.name, "PRINT");
    ASSERT_EQ(statement.options.size(), 2u);
    EXPECT_EQ(statement.options[1].name, "ch");
    // Blanks around the equals sign and the separators belong to the layout, so names and values
    // are stored without them.
    EXPECT_EQ(statement.options[1].values, std::vector<std::string>{"_result_"});
    ASSERT_EQ(statement.parameters.size(), 2u);
    EXPECT_EQ(statement.parameters[0].name, "DATA");
    EXPECT_EQ(statement.parameters[0].values, (std::vector<std::string>{"a", "b"}));
    // The colon itself is not consumed; stepping over it is left to the caller.
    EXPECT_EQ(text.substr(position), ": STOP");
    // Laid out alone it is the statement as the script's layout writes it.
    EXPECT_EQ(FormatStatement(statement, "    ", 400), FormatScript(text.substr(0, position), 400, "    "));
    // At 16 characters the statement has to be broken, which the check for a backslash confirms.
    // Formatting the result at 400 must then join it to the same single line as the unbroken text.
    const std::string wrapped = FormatStatement(statement, "    ", 16);
    EXPECT_NE(wrapped.find('\\'), std::string::npos) << wrapped;
    EXPECT_EQ(FormatScript(wrapped, 400, "    "), FormatScript(text.substr(0, position), 400, "    "))
        << wrapped;
}

// The parser throws where FormatScript, given the same kind of mistake, prints a report and
// returns the text as it was. Callers that use the parser directly have to catch the exception
// themselves.
TEST(ScriptFormatter, ParseStatementThrowsOnUnterminatedOptions)
{
    size_t position = 0;
    EXPECT_THROW(ParseStatement("PRINT [a", position), CFormatException);
}

// Two strings that end up on either side of a line break must not be read back as one split
// string, and blanks after a break must survive reading the script back.
TEST(ScriptFormatter, WrappedOutputReadsBackAsTheSameStatement)
{
    // Chosen for the breaks that are hard to undo: neighbouring strings of unequal length, strings
    // inside a function call, one string with many blanks to split at, one with runs of two and
    // three blanks, and options mixed with parameters.
    const char* const statements[] = {
        "PRINT 'aaaa','bbbbbbbbbbbbbb'",
        "PRINT 'aaaaaaaaa','bbbbbbbbbbbb','cc'",
        "CALCULATE x=f('aaaaaa','bbbbbbbbbbbbbbbbbbbb')",
        "CALCULATE x=f(aaaaaaa,   bbbbbbbbbbbbbbbbbbbbbb)",
        "TEXT [VALUES='a b c d e f g h i j k l m n o p q r s t u v w x y z']",
        "TEXT [VALUES='aaaaa  bbbbbbbbb   ccccccccc']",
        "PRINT [SERIAL=yes; ch=_result_] !T('explanatory', 'yvariate','x y z'); VALUES=1,2,3,4,5,6,7,8,9",
    };
    for (const char* statement : statements)
    {
        // The reference is the statement formatted without breaks, not the input, because
        // formatting also tidies blanks that wrapping has nothing to do with.
        const std::string unwrapped = FormatScript(statement, 100000, "    ");
        // Going up one character at a time moves the break through the statement, so it falls
        // before, inside and after a string in turn. Seven statements at 53 widths make 371
        // layouts.
        for (int width = 8; width <= 60; ++width)
        {
            const std::string wrapped = FormatScript(statement, width, "    ");
            // Joining the lines must restore the unbroken form, which fails if two separate
            // strings are merged or a blank is lost at a break.
            EXPECT_EQ(FormatScript(wrapped, 100000, "    "), unwrapped) << "width " << width << ":\n"
                                                                        << wrapped;
            // Formatting at the same width must change nothing, or a script would shift a little
            // each time it is formatted.
            EXPECT_EQ(FormatScript(wrapped, width, "    "), wrapped) << "width " << width << ":\n" << wrapped;
        }
    }
}

} // namespace

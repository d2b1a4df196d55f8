// The colouring rules of the engine windows, from text to spans, against the program's keyword
// lists as they are filled at start.

#include "engine/keyword_lists.h"
#include "engine/syntax_colouring.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The spans as "k:PRINT s:'a' c:"note"" (k keyword, s string, c comment), each with its text.
std::string Describe(const std::string& text, const std::vector<SyntaxSpan>& spans)
{
    // Text without spans gives an empty string, which is what the cases with no keyword expect.
    std::string out;
    for (const SyntaxSpan& span : spans)
    {
        if (!out.empty())
            out += ' ';
        // A colour other than keyword or string prints as "c:", so a tail after a continuation
        // backslash shows up in the expected texts as a comment.
        out += span.colour == ESyntaxColour::eKeyword  ? "k:"
               : span.colour == ESyntaxColour::eString ? "s:"
                                                       : "c:";
        // The start must be an offset into the whole text, so spans from a single line have to be
        // shifted before they come here.
        out += text.substr(span.start, span.length);
    }
    return out;
}

using case_names::operator<<;

struct ColourCase
{
    const char* name;
    const char* text;
    // The expected result in the notation of Describe; "" means that nothing is coloured.
    const char* spans;
};

class SyntaxColouringTest : public testing::TestWithParam<ColourCase>
{
protected:
    // The lists are filled once for all cases of this suite. The SyntaxMarking tests belong to
    // another suite and fill and free the lists themselves.
    static void SetUpTestSuite() { InitKeywordLists(); }
    static void TearDownTestSuite() { FreeKeywordLists(); }
};

TEST_P(SyntaxColouringTest, GivesTheSpans)
{
    const std::string text = GetParam().text;
    EXPECT_EQ(Describe(text, ColourText(text, GetKeywordLists())), GetParam().spans) << text;
}

// PRINT matches from four letters on, so "PRIN" is coloured, while "PRI" is too short and "PRINTX"
// runs past the keyword. Single quotes hold strings and double quotes hold comments. In "PRINT x
// \", "PRINT y", "PRINT z" the second line continues the first, so its first word is no statement
// start, and only the first and third PRINT are coloured.
const ColourCase kColourCases[] = {
    {"AbbreviationOfFourLetters", "PRIN x", "k:PRIN"},
    {"ThreeLettersAreTooFew", "PRI x", ""},
    {"LongerThanTheKeyword", "PRINTX", ""},
    {"LowerCase", "print x", "k:print"},
    {"WholeKeyword", "PRINT x", "k:PRINT"},
    {"ColonStartsAStatement", "CALCULATE x=1 : PRINT x", "k:CALCULATE k:PRINT"},
    {"ColonInAStringStartsNone", "PRINT 'a:b'", "k:PRINT s:'a:b'"},
    {"StringThenStatement", "PRINT 'a' : CALC y", "k:PRINT s:'a' k:CALC"},
    {"CommentInDoubleQuotes", "PRINT \"note\" x", "k:PRINT c:\"note\""},
    {"CommentAtTheStartIsSkipped", "\"note\" PRINT x", "c:\"note\" k:PRINT"},
    {"TailAfterContinuation", "PRINT x \\ rest", "k:PRINT c:\\ rest"},
    {"LineAfterContinuationIsNotExamined", "PRINT x \\\nPRINT y\nPRINT z", "k:PRINT c:\\ k:PRINT"},
    {"StatementAfterColonOnContinuedLine", "PRINT x \\\ny : PRINT z", "k:PRINT c:\\ k:PRINT"},
    {"CommentOverTwoLines", "\"one\ntwo\" PRINT x\nPRINT y", "c:\"one c:two\" k:PRINT k:PRINT"},
    {"TwoLetterKeywordOnlyWhole", "OR\nORX\nO", "k:OR"},
    {"OneLetterWordIsNoKeyword", "A", ""},
    {"ReadingMatchesRead", "READ [PRINT=*] x", "k:READ"},
    {"UnknownWord", "NOTAKEYWORD x", ""},
    {"DigitFirstIsNoStatement", "1 PRINT", ""},
    {"AmpersandIsColoured", "& x", "k:&"},
    {"PercentBucket", "%LOG 'x'", "k:%LOG s:'x'"},
    {"DoubledQuoteInsideAString", "PRINT 'it''s'", "k:PRINT s:'it''s'"},
    {"BackslashInsideAStringStartsATail", "PRINT 'a\\b'", "k:PRINT s:'a c:\\b'"},
    {"DoubledBackslashBelongsToTheString", "PRINT 'a\\\\b'", "k:PRINT s:'a\\\\b'"},
    {"ReadDataKeepsABackslashInTheString", "READ 'a\\b'", "k:READ s:'a\\b'"},
    {"BlanksAndTabsBeforeTheKeyword", " \tPRINT x", "k:PRINT"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SyntaxColouringTest, testing::ValuesIn(kColourCases),
                         [](const testing::TestParamInfo<ColourCase>& param) { return param.param.name; });

TEST(SyntaxMarking, MarksStringsCommentsTailsAndStatementStarts)
{
    std::string text = "PRINT 'a:b' \"c\" : X \\ d\nY";
    MarkQuotedRegions(text);
    EXPECT_EQ(text, "PRINT ''''' \"\"\" \a X \\\\\\\nY");
}

// A line coloured from the state its predecessor left gives what colouring the whole text gives,
// so a highlighter that colours line by line agrees with the rules.
TEST(SyntaxMarking, LineByLineAgreesWithTheWholeText)
{
    InitKeywordLists();
    // A string and a comment each run over a line end, a READ string holds a backslash, and a
    // continued line has a statement after its colon, so each needs something from the line or
    // statement before it.
    const std::string text = "PRINT 'one\ntwo' : CALC x\n\"c\nd\" READ 'p\\q'\nFIT y \\\nz : PRINT w\n";
    const std::vector<SyntaxSpan> whole = ColourText(text, GetKeywordLists());
    std::vector<SyntaxSpan> byLine;
    MarkState state;
    std::size_t start = 0;
    // The text ends in a line feed, so start reaches text.size() once more; "<=" lets that last
    // empty line be coloured too, with last set.
    while (start <= text.size())
    {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        // The state goes through its packed form before every line, so anything Pack lost would
        // make the spans differ from those of the whole text.
        MarkState packed = MarkState::Unpack(state.Pack());
        for (SyntaxSpan span :
             ColourLine(std::string_view(text).substr(start, end - start), packed, last, GetKeywordLists()))
        {
            // ColourLine counts from the start of its line, the whole text from its own start.
            span.start += start;
            byLine.push_back(span);
        }
        state = packed;
        // Steps over the line feed; after the last line this exceeds the text size and ends the
        // loop.
        start = end + 1;
    }
    EXPECT_EQ(byLine, whole);
    EXPECT_EQ(Describe(text, whole),
              "k:PRINT s:'one s:two' k:CALC c:\"c c:d\" k:READ s:'p\\q' k:FIT c:\\ k:PRINT");
    FreeKeywordLists();
}

TEST(SyntaxMarking, EngineKeywordsTakeTheirCategoryAndGoAgain)
{
    InitKeywordLists();
    CKeywordLists& lists = GetKeywordLists();
    ASSERT_TRUE(lists.AddEngineKeywords(0, {"MYPROC"}));
    // The number given here is not always the category that comes back: 5 is reported as 1 below,
    // while 0 stays 0.
    ASSERT_TRUE(lists.AddEngineKeywords(5, {"KEYED"}));
    // KEYE is the four-letter abbreviation of KEYED, so added keywords may be shortened like the
    // built-in ones.
    const std::string text = "MYPROC x\nKEYE y\nPRINT z";
    const std::vector<SyntaxSpan> spans = ColourText(text, lists);
    // The checks below index three spans, so a different count has to end the test here.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].category, 0);
    EXPECT_EQ(spans[1].category, 1);
    EXPECT_EQ(spans[2].category, kBuiltInKeyword);
    // Removal ignores case: "myproc" takes out MYPROC, and that line then loses its colour while
    // the other two keep theirs.
    ASSERT_TRUE(lists.RemoveEngineKeywords(0, "myproc"));
    EXPECT_EQ(Describe(text, ColourText(text, lists)), "k:KEYE k:PRINT");
    FreeKeywordLists();
}

} // namespace

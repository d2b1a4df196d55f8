/*
 * Checks the scanners that read one token from a text at a given position, the number tests built
 * on whole texts, and SplitNested, which looks for a terminator outside quotes and brackets.
 * Position is passed by pointer: it moves to the end of what was read and stays put when nothing
 * matches or an exception is thrown. Scanners with different parameters are wrapped into one
 * function type, so a single parameterised test can run them all from a list of cases.
 */
#include "core/exceptions.h"
#include "core/string_scanners.h"
#include "tests/case_names.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{

using Scanner = std::function<std::string(std::string_view, size_t*)>;

struct ScanCase
{
    const char* name;
    // Makes GoogleTest show the case by its name; a function object has no readable form of its
    // own.
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
    Scanner scan;
    std::string text;
    size_t start;
    std::string token;
    size_t end; // the position afterwards; == start when nothing is read
};

// The flag is captured by value because the returned function runs long after this call has ended.
// The factories below do the same.
Scanner Integer(bool allowSign)
{
    return [allowSign](std::string_view text, size_t* pos) { return ReadInteger(text, pos, allowSign); };
}
Scanner Real()
{
    return [](std::string_view text, size_t* pos) { return ReadReal(text, pos); };
}
Scanner Blanks()
{
    return [](std::string_view text, size_t* pos) { return ReadBlanks(text, pos); };
}
// Only the pointer is captured, not the characters, so the set must be a string literal or null.
Scanner CharsIn(const char* set)
{
    return [set](std::string_view text, size_t* pos) { return ReadCharsInSet(text, pos, set); };
}
Scanner Literal(std::string token)
{
    return [token](std::string_view text, size_t* pos) { return ReadLiteral(text, token, pos); };
}
Scanner Enclosed(std::string pairText)
{
    return [pairText](std::string_view text, size_t* pos) { return ReadEnclosed(text, pos, pairText); };
}

class Scanners : public testing::TestWithParam<ScanCase>
{
};

TEST_P(Scanners, ReadTokenAndMovePosition)
{
    const ScanCase& c = GetParam();
    size_t pos = c.start;
    EXPECT_EQ(c.scan(c.text, &pos), c.token);
    EXPECT_EQ(pos, c.end);
    // Without a position the scan starts at 0.
    if (c.start == 0)
    {
        EXPECT_EQ(c.scan(c.text, nullptr), c.token);
    }
}

// A scanner takes the longest valid start and gives back what does not complete: "12." ends at 2
// because no digit follows the dot, and "1e+" ends at 1. A start beyond the text reads nothing and
// leaves the position there. In "x<a\"b>c>" the first ">" closes, so the end is 6, and the quote
// inside has no meaning. The text with a NUL is built with its length, since a plain literal would
// stop at the NUL.
const ScanCase kScanCases[] = {
    {"IntegerSignedNoDigit", Integer(true), "-x", 0, "", 0},
    {"IntegerSigned", Integer(true), "-5", 0, "-5", 2},
    {"IntegerStopsAtMinus", Integer(true), "5-", 0, "5", 1},
    {"IntegerUnsignedRefusesSign", Integer(false), "-5", 0, "", 0},
    {"IntegerLonePlus", Integer(true), "+", 0, "", 0},
    {"IntegerInside", Integer(false), "ab123cd", 2, "123", 5},
    {"IntegerPastEnd", Integer(true), "12", 5, "", 5},
    {"RealInteger", Real(), "12", 0, "12", 2},
    {"RealDotWithoutDigits", Real(), "12.", 0, "12", 2},
    {"RealExponent", Real(), "1.5e-3x", 0, "1.5e-3", 6},
    {"RealExponentWithoutDigits", Real(), "1e+", 0, "1", 1},
    {"RealSignedInteger", Real(), "+7", 0, "+7", 2},
    {"RealLonePlus", Real(), "+", 0, "", 0},
    {"RealLeadingDot", Real(), ".5", 0, "", 0},
    {"RealSignedLeadingDot", Real(), "-.5", 0, "", 0},
    {"RealCapitalExponent", Real(), "2E10,", 0, "2E10", 4},
    {"BlanksAndTabs", Blanks(), "a \t b", 1, " \t ", 4},
    {"BlanksNone", Blanks(), "ab", 0, "", 0},
    {"CharsInSet", CharsIn("abc"), "cabx", 0, "cab", 3},
    {"CharsInSetToEnd", CharsIn("ab"), "xab", 1, "ab", 3},
    {"CharsInNullSet", CharsIn(nullptr), "abc", 0, "", 0},
    {"CharsInSetIgnoresNul", CharsIn("a"), std::string("a\0a", 3), 0, "a", 1},
    {"LiteralMatch", Literal("#define"), "#define X", 0, "#define", 7},
    {"LiteralIsCaseSensitive", Literal("#DEFINE"), "#define X", 0, "", 0},
    {"LiteralLongerThanText", Literal("abc"), "ab", 0, "", 0},
    {"EnclosedDefaultQuotes", Enclosed(""), "\"ab\"c", 0, "\"ab\"", 4},
    {"EnclosedUnclosed", Enclosed(""), "\"ab", 0, "", 0},
    {"EnclosedPair", Enclosed("<>"), "x<a\"b>c>", 1, "<a\"b>", 6},
    {"EnclosedNotAtPosition", Enclosed("()"), "a(b)", 0, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Scanners, testing::ValuesIn(kScanCases),
                         [](const testing::TestParamInfo<ScanCase>& caseInfo)
                         { return caseInfo.param.name; });

// A match of two characters at 2 moves the position to 4; the failed second try leaves it there.
// Without a position the comparison is made at the start of the text, not searched for further on,
// so "(b" fails.
TEST(MatchAt, MovesOnlyOnMatch)
{
    size_t pos = 2;
    EXPECT_TRUE(MatchAt("a(bc)", "bc", &pos));
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(MatchAt("a(bc)", "bc", &pos));
    EXPECT_EQ(pos, 4u);
    EXPECT_TRUE(MatchAt("a(bc)", "a("));
    EXPECT_FALSE(MatchAt("a(bc)", "(b"));
}

using case_names::operator<<;

struct NumberCase
{
    const char* text;
    bool isInteger;
    bool isReal;
};

class NumberTests : public testing::TestWithParam<NumberCase>
{
};

// Stricter than the scanners: ReadReal would take the "1" from "1e", but here any rest makes the
// whole text no number. Blanks at either end count as such a rest.
TEST_P(NumberTests, WholeTextMustBeTheNumber)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(IsInteger(c.text), c.isInteger) << "IsInteger(\"" << c.text << "\")";
    EXPECT_EQ(IsReal(c.text), c.isReal) << "IsReal(\"" << c.text << "\")";
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberTests,
                         testing::Values(NumberCase{"", false, false}, NumberCase{"+", false, false},
                                         NumberCase{"1.0", false, true}, NumberCase{" 1", false, false},
                                         NumberCase{"007", true, true}, NumberCase{"-0", true, true},
                                         NumberCase{"1.5e3", false, true}, NumberCase{".5", false, false},
                                         NumberCase{"1e", false, false}, NumberCase{"1.5 ", false, false},
                                         NumberCase{"-12", true, true}, NumberCase{"12-", false, false}));

struct SplitCase
{
    const char* name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    size_t start;
    std::string terminators;
    std::string result;
    size_t end;
};

class SplitNestedCases : public testing::TestWithParam<SplitCase>
{
};

// The quotes, openers and closers of the template processor and the formatter.
constexpr const char* kQuotes = "\"'";
// Each opener belongs to the closer at the same index in kClosers, so the two lists must keep the
// same length and order.
constexpr const char* kOpeners = "({[";
constexpr const char* kClosers = ")}]";

// The position ends on the terminator, not behind it, so a caller that wants the next part has to
// step over it first.
TEST_P(SplitNestedCases, StopsAtTopLevelTerminator)
{
    const SplitCase& c = GetParam();
    size_t pos = c.start;
    EXPECT_EQ(SplitNested(c.text, &pos, c.terminators, kQuotes, kOpeners, kClosers), c.result);
    EXPECT_EQ(pos, c.end);
}

// In "a(b,c),d" the comma at 3 is inside brackets, so the split stops at 6. A closer without an
// opener is plain text unless it is itself a terminator, as the two cases with "a)b" show. A
// doubled quote needs no special rule: one quoted part ends and the next begins at once.
const SplitCase kSplitCases[] = {
    {"BracketsHideTerminator", "a(b,c),d", 0, ",", "a(b,c)", 6},
    {"QuotesHideTerminator", "'x,y',z", 0, ",", "'x,y'", 5},
    {"NoTerminatorTakesRest", "a(b,c)", 0, ",", "a(b,c)", 6},
    {"TerminatorAtStart", ",a", 0, ",", "", 0},
    {"StartsInside", "a,b,c", 2, ",", "b", 3},
    {"StartAtEnd", "ab", 2, ",", "", 2},
    {"StartPastEnd", "ab", 7, ",", "", 7},
    {"BracketsInsideQuotesArePlain", "\"(\",x", 0, ",", "\"(\"", 3},
    {"QuotesInsideBrackets", "f(')',1);g", 0, ";", "f(')',1)", 8},
    {"StrayCloserIsText", "a)b,c", 0, ",", "a)b", 3},
    {"CloserAsTerminator", "a)b", 0, ")", "a", 1},
    {"DoubledQuoteStartsNextPart", "'it''s',x", 0, ",", "'it''s'", 7},
    {"DeepNesting", "((([{}])))x;y", 0, ";", "((([{}])))x", 11},
    {"SeveralTerminators", "a b;c", 0, "; ", "a", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitNestedCases, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& caseInfo)
                         { return caseInfo.param.name; });

struct SplitErrorCase
{
    const char* name;
    friend void PrintTo(const SplitErrorCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string openers;
    std::string closers;
    std::string message;
};

class SplitNestedErrors : public testing::TestWithParam<SplitErrorCase>
{
};

// The message is compared in full, so a change in its wording has to be made here too.
TEST_P(SplitNestedErrors, ThrowsWithExactText)
{
    const SplitErrorCase& c = GetParam();
    size_t pos = 0;
    try
    {
        SplitNested(c.text, &pos, ",", kQuotes, c.openers, c.closers);
        FAIL() << "no exception";
    }
    catch (const CStringException& error)
    {
        EXPECT_STREQ(error.what(), c.message.c_str());
    }
    // A failed split leaves the position where it started, although the scan had already gone
    // further.
    EXPECT_EQ(pos, 0u);
}

// The expected character belongs to the innermost part still open: in "[(a]" that is ")" and not
// "]". When the text ends too early there is no character to report, and the message stops after
// the opening quote. Lists of different length are refused even though "a,b" contains no bracket.
const SplitErrorCase kSplitErrorCases[] = {
    {"WrongCloser", "f(a]", kOpeners, kClosers,
     "Recurse characters not nested correctly, expected ')' found ']'"},
    {"UnclosedBracket", "(a", kOpeners, kClosers,
     "Recurse characters not nested correctly, expected ')' found '"},
    {"UnclosedInnerBracket", "[(a]", kOpeners, kClosers,
     "Recurse characters not nested correctly, expected ')' found ']'"},
    {"UnclosedQuote", "'b,a", kOpeners, kClosers,
     "Recurse characters not nested correctly, expected ''' found '"},
    {"UnclosedQuoteInBracket", "(\"a)", kOpeners, kClosers,
     "Recurse characters not nested correctly, expected '\"' found '"},
    {"ListsOfDifferentLength", "a,b", "({", ")", "Recurse in and out characters mismatch"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitNestedErrors, testing::ValuesIn(kSplitErrorCases),
                         [](const testing::TestParamInfo<SplitErrorCase>& caseInfo)
                         { return caseInfo.param.name; });

// With 200000 levels, a scan that called itself for each bracket would be likely to exhaust the
// stack. The result covers all 400000 brackets and ends at the comma.
TEST(SplitNested, VeryDeepNestingNeedsNoCallStack)
{
    const size_t depth = 200000;
    const std::string text = std::string(depth, '(') + std::string(depth, ')') + ",rest";
    size_t pos = 0;
    EXPECT_EQ(SplitNested(text, &pos, ",", kQuotes, kOpeners, kClosers).size(), 2 * depth);
    EXPECT_EQ(pos, 2 * depth);
}

} // namespace

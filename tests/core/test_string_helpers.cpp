/*
 * Pins down the edge cases of the small text functions: comparing, joining, wrapping, indenting,
 * enclosing, replacing and trimming. The functions are called directly and keep nothing between
 * calls that a test would have to set up. Where one rule has many inputs, a struct holds the input
 * and the expected result and a parameterised test runs through the list.
 */
#include "core/string_helpers.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>

namespace
{

// Null and "" are both empty for IsEmptyText but not equal for EqualText, so the two functions
// cannot replace each other.
TEST(TextTests, NullSafeComparisons)
{
    EXPECT_TRUE(IsEmptyText(nullptr));
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_FALSE(IsEmptyText(" "));

    EXPECT_TRUE(EqualText(nullptr, nullptr));
    EXPECT_FALSE(EqualText(nullptr, ""));
    EXPECT_FALSE(EqualText("", nullptr));
    EXPECT_TRUE(EqualText("abc", "abc"));
    EXPECT_FALSE(EqualText("abc", "abC"));

    EXPECT_TRUE(EndsWith("file.csv", ".csv"));
    EXPECT_TRUE(EndsWith("abc", ""));
    EXPECT_FALSE(EndsWith("sv", ".csv"));
    EXPECT_FALSE(EndsWith("file.CSV", ".csv"));
}

// Only the text so far decides about the separator, not the part being added. JoinStrings follows
// the same rule: leading empty parts vanish, but after "a" the empty part adds "a," and then "b"
// gives "a,,b".
TEST(Joining, SeparatorOnlyBetweenNonEmptyStart)
{
    EXPECT_EQ(JoinWithSeparator("a", "b", ", "), "a, b");
    EXPECT_EQ(JoinWithSeparator("", "b", ", "), "b");
    EXPECT_EQ(JoinWithSeparator("a", "", ","), "a,");

    EXPECT_EQ(JoinStrings({"", "a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(JoinStrings({"x", "y", "z"}, ", "), "x, y, z");
    EXPECT_EQ(JoinStrings({}, ","), "");
    EXPECT_EQ(JoinStrings({"", ""}, ","), "");
}

TEST(Wrapping, LastLineLengthCountsAfterAnyLineBreak)
{
    EXPECT_EQ(LastLineLength("abc"), 3u);
    EXPECT_EQ(LastLineLength("ab\ncd"), 2u);
    EXPECT_EQ(LastLineLength("ab\rcde"), 3u);
    EXPECT_EQ(LastLineLength("ab\r\n"), 0u);
    EXPECT_EQ(LastLineLength(""), 0u);
}

using case_names::operator<<;

struct WrapCase
{
    std::string text;
    std::string item;
    std::string expected;
};

class AppendWrappedCases : public testing::TestWithParam<WrapCase>
{
};

TEST_P(AppendWrappedCases, WrapsWhenTheLineWouldPassTheWidth)
{
    std::string text = GetParam().text;
    // The line may be 10 wide. On a break the old line gets " &" and the new one starts with four
    // spaces.
    AppendWrapped(text, GetParam().item, "    ", 10, " &", "\n");
    EXPECT_EQ(text, GetParam().expected);
}

// With 6 characters on the line, 4 more make exactly 10 and fit, while 5 more make 11 and wrap.
// Only the last line counts, so the twelve x before the line break do not matter. An item longer
// than the width is moved to a new line even from an empty one, and is not split.
INSTANTIATE_TEST_SUITE_P(Cases, AppendWrappedCases,
                         testing::Values(WrapCase{"abcdef", "abcd", "abcdefabcd"},
                                         WrapCase{"abcdef", "abcde", "abcdef &\n    abcde"},
                                         WrapCase{"xxxxxxxxxxxx\nab", "cd", "xxxxxxxxxxxx\nabcd"},
                                         WrapCase{"", "0123456789", "0123456789"},
                                         WrapCase{"", "0123456789x", " &\n    0123456789x"}));

// Lines end at the line feed alone. A line that holds just a carriage return is therefore not
// empty and gets the prefix, as the third check shows.
TEST(IndentLines, PrefixesNonEmptyLinesOnly)
{
    EXPECT_EQ(IndentLines("a\n\nb\n", "  "), "  a\n\n  b\n");
    EXPECT_EQ(IndentLines("a\nb", "> "), "> a\n> b");
    EXPECT_EQ(IndentLines("a\r\n\r\n", "-"), "-a\r\n-\r\n");
    EXPECT_EQ(IndentLines("a\nb", ""), "a\nb");
    EXPECT_EQ(IndentLines("", "  "), "");
}

struct DelimiterCase
{
    std::string pairText;
    char open;
    char close;
};

class Delimiters : public testing::TestWithParam<DelimiterCase>
{
};

// An empty pair text means double quotes, a single character serves as both ends, and anything
// after the second character is ignored. Enclosing and then unenclosing with the same pair text
// must return the original.
TEST_P(Delimiters, PairTextNamesOpenAndClose)
{
    const DelimiterCase& c = GetParam();
    const DelimiterPair pair = SplitDelimiterPair(c.pairText);
    EXPECT_EQ(pair.open, c.open);
    EXPECT_EQ(pair.close, c.close);

    const std::string enclosed = Enclose("ab", c.pairText);
    EXPECT_EQ(enclosed, std::string{c.open} + "ab" + std::string{c.close});
    EXPECT_EQ(Unenclose(enclosed, c.pairText), "ab");
}

INSTANTIATE_TEST_SUITE_P(Cases, Delimiters,
                         testing::Values(DelimiterCase{"", '"', '"'}, DelimiterCase{"'", '\'', '\''},
                                         DelimiterCase{"()", '(', ')'},
                                         DelimiterCase{"<>ignored", '<', '>'}));

// A lone quote matches both ends at once and gives an empty text. A lone "(" has no closer and
// stays as it is.
TEST(Unenclose, KeepsTextThatIsNotEnclosed)
{
    EXPECT_EQ(Unenclose("\"", ""), "");
    EXPECT_EQ(Unenclose("\"\"", ""), "");
    EXPECT_EQ(Unenclose("\"ab", ""), "\"ab");
    EXPECT_EQ(Unenclose("ab\"", ""), "ab\"");
    EXPECT_EQ(Unenclose("(", "()"), "(");
    EXPECT_EQ(Unenclose("", ""), "");
}

// Scanning goes on behind the inserted text. With rescanning, four quotes would shrink to one
// instead of two, and replacing "a" with "aa" would never end. An empty search text matches
// nothing.
TEST(Replacing, InsertedTextIsNotRescanned)
{
    EXPECT_EQ(ReplaceAll("a'b", "'", "''"), "a''b");
    EXPECT_EQ(ReplaceAll("''''", "''", "'"), "''");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("abcabc", "bc", ""), "aa");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("abc", "abcd", "x"), "abc");

    EXPECT_EQ(ReplaceChar("a b c", ' ', '_'), "a_b_c");
    EXPECT_EQ(ReplaceChar("C:\\a\\b", '\\', '/'), "C:/a/b");
}

struct TrimCase
{
    std::string text;
    std::string left;
    std::string right;
    std::string both;
};

class Trimming : public testing::TestWithParam<TrimCase>
{
};

TEST_P(Trimming, RemovesSetCharactersAtTheEnds)
{
    const TrimCase& c = GetParam();
    EXPECT_EQ(TrimLeft(c.text, " \t"), c.left);
    EXPECT_EQ(TrimRight(c.text, " \t"), c.right);
    EXPECT_EQ(Trim(c.text, " \t"), c.both);
}

// A text made up only of characters to trim comes back unchanged, not empty, from all three
// functions.
INSTANTIATE_TEST_SUITE_P(Cases, Trimming,
                         testing::Values(TrimCase{" \ta b\t ", "a b\t ", " \ta b", "a b"},
                                         TrimCase{"   ", "   ", "   ", "   "}, TrimCase{"", "", "", ""},
                                         TrimCase{"x", "x", "x", "x"}, TrimCase{"\tx", "x", "\tx", "x"}));

} // namespace

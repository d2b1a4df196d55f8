/*
 * Checks how the condition of an "#if" line is read and judged. Each truth case is put into a
 * small template with a "yes" and a "no" branch, and the line that comes out tells the result.
 * Each failure case is a whole template whose directive line cannot be read to its end, and the
 * message must quote the part left over. Both tables run through the helpers of the shared test
 * support header.
 */
#include "template_test_support.h"
#include "tests/case_names.h"

#include <gtest/gtest.h>

namespace
{

struct ConditionCase
{
    // Each define line brings its own line feed, because the "#if" is appended directly behind
    // this text.
    const char* defines; // "#define" lines in front of the condition
    const char* condition;
    bool expected;
};

// Lets GoogleTest print a failing case by its condition; the define lines are left out.
std::ostream& operator<<(std::ostream& out, const ConditionCase& c)
{
    return out << "#if " << c.condition;
}

class ConditionTruth : public ::testing::TestWithParam<ConditionCase>
{
};

TEST_P(ConditionTruth, SelectsTheBranch)
{
    const ConditionCase& c = GetParam();
    // With both branches present a wrong result prints the other word instead of nothing.
    const std::string text = std::string(c.defines) + "#if " + c.condition + "\nyes\n#else\nno\n#endif\n";
    EXPECT_EQ(Preprocess(text), c.expected ? "yes\n" : "no\n");
}

// 10 > 9 holds as numbers, but "9x" is no number, so 10 > 9x compares bytes and fails at '1'
// against '9'. Quotes belong to the text, which is why "a" in quotes differs from a bare a, and
// why '<T>' with an empty T equals ''. An undefined name gives empty text and so counts as false.
INSTANTIATE_TEST_SUITE_P(
    Values, ConditionTruth,
    ::testing::Values(
        // Integers are false exactly when zero; every other non-empty text is true.
        ConditionCase{"", "0", false}, ConditionCase{"", "00", false}, ConditionCase{"", "-0", false},
        ConditionCase{"", "", false}, ConditionCase{"", "<Undefined>", false}, ConditionCase{"", "1", true},
        ConditionCase{"", "-2", true}, ConditionCase{"", "0.0", true}, ConditionCase{"", "abc", true},
        ConditionCase{"", "\"\"", true}, ConditionCase{"", "''", true},
        ConditionCase{"", "000000000000000000000000000001", true},
        ConditionCase{"#define G G\n", "!<G>", false}, ConditionCase{"", "!0", true},
        ConditionCase{"", "!abc", false},
        // Numbers compare numerically, anything else byte-wise.
        ConditionCase{"#define X 10\n#define Y 9\n", "<X> > <Y>", true},
        ConditionCase{"#define X b\n#define Y a\n", "<X> > <Y>", true},
        ConditionCase{"#define X 10\n#define Y 9x\n", "<X> > <Y>", false},
        ConditionCase{"", "1.0 == 1", true}, ConditionCase{"", "1e1 == 10", true},
        ConditionCase{"", "ab < abc", true}, ConditionCase{"", "a == a", true},
        ConditionCase{"", "\"a\" == a", false}, ConditionCase{"", "'a' != 'b'", true},
        ConditionCase{"", "2 >= 2", true}, ConditionCase{"", "2 <= 1", false},
        ConditionCase{"", "-1 < +1", true}, ConditionCase{"#define T \n", "'<T>' != ''", false},
        ConditionCase{"#define T x\n", "'<T>' != ''", true},
        // A comparison without operator keeps its value: "0.0" stays true through && and ||.
        ConditionCase{"", "(1 || 0) && 1", true}, ConditionCase{"", "0 || 0", false},
        ConditionCase{"", "1 && 0", false}, ConditionCase{"", "0.0 && abc", true},
        ConditionCase{"#define aic aic\n", "<aic> || <sic>", true},
        ConditionCase{"", "<aic> || <sic>", false}, ConditionCase{"", "((0)) || !(1 && 0)", true}));

using case_names::operator<<;

struct FailureCase
{
    const char* text;
    const char* message;
};

class ConditionFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(ConditionFailure, ReportsTheRestOfTheLine)
{
    EXPECT_EQ(PreprocessFailure(GetParam().text), GetParam().message);
}

// The quoted rest shows where reading stopped. Only one "!" is taken, so "!!1" leaves "!1"; only
// one comparison is taken, so "a == b == c" leaves "== c". A sign must touch its digits, and
// "#elsewhere" is read as "#else" followed by "where".
INSTANTIATE_TEST_SUITE_P(
    Lines, ConditionFailure,
    ::testing::Values(FailureCase{"#if !!1\n#endif\n", "Unexpected characters at end of line '!1'"},
                      FailureCase{"#if (1\n#endif\n", "Unexpected characters at end of line '1'"},
                      FailureCase{"#if a == b == c\n#endif\n", "Unexpected characters at end of line '== c'"},
                      FailureCase{"#if - 1\n#endif\n", "Unexpected characters at end of line '- 1'"},
                      FailureCase{"#if 1 2\n#endif\n", "Unexpected characters at end of line '2'"},
                      FailureCase{"#if 1\n#elsewhere\n#endif\n",
                                  "Unexpected characters at end of line 'where'"},
                      FailureCase{"#if 1\n#endif x\n", "Unexpected characters at end of line 'x'"}));

} // namespace

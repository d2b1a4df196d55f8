/*
 * Checks where WrapLongLines breaks long lines of engine script. Once past column 80 a line breaks
 * after the next comma, semicolon or closing bracket, and without one it breaks past column 132.
 * Text between two group separator characters breaks only at the later limit, and a newline inside
 * it does not restart the count. Each case pairs an input with the exact text expected.
 */
#include "engine/script_dispatch.h"
#include "tests/case_names.h"
#include "tests/engine/case_names.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// A continuation backslash and the line feed after it, as inserted at each break.
const std::string kBreak = "\\\n";
const char kGroupSeparator = 29;

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The separators stay in the output and count as characters: in the expected text one separator,
// 66 pairs and an "a" make the 134 characters before the break.
std::string Protected(const std::string& text)
{
    return std::string(1, kGroupSeparator) + text + std::string(1, kGroupSeparator);
}

using case_names::operator<<;

struct WrapCase
{
    const char* name;
    std::string text;
    std::string expected;
};

class WrapLongLinesTest : public testing::TestWithParam<WrapCase>
{
};

TEST_P(WrapLongLinesTest, BreaksAsTheEngineLanguageNeeds)
{
    // In a row of x the 134th character has 133 before it, the first count above 132, so the break
    // follows it. With "a;" pairs the 41st semicolon has 81 before it, the first count above 80.
    // Length is counted in characters: 60 two-byte letters and a newline are 121 bytes but stay
    // unchanged, whereas 100 characters ending in a newline gain another.
    EXPECT_EQ(WrapLongLines(GetParam().text, kWrapMinimumLength), GetParam().expected);
}

// Column counting: a character is examined with the count of the characters before it on its
// line, plus one on every line after the first break or newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLongLinesTest,
    testing::Values(WrapCase{"Empty", "", ""},
                    WrapCase{"NinetyNineCharactersUnchanged", Repeat("x", 98) + "\n", Repeat("x", 98) + "\n"},
                    WrapCase{"HundredCharactersEndingInNewlineGainOne", Repeat("x", 99) + "\n",
                             Repeat("x", 99) + "\n\n"},
                    WrapCase{"SemicolonPairsBreakAfterTheFirstBeyondColumn80OnEachLine", Repeat("a;", 100),
                             Repeat("a;", 41) + kBreak + Repeat("a;", 41) + kBreak + Repeat("a;", 18)},
                    WrapCase{"CommasAndBracketsBreakLikeSemicolons", Repeat("b,", 41) + Repeat("c]", 20),
                             Repeat("b,", 41) + kBreak + Repeat("c]", 20)},
                    WrapCase{"LineWithoutListEndsBreaksAfterColumn132", Repeat("x", 200),
                             Repeat("x", 134) + kBreak + Repeat("x", 66)},
                    WrapCase{"NewlineStartsANewCount", Repeat("x", 100) + "\n" + Repeat("x", 100),
                             Repeat("x", 100) + "\n" + Repeat("x", 100)},
                    WrapCase{"ProtectedTextBreaksOnlyAfterColumn132", Protected(Repeat("a;", 100)),
                             std::string(1, kGroupSeparator) + Repeat("a;", 66) + "a" + kBreak + ";" +
                                 Repeat("a;", 33) + std::string(1, kGroupSeparator)},
                    WrapCase{"NewlineInsideProtectedTextKeepsCounting",
                             Protected(Repeat("x", 100) + "\n" + Repeat("x", 40)),
                             std::string(1, kGroupSeparator) + Repeat("x", 100) + "\n" + Repeat("x", 32) +
                                 kBreak + Repeat("x", 8) + std::string(1, kGroupSeparator)},
                    WrapCase{"MultiByteCharactersCountOnceAndAreNeverSplit", Repeat("\xC3\xA9", 150),
                             Repeat("\xC3\xA9", 134) + kBreak + Repeat("\xC3\xA9", 16)},
                    WrapCase{"ShortTextOfMultiByteCharactersUnchanged", Repeat("\xC3\xA9", 60) + "\n",
                             Repeat("\xC3\xA9", 60) + "\n"}),
    engine_test::CaseName<WrapCase>);

} // namespace

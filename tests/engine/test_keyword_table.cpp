/*
 * Checks the table that turns keyword tokens into the words used in scripts. Spot checks pin down
 * single numbers, since a word inserted or lost would shift the ones after it, and a walk through
 * the whole table checks its length, its spelling rules and that no word occurs twice. The small
 * text helpers for stars, numbers and hash names are checked at the end.
 */
#include "engine/keyword_table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{

struct TokenCase
{
    int token;
    const char* keyword;
};

// The ends of the table, its two entries out of alphabetical order, and the tokens that script
// builders write by number.
// clang-format off
const TokenCase kTokenCases[] = {
    {0, "%accounted"}, {1, "%cumulative"}, {9, "%variance"}, {10, "a"}, {1100, "nothing"},
    {1118, "nvalues"}, {1119, "n_1block"}, {1120, "observations"}, {1827, "zy"},
    {1828, "_2loglikelihood"}, {1829, ""}, {5000, ""}, {-1, ""},
    // AMMI
    {81, "aovtable"}, {571, "estimates"}, {991, "mean"}, {837, "ipca"}, {1557, "stability"},
    // Finlay-Wilkinson and stability coefficients
    {1025, "model"}, {1602, "summary"}, {1527, "sortedsensitivities"}, {905, "lines"},
    {1675, "trellislines"}, {1464, "sensitivities"}, {1608, "superiority"}, {1572, "static"},
    {1782, "wricke"},
    // marker quality control and field trial analysis
    {1021, "missingvalues"}, {470, "descending"}, {278, "components"}, {537, "effects"},
    {996, "means"}, {1749, "vcovariance"}, {476, "deviance"}, {1760, "waldtests"},
    {322, "covariancemodels"},
    // mapping population types and the QTL scan
    {603, "f2"}, {484, "dh1"}, {129, "bc1"}, {1377, "ril"}, {325, "cp"}, {68, "amp"},
    {1267, "progress"}, {709, "given"}, {895, "liji"},
};
// clang-format on

TEST(KeywordTable, KeywordTextByToken)
{
    for (const TokenCase& c : kTokenCases)
        EXPECT_EQ(KeywordText(c.token), c.keyword) << "token " << c.token;
}

TEST(KeywordTable, NumbersWithoutKeywordHaveNoName)
{
    // Past either end this lookup gives a null pointer, whereas KeywordText gives an empty string
    // for the same tokens.
    EXPECT_EQ(EngineKeywordName(1829), nullptr);
    EXPECT_EQ(EngineKeywordName(-1), nullptr);
    ASSERT_NE(EngineKeywordName(1828), nullptr);
}

bool IsKeywordText(const std::string& word)
{
    const auto allowed = [](char c)
    { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || c == '_'; };
    return !word.empty() && word.size() <= 24 && std::all_of(word.begin(), word.end(), allowed);
}

TEST(KeywordTable, EveryEntryIsADistinctKeyword)
{
    std::set<std::string> seen;
    int count = 0;
    // The walk stops at the first null, so a gap in the middle would also show up, as a count
    // below 1829.
    for (; EngineKeywordName(count) != nullptr; ++count)
    {
        const std::string word = EngineKeywordName(count);
        EXPECT_TRUE(IsKeywordText(word)) << "token " << count << ": " << word;
        EXPECT_TRUE(seen.insert(word).second) << "duplicate " << word;
        // Checked in both directions: tokens 0 to 9 begin with a percent sign and no later one
        // does.
        EXPECT_EQ(word[0] == '%', count < 10) << "token " << count;
    }
    EXPECT_EQ(count, 1829);
}

TEST(KeywordTable, SmallTexts)
{
    // Only the exact value 1 gives a star; 2 and -1 are treated like 0.
    EXPECT_EQ(StarText(1), "*");
    EXPECT_EQ(StarText(0), "");
    EXPECT_EQ(StarText(2), "");
    EXPECT_EQ(StarText(-1), "");
    EXPECT_EQ(IntText(0), "0");
    EXPECT_EQ(IntText(-12), "-12");
    EXPECT_EQ(IntText(2147483647), "2147483647");
    EXPECT_EQ(HashText("tmvinclude"), "#tmvinclude");
    EXPECT_EQ(HashText(""), "#");
}

} // namespace

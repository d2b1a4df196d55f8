/*
 * Checks printf-style formatting into a string: number formats, an embedded NUL character and very
 * long results.
 */
#include "core/format_string.h"

#include <gtest/gtest.h>

TEST(FormatString, ProgramConventions)
{
    EXPECT_EQ(FormatString("%ld items", 42L), "42 items");
    EXPECT_EQ(FormatString("%.12g", 0.1), "0.1");
    EXPECT_EQ(FormatString("%.12g", 1.0 / 3.0), "0.333333333333");
    EXPECT_EQ(FormatString("'%s'", "a b"), "'a b'");
    EXPECT_EQ(FormatString("Ln %u, Col %u", 3u, 14u), "Ln 3, Col 14");
}

TEST(FormatString, NulCharacterEndsTheText)
{
    // The NUL ends the result, so the closing quote is lost.
    EXPECT_EQ(FormatString("found '%c'", '\0'), "found '");
}

TEST(FormatString, LongResultIsNotCut)
{
    const std::string big(100000, 'x');
    // The 2 stands for the brackets around the 100000 characters.
    EXPECT_EQ(FormatString("[%s]", big.c_str()).size(), big.size() + 2);
}

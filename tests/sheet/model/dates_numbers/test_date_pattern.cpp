// The user-defined date pattern.

#include "sheet/model/dates_numbers/date_pattern.h"
#include "tests/case_names.h"
#include "tests/sheet/model/date_test_support.h"

namespace
{

using case_names::operator<<;

// One call's arguments and the text expected from it. The year may come with or without its
// century: 2024 is taken whole, while 45 with century 19 gives 1945. The seconds carry the
// hundredths, so 5.37 gives 5 for &s and 37 for &t.
struct Pattern_Case
{
    const char* pattern;
    int century, year, month, day, hour, minute;
    double seconds;
    const char* text;
};

class Date_Pattern_Table : public Date_Test, public ::testing::WithParamInterface<Pattern_Case>
{
};

TEST_P(Date_Pattern_Table, FillsThePatternIn)
{
    const Pattern_Case& c = GetParam();
    // Old text in the output shows that the call replaces it and doesn't append, which matters
    // most for the cases that expect an empty result.
    std::string out = "old";
    ASSERT_EQ(Write_Date_By_Pattern(&out, c.pattern, c.century, c.year, c.month, c.day, c.hour, c.minute,
                                    c.seconds),
              1);
    EXPECT_EQ(out, c.text) << c.pattern;
}

// Among the numeric codes for day, month, hour, minute and second, the capital pads to two digits.
// &O and &o take the hour modulo 12, so 13 gives 01 and midnight gives 00. &e counts hours: day 2
// at noon is 2.5 days, and 2.5 times 24 is 60.00. &B adds nothing here, and a doubled ampersand
// writes one.
INSTANTIATE_TEST_SUITE_P(
    Codes, Date_Pattern_Table,
    ::testing::Values(Pattern_Case{"&D.&M.&Y", 20, 2024, 3, 5, 0, 0, 0, "05.03.2024"},
                      Pattern_Case{"&d/&m/&y", 20, 2024, 3, 5, 0, 0, 0, "5/3/24"},
                      Pattern_Case{"&Y", 20, 24, 3, 5, 0, 0, 0, "2024"},
                      Pattern_Case{"&Y", 19, 45, 3, 5, 0, 0, 0, "1945"},
                      Pattern_Case{"&y", 19, 1929, 1, 1, 0, 0, 0, "1929"}, // would read back as 2029
                      Pattern_Case{"&Y &C &c", 4, 24, 1, 1, 0, 0, 0, "2024 2000 20"}, // century 4 is 20
                      Pattern_Case{"&O|&o", 19, 99, 1, 1, 0, 0, 0, "00|0"},
                      Pattern_Case{"&O|&h|&H", 19, 99, 1, 1, 13, 0, 0, "01|13|13"},
                      Pattern_Case{"&a&A", 19, 99, 1, 1, 12, 0, 0, "pmPM"},
                      Pattern_Case{"&a", 19, 99, 1, 1, 11, 0, 0, "am"},
                      Pattern_Case{"&S|&T|&s|&t", 19, 99, 1, 1, 0, 0, 5.37, "05|37|5|37"},
                      Pattern_Case{"&S&T", 19, 99, 1, 1, 0, 0, 61.0, ""}, // seconds outside 0..60
                      Pattern_Case{"&U:&u", 19, 99, 1, 1, 0, 7, 0, "07:7"},
                      Pattern_Case{"&N &n", 19, 99, 9, 1, 0, 0, 0, "September Sep"},
                      Pattern_Case{"&N&n", 19, 99, 13, 1, 0, 0, 0, ""},
                      Pattern_Case{"&W &w", 19, 1999, 1, 3, 0, 0, 0, "7 Sunday"},
                      Pattern_Case{"&E", 19, 1900, 1, 1, 1, 0, 0,
                                   "90000.00"}, // day 1 plus one hour, in seconds
                      Pattern_Case{"&e", 19, 1900, 1, 2, 12, 0, 0, "60.00"},
                      Pattern_Case{"&B&&x", 19, 99, 1, 1, 0, 0, 0, "&x"}));

using Date_Pattern_Test = Date_Test;

TEST_F(Date_Pattern_Test, OutputStopsAtTheLimit)
{
    std::string out;
    Write_Date_By_Pattern(&out, std::string(100, 'x'), 20, 2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(out, std::string(89, 'x'));
    // A two-digit code that no longer fits writes nothing; a name is cut.
    Write_Date_By_Pattern(&out, std::string(88, 'x') + "&D", 20, 2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(out, std::string(88, 'x'));
    Write_Date_By_Pattern(&out, std::string(86, 'x') + "&N", 20, 2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(out, std::string(86, 'x') + "Jan");
    // The year needs four places and would end at 90, one past the limit of 89, so it is dropped
    // whole. The three letters of Jan above end exactly at 89.
    Write_Date_By_Pattern(&out, std::string(86, 'x') + "&Y", 20, 2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(out, std::string(86, 'x'));
}

TEST_F(Date_Pattern_Test, NullOutputOrNoPattern)
{
    EXPECT_EQ(Write_Date_Pattern(nullptr, 20, 24, 1, 1, 0, 0, 0), 0);
    // A refusal must leave the caller's text as it was, hence the content to compare with.
    std::string out = "kept";
    Get_Date_Settings()->has_user_date_format = false;
    EXPECT_EQ(Write_Date_Pattern(&out, 20, 24, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(out, "kept");
    // An empty pattern that is switched on still counts as a pattern: the call succeeds and clears
    // the output.
    Get_Date_Settings()->has_user_date_format = true;
    Get_Date_Settings()->user_date_format = "";
    EXPECT_EQ(Write_Date_Pattern(&out, 20, 24, 1, 1, 0, 0, 0), 1);
    EXPECT_EQ(out, "");
}

TEST_F(Date_Pattern_Test, ReadingInvertsWriting)
{
    Set_Date_Base(0);
    for (const char* pattern :
         {"&D.&M.&Y", "&d/&m/&y", "&n &d, &Y &O:&U &A", "&w &D-&N-&Y &H:&U:&S.&T", "&Y&M&D"})
    {
        double x = Date_In(0, 5, 3, 2024) + (13 * 3600 + 7 * 60 + 8.25) / 86400.0;
        int y, m, d, h, mi, s, hh;
        Split_Date(x, 0, &y, &m, &d, &h, &mi, &s, &hh);
        std::string text;
        // Split_Date puts only whole seconds in s, so the quarter second of 13:07:08.25 is added
        // back here.
        Write_Date_By_Pattern(&text, pattern, 20, y, m, d, h, mi, s + 0.25);
        double back = 0;
        ASSERT_EQ(Read_Date_By_Pattern(text.c_str(), pattern, true, &back), 1) << pattern << ": " << text;
        std::string again;
        int y2, m2, d2, h2, mi2, s2, hh2;
        // The added billionth of a day, about 0.09 milliseconds, keeps a value that lands just
        // under a full second from splitting into the second before.
        Split_Date(back + 1e-9, 0, &y2, &m2, &d2, &h2, &mi2, &s2, &hh2);
        Write_Date_By_Pattern(&again, pattern, 20, y2, m2, d2, h2, mi2, s2 + hh2 / 100.0);
        // Texts are compared, not day numbers, because a pattern loses what it doesn't write:
        // &D.&M.&Y drops the time, so back can't equal x.
        EXPECT_EQ(again, text) << pattern;
    }
}

} // namespace

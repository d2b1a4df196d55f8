// Number formats, the tolerant number reader and their independence of the process locale.

#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "tests/case_names.h"
#include "tests/sheet/model/date_test_support.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// A large negative marker for the missing value. The table expects "*" for it and also for MISSING
// * 2, which is still a finite double, so numbers below the marker count as missing too.
constexpr double MISSING = -1e307;

using case_names::operator<<;

struct Format_Case
{
    double x;
    int format;
    // The meaning depends on the format. In format 1 it sets significant digits, so 3.14159265
    // with 4 gives 3.142; in formats 2 and 3 it sets digits after the point. Zero falls back to
    // six digits in format 2 but means none in format 3, where -1 gives the six.
    int decimals;
    const char* text;
};

class Format_Number_Table : public Date_Test, public ::testing::WithParamInterface<Format_Case>
{
};

TEST_P(Format_Number_Table, Writes)
{
    std::string out;
    Format_Number(&out, GetParam().x, GetParam().format, GetParam().decimals, MISSING);
    EXPECT_EQ(out, GetParam().text) << GetParam().x << " in " << GetParam().format << "/"
                                    << GetParam().decimals;
}

// Exponents are expected without a leading zero, so 1.5e5 reads 1.5e+5 where printf would write
// e+05. The fixed format has an upper bound that shrinks with the decimals: with 5 of them it is
// 1e40 / 1e5 = 1e35, so 1e38 comes out in exponent form with 20 significant digits.
const Format_Case FORMAT_CASES[] = {
    {1234.5, 1, 2, "1234.5"}, // four digits before the point are not below 2
    {0.000123, 1, 3, "0.000123"},
    {3.14159265, 1, 4, "3.142"},
    {1234567.0, 1, 0, "1.23457e+6"}, // plain %g, exponent tidied
    {1e-13, 1, 5, "1e-13"},
    {1.5e5, 2, 1, "1.5e+5"},
    {1.0, 2, 0, "1.000000e+0"},
    {0.0, 2, 2, "0.00e+0"},
    {2.5, 3, 2, "2.50"},
    {2.5, 3, 0, "2"}, // %.0f rounds half to even
    {2.5, 3, -1, "2.500000"},
    {1e38, 3, 5, "9.9999999999999997749e+37"}, // beyond 1e40 / 10^decimals
    {12.0, 4, 0, "12"},
    {-0.5, 9, 3, "-0.5"},
    {MISSING, 1, 2, "*"},
    {MISSING * 2, 3, 2, "*"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Format_Number_Table, ::testing::ValuesIn(FORMAT_CASES));

using Format_Number_Test = Date_Test;

// With 2 decimals the bound is 1e40 / 100 = 1e38, so 1e45 is written in exponent form and one
// message is left behind. The size is asserted first because the next line indexes the list.
TEST_F(Format_Number_Test, FixedOverflowWarns)
{
    std::string out;
    Format_Number(&out, 1e45, 3, 2, MISSING);
    EXPECT_EQ(out, "9.9999999999999992976e+44");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "1:Numerical overflow in fixed value string representation.");
}

// Format 5 takes neither base nor date layout as an argument: both come from the settings made
// just before, so they must be set before the call. Day 5, month 3 and year 2024 then come back as
// 2024-03-05.
TEST_F(Format_Number_Test, DatesUseTheCurrentBaseAndFormat)
{
    Set_Date_Base(1);
    Set_Date_Format(27);
    std::string out;
    Format_Number(&out, Date_In(1, 5, 3, 2024), 5, 0, MISSING);
    EXPECT_EQ(out, "2024-03-05");
}

// The tolerance is relative for large numbers: at 1e20 a difference of about 1e5 passes and one of
// about 1e7 does not. Near zero it is absolute, as 1e-20 and 2e-20 count as equal although one is
// twice the other.
TEST_F(Format_Number_Test, NearlyEqual)
{
    EXPECT_EQ(Nearly_Equal(1e-20, 2e-20), 1);
    EXPECT_EQ(Nearly_Equal(1e20, 1e20 * (1 + 1e-15)), 1);
    EXPECT_EQ(Nearly_Equal(1e20, 1e20 * (1 + 1e-13)), 0);
    EXPECT_EQ(Nearly_Equal(1.0, 1.0 + 2e-14), 0);
    EXPECT_EQ(Nearly_Equal(-3.0, -3.0), 1);
}

// The two flags are independent: "3,5" in mode 3 is mended yet clean, while "12kg" in mode 1 is
// not clean and nothing was mended.
struct Number_Case
{
    const char* text;
    int mode;
    double value; // DEFAULT when the default comes back
    int not_clean;
    int mended;
};

// Returned when a text is rejected. It also acts as a lower bound, since "-1e301" reads as a valid
// double but lies below it and gives the default. No accepted case may have this value, or the two
// outcomes could not be told apart.
constexpr double DEFAULT = -1e300;

class Text_To_Number_Table : public Date_Test, public ::testing::WithParamInterface<Number_Case>
{
};

TEST_P(Text_To_Number_Table, Reads)
{
    const Number_Case& c = GetParam();
    // Both flags start at -1, a value no case expects, so a flag the reader forgot to set makes
    // the case fail.
    int16_t not_clean = -1, mended = -1;
    double value = Text_To_Number(c.text, DEFAULT, c.mode, &not_clean, &mended);
    EXPECT_EQ(value, c.value) << "'" << c.text << "' in mode " << c.mode;
    EXPECT_EQ(not_clean, c.not_clean) << "'" << c.text << "' in mode " << c.mode;
    EXPECT_EQ(mended, c.mended) << "'" << c.text << "' in mode " << c.mode;
}

// In mode 1 "l2O" becomes 120 because l is taken as 1 and O as 0. Mode 4 drops foreign characters
// first: "x1y2D3" leaves 12D3, where D marks the exponent, hence 12000. A colon can stand for the
// point, as in "12:5". Large numbers end in two ways: 1e999 does not fit a double and gives the
// default, while 9.999999e307 does fit and is held at TEXT_NUMBER_LIMIT, marked as not clean.
const Number_Case NUMBER_CASES[] = {
    {"12.5", 0, 12.5, 0, 0},
    {"-3", 1, -3, 0, 0},
    {"1.5e+5", 0, 1.5e5, 0, 0},
    {"1.5e+5", 3, 1.5e5, 0, 0},
    {"l2O", 1, 120, 1, 1},     // typing errors mended
    {"l2O", 0, DEFAULT, 1, 0}, // not in mode 0
    {"$12", 0, 12, 0, 0},
    {"$12x", 0, DEFAULT, 1, 0},
    {"50%", 0, 50, 0, 1},
    {"1.2.3", 0, DEFAULT, 1, 0},
    {"1.2.3", 1, DEFAULT, 1, 0},
    {"1.2.3", 2, DEFAULT, 1, 0},
    {"1.2.3", 3, DEFAULT, 1, 0},
    {"3,5", 3, 3.5, 0, 1}, // a decimal comma: mended, still clean
    {"3,5", 0, DEFAULT, 1, 0},
    {"1,234.5", 3, 1, 1, 1}, // the thousands comma becomes a blank, which ends the number
    {"5S", 1, 55, 1, 1},
    {"5S", 2, DEFAULT, 1, 0},   // mode 2 leaves S alone
    {"12 kg", 1, 12, 0, 0},     // a blank may follow
    {"1I 2", 1, 11, 1, 1},      // one mend and a blank
    {"lI 2", 1, DEFAULT, 1, 1}, // two mends and a blank
    {"12kg", 1, DEFAULT, 1, 0},
    {"12 kg", 2, 12, 0, 0},
    {"12kg", 3, 12, 0, 0},
    {"abc", 3, DEFAULT, 1, 0},
    {"x1y2D3", 4, 12000, 1, 1}, // only the characters of a number kept
    {"(7)", 4, 7, 1, 1},
    {"1e999", 3, DEFAULT, 1, 0}, // out of range
    {"9.999999e307", 3, TEXT_NUMBER_LIMIT, 1, 0},
    {"-1e301", 3, DEFAULT, 1, 0}, // below the default
    {"12:5", 3, 12.5, 1, 1},
    {"  8", 0, 8, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, Text_To_Number_Table, ::testing::ValuesIn(NUMBER_CASES));

using Text_To_Number_Test = Date_Test;

// Empty and null text return the default before either flag is written, so callers must initialise
// the flags themselves. The 7 would not survive a write of 0 or 1. The last line shows that both
// flag pointers may be null.
TEST_F(Text_To_Number_Test, EmptyTextLeavesTheFlags)
{
    int16_t not_clean = 7, mended = 7;
    EXPECT_EQ(Text_To_Number("", 4.0, 1, &not_clean, &mended), 4.0);
    EXPECT_EQ(Text_To_Number(nullptr, 4.0, 1, &not_clean, &mended), 4.0);
    EXPECT_EQ(not_clean, 7);
    EXPECT_EQ(mended, 7);
    EXPECT_EQ(Text_To_Number("2", 0.0, 1, nullptr, nullptr), 2.0);
}

// The reader remembers across calls that a comma was read, so the order of these calls matters:
// "7" leaves the mark at 0, "3,5" sets it and is still clean, and "4,25" is then not clean.
// Switching the mode off clears the mark as well.
TEST_F(Text_To_Number_Test, DecimalCommaMode)
{
    Set_Decimal_Comma(1);
    EXPECT_EQ(Has_Read_Comma(), 0);
    int16_t not_clean = -1;
    EXPECT_EQ(Text_To_Number("7", DEFAULT, 3, &not_clean, nullptr), 7.0);
    EXPECT_EQ(Has_Read_Comma(), 0);
    EXPECT_EQ(Text_To_Number("3,5", DEFAULT, 3, &not_clean, nullptr), 3.5);
    EXPECT_EQ(not_clean, 0);
    EXPECT_EQ(Has_Read_Comma(), 1);
    EXPECT_EQ(Text_To_Number("4,25", DEFAULT, 3, &not_clean, nullptr), 4.25);
    EXPECT_EQ(not_clean, 1); // every comma after the first marks the text
    Set_Decimal_Comma(0);
    EXPECT_EQ(Has_Read_Comma(), 0);
}

// Comma_To_Point changes the first comma only, while Remove_Commas closes up the text in place.
// The texts are arrays because string literals must not be written to. Replacing a character by
// itself must end and change nothing; a loop that searched until none was left would run forever.
TEST_F(Text_To_Number_Test, TextRepairs)
{
    char text[] = "1,234,5";
    Comma_To_Point(text);
    EXPECT_STREQ(text, "1.234,5");
    char more[] = "1,234,567";
    Remove_Commas(more);
    EXPECT_STREQ(more, "1234567");
    char chars[] = "a-b-c";
    Replace_Char(chars, '-', '_');
    EXPECT_STREQ(chars, "a_b_c");
    Replace_Char(chars, '_', '_');
    EXPECT_STREQ(chars, "a_b_c");
}

// Under a comma-decimal locale (as the GUI toolkit may set it) numbers still read and write with
// a point.
TEST_F(Text_To_Number_Test, IndependentOfTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text its pointer
    // refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // Makes sure the comma locale is really in force; otherwise the checks below would pass
    // without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::string out;
    Format_Number(&out, 1.5, 3, 2, MISSING);
    EXPECT_EQ(out, "1.50");
    // The string still holds "1.50" here, so the expected text also shows that Format_Number
    // replaces its output rather than appending to it.
    Format_Number(&out, 1.5e5, 2, 1, MISSING);
    EXPECT_EQ(out, "1.5e+5");
    EXPECT_EQ(Text_To_Number("1.5e+5", DEFAULT, 0, nullptr, nullptr), 1.5e5);
    EXPECT_EQ(Text_To_Number("3,5", DEFAULT, 3, nullptr, nullptr), 3.5);
    int16_t not_clean = -1, mended = -1;
    EXPECT_EQ(Text_To_Number("l2O", DEFAULT, 1, &not_clean, &mended), 120.0);
    EXPECT_EQ(not_clean + mended, 2);
    // Format 39 writes a day fraction as seconds: 0.5 * 86400 = 43200. Reading goes the other way,
    // dividing 43200.5 by 86400.
    EXPECT_EQ(Written(0.5, 0, 39), "43200.000");
    double x = 0;
    EXPECT_EQ(Read_Date("43200.5", &x, 0, 39, MISSING, 1), 1);
    EXPECT_NEAR(x, 43200.5 / 86400, 1e-15);
    // setlocale acts on the whole process, so the saved locale is put back for the tests that
    // follow.
    std::setlocale(LC_ALL, saved.c_str());
}

// The result is the number of characters used, counting leading blanks and the sign: "  +1.5x"
// gives 2 + 1 + 3 = 6. Zero means no number was found, and the value is then 0. A number out of
// range still reports its full length, with HUGE_VAL or 0 as its value.
TEST(Locale_Free_Numbers, ParseLikeStrtodInTheCLocale)
{
    struct Case
    {
        const char* text;
        size_t used;
        double value;
        bool range;
    };
    for (Case c : {Case{"  +1.5x", 6, 1.5, false}, Case{"-.5", 3, -0.5, false}, Case{"1e5", 3, 1e5, false},
                   Case{"e5", 0, 0, false}, Case{"+-1", 0, 0, false}, Case{"1e400", 5, HUGE_VAL, true},
                   Case{"1e-400", 6, 0.0, true}, Case{"", 0, 0, false}})
    {
        double value = -1;
        bool range = false;
        EXPECT_EQ(Parse_Double(c.text, &value, &range), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(range, c.range) << c.text;
    }
    // The leading "0." plus 400 decimals makes 402 characters.
    EXPECT_EQ(Format_Double(0.1, std::chars_format::fixed, 400).size(), 402u); // grows as needed
}

// The general form is made from the shortest text where that is exact: every value must give
// what the library's rounding to the precision gives, at each precision.
TEST(Locale_Free_Numbers, GeneralFormAgreesWithRoundingToThePrecision)
{
    // Values at the edges of the general form. At precision 6, 999999.5 rounds up to 1e+06 while
    // 999999.4 stays 999999, and 0.0001 is the last power of ten written without an exponent. Also
    // included are the smallest and largest doubles and both zeros.
    std::vector<double> values = {1.0,
                                  -1.0,
                                  0.5,
                                  9.999995,
                                  9.9999949,
                                  999999.5,
                                  999999.4,
                                  1234567.0,
                                  123456.0,
                                  0.0001,
                                  0.00001,
                                  0.000123456,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e100,
                                  1e-300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  -0.0,
                                  0.0,
                                  0.1 + 0.2,
                                  100.0,
                                  1e5,
                                  1e6,
                                  2.5e-5,
                                  99999.95,
                                  0.30000000000000004,
                                  123.45678901234567};
    // The constant seed repeats the same numbers on each run with the same library, so a failure
    // can be reproduced.
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<int64_t> mantissa(0, 99999999);
    std::uniform_int_distribution<int> decimals(0, 8);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 30000; ++i)
    {
        // Numbers as data files hold them (a few decimals), and arbitrary doubles.
        const double scaled = static_cast<double>(mantissa(random)) / std::pow(10.0, decimals(random));
        values.push_back(i % 2 ? -scaled : scaled);
        double any = 0;
        const uint64_t b = bits(random);
        // Copying the bytes turns 64 random bits into a double without breaking the aliasing
        // rules. Some patterns are infinities or NaN, which are skipped below.
        std::memcpy(&any, &b, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    // Seventeen significant digits are enough to tell any two doubles apart, so higher precisions
    // are not tried.
    for (int precision = 1; precision <= 17; ++precision)
        for (double value : values)
        {
            char expected[400];
            const auto made = std::to_chars(expected, expected + sizeof expected, value,
                                            std::chars_format::general, precision);
            // to_chars writes no terminating zero, so the expected text is bounded by made.ptr.
            // ASSERT stops at the first mismatch instead of printing what could be a million of
            // them.
            ASSERT_EQ(Format_Double(value, std::chars_format::general, precision),
                      std::string(expected, made.ptr))
                << "precision " << precision << " value " << value;
        }
}

} // namespace

// Reading date and time text, month names and the guessing of a column's date format.

#include "tests/case_names.h"
#include "tests/sheet/model/date_test_support.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Read_Date_Test = Date_Test;

constexpr double CLOCK = (14 * 3600 + 5 * 60 + 9) / 86400.0;

double Read(const char* text, int base, int format, int strict, int16_t* status = nullptr)
{
    double value = 0;
    int16_t result = Read_Date(text, &value, base, format, DATE_MISSING_VALUE, strict);
    if (status != nullptr)
        *status = result;
    return result ? value : -12345.0;
}

// Every code reads back in strict mode what it wrote, in both bases.
TEST_F(Read_Date_Test, StrictReadingInvertsWriting)
{
    for (int base : {0, 1})
    {
        double day = Date_In(base, 3, 1, 1999);
        double x = day + CLOCK;
        for (int format = 1; format <= 42; ++format)
        {
            if (format == 29 || format == 30 || format == 41)
                continue; // a weekday, a month or no layout of its own
            std::string text = Written(x, base, format);
            double expected = day;
            if (format >= 33 && format != 40)
                expected = x;
            if (format == 36 || format == 37)
                expected = CLOCK;
            if (format == 31 || format == 32)
                expected = Date_In(base, 1, 1, 1999);
            double got = Read(text.c_str(), base, format, 1);
            EXPECT_NEAR(got, expected, 1e-7) << "code " << format << " base " << base << ": " << text;
        }
    }
}

TEST_F(Read_Date_Test, EmptyOrStarKeepsTheDefault)
{
    for (const char* text : {"", "*", "*anything"})
    {
        double value = 0;
        EXPECT_EQ(Read_Date(text, &value, 0, 1, -7.0, 1), 1);
        EXPECT_EQ(value, -7.0);
    }
    double value = 0;
    EXPECT_EQ(Read_Date(nullptr, &value, 0, 1, -7.0, 1), 0);
    EXPECT_EQ(Messages().size(), 1u);
}

using case_names::operator<<;

struct Read_Case
{
    const char* text;
    int format;
    int strict;
    int day, month, year; // 0 when the text must not read
    double hours;
};

class Read_Date_Table : public Date_Test, public ::testing::WithParamInterface<Read_Case>
{
};

TEST_P(Read_Date_Table, ReadsOrRefuses)
{
    const Read_Case& c = GetParam();
    int16_t status = 0;
    double got = Read(c.text, 0, c.format, c.strict, &status);
    if (c.day == 0)
    {
        EXPECT_EQ(status, 0) << c.text;
        return;
    }
    ASSERT_EQ(status, 1) << c.text;
    EXPECT_NEAR(got, Date_In(0, c.day, c.month, c.year) + c.hours / 24.0, 1e-7) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Read_Date_Table,
    ::testing::Values(
        Read_Case{"3/1/99", 1, 1, 3, 1, 1999, 0},   // one-digit fields
        Read_Case{"03/01/9x", 1, 1, 0, 0, 0, 0},    // strict: the year field has a tail
        Read_Case{"03/01/9x", 1, 0, 3, 1, 2009, 0}, // lenient: digits up to the tail
        Read_Case{"03/01/00", 1, 1, 3, 1, 2000, 0}, // year 0 written as 0
        Read_Case{"31/02/99", 1, 1, 0, 0, 0, 0},    // no such day
        Read_Case{"03/01/1234", 1, 1, 0, 0, 0, 0},  // years 100 to 1599
        Read_Case{"03-Jan-99", 9, 1, 3, 1, 1999, 0},
        Read_Case{"03-Jnu-99", 9, 1, 0, 0, 0, 0},    // strict month abbreviations
        Read_Case{"03-Jnu-99", 9, 0, 3, 1, 1999, 0}, // lenient: best leading match
        Read_Case{"3-Janu-99", 15, 0, 3, 1, 1999, 0}, Read_Case{"03/01/99 2:30 pm", 1, 0, 3, 1, 1999, 14.5},
        Read_Case{"03/01/99 2:30", 1, 1, 0, 0, 0, 0},                     // strict: no time in a date code
        Read_Case{"3-Jan-1999 2:05 pm", 33, 1, 3, 1, 1999, 2 + 5 / 60.0}, // pm only when lenient in 33
        Read_Case{"3-Jan-1999 2:05 pm", 33, 0, 3, 1, 1999, 14 + 5 / 60.0},
        Read_Case{"3-Jan-1999 12:05 am", 35, 1, 3, 1, 1999, 5 / 60.0},
        Read_Case{"3-Jan-1999 25:05:00", 33, 1, 0, 0, 0, 0},
        Read_Case{"3.1.1999", 41, 1, 0, 0, 0, 0},      // no layout of its own
        Read_Case{"03-01-1999", 41, 0, 3, 1, 1999, 0}, // the generic reading
        Read_Case{"1999", 31, 1, 1, 1, 1999, 0}, Read_Case{"Sunday, 3 of January 1999", 28, 1, 3, 1, 1999, 0},
        Read_Case{"Someday, 3 of January 1999", 28, 1, 0, 0, 0, 0},
        Read_Case{"03/01/1999 14:05:09", 42, 1, 3, 1, 1999, 14 + 5 / 60.0 + 9 / 3600.0},
        Read_Case{"03/01/0 14:05:09", 42, 1, 0, 0, 0, 0}));

TEST_F(Read_Date_Test, TimesOfDay)
{
    EXPECT_NEAR(Read("14:05:09", 0, 36, 1), CLOCK, 1e-9);
    EXPECT_EQ(Read("24:00:00", 0, 36, 1), -12345.0); // above 23 for code 36
    EXPECT_EQ(Read("2:05:09 pm", 0, 36, 1), -12345.0);
    EXPECT_NEAR(Read(" 2:05:09 pm", 0, 37, 1), CLOCK, 1e-9);
    EXPECT_NEAR(Read("12:00:00 am", 0, 37, 1), 0.0, 1e-9);
    EXPECT_NEAR(Read("12:00:00 pm", 0, 37, 1), 0.5, 1e-9);
    EXPECT_NEAR(Read("38:05:09", 0, 38, 1), 1 + CLOCK, 1e-9);
    EXPECT_NEAR(Read("14-05-09", 0, 36, 1), CLOCK, 1e-9);
    EXPECT_EQ(Read("14:05:09x", 0, 36, 1), -12345.0);
    EXPECT_EQ(Read("1.25", 0, 36, 1), -12345.0);
    EXPECT_NEAR(Read("1.25", 0, 36, 0), 1.25, 1e-12); // lenient: a number of days
    EXPECT_NEAR(Read("86400.000", 0, 39, 1), 1.0, 1e-12);
    EXPECT_EQ(Read("86 400", 0, 39, 1), -12345.0);
}

TEST_F(Read_Date_Test, GenericReadingTakesAPlainNumberAsTheDateNumber)
{
    EXPECT_EQ(Read("36163.25", 0, 41, 0), 36163.25);
    EXPECT_EQ(Read("3.01.1999", 0, 41, 0), 3.01); // a point does not separate the generic fields
    EXPECT_EQ(Read("-5", 0, 41, 0), -12345.0);
    EXPECT_EQ(Read("36163.25", 0, 41, 1), -12345.0);
}

TEST_F(Read_Date_Test, WeekdaysGiveTheFirstWeekOfTheBase)
{
    EXPECT_EQ(Read("Wednesday", 0, 29, 1), Date_In(0, 3, 1, 1900));
    EXPECT_EQ(Read("Wednesday", 1, 29, 1), Date_In(1, 8, 3, 1600));
    EXPECT_EQ(Read("wed", 0, 29, 1), -12345.0);
    EXPECT_EQ(Read("wed", 0, 29, 0), Date_In(0, 3, 1, 1900));
}

TEST_F(Read_Date_Test, MonthAndYearTakeTheChosenDay)
{
    Get_Date_Settings()->day_for_month_year = 2;
    EXPECT_EQ(Read("Feb-00", 0, 30, 1), Date_In(0, 29, 2, 2000));
    EXPECT_EQ(Read("Feb-01", 0, 30, 1), Date_In(0, 28, 2, 2001));
    Get_Date_Settings()->day_for_month_year = 1;
    EXPECT_EQ(Read("Feb-01", 0, 30, 1), Date_In(0, 14, 2, 2001));
    Get_Date_Settings()->day_for_month_year = 0;
    EXPECT_EQ(Read("Jun-1999", 0, 30, 1), Date_In(0, 1, 6, 1999));
}

TEST_F(Read_Date_Test, UserPatternReadsByThePattern)
{
    Get_Date_Settings()->user_date_format = "&m/&d/&Y &H:&U";
    double x = Date_In(0, 3, 1, 1999) + (14 * 60 + 5) / 1440.0;
    std::string text = Written(x, 0, 40);
    EXPECT_EQ(text, "1/3/1999 14:05");
    EXPECT_NEAR(Read(text.c_str(), 0, 40, 1), x, 1e-9);
    EXPECT_EQ(Read("1-3-1999 14:05", 0, 40, 1), -12345.0);
    Get_Date_Settings()->user_date_format = "&D.&M.&Y";
    EXPECT_EQ(Read("03/01/1999", 0, 40, 1), -12345.0);
    EXPECT_EQ(Read("03.01.1999", 0, 40, 1), Date_In(0, 3, 1, 1999));
}

TEST_F(Read_Date_Test, MonthNames)
{
    EXPECT_EQ(Find_Month_Name("MARCH", 1), 3);
    EXPECT_EQ(Find_Month_Name("Marc", 1), 0);
    EXPECT_EQ(Find_Month_Name("Marc", 0), 3);
    EXPECT_EQ(Find_Month_Name("Ju", 0), 6); // a tie keeps the earlier month
    EXPECT_EQ(Find_Month_Name("Jul", 0), 7);
    EXPECT_EQ(Find_Month_Name("Xyz", 0), 0);
    EXPECT_EQ(Find_Month_Abbreviation("dec", 1), 12);
    EXPECT_EQ(Find_Month_Abbreviation("Decem", 0), 12);
    EXPECT_EQ(Find_Month_Abbreviation("Mzz", 0), 3);
}

class Texts : public Date_Text_Source
{
public:
    explicit Texts(std::vector<const char*> texts) : texts_(std::move(texts)) {}
    long Count() const override { return static_cast<long>(texts_.size()); }
    const char* Text(long row) const override { return texts_[static_cast<size_t>(row)]; }

private:
    std::vector<const char*> texts_;
};

TEST_F(Read_Date_Test, FindDateFormat)
{
    Texts with_time({"2001-05-17 10:00", "2001-05-18 11:30", "", "2001-05-19 09:15"});
    int code = Find_Date_Format(with_time, 0, DATE_MISSING_VALUE, 1, 0, 0, 0);
    EXPECT_GE(code, 33);
    double x = 0;
    EXPECT_EQ(Read_Date("2001-05-17 10:00", &x, 0, code, DATE_MISSING_VALUE, 1), 1);

    Texts plain({"03/01/99", "04/01/99", "*", "05/01/99"});
    EXPECT_EQ(Find_Date_Format(plain, 0, DATE_MISSING_VALUE, 1, 1, 0, 0), 1);

    Texts old({"03/01/1850", "04/01/1850"});
    EXPECT_EQ(Find_Date_Format(old, 0, DATE_MISSING_VALUE, 1, 1, 0, 0), -1); // needs the engine base

    Texts none({"abc", "def"});
    EXPECT_EQ(Find_Date_Format(none, 0, DATE_MISSING_VALUE, 1, 1, 0, 0), 0);
    EXPECT_EQ(Find_Date_Format(none, 0, DATE_MISSING_VALUE, 7, 0, 0, 0),
              7); // falls back to the preferred code
}

// A column repeats its dates: every cell counts, however often its text came before.
TEST_F(Read_Date_Test, FindDateFormatCountsEveryCell)
{
    std::vector<const char*> mostly_dates(97, "03/01/99");
    mostly_dates.insert(mostly_dates.end(), 3, "abc");
    EXPECT_EQ(Find_Date_Format(Texts(mostly_dates), 0, DATE_MISSING_VALUE, 1, 1, 0, 0), 1); // 97 of 100 read

    std::vector<const char*> too_few(94, "03/01/99");
    too_few.insert(too_few.end(), 6, "abc");
    EXPECT_EQ(Find_Date_Format(Texts(too_few), 0, DATE_MISSING_VALUE, 1, 1, 0, 0), 0); // 94 of 100 is too few

    // Three cells read: the code found, not the preferred one, though one text reads.
    EXPECT_EQ(Find_Date_Format(Texts({"03/01/99", "03/01/99", "03/01/99", "abc"}), 0, DATE_MISSING_VALUE, 1,
                               0, 0, 0),
              1);

    // Among thousands of distinct texts (the table of distinct texts grows twice) the repeats of
    // a date still count as its cells and no other text counts with them: three read, two too few.
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i)
        words.push_back("plot " + std::to_string(i));
    for (const int repeats : {3, 2})
    {
        std::vector<const char*> texts;
        for (const std::string& word : words)
            texts.push_back(word.c_str());
        texts.insert(texts.begin() + 1500, static_cast<std::size_t>(repeats), "03/01/99");
        EXPECT_EQ(Find_Date_Format(Texts(texts), 0, DATE_MISSING_VALUE, 7, 0, 0, 0), repeats == 3 ? 1 : 7)
            << repeats << " dates";
    }

    // A date before 1900 after later ones moves the column to the engine base.
    EXPECT_EQ(Find_Date_Format(Texts({"03/01/1999", "03/01/1850", "03/01/1999"}), 0, DATE_MISSING_VALUE, 1, 1,
                               0, 0),
              -1);
}

} // namespace

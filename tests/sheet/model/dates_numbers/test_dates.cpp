// Day numbers in both bases, splitting and making them, and the written forms of each code.

#include "tests/case_names.h"
#include "tests/sheet/model/date_test_support.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

struct Ymd
{
    int year, month, day;
    bool operator==(const Ymd&) const = default;
};

// Lets a failed comparison print the date, such as 1999-1-3.
std::ostream& operator<<(std::ostream& out, const Ymd& d)
{
    return out << d.year << '-' << d.month << '-' << d.day;
}

// Drops the time of day. A refused split is reported with EXPECT, since the ASSERT macros can't be
// used in a function that returns a value, and the date then comes back as zeros.
Ymd Split(double x, int base)
{
    int y, m, d, h, mi, s, hh;
    EXPECT_EQ(Split_Date(x, base, &y, &m, &d, &h, &mi, &s, &hh), 1) << x;
    return {y, m, d};
}

// Gregorian rule: 1900 is not a leap year, while 1600 and 2000 are.
bool Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Steps the calendar without calling the date routines, so the day-by-day test has something
// independent to compare with. The month must be 1 to 12, as it indexes the table. 28 February
// 1900 goes to 1 March, 28 February 2000 to the 29th.
Ymd Next_Day(Ymd d)
{
    static const int LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int length = LENGTH[d.month - 1] + (d.month == 2 && Leap(d.year) ? 1 : 0);
    if (++d.day > length)
    {
        d.day = 1;
        if (++d.month > 12)
        {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

using Date_Base_Test = Date_Test;

// Every day of both bases: consecutive days split to consecutive calendar days and make back
// their own number; the Excel base equals the engine base less the offset from 1 March 1900.
TEST_F(Date_Base_Test, EveryDayRoundTripsThroughBothBases)
{
    // Engine day 0 is 29 February 1600.
    Ymd expected{1600, 2, 29};
    int failures = 0;
    // The loop covers about three million days, so it gives up after five failures to keep a
    // systematic error from flooding the log.
    for (long n = 0; n < static_cast<long>(ENGINE_DATE_BOUND) && failures < 5; ++n)
    {
        Ymd got = Split(static_cast<double>(n), 1);
        if (!(got == expected))
        {
            ADD_FAILURE() << "engine day " << n << " split to " << got << ", expected " << expected;
            ++failures;
        }
        if (n > 0)
        {
            Set_Date_Base(1);
            if (Make_Date(got.day, got.month, got.year) != static_cast<double>(n))
            {
                ADD_FAILURE() << "engine make of " << got;
                ++failures;
            }
        }
        // The two numberings differ by a constant only from serial 61, 1 March 1900, onwards.
        // Before that they are one further apart: 28 February 1900 is serial 59 but engine day 60
        // plus the offset.
        if (n >= 61 + ENGINE_EXCEL_OFFSET)
        {
            double serial = static_cast<double>(n - ENGINE_EXCEL_OFFSET);
            Set_Date_Base(0);
            if (!(Split(serial, 0) == got) || Make_Date(got.day, got.month, got.year) != serial)
            {
                ADD_FAILURE() << "Excel serial " << serial << " for " << got;
                ++failures;
            }
        }
        // Stepping from the date actually returned keeps one wrong day from making all later days
        // fail too.
        expected = Next_Day(got);
    }
    // Shows that the last day below the bound is 31 December 9999 and that the loop wasn't cut
    // short.
    EXPECT_EQ(expected, (Ymd{10000, 1, 1}));
}

// The calendar above agrees with Python's datetime day offsets for every year.
TEST_F(Date_Base_Test, AgreesWithPythonDayOffsets)
{
    std::ifstream in(MIRELTA_FIXTURES_DIR "/sheet_dates/day_anchors.txt");
    ASSERT_TRUE(in) << "day_anchors.txt missing";
    std::string line;
    int years = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int year;
        long mar1, jan1, excel_mar1;
        // Each line holds a year, the engine days of its 1 March and 1 January, and the Excel
        // serial of its 1 March. A negative value in the last two skips that check; 1 January
        // 1600, for one, comes before engine day 0.
        fields >> year >> mar1 >> jan1 >> excel_mar1;
        ASSERT_EQ(Split(static_cast<double>(mar1), 1), (Ymd{year, 3, 1}));
        ASSERT_EQ(Date_In(1, 1, 3, year), static_cast<double>(mar1));
        if (jan1 >= 0)
        {
            ASSERT_EQ(Split(static_cast<double>(jan1), 1), (Ymd{year, 1, 1}));
        }
        if (excel_mar1 >= 0)
        {
            ASSERT_EQ(Split(static_cast<double>(excel_mar1), 0), (Ymd{year, 3, 1}));
            ASSERT_EQ(Date_In(0, 1, 3, year), static_cast<double>(excel_mar1));
        }
        ++years;
    }
    // One line for each year from 1600 to 9999, so a shortened fixture file fails here.
    EXPECT_EQ(years, 8400);
}

TEST_F(Date_Base_Test, ExcelRuleAroundFebruary1900)
{
    EXPECT_EQ(Date_In(0, 1, 1, 1900), 1.0);
    EXPECT_EQ(Date_In(1, 1, 1, 1900), 2.0 + ENGINE_EXCEL_OFFSET);
    EXPECT_EQ(Date_In(0, 1, 3, 1900), 61.0);
    EXPECT_EQ(Date_In(1, 1, 3, 1900), 61.0 + ENGINE_EXCEL_OFFSET);
    EXPECT_EQ(Date_In(0, 28, 2, 1900), 59.0); // 60 is the phantom 29 February of the Excel numbering
    EXPECT_EQ(Date_In(0, 29, 2, 1900), 61.0); // a century leap day is the next day
    EXPECT_EQ(Split(59, 0), (Ymd{1900, 2, 28}));
    // Serial 60 has no real date and splits like 59, so splitting and making are not inverse at
    // this one number.
    EXPECT_EQ(Split(60, 0), (Ymd{1900, 2, 28}));
    EXPECT_EQ(Split(0, 0), (Ymd{1899, 12, 31}));
    EXPECT_EQ(Split(0, 1), (Ymd{1600, 2, 29}));
    EXPECT_EQ(Date_In(1, 1, 3, 1600), 1.0);
}

TEST_F(Date_Base_Test, MakeDateRefusesInvalidDates)
{
    struct Case
    {
        int day, month, year;
    };
    // Years 100 to 1599 are refused, with both ends tried here; smaller ones are taken as
    // two-digit years. The missing value is the sign of refusal.
    for (Case c :
         {Case{0, 1, 2000}, Case{32, 1, 2000}, Case{1, 13, 2000}, Case{31, 4, 2000}, Case{30, 2, 2000},
          Case{29, 2, 2001}, Case{1, 1, 10000}, Case{1, 1, -1}, Case{1, 1, 1599}, Case{1, 1, 100}})
        EXPECT_EQ(Date_In(0, c.day, c.month, c.year), DATE_MISSING_VALUE)
            << c.day << "." << c.month << "." << c.year;
}

TEST_F(Date_Base_Test, TwoDigitYearsFollowTheThreshold)
{
    EXPECT_EQ(Date_In(0, 1, 1, 29), Date_In(0, 1, 1, 2029));
    EXPECT_EQ(Date_In(0, 1, 1, 30), Date_In(0, 1, 1, 1930));
    // By default 29 is the last two-digit year put in the 2000s. A threshold of 0 leaves none
    // there, so 5 becomes 1905.
    Get_Date_Settings()->years_in_2000s = 0;
    EXPECT_EQ(Date_In(0, 1, 1, 5), Date_In(0, 1, 1, 1905));
}

TEST_F(Date_Base_Test, SplitDateRefusesOutOfRangeAndSplitsTheTime)
{
    // Starting from 1 makes the zero sum below prove that a refused split clears its outputs.
    int y = 1, m = 1, d = 1, h = 1, mi = 1, s = 1, hh = 1;
    EXPECT_EQ(Split_Date(EXCEL_DATE_BOUND, 0, &y, &m, &d, &h, &mi, &s, &hh), 0);
    EXPECT_EQ(y + m + d + h + mi + s + hh, 0);
    EXPECT_EQ(Split_Date(-0.5, 1, &y, &m, &d, &h, &mi, &s, &hh), 0);
    // The number just refused in the Excel base is valid here, because engine days count from 1600
    // and run further.
    EXPECT_EQ(Split_Date(EXCEL_DATE_BOUND, 1, &y, &m, &d, &h, &mi, &s, &hh), 1);
    EXPECT_EQ(Split_Date(ENGINE_DATE_BOUND - 1, 1, &y, &m, &d, &h, &mi, &s, &hh), 1);
    EXPECT_EQ((Ymd{y, m, d}), (Ymd{9999, 12, 31}));
    // 0.75 of a day is 18 hours.
    ASSERT_EQ(Split_Date(100.75, 0, &y, &m, &d, &h, &mi, &s, &hh), 1);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(mi, 0);
}

TEST_F(Date_Base_Test, WeekdaysAndConversions)
{
    Set_Date_Base(0);
    // Weekdays run from 1 for Monday to 7 for Sunday.
    EXPECT_EQ(Day_Of_Week(Date_In(0, 3, 1, 1999)), 7);
    EXPECT_EQ(Day_Of_Week(1.0), 7); // the Excel numbering puts 1 January 1900 on a Sunday
    EXPECT_EQ(Day_Of_Week(-1.0), -1);
    Set_Date_Base(1);
    EXPECT_EQ(Day_Of_Week(Date_In(1, 3, 1, 1999)), 7);
    EXPECT_EQ(Day_Of_Week(Date_In(1, 1, 1, 1900)), 1); // the calendar's Monday

    double x = 36163.5;
    Excel_Date_To_Engine(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 36163.5 + ENGINE_EXCEL_OFFSET);
    Engine_Date_To_Excel(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 36163.5);
    x = 59;
    // Below serial 61 the conversion adds one day more than the offset, so 59 becomes 60 plus the
    // offset, and the way back takes it off again.
    Excel_Date_To_Engine(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 60.0 + ENGINE_EXCEL_OFFSET);
    Engine_Date_To_Excel(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 59.0); // 28 February 1900 is serial 59, as openpyxl writes it; 60 is the phantom 29 February
    x = 60.5 + ENGINE_EXCEL_OFFSET; // noon of 28 February 1900
    Engine_Date_To_Excel(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 59.5);
    x = 61.0 + ENGINE_EXCEL_OFFSET; // 1 March 1900
    Engine_Date_To_Excel(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, 61.0);
    // Twice the missing value still counts as missing and is set to the missing value itself, with
    // no offset added.
    x = DATE_MISSING_VALUE * 2;
    Excel_Date_To_Engine(&x, DATE_MISSING_VALUE);
    EXPECT_EQ(x, DATE_MISSING_VALUE);
}

TEST_F(Date_Base_Test, DateNowSetsTheBase)
{
    double now = Date_Now(1);
    // Must come before the next lines, since Date_In sets the base to 1 as well and would hide a
    // Date_Now that didn't.
    EXPECT_EQ(Get_Date_Base(), 1);
    EXPECT_GT(now, Date_In(1, 1, 1, 2020));
    EXPECT_LT(now, Date_In(1, 1, 1, 2200));
}

TEST_F(Date_Base_Test, GlobalFormatIgnoresCodesNotAboveZero)
{
    Set_Date_Format(27);
    Set_Date_Format(0);
    Set_Date_Format(-3);
    EXPECT_EQ(Get_Date_Format(), 27);
}

using case_names::operator<<;

// 3 January 1999 14:05:09 (a Sunday) in every code.
struct Write_Case
{
    int format;
    const char* text;
};

class Write_Date_Table : public Date_Test, public ::testing::WithParamInterface<Write_Case>
{
};

TEST_P(Write_Date_Table, WritesTheCodesForm)
{
    double x = Date_In(0, 3, 1, 1999) + (14 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(Written(x, 0, GetParam().format), GetParam().text);
    // Only the counts from day 0 (codes 38 and 39) differ in the engine base.
    if (GetParam().format != 38 && GetParam().format != 39)
    {
        // Adding the offset names the same moment in the engine base, which holds because 1999
        // lies after 1 March 1900.
        EXPECT_EQ(Written(x + ENGINE_EXCEL_OFFSET, 1, GetParam().format), GetParam().text);
    }
}

// The date is serial 36163. Code 38 counts hours from day 0, 36163 times 24 plus 14 being 867926,
// and code 39 counts seconds, 36163 times 86400 plus 50709. Code 37 pads a one-digit hour with a
// space where code 35 doesn't. Codes 41 and 99 come out in the form of code 1.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, Write_Date_Table,
    ::testing::Values(
        Write_Case{1, "03/01/99"}, Write_Case{2, "03/01/1999"}, Write_Case{3, "3/1/99"},
        Write_Case{4, "3/1/1999"}, Write_Case{5, "030199"}, Write_Case{6, "03011999"},
        Write_Case{7, "03Jan99"}, Write_Case{8, "03Jan1999"}, Write_Case{9, "03-Jan-99"},
        Write_Case{10, "03-Jan-1999"}, Write_Case{11, "3Jan99"}, Write_Case{12, "3Jan1999"},
        Write_Case{13, "3-Jan-99"}, Write_Case{14, "3-Jan-1999"}, Write_Case{15, "3-January-99"},
        Write_Case{16, "3-January-1999"}, Write_Case{17, "990103"}, Write_Case{18, "19990103"},
        Write_Case{19, "99/01/03"}, Write_Case{20, "1999/01/03"}, Write_Case{21, "010399"},
        Write_Case{22, "01031999"}, Write_Case{23, "01/03/99"}, Write_Case{24, "01/03/1999"},
        Write_Case{25, "Jan-03-99"}, Write_Case{26, "Jan-03-1999"}, Write_Case{27, "1999-01-03"},
        Write_Case{28, "Sunday, 3 of January 1999"}, Write_Case{29, "Sunday"}, Write_Case{30, "Jan-99"},
        Write_Case{31, "99"}, Write_Case{32, "1999"}, Write_Case{33, "3-Jan-1999 14:05:09"},
        Write_Case{34, "1999-01-03 14:05:09"}, Write_Case{35, "3-Jan-1999 2:05:09 pm"},
        Write_Case{36, "14:05:09"}, Write_Case{37, " 2:05:09 pm"}, Write_Case{38, "867926:05:09"},
        Write_Case{39, "3124533909.000"}, Write_Case{40, "03.01.1999"}, Write_Case{41, "03/01/99"},
        Write_Case{42, "03/01/1999 14:05:09"}, Write_Case{99, "03/01/99"}));

using Write_Date_Test = Date_Test;

TEST_F(Write_Date_Test, RangeAndNullOutput)
{
    EXPECT_EQ(Written(EXCEL_DATE_BOUND - 1, 0, 27), "9999-12-31");
    EXPECT_EQ(Written(EXCEL_DATE_BOUND, 0, 27), "*");
    EXPECT_EQ(Written(-1, 0, 1), "*");
    EXPECT_EQ(Written(ENGINE_DATE_BOUND - 1, 1, 27), "9999-12-31");
    EXPECT_EQ(Written(ENGINE_DATE_BOUND, 1, 27), "*");
    EXPECT_EQ(Write_Date(nullptr, 1.0, 0, 1), 0);
    ASSERT_EQ(Messages().size(), 1u);
    // The leading 2 is the message kind, put there by Record.
    EXPECT_EQ(Messages()[0], "2:NULL pointer in Write_Date.");
}

TEST_F(Write_Date_Test, RoundingCarriesIntoTheNextDay)
{
    double day = Date_In(0, 31, 12, 1999);
    // 86399.996 seconds round to 86400.00 in hundredths, so the time becomes midnight and the day,
    // month and year must all move on. Hundredths are written only when they aren't zero, as in
    // 2.50 below.
    double almost = day + (86399.996) / 86400.0;
    EXPECT_EQ(Written(almost, 0, 33), "1-Jan-2000 0:00:00");
    EXPECT_EQ(Written(day + (3600 + 2.5) / 86400.0, 0, 33), "31-Dec-1999 1:00:02.50");
    // The last moment of the range rounds past it.
    EXPECT_EQ(Written(EXCEL_DATE_BOUND - 0.00000001, 0, 34), "*");
}

TEST_F(Write_Date_Test, TwelveHourClock)
{
    double day = Date_In(0, 5, 3, 2024);
    EXPECT_EQ(Written(day, 0, 37), "12:00:00 am");
    EXPECT_EQ(Written(day + 0.5, 0, 37), "12:00:00 pm");
    EXPECT_EQ(Written(day + 13.5 / 24, 0, 37), " 1:30:00 pm");
    EXPECT_EQ(Written(day + 11.0 / 24, 0, 35), "5-Mar-2024 11:00:00 am");
    EXPECT_EQ(Written(day, 0, 35), "5-Mar-2024 12:00:00 am");
    // The setting shortens codes 37 and 42, but code 34 keeps its seconds.
    Get_Date_Settings()->no_seconds_in_times = true;
    EXPECT_EQ(Written(day + 0.5, 0, 37), "12:00 pm");
    EXPECT_EQ(Written(day + 0.5, 0, 42), "05/03/2024 12:00");
    EXPECT_EQ(Written(day + 0.5, 0, 34), "2024-03-05 12:00:00");
}

TEST_F(Write_Date_Test, TwoDigitYearOnlyWhereItReadsBack)
{
    struct Case
    {
        int year;
        const char* text;
    };
    // Two digits are written only if they read back as the same year. With the default threshold
    // 29 means 2029 and 30 means 1930, so 1929 and 2030 need four digits, as does 1850.
    for (Case c : {Case{2029, "01/01/29"}, Case{2030, "01/01/2030"}, Case{1930, "01/01/30"},
                   Case{1929, "01/01/1929"}, Case{1850, "01/01/1850"}})
    {
        // The engine base is used because 1850 lies before the first Excel serial.
        double x = Date_In(1, 1, 1, c.year);
        EXPECT_EQ(Written(x, 1, 1), c.text);
        double back = 0;
        // Strict reading with code 1 must also accept the four-digit years that code 1 falls back
        // to.
        ASSERT_EQ(Read_Date(c.text, &back, 1, 1, DATE_MISSING_VALUE, 1), 1) << c.text;
        EXPECT_EQ(back, x) << c.text;
    }
}

} // namespace

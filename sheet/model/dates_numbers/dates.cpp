/*
 * Turns calendar dates into day numbers and back, and writes day numbers as text in numbered
 * formats. Base 0 is the Excel serial with its extra 29 February 1900; other bases use the engine
 * count, in which 1 March 1600 is day 1. Make_Date builds numbers through Engine_Day_Number, while
 * Split_Date and Write_Date go back through Split_Day_Number and Split_Time, the fraction being
 * the time of day. Settings, base, format and message handler are plain globals shared by all
 * calls. Make_Date reads the global base, whereas the splitting and writing functions are passed
 * one.
 */
#include "sheet/model/dates_numbers/dates.h"

#include "sheet/model/dates_numbers/date_pattern.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace
{

const char* const ENGLISH_MONTHS[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
const char* const ENGLISH_DAYS[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

Date_Settings g_settings;
Date_Message_Handler g_message_handler = nullptr;
int g_date_base = 0;
int g_date_format = 1;

double Base_Bound(int base)
{
    return base == 0 ? EXCEL_DATE_BOUND : ENGINE_DATE_BOUND;
}

bool In_Base_Range(double x, int base)
{
    // The bound itself is outside. A NaN fails both comparisons and so counts as out of range,
    // which lets callers cast to long after this test.
    return x >= 0.0 && x < Base_Bound(base);
}

// The engine day number of a day within a century of years that begin on 1 March.
long Engine_Day_Number(int day, int month, int century_index, int year_in_century)
{
    // Counting from March puts the leap day at the end of the year, where it shifts no other
    // month. January and February become months 10 and 11 of the year before.
    int shifted_month = month - 3;
    if (shifted_month < 0)
    {
        shifted_month += 12;
        year_in_century -= 1;
        // January 2000 comes in as century 4, year 0, and is counted as year 99 of century 3.
        if (year_in_century < 0)
        {
            year_in_century += 100;
            century_index -= 1;
        }
    }
    // The rounded multiples of 30.6 give the month starts 0, 31, 61, 92 and so on. 1 January 2000
    // is 306 + 1 + 36159 + 109572 = 146038. The floor matters for January 1600, whose century
    // index is -1: a plain cast would round towards zero and be a day out.
    return static_cast<long>(std::floor(shifted_month * 30.6 + 0.5)) + day +
           static_cast<long>(std::floor(year_in_century * 365.25 + 0.1)) +
           static_cast<long>(std::floor(century_index * 36524.25 + 0.1));
}

struct Calendar_Day
{
    int century = 0; // 16 for 1600 to 1699
    int year_in_century = 0;
    int month = 0;
    int day = 0;
    int Year() const { return century * 100 + year_in_century; }
};

// Splits a whole day number of the base (already in range) into its calendar day.
Calendar_Day Split_Day_Number(long b, int base)
{
    // Undoes the shift made in Make_Date. Serials 59 and 60 both land on 28 February 1900, and 61
    // on 1 March.
    if (base == 0)
        b = (b < 60 ? b + 1 : b) + ENGINE_EXCEL_OFFSET;
    // Peels off centuries, then years, then months, subtracting the same floored products that
    // Engine_Day_Number adds, so the constants in both must stay in step. Day 109573 gives c = 3
    // and leaves 1, then y = 0 and m = 0, which is 1 March 1900.
    long c = static_cast<long>((b + 0.1) / 36524.25);
    b -= static_cast<long>(std::floor(c * 36524.25 + 0.1));
    long y = static_cast<long>((b + 0.1) / 365.25);
    b -= static_cast<long>(std::floor(y * 365.25 + 0.1));
    long m = static_cast<long>((b - 0.5) / 30.6);
    long day = static_cast<long>(b - std::floor(m * 30.6 + 0.5));
    long month = m + 3;
    if (month > 12)
    {
        month -= 12;
        y += 1;
    }
    // January and February of the last March-based year belong to the next century: for 28
    // February 1700, y goes from 99 to 100 and becomes year 0 of the following one.
    if (y >= 100)
    {
        y -= 100;
        c += 1;
    }
    // A leap day leaves b at 0, because the division already counts its year as complete. Day
    // 146097 gives c = 4 and day 0 of March, corrected here to 29 February 2000.
    if (day <= 0)
    {
        month -= 1;
        day += 29;
    }
    Calendar_Day result;
    result.century = static_cast<int>(c + 16);
    result.year_in_century = static_cast<int>(y);
    result.month = static_cast<int>(month);
    result.day = static_cast<int>(day);
    return result;
}

struct Time_Of_Day
{
    long hours = 0;
    long minutes = 0;
    long seconds = 0;
    long hundredths = 0;
};

// The time of day of a fraction of a day, every part truncated, the hundredths rounded when asked.
Time_Of_Day Split_Time(double fraction, bool round_hundredths)
{
    Time_Of_Day t;
    double rest = fraction * 24.0;
    t.hours = static_cast<long>(rest);
    rest = (rest - t.hours) * 60.0;
    t.minutes = static_cast<long>(rest);
    rest = (rest - t.minutes) * 60.0;
    t.seconds = static_cast<long>(rest);
    rest = (rest - t.seconds) * 100.0;
    // Rounding can yield 100 here. It is not carried into the seconds, so a caller that asks for
    // rounding must do that itself, as Write_Date does.
    t.hundredths = static_cast<long>(round_hundredths ? rest + 0.5 : rest);
    return t;
}

std::string Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // pass that writes.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // The extra character holds the terminator that vsnprintf writes, and the resize below drops
    // it. A formatting error gives a negative length and ends as an empty text.
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(text.size() - 1);
    return text;
}

const std::string& Name_Of(const std::string* names, int count, int index)
{
    // A static string lets the function return a reference for a bad index too, such as the -1
    // from Day_Of_Week_In_Base.
    static const std::string none;
    if (index < 1 || index > count)
        return none;
    return names[index - 1];
}

bool Writes_Four_Digit_Year(int format)
{
    // In this range the codes come in pairs that share a layout: odd for the short year, even for
    // the full one.
    if (format >= 2 && format <= 26)
        return format % 2 == 0;
    return format == 27 || format == 28 || format == 32 || format == 33 || format == 34 || format == 35 ||
           format == 42;
}

// The clock part of a date-and-time code: hours, minutes and, unless hidden, seconds and
// the hundredths when they are not 0. hour_form is the printf form of the hours.
std::string Clock_Text(const char* hour_form, long hours, const Time_Of_Day& t, bool twelve_hour)
{
    const char* suffix = "";
    if (twelve_hour)
    {
        // The suffix must be chosen before the hours are changed. Hour 0 becomes 12 am, 12 stays
        // 12 pm and 13 becomes 1 pm.
        suffix = hours < 12 ? " am" : " pm";
        if (hours == 0)
            hours = 12;
        else if (hours > 12)
            hours -= 12;
    }
    std::string text = Print(hour_form, hours);
    text += Print(":%02ld", t.minutes);
    if (!g_settings.no_seconds_in_times)
    {
        text += Print(":%02ld", t.seconds);
        if (t.hundredths != 0)
            text += Print(".%02ld", t.hundredths);
    }
    return text + suffix;
}

} // namespace

Date_Settings::Date_Settings()
{
    for (int m = 0; m < 12; ++m)
    {
        month_names[m] = ENGLISH_MONTHS[m];
        month_abbreviations[m] = std::string(ENGLISH_MONTHS[m], 3);
    }
    for (int d = 0; d < 7; ++d)
        day_names[d] = ENGLISH_DAYS[d];
}

Date_Settings* Get_Date_Settings()
{
    // The pointer is to the live settings, so changes through it affect the next call. It stays
    // valid after Reset_Date_Settings, which assigns in place.
    return &g_settings;
}

void Reset_Date_Settings()
{
    // The message handler is left installed.
    g_settings = Date_Settings();
    g_date_base = 0;
    g_date_format = 1;
}

void Set_Date_Message_Handler(Date_Message_Handler handler)
{
    g_message_handler = handler;
}

void Show_Date_Message(const char* text, int kind)
{
    if (g_message_handler != nullptr)
    {
        g_message_handler(text, kind);
        return;
    }
    // The kind reaches only a handler; the fallback prints the text alone.
    std::fprintf(stderr, "%s\n", text);
}

void Set_Date_Base(int base)
{
    g_date_base = base;
}

int Get_Date_Base()
{
    return g_date_base;
}

void Set_Date_Format(int format)
{
    // Zero and negative formats are ignored and the former one stays. Write_Date does not read
    // this value but takes its format as an argument.
    if (format > 0)
        g_date_format = format;
}

int Get_Date_Format()
{
    return g_date_format;
}

double Make_Date(int day, int month, int year)
{
    static const int MONTH_LENGTH[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index. February is allowed 29 days here, and the
    // next test narrows that by year.
    if (day < 1 || day > 31 || month < 1 || month > 12 || day > MONTH_LENGTH[month - 1])
        return DATE_MISSING_VALUE;
    if (month == 2 && day == 29 && year % 4 != 0)
        return DATE_MISSING_VALUE;
    if (year > 9999 || year < 0)
        return DATE_MISSING_VALUE;
    int century;
    int year_in_century;
    // Two-digit years are split by the setting: with years_in_2000s at 30, 29 means 2029 and 30
    // means 1930. Years 100 to 1599 are refused below.
    if (year < g_settings.years_in_2000s && year < 100)
    {
        century = 20;
        year_in_century = year;
    }
    else if (year < 100)
    {
        century = 19;
        year_in_century = year;
    }
    else
    {
        century = year / 100;
        year_in_century = year % 100;
        if (century < 16)
            return DATE_MISSING_VALUE;
    }
    double number = static_cast<double>(Engine_Day_Number(day, month, century - 16, year_in_century));
    if (g_date_base == 0 && number > 1)
    {
        // Before 1 March 1900 (61) the serials are a day short of the count: Excel's calendar
        // holds a 29 February 1900 (60) that never was, so 28 February is 59.
        number -= ENGINE_EXCEL_OFFSET;
        if (number < 61)
            number -= 1;
    }
    return number;
}

int16_t Split_Date(double x, int base, int* year, int* month, int* day, int* hours, int* minutes,
                   int* seconds, int* hundredths)
{
    *year = *month = *day = *hours = *minutes = *seconds = *hundredths = 0;
    // Out-of-range input returns 0 with every part already set to 0. The outputs are written
    // without a test, so all seven pointers must be valid.
    if (!In_Base_Range(x, base))
        return 0;
    double whole = std::floor(x);
    Time_Of_Day t = Split_Time(x - whole, false);
    Calendar_Day c = Split_Day_Number(static_cast<long>(whole), base);
    *year = c.Year();
    *month = c.month;
    *day = c.day;
    *hours = static_cast<int>(t.hours);
    *minutes = static_cast<int>(t.minutes);
    *seconds = static_cast<int>(t.seconds);
    *hundredths = static_cast<int>(t.hundredths);
    return 1;
}

int Day_Of_Week_In_Base(double x, int base)
{
    if (!In_Base_Range(x, base))
        return -1;
    long day = static_cast<long>(x);
    // Monday is 1 and Sunday 7. 1 January 2000 is serial 36526 in base 0, and (36526 + 5) % 7 + 1
    // = 6, a Saturday. The differing addends line up the two counts.
    return static_cast<int>(((day + (base == 0 ? 5 : 1)) % 7) + 1);
}

int Day_Of_Week(double x)
{
    return Day_Of_Week_In_Base(x, g_date_base);
}

double Date_Now(int base)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    // Must come before Make_Date, which reads the global base. The change outlasts this call.
    Set_Date_Base(base);
    double date = Make_Date(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    // Microseconds are cut to whole milliseconds by the integer division. Six o'clock is 21600 /
    // 86400 = 0.25 of a day.
    double clock =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + (now.tv_usec / 1000) / 1000.0;
    return date + clock / 86400.0;
}

void Engine_Date_To_Excel(double* x, double missing_value)
{
    if (*x <= missing_value)
    {
        *x = missing_value;
        return;
    }
    *x -= ENGINE_EXCEL_OFFSET;
    // 28 February 1900 and the days before it (with their times) sit before the phantom 29
    // February, serial 60.
    if (*x < 61)
        *x -= 1;
}

void Excel_Date_To_Engine(double* x, double missing_value)
{
    if (*x <= missing_value)
    {
        *x = missing_value;
        return;
    }
    // Tested before the offset is added, the reverse of the order in Engine_Date_To_Excel. 28
    // February at noon, 59.5, becomes 60.5 plus the offset.
    if (*x < 60)
        *x += 1;
    *x += ENGINE_EXCEL_OFFSET;
}

int16_t Write_Date(std::string* output, double x, int base, int format)
{
    if (output == nullptr)
    {
        Show_Date_Message("NULL pointer in Write_Date.", 2);
        return 0;
    }
    if (!In_Base_Range(x, base))
    {
        *output = "*";
        return 1;
    }
    double whole = std::floor(x);
    long day_number = static_cast<long>(whole);
    Time_Of_Day t;
    // Formats below 33 show no clock, so they keep a zero time and never round into the next day.
    if (format >= 33)
    {
        t = Split_Time(x - whole, true);
        // Carries the rounded hundredths upwards. A time just short of midnight can round to
        // 23:59:59 and 100 hundredths, which becomes 00:00:00 of the next day.
        if (t.hundredths >= 100)
        {
            t.hundredths -= 100;
            t.seconds += 1;
        }
        if (t.seconds >= 60)
        {
            t.seconds -= 60;
            t.minutes += 1;
        }
        if (t.minutes >= 60)
        {
            t.minutes -= 60;
            t.hours += 1;
        }
        if (t.hours >= 24)
        {
            t.hours -= 24;
            day_number += 1;
        }
    }
    // The carry may have moved the last valid day onto the bound, so the range is tested again.
    if (!In_Base_Range(static_cast<double>(day_number), base))
    {
        *output = "*";
        return 1;
    }
    Calendar_Day c = Split_Day_Number(day_number, base);
    // Shortens a year to two digits only where Make_Date would read it back as the same year. With
    // a threshold of 30, 1985 gives 85 and 2025 gives 25, but 1925 and 2045 stay whole.
    const int threshold = g_settings.years_in_2000s;
    long yv;
    if (c.century == 19)
        yv = c.year_in_century >= threshold ? c.year_in_century : 1900 + c.year_in_century;
    else if (c.century == 20)
        yv = c.year_in_century < threshold ? c.year_in_century : 2000 + c.year_in_century;
    else
        yv = c.Year();
    long year = yv;
    // A value below 1600 is a shortened year, since the calendar starts at 1600. 85 with century
    // 19 becomes 1985, while 1925 is left alone.
    if (Writes_Four_Digit_Year(format) && year < 1600)
        year += c.century * 100;
    const long y = Writes_Four_Digit_Year(format) ? year : yv;
    const long d = c.day;
    const long m = c.month;
    // These pointers stay usable because Name_Of returns references to stored strings, not copies.
    const char* abbreviation = Name_Of(g_settings.month_abbreviations, 12, c.month).c_str();
    const char* month_name = Name_Of(g_settings.month_names, 12, c.month).c_str();

    // Paired codes can share a line because y already has the right form, and %02ld is only a
    // minimum width: 7 March 1985 is 850307 in format 17 and 19850307 in format 18.
    switch (format)
    {
    case 1:
    case 2:
        *output = Print("%02ld/%02ld/%02ld", d, m, y);
        break;
    case 3:
    case 4:
        *output = Print("%ld/%ld/%02ld", d, m, y);
        break;
    case 5:
    case 6:
        *output = Print("%02ld%02ld%02ld", d, m, y);
        break;
    case 7:
    case 8:
        *output = Print("%02ld%s%02ld", d, abbreviation, y);
        break;
    case 9:
    case 10:
        *output = Print("%02ld-%3s-%02ld", d, abbreviation, y);
        break;
    case 11:
    case 12:
        *output = Print("%ld%3s%02ld", d, abbreviation, y);
        break;
    case 13:
    case 14:
        *output = Print("%ld-%3s-%02ld", d, abbreviation, y);
        break;
    case 15:
    case 16:
        *output = Print("%ld-%s-%02ld", d, month_name, y);
        break;
    case 17:
    case 18:
        *output = Print("%02ld%02ld%02ld", y, m, d);
        break;
    case 19:
    case 20:
        *output = Print("%02ld/%02ld/%02ld", y, m, d);
        break;
    case 21:
    case 22:
        *output = Print("%02ld%02ld%02ld", m, d, y);
        break;
    case 23:
    case 24:
        *output = Print("%02ld/%02ld/%02ld", m, d, y);
        break;
    case 25:
    case 26:
        *output = Print("%s-%02ld-%02ld", abbreviation, d, y);
        break;
    case 27:
        *output = Print("%04ld-%02ld-%02ld", y, m, d);
        break;
    case 28:
        *output =
            Print("%s, %ld of %s %ld", Name_Of(g_settings.day_names, 7, Day_Of_Week_In_Base(x, base)).c_str(),
                  d, month_name, y);
        break;
    case 29:
        *output = Name_Of(g_settings.day_names, 7, Day_Of_Week_In_Base(x, base));
        break;
    case 30:
        *output = Print("%s-%02ld", abbreviation, y);
        break;
    case 31:
    case 32:
        *output = Print("%02ld", y);
        break;
    case 33:
        *output = Print("%ld-%s-%ld ", d, abbreviation, y) + Clock_Text("%ld", t.hours, t, false);
        break;
    case 34:
        *output = Print("%04ld-%02ld-%02ld %02ld:%02ld:%02ld", y, m, d, t.hours, t.minutes, t.seconds);
        break;
    case 35:
        *output = Print("%ld-%s-%ld ", d, abbreviation, y) + Clock_Text("%ld", t.hours, t, true);
        break;
    case 36:
        *output = Clock_Text("%2ld", t.hours, t, false);
        break;
    case 37:
        *output = Clock_Text("%2ld", t.hours, t, true);
        break;
    // Hours run on from day 0 instead of restarting daily: 1.25 gives 30:00:00. The carried day
    // number keeps the total right after rounding.
    case 38:
        *output = Clock_Text("%2ld", day_number * 24 + t.hours, t, false);
        break;
    // Works from x itself, so the rounding to hundredths above has no effect here.
    case 39:
        *output = Format_Double(x * 86400.0, std::chars_format::fixed, 3);
        break;
    case 40:
    {
        double seconds = t.seconds + t.hundredths / 100.0;
        output->clear();
        Write_Date_Pattern(output, c.century, static_cast<int>(yv), c.month, c.day, static_cast<int>(t.hours),
                           static_cast<int>(t.minutes), seconds);
        break;
    }
    case 42:
        *output = Print("%02ld/%02ld/%02ld ", d, m, y) + Clock_Text("%02ld", t.hours, t, false);
        break;
    // Codes without a case, 41 among them, end up here with the year as shortened above.
    default:
        *output = Print("%02ld/%02ld/%02ld", d, m, yv);
        break;
    }
    return 1;
}

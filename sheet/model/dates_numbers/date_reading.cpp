// Reading date and time text in the date format codes, and guessing the format of a column.

#include "sheet/model/dates_numbers/date_pattern.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace
{

// Longer texts are cut here without a message before they are read.
constexpr size_t READ_LIMIT = 90;

bool Is_Sep(char c)
{
    // Narrower than Is_Field_Separator: dots, colons and commas do not count for the layouts that
    // use this test.
    return c == ' ' || c == '-' || c == '/';
}

bool Is_Field_Separator(char c)
{
    // strchr also finds the terminator of its string, so without the first test the '\0' that
    // Reader::At gives past the end would count as a separator.
    return c != '\0' && std::strchr("/-:., ", c) != nullptr;
}

bool Is_Digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A numeric field. Strict: the whole field must be digits. Lenient: the digits at its start
// (none give 0), as atol would.
bool Field_Number(const std::string& field, bool strict, long* value)
{
    *value = 0;
    size_t i = 0;
    if (!strict)
        while (i < field.size() && field[i] == ' ')
            ++i;
    // At most nine digits are taken, which keeps the value within a long. A tenth digit makes a
    // strict read fail, since the field is then not used up, and is ignored in a lenient one.
    size_t first_digit = i;
    while (i < field.size() && Is_Digit(field[i]) && i - first_digit < 9)
        *value = *value * 10 + (field[i++] - '0');
    if (!strict)
        return true;
    return i > first_digit && i == field.size();
}

// What a layout found in the text, before any check of ranges. Date_Valid judges the date part
// later, and the time counts only when has_time is set.
struct Date_Fields
{
    long day = 0;
    long month = 0;
    long year = 0;
    bool year_written_zero = false; // the year field's text begins with '0'
    bool has_time = false;
    double hours = 0, minutes = 0, seconds = 0;
};

// Gives the layouts access by position. Positions past the end yield an empty string or '\0', so a
// layout can compute where its fields should be without checking the length first; in strict mode
// the empty field then fails as a number.
class Reader
{
public:
    Reader(const std::string& text, bool strict) : t_(text), strict_(strict) {}

    // The characters from pos up to (not including) the first of stop_chars, or the end.
    std::string Until(size_t pos, const char* stop_chars) const
    {
        if (pos >= t_.size())
            return {};
        size_t end = t_.find_first_of(stop_chars, pos);
        return t_.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    }
    std::string Sub(size_t pos, size_t length) const
    {
        return pos >= t_.size() ? std::string() : t_.substr(pos, length);
    }
    char At(size_t pos) const { return pos < t_.size() ? t_[pos] : '\0'; }
    size_t Size() const { return t_.size(); }
    const std::string& Text() const { return t_; }
    bool Strict() const { return strict_; }

    bool Number(const std::string& field, long* value) const { return Field_Number(field, strict_, value); }

    // A year field: the rest of the text up to a blank. Apart from code 42 a year of 0 counts
    // only when written with a leading '0'.
    bool Year(size_t pos, Date_Fields* f) const
    {
        std::string field = Until(pos, " ");
        // Tells a year written as "00" from an absent one, since both give the number 0.
        f->year_written_zero = !field.empty() && field[0] == '0';
        return Number(field, &f->year);
    }

    // One or two digits at pos: one when the next character is a Sep. Returns the length used.
    size_t Short_Field(size_t pos) const { return Is_Sep(At(pos + 1)) || !Is_Digit(At(pos + 1)) ? 1 : 2; }

private:
    std::string t_;
    bool strict_;
};

// Hours, minutes and seconds from "h:mm:ss" at the start of text; '-' also separates for the
// time-only codes. Returns false when strict reading fails.
bool Read_Clock(const std::string& text, bool strict, bool dash_too, Date_Fields* f)
{
    const char* separators = dash_too ? ":-" : ":";
    // Splits at the first and second separator. Hours alone pass only in lenient mode; hours and
    // minutes without seconds pass in both.
    size_t first = text.find_first_of(separators);
    std::string hours_text = text.substr(0, first);
    while (!hours_text.empty() && hours_text.front() == ' ')
        hours_text.erase(0, 1);
    long value = 0;
    if (!Field_Number(hours_text, strict, &value))
        return false;
    f->hours = static_cast<double>(value);
    f->has_time = true;
    if (first == std::string::npos)
        return !strict;
    size_t second = text.find_first_of(separators, first + 1);
    std::string minutes_text =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!Field_Number(minutes_text, strict, &value))
        return false;
    f->minutes = static_cast<double>(value);
    if (second == std::string::npos)
        return true;
    std::string seconds_text = text.substr(second + 1);
    // The seconds end at the first character that is neither digit nor dot, so "05.5 pm" gives
    // 5.5. What follows is not judged here.
    size_t tail = seconds_text.find_first_not_of("0123456789.");
    std::string number = seconds_text.substr(0, tail);
    bool out_of_range = false;
    double seconds = 0.0;
    // An empty number is not parsed. In strict mode that makes "10:45:" fail, as "1.2.3" does when
    // the parser stops short of the end; lenient reading accepts both.
    size_t used = number.empty() ? 0 : Parse_Double(number.c_str(), &seconds, &out_of_range);
    if (strict && (used == 0 || used != number.size()))
        return false;
    f->seconds = seconds;
    return true;
}

// The letter may stand anywhere in the text, and the one asked for must be given in lower case.
bool Has_Letter(const std::string& text, char lower)
{
    for (char c : text)
        if (std::tolower(static_cast<unsigned char>(c)) == lower)
            return true;
    return false;
}

// Applies am and pm to hours that came from a 12-hour clock.
void Apply_Meridiem(const std::string& text, Date_Fields* f, bool add_pm)
{
    // 7 with p becomes 19 and 12 with p stays 12; 12 with a becomes 0. Hours already above 12 are
    // left alone.
    if (add_pm && Has_Letter(text, 'p') && f->hours <= 11)
        f->hours += 12;
    if (f->hours == 12 && Has_Letter(text, 'a'))
        f->hours = 0;
}

bool Clock_In_Range(const Date_Fields& f, double hour_limit)
{
    // 60 seconds are allowed, minutes end at 59. The hour limit is the caller's, since some codes
    // accept 24 and others end at 12 or 23.
    return f.hours <= hour_limit && f.minutes <= 59 && f.seconds >= 0 && f.seconds <= 60;
}

int Days_In_Month(int month, long year)
{
    // The month must be 1 to 12, as it indexes the table, and the year must be complete: 1900 has
    // 28 days in February, 2000 has 29.
    static const int LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return LENGTH[month - 1];
}

// The layout of one format code; false when the text does not fit it.
bool Read_Layout(const Reader& r, int format, Date_Fields* f)
{
    // Each case works out where the fields lie and fills them in without checking day, month or
    // year ranges; Read_Date does that through Date_Valid. Codes that share a case differ in how
    // they are written, not in how they are read here. In lenient mode the separators are mostly
    // not checked, only stepped over.
    const Date_Settings* settings = Get_Date_Settings();
    const bool strict = r.Strict();
    switch (format)
    {
    case 1:
    case 2:
    {
        // In "5/3/98" the day takes one character, the month starts at 2 and also takes one, and
        // the year starts at 4.
        size_t day_length = r.Short_Field(0);
        if (strict && !Is_Sep(r.At(day_length)))
            return false;
        size_t month_pos = day_length + 1;
        size_t month_length = r.Short_Field(month_pos);
        if (strict && !Is_Sep(r.At(month_pos + month_length)))
            return false;
        return r.Number(r.Sub(0, day_length), &f->day) &&
               r.Number(r.Sub(month_pos, month_length), &f->month) && r.Year(month_pos + month_length + 1, f);
    }
    case 3:
    case 4:
    {
        // The day runs up to a separator, so "12.10.1998" gives day 12, the month at position 3
        // and the year at 6. The month is held to two characters, and in strict mode a separator
        // must follow it.
        std::string day = r.Until(0, "/-:., ");
        size_t month_pos = day.size() + 1;
        std::string month = r.Until(month_pos, "/-:., ").substr(0, 2);
        size_t year_pos = month_pos + month.size() + 1;
        if (strict && (!Is_Field_Separator(r.At(day.size())) || !Is_Field_Separator(r.At(year_pos - 1))))
            return false;
        return r.Number(day, &f->day) && r.Number(month, &f->month) && r.Year(year_pos, f);
    }
    case 5:
    case 6:
        // Fixed places without separators: "051098" is day 05, month 10, year 98.
        return r.Number(r.Sub(0, 2), &f->day) && r.Number(r.Sub(2, 2), &f->month) && r.Year(4, f);
    case 7:
    case 8:
        f->month = Find_Month_Abbreviation(r.Sub(2, 3).c_str(), strict);
        return r.Number(r.Sub(0, 2), &f->day) && f->month > 0 && r.Year(5, f);
    case 9:
    case 10:
    {
        // The abbreviation takes three characters, so in "5-Oct-98" the separators must be at 1
        // and 5 and the year starts at 6.
        size_t day_length = r.Short_Field(0);
        f->month = Find_Month_Abbreviation(r.Sub(day_length + 1, 3).c_str(), strict);
        if (strict && (!Is_Sep(r.At(day_length)) || !Is_Sep(r.At(day_length + 4))))
            return false;
        return r.Number(r.Sub(0, day_length), &f->day) && f->month > 0 && r.Year(day_length + 5, f);
    }
    case 11:
    case 12:
    {
        // Nothing separates day and month, so the second character decides: "5Oct98" has a
        // one-digit day, "15Oct98" a two-digit one.
        size_t day_length = Is_Digit(r.At(1)) ? 2 : 1;
        f->month = Find_Month_Abbreviation(r.Sub(day_length, 3).c_str(), strict);
        return r.Number(r.Sub(0, day_length), &f->day) && f->month > 0 && r.Year(day_length + 3, f);
    }
    case 13:
    case 14:
    {
        std::string day = r.Until(0, "/-:., ");
        f->month = Find_Month_Abbreviation(r.Sub(day.size() + 1, 3).c_str(), strict);
        size_t year_pos = day.size() + 5;
        if (strict && (!Is_Field_Separator(r.At(day.size())) || !Is_Field_Separator(r.At(year_pos - 1))))
            return false;
        return r.Number(day, &f->day) && f->month > 0 && r.Year(year_pos, f);
    }
    case 15:
    case 16:
    {
        std::string day = r.Until(0, "/-:., ");
        // The name ends at a separator, and the 2 in the year's position counts the two
        // separators: in "5 October 1998" the year starts at 1 + 7 + 2 = 10.
        std::string name = r.Until(day.size() + 1, "/-:., ").substr(0, 22);
        f->month = Find_Month_Name(name.c_str(), strict);
        return r.Number(day, &f->day) && f->month > 0 && r.Year(day.size() + name.size() + 2, f);
    }
    case 17:
    {
        // Eight characters mean a four-digit year, as in "19981005"; other lengths are read with
        // two, as in "981005".
        size_t year_length = r.Size() == 8 ? 4 : 2;
        f->year_written_zero = r.At(0) == '0';
        return r.Number(r.Sub(0, year_length), &f->year) && r.Number(r.Sub(year_length, 2), &f->month) &&
               r.Number(r.Until(year_length + 2, " "), &f->day);
    }
    case 18:
        f->year_written_zero = r.At(0) == '0';
        return r.Number(r.Sub(0, 4), &f->year) && r.Number(r.Sub(4, 2), &f->month) &&
               r.Number(r.Until(6, " "), &f->day);
    case 19:
    {
        size_t year_length = r.Short_Field(0);
        size_t month_pos = year_length + 1;
        size_t month_length = r.Short_Field(month_pos);
        if (strict && (!Is_Sep(r.At(year_length)) || !Is_Sep(r.At(month_pos + month_length))))
            return false;
        f->year_written_zero = r.At(0) == '0';
        return r.Number(r.Sub(0, year_length), &f->year) &&
               r.Number(r.Sub(month_pos, month_length), &f->month) &&
               r.Number(r.Until(month_pos + month_length + 1, " "), &f->day);
    }
    case 20:
    case 27:
    {
        // Takes up to four digits as the year and then steps over separators if they are there, so
        // "1998-10-05" and "19981005" give the same date.
        size_t pos = 0;
        while (pos < 4 && Is_Digit(r.At(pos)))
            ++pos;
        f->year_written_zero = r.At(0) == '0';
        if (!r.Number(r.Sub(0, pos), &f->year))
            return false;
        if (Is_Sep(r.At(pos)))
            ++pos;
        if (!r.Number(r.Sub(pos, 2), &f->month))
            return false;
        pos += 2;
        if (Is_Sep(r.At(pos)))
            ++pos;
        return r.Number(r.Until(pos, " "), &f->day);
    }
    case 21:
    case 22:
        return r.Number(r.Sub(0, 2), &f->month) && r.Number(r.Sub(2, 2), &f->day) && r.Year(4, f);
    case 23:
    case 24:
    {
        size_t month_length = r.Short_Field(0);
        size_t day_pos = month_length + 1;
        size_t day_length = r.Short_Field(day_pos);
        if (strict && (!Is_Sep(r.At(month_length)) || !Is_Sep(r.At(day_pos + day_length))))
            return false;
        return r.Number(r.Sub(0, month_length), &f->month) && r.Number(r.Sub(day_pos, day_length), &f->day) &&
               r.Year(day_pos + day_length + 1, f);
    }
    case 25:
    case 26:
    {
        f->month = Find_Month_Abbreviation(r.Sub(0, 3).c_str(), strict);
        // The month's abbreviation and one separator fill the first four places: in "Oct 5 1998"
        // the day is at 4 and the year at 6.
        size_t day_length = r.Short_Field(4);
        return f->month > 0 && r.Number(r.Sub(4, day_length), &f->day) && r.Year(4 + day_length + 1, f);
    }
    case 28:
    {
        // Strict reading wants the text to begin with a weekday name from the settings, in either
        // case. Whether that weekday fits the date is not checked.
        if (strict)
        {
            bool weekday = false;
            for (const std::string& name : settings->day_names)
                weekday = weekday ||
                          (!name.empty() && strncasecmp(r.Text().c_str(), name.c_str(), name.size()) == 0);
            if (!weekday)
                return false;
        }
        // In "Monday 5 of October 1998" the day follows the first blank, the month name follows "
        // of ", and the year starts one blank after the name.
        size_t blank = r.Text().find(' ');
        size_t of = r.Text().find(" of ");
        if (blank == std::string::npos || of == std::string::npos)
            return false;
        std::string name = r.Until(of + 4, " ");
        f->month = Find_Month_Name(name.c_str(), strict);
        f->year_written_zero = r.At(of + 5 + name.size()) == '0';
        return r.Number(r.Until(blank + 1, " "), &f->day) && f->month > 0 &&
               r.Number(r.Until(of + 5 + name.size(), " "), &f->year);
    }
    case 29:
    case 30:
    case 31:
    case 32:
        return false; // handled by the caller
    case 33:
    case 35:
    {
        size_t pos = r.Short_Field(0);
        if (!r.Number(r.Sub(0, pos), &f->day))
            return false;
        if (Is_Sep(r.At(pos)))
            ++pos;
        // The month may be letters or digits here. Anything but a letter gives 0, which sends the
        // reading to the numeric branch.
        f->month = std::isalpha(static_cast<unsigned char>(r.At(pos)))
                       ? Find_Month_Abbreviation(r.Sub(pos, 3).c_str(), strict)
                       : 0;
        if (f->month > 0)
        {
            pos += 3;
        }
        else
        {
            size_t month_length = r.Short_Field(pos);
            if (!r.Number(r.Sub(pos, month_length), &f->month))
                return false;
            pos += month_length;
        }
        if (Is_Sep(r.At(pos)))
            ++pos;
        if (!r.Year(pos, f))
            return false;
        // The time starts after the first blank behind the start of the year. Without one, strict
        // reading fails because these codes include a time.
        size_t blank = r.Text().find(' ', pos);
        if (blank == std::string::npos)
            return !strict;
        std::string clock = r.Text().substr(blank + 1);
        // Cuts off the am or pm mark before the clock is read: "7:15PM" and "7:15 pm" both leave
        // "7:15". The uncut text is kept for Apply_Meridiem.
        std::string digits = clock.substr(0, clock.find_first_of(" aApP"));
        if (!Read_Clock(digits, strict, false, f))
            return false;
        // Strict reading adds 12 for pm under code 35 only; under code 33 the hours stay as
        // written unless they are 12 with an a.
        Apply_Meridiem(clock, f, format == 35 || !strict);
        return !strict || Clock_In_Range(*f, 24);
    }
    case 34:
    {
        // The places are fixed, as in "1998-10-05 14:30:00", so the three separators are enough to
        // check the shape.
        if (strict && (r.At(4) != '-' || r.At(7) != '-' || r.At(10) != ' '))
            return false;
        f->year_written_zero = r.At(0) == '0';
        return r.Number(r.Sub(0, 4), &f->year) && r.Number(r.Sub(5, 2), &f->month) &&
               r.Number(r.Sub(8, 2), &f->day) && Read_Clock(r.Sub(11, std::string::npos), strict, false, f) &&
               (!strict || Clock_In_Range(*f, 24));
    }
    case 42:
    {
        size_t day_length = r.Short_Field(0);
        char first = r.At(day_length);
        size_t month_pos = day_length + 1;
        size_t month_length = r.Short_Field(month_pos);
        char second = r.At(month_pos + month_length);
        // This code wants '/' or '-' at both places in lenient mode too.
        if ((first != '/' && first != '-') || (second != '/' && second != '-'))
            return false;
        if (!r.Number(r.Sub(0, day_length), &f->day) ||
            !r.Number(r.Sub(month_pos, month_length), &f->month) ||
            !r.Year(month_pos + month_length + 1, f) || f->year == 0)
            return false;
        size_t blank = r.Text().find(' ');
        if (blank == std::string::npos)
            return !strict;
        return Read_Clock(r.Text().substr(blank + 1), strict, false, f) &&
               (!strict || Clock_In_Range(*f, 24));
    }
    default:
        return false;
    }
}

// Codes 36 to 38: a time of day (or of hours from day 0 for 38) as a date number.
bool Read_Time_Only(const std::string& text, int format, bool strict, double base_bound, double* result)
{
    // Without a separator the text can only be a number of days, which lenient mode accepts from 0
    // up to the bound of the date base: "0.75" is 18:00.
    if (text.find_first_of(":-") == std::string::npos)
    {
        if (strict)
            return false;
        bool out_of_range = false;
        double days = 0.0;
        if (Parse_Double(text.c_str(), &days, &out_of_range) == 0 || out_of_range || days < 0 ||
            days >= base_bound)
            return false;
        *result = days;
        return true;
    }
    if (strict)
    {
        // Strict screening before the clock is read: letters other than a, m and p are refused,
        // and those three pass only under code 37.
        for (char c : text)
        {
            char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
            bool meridiem = lower == 'a' || lower == 'm' || lower == 'p';
            if (letter && (!meridiem || format != 37))
                return false;
            if (std::strchr("%!~^&*()+,<>?;[]{}|@'", c) != nullptr)
                return false;
        }
    }
    Date_Fields f;
    // Code 37 pads the hours to two places, so a time may begin with a blank.
    const size_t start = text.find_first_not_of(' ');
    const std::string clock = start == std::string::npos ? std::string() : text.substr(start);
    std::string digits = clock.substr(0, clock.find_first_of(" aApP"));
    if (!Read_Clock(digits, strict, true, &f))
        return false;
    if (strict)
    {
        // What is left after the clock may be an am or pm mark under code 37; under 36 and 38
        // nothing may follow.
        std::string rest = clock.substr(digits.size());
        if (format != 37 && !rest.empty())
            return false;
        if (format == 37 && !rest.empty() && rest[0] != ' ' && rest[0] != 'a' && rest[0] != 'p' &&
            rest[0] != 'A' && rest[0] != 'P')
            return false;
    }
    // The limits hold for the hours as written, before am and pm.
    double hour_limit = format == 36 ? 23 : format == 37 ? 12 : 1e9;
    if (strict && !Clock_In_Range(f, hour_limit))
        return false;
    Apply_Meridiem(clock, &f, true);
    *result = (((f.seconds / 60.0 + f.minutes) / 60.0) + f.hours) / 24.0;
    return true;
}

// The generic reading of lenient mode: day, month and year around separators, or a plain number
// taken as the date number.
bool Read_Generic(const Reader& r, Date_Fields* f, double* plain_number)
{
    // The search starts at the second character, so a minus sign in front is not taken for a
    // separator.
    size_t sep = r.Text().find_first_of("/-:,\\ ", 1);
    if (sep == std::string::npos)
    {
        bool out_of_range = false;
        double value = 0.0;
        // Zero is refused along with negative numbers because the caller takes a plain_number
        // above 0 as the sign that a number was read.
        if (Parse_Double(r.Text().c_str(), &value, &out_of_range) == 0 || out_of_range || !(value > 0))
            return false;
        *plain_number = value;
        return true;
    }
    long value = 0;
    // Two characters from the start are the day and two after the separator the month, each read
    // up to its first non-digit: "5/3/98" gives 5 and 3. The caller checks the ranges.
    Field_Number(r.Sub(0, 2), false, &value);
    f->day = value;
    Field_Number(r.Sub(sep + 1, 2), false, &value);
    f->month = value;
    size_t year_sep = r.Text().find_first_of("/-:., ", sep + 1);
    if (year_sep == std::string::npos)
        return false;
    r.Year(year_sep + 1, f);
    return true;
}

bool Date_Valid(const Date_Fields& f)
{
    // An absent year also gives 0, so 0 counts only when the text showed a zero.
    if (f.year == 0 && !f.year_written_zero)
        return false;
    // The day is held to 31 whatever the month; a date the calendar lacks is left to Make_Date.
    // Years 100 to 1599 are refused.
    return f.day >= 1 && f.day <= 31 && f.month >= 1 && f.month <= 12 && f.year >= 0 && f.year <= 9999 &&
           !(f.year >= 100 && f.year < 1600);
}

// The time after the first blank for codes below 33 (lenient mode).
void Add_Trailing_Time(const std::string& text, Date_Fields* f)
{
    // The caller has made sure that the text holds a blank and a colon.
    size_t blank = text.find(' ');
    std::string clock = text.substr(blank + 1);
    long hours = 0;
    Field_Number(clock, false, &hours);
    // Hours above 24 leave the fields as they were, so the date is kept without a time.
    if (hours > 24)
        return;
    Date_Fields t;
    t.hours = static_cast<double>(hours);
    if (Has_Letter(clock, 'p') && t.hours < 12)
        t.hours += 12;
    if (t.hours == 12 && Has_Letter(clock, 'a'))
        t.hours = 0;
    size_t colon = clock.find(':');
    if (colon != std::string::npos)
    {
        long minutes = 0;
        Field_Number(clock.substr(colon + 1), false, &minutes);
        t.minutes = static_cast<double>(minutes);
        size_t second_colon = clock.find(':', colon + 1);
        // Seconds are read only behind a second colon, and a value above 60 counts as 0.
        if (minutes <= 60 && second_colon != std::string::npos)
        {
            long seconds = 0;
            Field_Number(clock.substr(second_colon + 1), false, &seconds);
            t.seconds = seconds >= 0 && seconds <= 60 ? static_cast<double>(seconds) : 0.0;
        }
    }
    f->has_time = true;
    f->hours = t.hours;
    f->minutes = t.minutes;
    f->seconds = t.seconds;
}

bool Weekday_Matches(const std::string& text, const std::string& name, bool strict)
{
    if (name.empty())
        return false;
    if (strict)
        return strcasecmp(text.c_str(), name.c_str()) == 0;
    // The first three letters decide in lenient mode, so "Mond" matches "Monday". Shorter texts
    // match nothing.
    return text.size() >= 3 && strncasecmp(text.c_str(), name.c_str(), 3) == 0;
}

} // namespace

int Find_Month_Name(const char* text, int strict);
int Find_Month_Abbreviation(const char* text, int strict);

namespace
{

int Find_Month_In(const char* text, const std::string* names, bool strict, size_t max_compare)
{
    if (text == nullptr)
        return 0;
    // A full match is looked for among all twelve names first, so that a mere beginning cannot win
    // over it. Strict mode ends here.
    for (int m = 0; m < 12; ++m)
        if (strcasecmp(text, names[m].c_str()) == 0)
            return m + 1;
    if (strict)
        return 0;
    int best = 0;
    size_t best_length = 0;
    const size_t text_length = std::strlen(text);
    for (int m = 0; m < 12; ++m)
    {
        // In lenient mode the first month whose beginning agrees over the compared length wins:
        // with English names "Ma" gives March, not May. Failing that, the longest common beginning
        // wins, so "Octxyz" gives October. A text that shares no first letter with a name gives 0.
        size_t compare = std::min({text_length, names[m].size(), max_compare});
        size_t common = 0;
        while (common < compare && std::tolower(static_cast<unsigned char>(text[common])) ==
                                       std::tolower(static_cast<unsigned char>(names[m][common])))
            ++common;
        // The test for at least one letter keeps an empty text from matching January.
        if (common > 0 && common == compare)
            return m + 1;
        if (common > best_length)
        {
            best_length = common;
            best = m + 1;
        }
    }
    return best;
}

} // namespace

int Find_Month_Name(const char* text, int strict)
{
    return Find_Month_In(text, Get_Date_Settings()->month_names, strict != 0, std::string::npos);
}

int Find_Month_Abbreviation(const char* text, int strict)
{
    return Find_Month_In(text, Get_Date_Settings()->month_abbreviations, strict != 0, 3);
}

int16_t Read_Date(const char* text, double* result, int base, int format, double default_value,
                  int strict_flag)
{
    if (text == nullptr || result == nullptr)
    {
        Show_Date_Message("NULL pointer in Write_Date.", 2);
        return 0;
    }
    *result = default_value;
    std::string copy(text, std::min(std::strlen(text), READ_LIMIT));
    // An empty text or one starting with '*' is a missing value: it counts as read and the result
    // stays at default_value. The result also keeps that default when the reading fails.
    if (copy.empty() || copy[0] == '*')
        return 1;
    const bool strict = strict_flag != 0;
    const double bound = base == 0 ? EXCEL_DATE_BOUND : ENGINE_DATE_BOUND;
    const Date_Settings* settings = Get_Date_Settings();
    // The base is shared state that Make_Date uses, and it stays set after this call.
    Set_Date_Base(base);

    if (format == 40)
    {
        double value = 0.0;
        if (!Read_Date_By_Pattern(copy.c_str(), settings->user_date_format, strict, &value))
            return 0;
        *result = value;
        return 1;
    }
    if (format >= 36 && format <= 38)
    {
        double value = 0.0;
        if (!Read_Time_Only(copy, format, strict, bound, &value))
            return 0;
        *result = value;
        return 1;
    }
    if (format == 39)
    {
        // Code 39 is a plain count of seconds, so 43200 gives 0.5. The strict test for '-' also
        // shuts out negative counts.
        if (strict && copy.find_first_of(":-/ ") != std::string::npos)
            return 0;
        bool out_of_range = false;
        double seconds = 0.0;
        size_t used = Parse_Double(copy.c_str(), &seconds, &out_of_range);
        if (used == 0 || out_of_range || (strict && used != copy.size()))
            return 0;
        *result = seconds / 86400.0;
        return 1;
    }
    if (format == 29)
    {
        // A weekday is stored as a date that falls on it: 1 January 1900 and 6 March 1600 are both
        // Mondays, so the first name gives a Monday in either base.
        for (int n = 1; n <= 7; ++n)
        {
            if (!Weekday_Matches(copy, settings->day_names[n - 1], strict))
                continue;
            *result = base == 0 ? Make_Date(n, 1, 1900) : Make_Date(n + 5, 3, 1600);
            return *result == DATE_MISSING_VALUE ? (*result = default_value, 0) : 1;
        }
        return 0;
    }

    Reader reader(copy, strict);
    Date_Fields f;
    bool read = false;
    // Code 29 has returned already, so this serves 30 to 32. A full date in a column of months or
    // years is tried first and keeps its own day.
    if (format >= 29 && format <= 32)
    {
        Date_Fields first;
        read = Read_Layout(reader, 1, &first) && Date_Valid(first);
        if (read)
            f = first;
    }
    if (!read && format == 30)
    {
        // The separator is optional: "Oct98" has its year at 3, "Oct-98" and "Oct,98" at 4.
        size_t pos = 3;
        if (Is_Sep(reader.At(pos)) || reader.At(pos) == ',')
            ++pos;
        f.month = Find_Month_Abbreviation(reader.Sub(0, 3).c_str(), strict);
        read = f.month > 0 && reader.Year(pos, &f);
        if (read)
        {
            // The full year is needed only for the length of February; f.year stays as written and
            // Make_Date receives it in that form.
            long full_year = f.year;
            if (full_year < 100)
                full_year += full_year < settings->years_in_2000s ? 2000 : 1900;
            int length = Days_In_Month(static_cast<int>(f.month), full_year);
            static const int TABLE_LENGTH[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // Option 0 gives the first day and 1 the middle from the fixed table, 31 / 2 = 15 or
            // 14 for February. Other values give the last day, which does depend on leap years.
            f.day = settings->day_for_month_year == 0   ? 1
                    : settings->day_for_month_year == 1 ? TABLE_LENGTH[f.month - 1] / 2
                                                        : length;
        }
    }
    else if (!read && (format == 31 || format == 32))
    {
        // A year by itself is stored as its 1 January.
        f.day = 1;
        f.month = 1;
        read = reader.Year(0, &f);
    }
    else if (!read && format != 41 && !(format >= 29 && format <= 32))
    {
        read = Read_Layout(reader, format, &f);
    }
    if (read && !Date_Valid(f))
        read = false;
    if (!read)
    {
        if (strict)
            return 0;
        // The fields are cleared so that parts found by the failed layout do not mix with the
        // generic reading.
        f = Date_Fields();
        double plain = 0.0;
        if (!Read_Generic(reader, &f, &plain))
            return 0;
        if (plain > 0)
        {
            // A plain number is taken as the date number itself, so it must lie below the bound of
            // the base.
            if (plain >= bound)
                return 0;
            *result = plain;
            return 1;
        }
        if (!Date_Valid(f))
            return 0;
    }
    // These codes hold no time. In "5/3/98 10:30" the year field ends at the blank and reads well,
    // so without this test strict mode would accept the text and lose the time.
    if (format < 33 && copy.find(':') != std::string::npos && copy.find(' ') != std::string::npos)
    {
        if (strict)
            return 0;
        Add_Trailing_Time(copy, &f);
    }
    Set_Date_Base(base);
    double date = Make_Date(static_cast<int>(f.day), static_cast<int>(f.month), static_cast<int>(f.year));
    // Make_Date answers with this value when the day, month and year form no date.
    if (date == DATE_MISSING_VALUE)
        return 0;
    if (f.has_time)
        date += (((f.seconds / 60.0 + f.minutes) / 60.0) + f.hours) / 24.0;
    *result = date;
    return 1;
}

namespace
{

// The format code that read most of the texts so far, and how many cells it read.
struct Date_Format_Search
{
    int best_code = 0;
    long best_read = 0;
};

// Tries the format codes on the texts: `texts` are the non-empty texts, each standing for
// `weights[k]` cells (null: one each). With a base of 0 a date before 1900 moves the rest of the
// search to the engine base; with `base_may_change` false the search gives up (false) instead,
// since a text that stands for several cells was read once, before the change.
bool Search_Date_Formats(const std::vector<const char*>& texts, const std::vector<long>* weights, int* base,
                         double missing_value, int preferred, int sample, int first_code, int last_code,
                         long non_empty, bool has_colon, bool base_may_change, Date_Format_Search* found)
{
    for (int code = first_code; code <= last_code; ++code)
    {
        // Codes 31 and 32 read a bare number such as 1998 as a year, so a sample is not tried with
        // them.
        if (sample && (code == 31 || code == 32))
            continue;
        long read = 0;
        for (std::size_t k = 0; k < texts.size(); ++k)
        {
            double value = missing_value;
            // The final 1 asks for strict reading: lenient reading would let nearly every code
            // accept the same texts and the counts would tell nothing.
            if (!Read_Date(texts[k], &value, *base, code, missing_value, 1))
                continue;
            read += weights ? (*weights)[k] : 1;
            // A negative number above missing_value is a real date before day 0 of this base. The
            // new base then holds for the remaining texts and codes; counts made before are kept.
            if (*base == 0 && value < 0 && value > missing_value)
            {
                if (!base_may_change)
                    return false;
                *base = 1; // a date before 1900: only the engine base holds it
            }
        }
        // On equal counts the earlier code stays, with two exceptions: the preferred code takes
        // over, and when colons were seen a later code replaces one below 33. If codes 1 and 3
        // both read 40 cells and 3 is preferred, 3 wins.
        bool replaces =
            read > found->best_read || (read == found->best_read && read > 0 &&
                                        (code == preferred || (has_colon && found->best_code < 33)));
        if (replaces)
        {
            found->best_code = code;
            found->best_read = read;
        }
        // Once a code has read all non-empty cells, later ones cannot read more. The search still
        // goes on to the preferred code, and past 32 when there are colons, because those can win
        // a tie.
        if (found->best_read == non_empty && code >= preferred && !(has_colon && code < 33))
            break;
    }
    return true;
}

// A column's dates repeat (a trial has a few hundred observation days in a million rows):
// each distinct text, in the order it first appears, and how many cells hold it. The texts are
// short: each is hashed (Date_Text_Hash) into an open table of the distinct texts, kept at most
// half full.
void Distinct_Texts(const std::vector<const char*>& texts, std::vector<const char*>* distinct,
                    std::vector<long>* counts)
{
    std::vector<uint32_t> hashes; // of each distinct text
    // The table holds indexes into distinct, with -1 for a free slot. Its size stays a power of
    // two, which the mask in slot_of relies on.
    std::vector<int32_t> table(1024, -1);
    // The slot that holds `text`, or the free one where it goes.
    const auto slot_of = [&](uint32_t hash, const char* text)
    {
        std::size_t at = hash & (table.size() - 1);
        // Comparing the hashes first saves most string comparisons. The loop ends because at least
        // half of the slots are free.
        while (table[at] >= 0 &&
               (hashes[table[at]] != hash || std::strcmp((*distinct)[table[at]], text) != 0))
            at = (at + 1) & (table.size() - 1);
        return at;
    };
    for (const char* text : texts)
    {
        const uint32_t hash = Date_Text_Hash(text, std::strlen(text));
        const std::size_t at = slot_of(hash, text);
        if (table[at] >= 0)
        {
            ++(*counts)[table[at]];
            continue;
        }
        table[at] = static_cast<int32_t>(distinct->size());
        // The pointer is stored, not the characters, so the texts must outlive the list.
        distinct->push_back(text);
        counts->push_back(1);
        hashes.push_back(hash);
        // The 513th distinct text makes 1026 > 1024, and the table grows to 2048. Slots depend on
        // the size, so the entries are placed again, using the stored hashes.
        if (distinct->size() * 2 > table.size())
        {
            table.assign(table.size() * 2, -1);
            for (std::size_t d = 0; d < distinct->size(); ++d)
                table[slot_of(hashes[d], (*distinct)[d])] = static_cast<int32_t>(d);
        }
    }
}

} // namespace

int Find_Date_Format(const Date_Text_Source& texts, int base, double missing_value, int preferred, int sample,
                     int accept_some, int times)
{
    // A sample looks at the first 100 rows at most. The result is a format code, or 0 when a
    // sample is not convincing.
    const long count = texts.Count();
    const long looked_at = sample ? std::min(count, 100L) : count;
    int first_code = 1;
    int last_code = 39;
    if (sample)
    {
        // A sample with preferred code 36 starts at 33 and so skips the codes without a time; 38
        // and 39 are tried only when times is set.
        first_code = preferred == 36 ? 33 : 1;
        last_code = times ? 39 : 37;
    }
    else if (times)
    {
        // A whole column of times is tried with codes 36 to 39 alone.
        first_code = 36;
    }
    bool has_colon = false;
    // Sized once: grown by doubling, a column of a million dates would pass 16 MB of fresh memory.
    std::vector<const char*> non_empty_texts;
    non_empty_texts.reserve(static_cast<std::size_t>(std::max(looked_at, 0L)));
    for (long row = 0; row < looked_at; ++row)
    {
        const char* text = texts.Text(row);
        // Empty cells and missing values say nothing about the format and would count as read
        // under any code.
        if (text == nullptr || text[0] == '\0' || text[0] == '*')
            continue;
        non_empty_texts.push_back(text);
        has_colon = has_colon || std::strchr(text, ':') != nullptr;
    }
    const long non_empty = static_cast<long>(non_empty_texts.size());
    std::vector<const char*> distinct;
    std::vector<long> counts;
    Distinct_Texts(non_empty_texts, &distinct, &counts);
    Date_Format_Search found;
    int searched_base = base;
    // The first pass reads each distinct text once and counts it for its cells. That equals
    // reading row by row only while the base stays the same, so the pass gives up when a date
    // would change it.
    if (!Search_Date_Formats(distinct, &counts, &searched_base, missing_value, preferred, sample, first_code,
                             last_code, non_empty, has_colon, false, &found))
    {
        // A date before 1900 changes the base part-way: read every cell in order.
        found = Date_Format_Search();
        searched_base = base;
        Search_Date_Formats(non_empty_texts, nullptr, &searched_base, missing_value, preferred, sample,
                            first_code, last_code, non_empty, has_colon, true, &found);
    }
    base = searched_base;
    const int best_code = found.best_code;
    const long best_read = found.best_read;
    int result = 0;
    if (!sample)
    {
        // For a whole column a code must have read more than two cells or as many as there are
        // rows, empty ones included; otherwise the preferred code is returned.
        result = best_read > 2 || best_read == count ? best_code : preferred;
    }
    else if ((best_read == non_empty && best_read >= 1) ||
             (non_empty >= 100 && best_read * 100 > non_empty * 95) || (accept_some && best_read >= 1))
    {
        // A sample convinces when all its non-empty texts were read, or at least 96 of a full 100:
        // 96 * 100 exceeds 100 * 95, 95 * 100 does not. With accept_some a single text is enough.
        result = best_code;
    }
    // The sign carries the base: code 3 comes back as 3 in base 0 and as -3 in the engine base, so
    // callers must take it off before using the code.
    return base != 0 ? -result : result;
}

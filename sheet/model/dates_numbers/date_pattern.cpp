/*
 * Writes and reads dates by a pattern in which '&' and a letter stand for a field and other
 * characters for themselves. Both directions walk the pattern from left to right: the writer
 * appends to a Pattern_Output that enforces the length limit, the reader moves a Text_Cursor along
 * the text and gathers fields, which it combines into a date number after the walk. Names, the
 * year threshold and the date base come from the shared date settings, so the same text can give
 * another number after those change.
 */
#include "sheet/model/dates_numbers/date_pattern.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace
{

class Pattern_Output
{
public:
    explicit Pattern_Output(std::string* out) : out_(out) { out_->clear(); }

    // A field of fixed width goes in whole or not at all.
    void Field(const std::string& text)
    {
        // With 88 characters written, a field "05" would reach 90 and is dropped, while a
        // one-character field after it still fits.
        if (out_->size() + text.size() <= DATE_PATTERN_OUTPUT_LIMIT)
            *out_ += text;
    }
    // Literal characters, names and numbers are cut at the limit.
    void Cut(const std::string& text)
    {
        for (char c : text)
            if (out_->size() < DATE_PATTERN_OUTPUT_LIMIT)
                *out_ += c;
    }

private:
    std::string* out_;
};

std::string Digits(long value, bool two_digits)
{
    char text[32];
    std::snprintf(text, sizeof text, two_digits ? "%02ld" : "%ld", value);
    return text;
}

std::string Four_Digits(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04ld", value);
    return text;
}

} // namespace

int16_t Write_Date_Pattern(std::string* out, int century, int year, int month, int day, int hour, int minute,
                           double seconds)
{
    const Date_Settings* settings = Get_Date_Settings();
    if (out == nullptr || !settings->has_user_date_format)
        return 0;
    return Write_Date_By_Pattern(out, settings->user_date_format, century, year, month, day, hour, minute,
                                 seconds);
}

int16_t Write_Date_By_Pattern(std::string* out, const std::string& pattern, int century, int year, int month,
                              int day, int hour, int minute, double seconds)
{
    if (out == nullptr)
        return 0;
    const Date_Settings* settings = Get_Date_Settings();
    const int threshold = settings->years_in_2000s;
    // Short century numbers count from 1600: 3 becomes 19 and 4 becomes 20.
    if (century < 16)
        century += 16;
    // With century 20, year 5 becomes 2005; a year above 99 is taken as it stands and the century
    // is ignored.
    const int full_year = year > 99 ? year : century * 100 + year;
    const bool seconds_valid = seconds >= 0.0 && seconds <= 60.0;
    const long whole_seconds = static_cast<long>(seconds);
    // A hair above the fraction so that 9.29 s is not cut to 28 hundredths by its binary form.
    const long hundredths = static_cast<long>(seconds * 100.0 - 100.0 * whole_seconds + 1e-7);

    Pattern_Output output(out);
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] != '&')
        {
            output.Cut(std::string(1, pattern[i]));
            continue;
        }
        // A single '&' at the very end has no code letter and writes nothing.
        if (i + 1 >= pattern.size())
            break;
        const char code = pattern[++i];
        switch (code)
        {
        case '&':
            output.Cut("&");
            break;
        case 'D':
        case 'd':
            output.Field(Digits(day, code == 'D'));
            break;
        case 'M':
        case 'm':
            output.Field(Digits(month, code == 'M'));
            break;
        case 'N':
            if (month >= 1 && month <= 12)
                output.Cut(settings->month_names[month - 1]);
            break;
        case 'n':
            if (month >= 1 && month <= 12)
                output.Cut(settings->month_abbreviations[month - 1]);
            break;
        case 'Y':
            if (year > 99)
            {
                output.Field(Four_Digits(year));
                break;
            }
            // A two-digit year takes its century from the threshold, not from the argument: with a
            // threshold of 30, 29 gives 2029 and 30 gives 1930. A &C or &c later in the pattern
            // writes this century.
            century = year < threshold ? 20 : 19;
            output.Field(Four_Digits(century * 100L + year));
            break;
        case 'y':
        {
            // The year is shortened only inside the hundred years that the threshold assigns to
            // two digits. With a threshold of 30, 2005 gives 05 and 1985 gives 85, but 1925 and
            // 2030 keep four digits because 25 and 30 would be read as other years.
            long short_year = full_year;
            if (full_year >= 2000 && full_year < 2000 + threshold)
                short_year -= 2000;
            else if (full_year >= 1900 + threshold && full_year < 2000)
                short_year -= 1900;
            output.Field(short_year < 100 ? Digits(short_year, true) : Four_Digits(short_year));
            break;
        }
        case 'C':
            output.Field(Four_Digits(century * 100L));
            break;
        case 'c':
            output.Field(Digits(century, true));
            break;
        case 'H':
        case 'h':
            output.Field(Digits(hour, code == 'H'));
            break;
        case 'O':
        case 'o':
            // Hour 13 becomes 1, while 12 stays 12 and midnight is written as 0.
            output.Field(Digits(hour > 12 ? hour - 12 : hour, code == 'O'));
            break;
        case 'A':
            output.Field(hour < 12 ? "AM" : "PM");
            break;
        case 'a':
            output.Field(hour < 12 ? "am" : "pm");
            break;
        case 'U':
        case 'u':
            output.Field(Digits(minute, code == 'U'));
            break;
        case 'S':
        case 's':
            // Seconds outside 0 to 60 leave out this field and the hundredths; the rest of the
            // pattern is still written.
            if (seconds_valid)
                output.Field(Digits(whole_seconds, code == 'S'));
            break;
        case 'T':
        case 't':
            if (seconds_valid)
                output.Field(Digits(hundredths, code == 'T'));
            break;
        case 'E':
        case 'e':
        {
            // The time since day 0 of the current date base, in seconds for E and in hours for e.
            // Day number 1 at 12:00 gives 129600.00 or 36.00.
            double date_number = Make_Date(day, month, full_year);
            double elapsed = ((date_number * 24.0 + hour) * 60.0 + minute) * 60.0 + seconds;
            if (code == 'e')
                elapsed /= 3600.0;
            output.Cut(Format_Double(elapsed, std::chars_format::fixed, 2));
            break;
        }
        case 'W':
        case 'w':
        {
            // W writes the weekday number and w its name, which is stored one place lower; a
            // number outside 1 to 7 writes no name.
            int weekday = Day_Of_Week(Make_Date(day, month, full_year));
            if (code == 'W')
                output.Field(Digits(weekday, false));
            else if (weekday >= 1 && weekday <= 7)
                output.Cut(settings->day_names[weekday - 1]);
            break;
        }
        default:
            break; // an unknown code writes nothing
        }
    }
    return 1;
}

namespace
{

// Moves forward through a null-terminated text. Each read stops at the terminator, so fields can
// be asked for after the text has run out; they then report failure.
class Text_Cursor
{
public:
    explicit Text_Cursor(const char* text) : p_(text) {}

    bool At_End() const { return *p_ == '\0'; }
    char Peek() const { return *p_; }
    void Skip()
    {
        if (*p_ != '\0')
            ++p_;
    }

    // Up to max_digits digits; false when there is none.
    bool Number(int max_digits, long* value)
    {
        *value = 0;
        // The digit limit is what separates fields written without a gap: "0512" read as two
        // fields of two digits gives 5 and 12. A failed read leaves 0 in the value, not what was
        // there before.
        int count = 0;
        while (count < max_digits && std::isdigit(static_cast<unsigned char>(*p_)))
        {
            *value = *value * 10 + (*p_ - '0');
            ++p_;
            ++count;
        }
        return count > 0;
    }

    std::string Letters(size_t max_letters)
    {
        std::string word;
        while (word.size() < max_letters && std::isalpha(static_cast<unsigned char>(*p_)))
            word += *p_++;
        return word;
    }

    bool Decimal(double* value)
    {
        bool out_of_range = false;
        // The first character is tested here so that a blank or a plus sign is refused before the
        // parser sees it.
        if (!std::isdigit(static_cast<unsigned char>(*p_)) && *p_ != '-' && *p_ != '.')
            return false;
        size_t used = Parse_Double(p_, value, &out_of_range);
        // The cursor moves past the parsed characters even when the number is out of range, so a
        // lenient read goes on behind them.
        p_ += used;
        return used > 0 && !out_of_range;
    }

private:
    const char* p_;
};

} // namespace

int16_t Read_Date_By_Pattern(const char* text, const std::string& pattern, bool strict, double* result)
{
    if (text == nullptr || result == nullptr)
        return 0;
    Text_Cursor cursor(text);
    // Day and month default to 1, so a pattern of month and year gives the first of the month. A
    // year or century of -1 means that the pattern had no such field.
    long day = 1, month = 1, year = -1, century = -1, hour = 0, minute = 0, seconds = 0, hundredths = 0;
    bool pm = false, am = false;
    bool has_elapsed = false;
    double elapsed_days = 0.0;
    bool has_day = false, has_month = false;

    for (size_t i = 0; i < pattern.size(); ++i)
    {
        char literal = pattern[i];
        // "&&" and a lone '&' at the end of the pattern fall through to the literal handling
        // below.
        if (literal == '&' && i + 1 < pattern.size() && pattern[i + 1] != '&')
        {
            const char code = pattern[++i];
            bool ok = true;
            switch (code)
            {
            case 'D':
            case 'd':
                ok = cursor.Number(2, &day);
                has_day = true;
                break;
            case 'M':
            case 'm':
                ok = cursor.Number(2, &month);
                has_month = true;
                break;
            case 'N':
                month = Find_Month_Name(cursor.Letters(22).c_str(), strict);
                ok = month > 0;
                has_month = true;
                break;
            case 'n':
                month = Find_Month_Abbreviation(cursor.Letters(3).c_str(), strict);
                ok = month > 0;
                has_month = true;
                break;
            case 'Y':
            case 'y':
                ok = cursor.Number(4, &year);
                break;
            case 'C':
                ok = cursor.Number(4, &century);
                // This field holds the century as a full year, so 1900 becomes 19.
                century /= 100;
                break;
            case 'c':
                ok = cursor.Number(2, &century);
                break;
            case 'H':
            case 'h':
            case 'O':
            case 'o':
                ok = cursor.Number(2, &hour);
                break;
            case 'A':
            case 'a':
            {
                std::string word = cursor.Letters(2);
                // The second letter must be m, so the word is am or pm in either case; otherwise
                // neither flag is set.
                ok = word.size() == 2 && (word[1] == 'm' || word[1] == 'M');
                pm = ok && (word[0] == 'p' || word[0] == 'P');
                am = ok && (word[0] == 'a' || word[0] == 'A');
                ok = ok && (pm || am);
                break;
            }
            case 'U':
            case 'u':
                ok = cursor.Number(2, &minute);
                break;
            case 'S':
            case 's':
                ok = cursor.Number(2, &seconds);
                break;
            case 'T':
            case 't':
                ok = cursor.Number(2, &hundredths);
                break;
            case 'E':
            case 'e':
            {
                double value = 0.0;
                ok = cursor.Decimal(&value);
                has_elapsed = true;
                elapsed_days = code == 'E' ? value / 86400.0 : value / 24.0;
                break;
            }
            // The weekday is passed over without being compared with the date.
            case 'W':
            {
                long ignored;
                ok = cursor.Number(1, &ignored);
                break;
            }
            case 'w':
                ok = !cursor.Letters(15).empty();
                break;
            default:
                break;
            }
            if (!ok && strict)
                return 0;
            // In lenient mode a field that could not be read does not end the reading; number
            // fields then hold 0.
            continue;
        }
        if (literal == '&')
            ++i; // "&&" stands for one '&'
        // A literal that is absent from the text leaves the cursor where it is, so the next
        // pattern item is tried on the same character.
        if (cursor.Peek() == literal)
            cursor.Skip();
        else if (strict)
            return 0;
    }
    if (strict && !cursor.At_End())
        return 0;
    // An elapsed time is the result by itself only when the pattern has no day, month or year.
    // Beside date fields it is read to get past it, and the date decides.
    if (has_elapsed && !has_day && !has_month && year < 0)
    {
        if (elapsed_days < 0.0)
            return 0;
        *result = elapsed_days;
        return 1;
    }
    // Without a year field no date can be formed, whatever else was read.
    if (year < 0)
        return 0;
    // Century 19 and year 85 give 1985. Without a century a two-digit year goes to Make_Date as it
    // is.
    if (century >= 16 && year < 100)
        year += century * 100;
    if (year >= 100 && year < 1600)
        return 0;
    // 7 pm becomes 19 and 12 am becomes 0, while 12 pm stays 12.
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    // Hour 24 is accepted and carries the result into the next day.
    if (hour > 24 || minute > 59 || seconds > 60)
        return 0;
    double date = Make_Date(static_cast<int>(day), static_cast<int>(month), static_cast<int>(year));
    if (date == DATE_MISSING_VALUE)
        return 0;
    // The time becomes a fraction of a day: 18:30 adds 18.5 / 24, about 0.7708.
    double clock_seconds = seconds + hundredths / 100.0;
    *result = date + (((clock_seconds / 60.0 + minute) / 60.0) + hour) / 24.0;
    return 1;
}

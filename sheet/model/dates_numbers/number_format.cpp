/*
 * Turns numbers into display text and reads text back into numbers with a chosen degree of
 * tolerance. Going out, Format_Number picks a writer by format code and, except for dates,
 * shortens the exponent afterwards. Coming in, Text_To_Number works on a copy: it repairs the
 * characters the mode allows, settles the decimal comma, parses, then judges what is left behind
 * the number. Two file-wide flags hold the decimal-comma setting and whether a comma has been met.
 * They outlive each call, so Set_Decimal_Comma has to run before the texts that depend on it.
 */
#include "sheet/model/dates_numbers/number_format.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/faults/math_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Text_To_Number looks at this many characters at most; anything beyond is dropped before parsing.
constexpr size_t WORK_LIMIT = 90;

int16_t g_decimal_comma = 0;
// 1 until a comma is met in decimal-comma mode, then 0 for all later texts until Set_Decimal_Comma
// runs again.
int16_t g_first_comma = 1;

// "1.5e+005" becomes "1.5e+5", "1e+000" becomes "1e+0": the sign stays, leading zeros of
// the exponent go.
void Tidy_Exponent(std::string* text)
{
    size_t e = text->find_first_of("eE");
    if (e == std::string::npos)
        return;
    size_t digits = e + 1;
    if (digits < text->size() && ((*text)[digits] == '+' || (*text)[digits] == '-'))
        ++digits;
    size_t first_nonzero = digits;
    // Stopping one short of the end keeps the last digit, so an all-zero exponent does not vanish.
    while (first_nonzero + 1 < text->size() && (*text)[first_nonzero] == '0')
        ++first_nonzero;
    text->erase(digits, first_nonzero - digits);
}

// Here decimals counts significant digits, and it is used only when it exceeds the digits before
// the point. With decimals 3, 12.345 has 2 such digits and gives "12.3", while 123456.7 has 6 and
// falls back to six significant digits, "123457". Zero also takes the fallback, which keeps it
// away from the logarithm.
std::string General_Text(double x, int decimals)
{
    double size = std::fabs(x);
    // Only a positive count of decimals can exceed the digits before the point.
    if (decimals > 0 && size > 1e-12 && size < 1e12)
    {
        long digits_before_point = static_cast<long>(Checked_Log10(size) + 1);
        if (std::labs(digits_before_point) < decimals)
            return Format_Double(x, std::chars_format::general, decimals);
    }
    return Format_Double(x, std::chars_format::general, 6);
}

std::string Fixed_Text(double x, int decimals)
{
    double size = std::fabs(x);
    if (size >= 1e40)
    {
        Show_Date_Message("Numerical overflow in fixed value string representation.", 1);
        return Format_Double(x, std::chars_format::general, 20);
    }
    // The limit shrinks as decimals grow, 1e35 for 5 decimals, so that the fixed form stays near
    // 40 significant digits. Unlike the case above, this switch to the general form gives no
    // message.
    if (decimals > 0 && size >= 1e40 / Checked_Pow(10.0, decimals))
        return Format_Double(x, std::chars_format::general, 20);
    return Format_Double(x, std::chars_format::fixed, decimals >= 0 ? decimals : 6);
}

bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

struct Mend_State
{
    bool unclean = false;
    int mends = 0;
};

// The mending of every mode but 0 and -548.
void Mend(std::string* work, int mode, Mend_State* state)
{
    std::string& w = *work;
    for (size_t i = 0; i < w.size(); ++i)
    {
        const char c = w[i];
        // Decides whether a separator can be the decimal point: in "3,5" no point follows and the
        // comma becomes one, in "1,234.5" it becomes a space.
        const bool point_follows = w.find('.', i + 1) != std::string::npos;
        char replacement = c;
        bool unclean = true;
        if (std::strchr("!\"#$%&'()/?[]", c) != nullptr)
        {
            replacement = ' ';
        }
        else if (c == 'O' || c == 'o')
        {
            replacement = '0';
        }
        else if (c == 'I' || c == 'i' || c == 'L' || c == 'l')
        {
            replacement = '1';
        }
        else if (mode != 2 && (c == 'S' || c == 's'))
        {
            replacement = '5';
        }
        else if (mode != 2 && (c == 'Z' || c == 'z'))
        {
            replacement = '2';
        }
        else if (mode != 2 && c == '@')
        {
            replacement = '0';
        }
        else if (mode != 2 && (c == ':' || c == ';' || c == '<' || c == '>'))
        {
            replacement = point_follows ? ' ' : '.';
        }
        else if (c == ',' && !g_decimal_comma)
        {
            replacement = point_follows ? ' ' : '.';
            unclean = point_follows; // a decimal comma is a mend but the text stays clean
        }
        else if (c == ',')
        {
            // The comma itself stays in the text for Text_To_Number to turn into a point. Only the
            // first one since Set_Decimal_Comma leaves the text clean.
            if (g_first_comma)
                g_first_comma = 0;
            else
                state->unclean = true;
            continue;
        }
        if (replacement == c && c != ',')
            continue;
        w[i] = replacement;
        state->mends += 1;
        state->unclean = state->unclean || unclean;
    }
}

// Mode 4: only the characters of a number stay.
void Keep_Number_Characters(std::string* work, Mend_State* state)
{
    std::string kept;
    bool point = false, plus = false, minus = false, exponent = false, digit = false;
    for (char c : *work)
    {
        if (Is_Digit(c))
        {
            kept += c;
            // An exponent letter counts only after a digit, so the letters of a leading word are
            // dropped.
            digit = true;
        }
        else if (c == '.' && !point)
        {
            kept += c;
            point = true;
        }
        else if (c == '+' && !plus)
        {
            kept += c;
            plus = true;
        }
        else if (c == '-' && !minus)
        {
            kept += c;
            minus = true;
        }
        else if ((c == 'D' || c == 'E' || c == 'd' || c == 'e') && digit && !exponent)
        {
            kept += 'e';
            exponent = true;
            plus = minus = false; // a sign may follow the exponent letter
            if (c != 'e')
                state->mends += 1;
        }
        else
        {
            state->unclean = true;
        }
    }
    *work = kept;
}

} // namespace

void Format_Number(std::string* out, double x, int format, int decimals, double missing_value)
{
    if (out == nullptr)
        return;
    // A NaN fails this comparison and is written by the chosen format instead of as "*".
    if (x <= missing_value)
    {
        out->assign(1, '*');
        return;
    }
    switch (format)
    {
    case DISPLAY_GENERAL:
        *out = General_Text(x, decimals);
        break;
    case DISPLAY_EXPONENT:
        *out = Format_Double(x, std::chars_format::scientific, decimals > 0 ? decimals : 6);
        break;
    case DISPLAY_FIXED:
        *out = Fixed_Text(x, decimals);
        break;
    case DISPLAY_DATE:
        // Returns without Tidy_Exponent, so that an "e" in a month name is not taken for an
        // exponent.
        Write_Date(out, x, Get_Date_Base(), Get_Date_Format());
        return;
    default:
        *out = Format_Double(x, std::chars_format::general, 6);
        break;
    }
    Tidy_Exponent(out);
}

int16_t Nearly_Equal(double a, double b)
{
    // Needed for equal infinities, whose difference is NaN and would fail the test below.
    if (a == b)
        return 1;
    // The floor of 1.0 makes the tolerance absolute for small numbers: 1e-15 and 2e-15 count as
    // equal. Above 1 it is relative, about 1.1e-8 at a million.
    double scale = std::max({std::fabs(a), std::fabs(b), 1.0});
    return std::fabs(a - b) / scale < 1.110223024625157e-14 ? 1 : 0;
}

// Besides being the result of a failed reading, default_value is the lowest number that can be
// returned: with a default of 0, "-5" gives 0 and is marked not clean. A null or empty text
// returns early and leaves both output flags untouched, so callers must set them beforehand.
double Text_To_Number(const char* text, double default_value, int mode, int16_t* not_clean, int16_t* mended)
{
    if (text == nullptr || text[0] == '\0')
        return default_value;
    std::string work(text, std::min(std::strlen(text), WORK_LIMIT));
    Mend_State state;
    const bool plain_mode = mode == 0 || mode == -548;
    if (!plain_mode)
    {
        Mend(&work, mode, &state);
    }
    else if (g_decimal_comma && work.find(',') != std::string::npos)
    {
        g_first_comma = 0;
        state.unclean = true;
    }
    if (mode == 4)
        Keep_Number_Characters(&work, &state);
    // In decimal-comma mode the first comma is the decimal separator.
    if (g_decimal_comma)
    {
        // Only the first comma is changed, and only when the text has no point. "3,5" reads as
        // 3.5, but in "1.234,5" the comma stays and parsing stops there.
        size_t comma = work.find(',');
        if (comma != std::string::npos && work.find('.') == std::string::npos)
            work[comma] = '.';
    }

    bool failed = false;
    bool out_of_range = false;
    double value = 0.0;
    size_t used = 0;
    if (plain_mode && !work.empty() && work[0] == '$')
    {
        used = Parse_Double(work.c_str() + 1, &value, &out_of_range);
        // The count excludes the "$", hence the added 1: the number must fill the whole rest, so
        // "$12%" fails.
        failed = used == 0 || used + 1 != work.size();
    }
    else
    {
        used = Parse_Double(work.c_str(), &value, &out_of_range);
        failed = used == 0;
        if (!failed && used < work.size())
        {
            // What follows the number decides by mode. Plain modes accept a single closing "%" and
            // do not divide, so "12%" gives 12 and counts as mended. Mode 1 wants a space and at
            // most one mend, mode 2 just a space. The other modes ignore the tail, apart from the
            // check for several points, which mode 4 skips.
            const char next = work[used];
            const bool several_points = std::count(work.begin(), work.end(), '.') > 1;
            if (mode != 4 && mode != -548 && several_points)
            {
                failed = true;
            }
            else if (plain_mode)
            {
                failed = !(next == '%' && used + 1 == work.size());
                if (!failed)
                    state.mends += 1;
            }
            else if (mode == 1)
            {
                failed = next != ' ' || state.mends > 1;
            }
            else if (mode == 2)
            {
                failed = next != ' ';
            }
        }
    }
    // A number too small for a double also lands here and gives the default, not the zero
    // Parse_Double stored.
    if (failed || out_of_range)
    {
        value = default_value;
        state.unclean = true;
    }
    if (value > TEXT_NUMBER_LIMIT)
    {
        value = TEXT_NUMBER_LIMIT;
        state.unclean = true;
    }
    // NaN needs its own test because it passes both comparisons unnoticed; the text "nan" can
    // produce it in the plain modes.
    if (value < default_value || std::isnan(value))
    {
        value = default_value;
        state.unclean = true;
    }
    if (not_clean != nullptr)
        *not_clean = state.unclean ? 1 : 0;
    if (mended != nullptr)
        *mended = state.mends > 0 ? 1 : 0;
    return value;
}

void Set_Decimal_Comma(int on)
{
    g_decimal_comma = on ? 1 : 0;
    // Switching the mode either way also forgets earlier commas, so Has_Read_Comma starts again at
    // 0.
    g_first_comma = 1;
}

int16_t Is_Decimal_Comma()
{
    return g_decimal_comma;
}

int16_t Has_Read_Comma()
{
    return g_first_comma ? 0 : 1;
}

void Note_Comma_Read()
{
    // Has the same effect as a comma met by Text_To_Number in decimal-comma mode: the next one
    // Mend sees there makes its text unclean.
    g_first_comma = 0;
}

void Comma_To_Point(char* text)
{
    if (text == nullptr)
        return;
    // Later commas stay: "1,234,5" becomes "1.234,5".
    char* comma = std::strchr(text, ',');
    if (comma != nullptr)
        *comma = '.';
}

void Remove_Commas(char* text)
{
    if (text == nullptr)
        return;
    // Compacts in place; the write position never passes the read position, so no character is
    // lost before it is copied.
    char* to = text;
    for (const char* from = text; *from != '\0'; ++from)
        if (*from != ',')
            *to++ = *from;
    *to = '\0';
}

void Replace_Char(char* text, char old_char, char new_char)
{
    if (text == nullptr || old_char == new_char)
        return;
    for (char* p = text; *p != '\0'; ++p)
        if (*p == old_char)
            *p = new_char;
}

#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace
{

constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value as m / 10^k with the fewest decimals k, when there is such a decimal of at most 15
// digits that reads back as the value (as the numbers of data files are): m and 10^k are exact
// doubles, so the division is the one a correct reader makes of that text. Below 10^15 there is
// at most one such m for each k, so the first k found gives the shortest text. False otherwise.
bool Short_Decimal(double magnitude, uint64_t* digits, int* decimals)
{
    for (int k = 0; k <= 15; ++k)
    {
        const double scaled = magnitude * POWERS_OF_TEN[k];
        if (scaled >= 1e15)
            return false;
        const double m = std::nearbyint(scaled);
        if (m / POWERS_OF_TEN[k] == magnitude)
        {
            // A rounding of the product may have missed the shorter text: a trailing zero says so.
            const auto integer = static_cast<uint64_t>(m);
            if (k > 0 && integer % 10 == 0)
                return false;
            *digits = integer;
            *decimals = k;
            return true;
        }
    }
    return false;
}

} // namespace

char* General_From_Short_Decimal(char* out, double value, int precision)
{
    const double magnitude = std::fabs(value);
    uint64_t m = 0;
    int k = 0;
    if (!(magnitude >= 1e-4) || !Short_Decimal(magnitude, &m, &k) || m == 0)
        return nullptr;
    char digits[20];
    int count = 0;
    for (uint64_t rest = m; rest > 0; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    std::reverse(digits, digits + count);
    // value = 0.d1d2..dn x 10^(count - k); the printf exponent is one less.
    const int exponent = count - k - 1;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (count > precision)
        return nullptr;
    char* o = out;
    if (value < 0)
        *o++ = '-';
    if (exponent >= precision)
    {
        *o++ = digits[0];
        if (count > 1)
        {
            *o++ = '.';
            for (int i = 1; i < count; ++i)
                *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = '+';
        if (exponent < 10)
            *o++ = '0';
        return std::to_chars(o, o + 4, exponent).ptr;
    }
    if (exponent < 0)
    {
        *o++ = '0';
        *o++ = '.';
        for (int i = -1; i > exponent; --i)
            *o++ = '0';
        for (int i = 0; i < count; ++i)
            *o++ = digits[i];
        return o;
    }
    for (int i = 0; i <= exponent; ++i)
        *o++ = i < count ? digits[i] : '0';
    if (count > exponent + 1)
    {
        *o++ = '.';
        for (int i = exponent + 1; i < count; ++i)
            *o++ = digits[i];
    }
    return o;
}

std::string Format_Double(double value, std::chars_format form, int precision)
{
    if (precision < 0)
        precision = 6;
    // The general form at a usual precision is what every number cell shows: a number of a
    // few decimals is written straight from its digits.
    if (form == std::chars_format::general && precision >= 1 && precision <= 15)
    {
        char text[40];
        if (char* end = General_From_Short_Decimal(text, value, precision))
            return std::string(text, static_cast<size_t>(end - text));
    }
    // Most numbers fit a small buffer: the text is then made once, at its length.
    char small[64];
    if (auto [end, error] = std::to_chars(small, small + sizeof small, value, form, precision);
        error == std::errc())
        return std::string(small, end);
    std::string text(64 + static_cast<size_t>(precision), '\0');
    for (;;)
    {
        auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, form, precision);
        if (error == std::errc())
        {
            text.resize(static_cast<size_t>(end - text.data()));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

size_t Parse_Double(const char* text, double* value, bool* out_of_range)
{
    *value = 0.0;
    *out_of_range = false;
    const char* start = text;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes neither a '+' nor white space; the sign was handled above.
    if (*p == '+' || *p == '-')
        return 0;
    const char* end = p + std::strlen(p);
    double parsed = 0.0;
    auto [stop, error] = std::from_chars(p, end, parsed, std::chars_format::general);
    if (stop == p)
        return 0;
    if (error == std::errc::result_out_of_range)
    {
        *out_of_range = true;
        // Like strtod: a huge value gives infinity, a tiny one zero.
        size_t mantissa_end = std::strcspn(p, "eE");
        bool tiny = mantissa_end < static_cast<size_t>(stop - p) && p[mantissa_end + 1] == '-';
        parsed = tiny ? 0.0 : HUGE_VAL;
    }
    *value = negative ? -parsed : parsed;
    return static_cast<size_t>(stop - start);
}

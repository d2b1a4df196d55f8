#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <system_error>

std::string Format_Double(double value, std::chars_format form, int precision)
{
    if (precision < 0)
        precision = 6;
    // Most numbers fit a small buffer: the text is then made once, at its length.
    char small[64];
    if (auto [end, error] = std::to_chars(small, small + sizeof small, value, form, precision); error == std::errc())
        return std::string(small, end);
    std::string text(64 + static_cast<size_t>(precision), '\0');
    for (;;) {
        auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, form, precision);
        if (error == std::errc()) {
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
    if (*p == '+' || *p == '-') {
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
    if (error == std::errc::result_out_of_range) {
        *out_of_range = true;
        // Like strtod: a huge value gives infinity, a tiny one zero.
        size_t mantissa_end = std::strcspn(p, "eE");
        bool tiny = mantissa_end < static_cast<size_t>(stop - p) && p[mantissa_end + 1] == '-';
        parsed = tiny ? 0.0 : HUGE_VAL;
    }
    *value = negative ? -parsed : parsed;
    return static_cast<size_t>(stop - start);
}

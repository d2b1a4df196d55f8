/*
 * Turns cell texts, file paths, numbers and a date pattern into pieces of engine text. The two
 * text conversions share one walk, Quote, and differ only in the rule they pass to it. Output goes
 * into storage the caller owns, and no state is kept between calls; the date picture reads its
 * pattern from the spreadsheet options each time it is asked for.
 */
#include "sheet/files/engine_text/engine_literals.h"

#include "sheet/model/dates_numbers/locale_free_numbers.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <cstdio>
#include <cstring>

namespace
{

// The bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
int32_t Character_Bytes(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    // A lead of 0xF8 or above fails the first test and ends here as a stray byte, so the walk
    // moves on by one.
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

enum class Quote_Rule
{
    ENGINE_TEXT,
    TITLE,
};

int32_t Quote(char* dest, const char* text, int32_t max, Quote_Rule rule)
{
    if (!dest)
        return 0;
    if (!text)
    {
        dest[0] = '\0';
        return 0;
    }
    // Doubling in place would overwrite characters not yet read, so the text is left as it is and
    // only its length is returned.
    if (dest == text)
        return static_cast<int32_t>(std::strlen(text));
    int32_t out = 0;
    for (int32_t in = 0; in < max && text[in] != '\0' && out < max;)
    {
        const auto c = static_cast<unsigned char>(text[in]);
        if (c < 32)
        {
            if (rule == Quote_Rule::ENGINE_TEXT)
                dest[out++] = ' ';
            ++in;
            continue;
        }
        const bool doubled = rule == Quote_Rule::ENGINE_TEXT
                                 ? (c == '"' || c == '\'' || c == '\\' || c == '`')
                                 : (c == '\'' || c == '`');
        // Room is checked only at the loop head, so a pair that starts at out = max - 1 ends one
        // past max. With max 4, the text abc' gives 5 characters plus the NUL, which is why dest
        // needs max + 2 bytes.
        if (doubled)
        {
            dest[out++] = static_cast<char>(c);
            dest[out++] = static_cast<char>(c);
            ++in;
            continue;
        }
        const int32_t bytes = Character_Bytes(c);
        if (in + bytes > max || out + bytes > max)
            break;
        int32_t k = 0;
        // The NUL test keeps a sequence that is cut short at the end of the text from being read
        // past that end.
        while (k < bytes && text[in + k] != '\0')
            dest[out++] = text[in + k++];
        in += k;
    }
    dest[out] = '\0';
    return out;
}

} // namespace

int32_t Quote_Engine_Text(char* dest, const char* text, int32_t max)
{
    return Quote(dest, text, max, Quote_Rule::ENGINE_TEXT);
}

int32_t Quote_Title_Text(char* dest, const char* text, int32_t max)
{
    return Quote(dest, text, max, Quote_Rule::TITLE);
}

const char* Quote_Engine_Path(char* path, char* dest, int32_t max)
{
    if (!path)
        return "Null File pointer";
    // The source is read from a copy because doubled quotes make an in-place result run ahead of
    // the reading position.
    constexpr int32_t PATH_CHARACTERS = 256;
    char copy[PATH_CHARACTERS + 1];
    std::snprintf(copy, sizeof copy, "%s", path);
    char* out_text = dest && dest != path ? dest : path;
    int32_t out = 0;
    for (int32_t in = 0; copy[in] != '\0' && out < max; ++in)
    {
        const char c = copy[in];
        if (c == '\\')
            out_text[out++] = '/';
        else if (c == '\'' || c == '`')
        {
            out_text[out++] = c;
            out_text[out++] = c;
        }
        else
            out_text[out++] = c;
    }
    out_text[out] = '\0';
    return out_text;
}

int32_t Format_Engine_Number(char* dest, double value, double missing)
{
    std::string text;
    // The negated test also catches NaN, which compares false with everything, and writes it as
    // missing.
    if (!(value > missing))
        text = "* ";
    else if (value > 9.99999e307)
        text = "9.99999E+307 ";
    else if (value > 1e9 || value < -1e9)
        text = Format_Double(value, std::chars_format::scientific, 15) + ' ';
    else
        text = Format_Double(value, std::chars_format::general, 15) + ' ';
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}

void Write_Date_Representation(std::string* dest)
{
    dest->clear();
    const char* pattern = Get_Spreadsheet_Options()->user_date_format;
    if (pattern[0] == '\0')
        return;
    std::string picture;
    bool added = false;
    for (const char* p = pattern; *p != '\0'; ++p)
    {
        const char c = *p;
        if (c == ' ' || c == '/' || c == '-' || c == ',')
        {
            picture += c;
            continue;
        }
        // A letter without a leading '&' and a lone '&' at the end add nothing. "&d-&n-&y" gives
        // d-mmm-yy, while a pattern of separators alone leaves added false and ends as DREP=*.
        if (c != '&' || p[1] == '\0')
            continue;
        const char* code = nullptr;
        switch (*++p)
        {
        case 'D':
            code = "dd";
            break;
        case 'd':
            code = "d";
            break;
        case 'M':
            code = "mm";
            break;
        case 'm':
            code = "m";
            break;
        case 'N':
            code = "mmmm";
            break;
        case 'n':
            code = "mmm";
            break;
        case 'W':
            code = "weekday";
            break;
        case 'w':
            code = "wday";
            break;
        case 'Y':
            code = "yyyy";
            break;
        case 'y':
            code = "yy";
            break;
        case 'E':
            code = "minutes";
            break;
        case 'e':
            code = "hours";
            break;
        case 'H':
            code = "m";
            break;
        default:
            break;
        }
        if (code)
        {
            picture += code;
            added = true;
        }
    }
    *dest = added ? "; DREP='" + picture + "'" : std::string("; DREP=*");
}

// Type markers in imported column headings: "!" factor, "#" variate, "$" text, ":D" date,
// ":T" time, ":" and a digit the number of decimals.

#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"

#include <cstring>

namespace
{

// Takes out the first match alone and closes the gap within the buffer. The answer is 1 when
// something was removed, 0 for a null or empty name or no match.
int Strip_First(char* name, const char* marker)
{
    if (!name || !name[0])
        return 0;
    char* found = std::strstr(name, marker);
    if (!found)
        return 0;
    const std::size_t length = std::strlen(marker);
    // The two ranges overlap, so memmove is needed; the extra byte carries the end of the string
    // along.
    std::memmove(found, found + length, std::strlen(found + length) + 1);
    return 1;
}

bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int Strip_Factor_Marker(char* name)
{
    return Strip_First(name, "!");
}

int Strip_Variate_Marker(char* name)
{
    return Strip_First(name, "#");
}

int Strip_Text_Marker(char* name)
{
    return Strip_First(name, "$");
}

int Strip_Date_Marker(char* name)
{
    // The capital form is tried when the small one is absent, so one call removes one marker at
    // most.
    return Strip_First(name, ":d") || Strip_First(name, ":D") ? 1 : 0;
}

int Strip_Time_Marker(char* name)
{
    return Strip_First(name, ":t") || Strip_First(name, ":T") ? 1 : 0;
}

void Apply_Decimals_Marker(Column* column, const char* name)
{
    if (!column || !name || Is_Text_Column_Type(column->column_type))
        return;
    // Colons without a digit after them are passed over: "Dose:T:2" gives 2 decimals. One digit is
    // read, so ":12" gives 1.
    for (const char* colon = std::strchr(name, ':'); colon; colon = std::strchr(colon + 1, ':'))
    {
        if (!Is_Digit(colon[1]))
            continue;
        // A text format stays as it is, though the decimals are still set.
        if (column->format != FORMAT_TEXT)
            column->format = FORMAT_FIXED;
        column->decimals = colon[1] - '0';
        return;
    }
}

// Rewrites the name in place, which works because the output never gets ahead of the input.
// "Yield#:2" becomes "Yield", while "a:b" has no known marker after its colon and becomes "a_b".
void Strip_Type_Markers(char* name)
{
    if (!name)
        return;
    char* out = name;
    for (const char* in = name; *in; ++in)
    {
        const char c = *in;
        if (c == '!' || c == '#' || c == '$')
            continue;
        if (c == ':')
        {
            // The end of the string has to be ruled out first: strchr would find it in the list,
            // and the loop would then step past the end.
            const char next = in[1];
            if ((next && std::strchr("DdTtEe", next)) || Is_Digit(next))
            {
                ++in;
                continue;
            }
            *out++ = '_';
            continue;
        }
        *out++ = c;
    }
    *out = '\0';
}

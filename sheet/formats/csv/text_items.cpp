#include "sheet/formats/csv/text_items.h"

#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <cctype>
#include <cstring>

Text_Splitter::Text_Splitter(const char* separators, bool quotes) : m_quotes(quotes), m_blank_first(separators[0] == ' ')
{
    for (const char* s = separators; *s; ++s)
        m_separator[static_cast<unsigned char>(*s)] = true;
    m_separator[static_cast<unsigned char>('\n')] = true;
}

const char* Text_Splitter::Closing_Quote(const char* p, const char* e, char q, bool* folded) const
{
    // Between blanks as separators a backslash before a quote always escapes it, as R reads it.
    const bool blank_separated = m_separator[static_cast<unsigned char>(' ')];
    while (p < e)
    {
        const void* found = std::memchr(p, q, static_cast<std::size_t>(e - p));
        if (!found)
            return e;
        const char* at = static_cast<const char*>(found);
        const auto ends_item = [&](const char* after) {
            return after >= e || *after == '\r' || m_separator[static_cast<unsigned char>(*after)];
        };
        // A backslash before the quote escapes it (R's write.table), unless the quote ends the
        // item ("C:\"). Before a doubled quote it is an escape only when the second quote ends
        // the item ("ends with \""); otherwise it is a backslash and the quotes are doubled.
        if (at > p && at[-1] == '\\')
        {
            if (at + 1 < e && at[1] == q)
            {
                if (ends_item(at + 2))
                {
                    *folded = true;
                    return at + 1;
                }
            }
            else if (blank_separated || !ends_item(at + 1))
            {
                *folded = true;
                p = at + 1;
                continue;
            }
        }
        if (at + 1 < e && at[1] == q)
        {
            *folded = true;
            p = at + 2;
            continue;
        }
        return at;
    }
    return e;
}

bool Text_Splitter::Next(const char** position, const char* e, Text_Item* item) const
{
    const char* p = *position;
    while (p < e && (*p == ' ' || (m_blank_first && m_separator[static_cast<unsigned char>(*p)])))
        ++p;
    if (p >= e)
    {
        *position = p;
        return false;
    }
    item->quoted = false;
    item->doubled = false;
    item->quote_char = (*p == '"' || *p == '\'') ? *p : 0;
    if (m_quotes && item->quote_char)
    {
        const char q = *p++;
        item->begin = p;
        p = Closing_Quote(p, e, q, &item->doubled);
        item->end = p;
        item->quoted = true;
        if (p < e)
            ++p;
        while (p < e && !m_separator[static_cast<unsigned char>(*p)])
            ++p;
    }
    else
    {
        item->begin = p;
        while (p < e && !m_separator[static_cast<unsigned char>(*p)])
            ++p;
        const char* last = p;
        while (last > item->begin && (last[-1] == ' ' || last[-1] == '\r'))
            --last;
        item->end = last;
    }
    if (p < e)
        ++p;
    *position = p;
    return true;
}

const char* Text_Splitter::Record_End(const char* p, const char* end) const
{
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* line_end = found ? static_cast<const char*>(found) : end;
    if (!m_quotes || !std::memchr(p, '"', static_cast<std::size_t>(line_end - p)))
        return line_end;
    // A double quote on the line: walk its items, a double-quoted one to its closing quote
    // wherever that lies.
    bool folded = false;
    while (p < end)
    {
        while (p < end && *p != '\n' &&
               (*p == ' ' || (m_blank_first && m_separator[static_cast<unsigned char>(*p)])))
            ++p;
        if (p < end && *p == '"')
        {
            p = Closing_Quote(p + 1, end, '"', &folded);
            if (p < end)
                ++p;
        }
        while (p < end && !m_separator[static_cast<unsigned char>(*p)])
            ++p;
        if (p >= end || *p == '\n')
            return p;
        ++p;
    }
    return end;
}

std::string Item_Text(const Text_Item& item)
{
    std::string text(item.begin, item.end);
    if (!item.doubled)
        return text;
    const char q = item.quote_char;
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == q && i + 1 < text.size() && text[i + 1] == q)
        {
            folded += q;
            ++i;
            continue;
        }
        // An escaped quote: the backslash goes, unless a doubled quote follows inside the text.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == q &&
            !(i + 2 < text.size() && text[i + 2] == q))
            continue;
        folded += text[i];
    }
    return folded;
}

namespace
{

constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

std::size_t Read_Item_Number(const char* begin, const char* end, double* value)
{
    // The fast path: [sign] digits [. digits], at most 15 digits, no exponent. The digits make an
    // exact integer and the power of ten is exact, so one division rounds correctly.
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    const char* start = p;
    while (p < end && *p >= '0' && *p <= '9')
    {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        ++digits;
    }
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && *p >= '0' && *p <= '9')
        {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
            ++digits;
            ++decimals;
        }
    }
    const bool has_digits = digits > 0;
    const bool exponent = p < end && (*p == 'e' || *p == 'E');
    if (has_digits && !exponent && digits <= 15 && p > start)
    {
        const double magnitude = static_cast<double>(mantissa) / POWERS_OF_TEN[decimals];
        *value = negative ? -magnitude : magnitude;
        return static_cast<std::size_t>(p - begin);
    }
    // Without a digit only a word could follow (inf, nan, infinity), and words are texts here:
    // no need to copy the item for the general reader to say so.
    if (!has_digits)
        return 0;
    // The general path through the C-locale reader, on a NUL-terminated copy.
    char buffer[400];
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(end - begin), sizeof buffer - 1);
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    if (std::isspace(static_cast<unsigned char>(buffer[0])))
        return 0;
    bool out_of_range = false;
    double read = 0;
    const std::size_t used = Parse_Double(buffer, &read, &out_of_range);
    if (used == 0)
        return 0;
    // Words such as inf and nan are texts in a data file, not numbers.
    for (std::size_t i = 0; i < used; ++i)
        if (std::isalpha(static_cast<unsigned char>(buffer[i])) && buffer[i] != 'e' && buffer[i] != 'E')
            return 0;
    *value = read;
    return used;
}

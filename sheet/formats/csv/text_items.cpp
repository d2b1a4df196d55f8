#include "sheet/formats/csv/text_items.h"

#include "sheet/model/dates_numbers/locale_free_numbers.h"

#include <cctype>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Text_Splitter::Text_Splitter(const char* separators, bool quotes, bool apostrophes)
    : m_quotes(quotes), m_blank_first(separators[0] == ' '), m_apostrophes(apostrophes)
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
        const auto ends_item = [&](const char* after)
        { return after >= e || *after == '\r' || m_separator[static_cast<unsigned char>(*after)]; };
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

namespace
{

// The first line end or double quote in [p, end), or end: one pass over the bytes, sixteen at a
// time, where memchr would take two.
const char* Line_End_Or_Quote(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed), _mm_cmpeq_epi8(bytes, quote)));
        if (found)
            return p + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (p < end && *p != '\n' && *p != '"')
        ++p;
    return p;
}

} // namespace

const char* Text_Splitter::Record_End(const char* p, const char* end) const
{
    if (!m_quotes)
    {
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        return found ? static_cast<const char*>(found) : end;
    }
    if (m_separator[static_cast<unsigned char>('"')])
        return Record_End_By_Items(p, end);
    // Only a double quote that opens an item can carry the record past a line end: the bytes are
    // searched for the next line end or quote, and a quote that opens an item is followed to its
    // closing quote wherever that lies; the text between them is not walked item by item.
    const char* record = p;
    bool folded = false;
    for (;;)
    {
        const char* at = Line_End_Or_Quote(p, end);
        if (at >= end || *at == '\n')
            return at;
        if (!Opens_Item(record, at))
        {
            p = at + 1;
            continue;
        }
        p = Closing_Quote(at + 1, end, '"', &folded);
        if (p >= end)
            return end;
        ++p;
    }
}

bool Text_Splitter::Opens_Item(const char* record, const char* at) const
{
    // Next skips blanks (and, with a blank first, separators) before an item, after the one
    // separator that ended the item before it. So a quote opens an item when what comes before
    // it, past such blanks, is the record's start or a separator, or when the first of those
    // blanks is itself a separator that ended the item before.
    const auto skipped = [&](char c)
    { return c == ' ' || (m_blank_first && m_separator[static_cast<unsigned char>(c)]); };
    const char* j = at;
    while (j > record && skipped(j[-1]))
        --j;
    if (j == record || m_separator[static_cast<unsigned char>(j[-1])])
        return true;
    return j < at && m_separator[static_cast<unsigned char>(*j)];
}

const char* Text_Splitter::Record_End_By_Items(const char* p, const char* end) const
{
    // Walks the record's items, a double-quoted one to its closing quote wherever that lies.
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

Plain_Items::Plain_Items(const Text_Splitter& splitter)
{
    m_usable = !splitter.Blank_First() && !splitter.Is_Separator(' ');
    for (int c = 1; c < 256; ++c)
    {
        const char byte = static_cast<char>(c);
        const bool separator = splitter.Is_Separator(byte);
        if (separator && byte != '\n' && (std::isalnum(c) || byte == '+' || byte == '-' || byte == '.'))
            m_usable = false;
        m_inside[c] = !separator && c >= 32 && byte != ' ' && byte != '"' && byte != '\'';
        m_stop[c] = byte == '\n'   ? Byte::line_feed
                    : separator    ? Byte::separator
                    : byte == '\r' ? Byte::carriage_return
                                   : Byte::other;
    }
    m_stop[0] = Byte::nul;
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

std::size_t Read_Item_Number_In_General(const char* begin, const char* end, double* value)
{
    // The general path through the C-locale reader, on a NUL-terminated copy.
    char buffer[400];
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(end - begin), sizeof buffer - 1);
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

#pragma once

// The items of one record of delimited text: a separator set, blanks before an item skipped,
// quoted items (double quote or, unless the caller says otherwise, apostrophe; a doubled quote
// character standing for one, and a backslash before a quote character, as R's write.table
// writes it, standing for the quote) when quotes are in use. A double-quoted item may hold line ends, so a
// record may run over several lines. Items are views into the text; nothing is allocated per item.

#include <cstddef>
#include <cstdint>
#include <string>

struct Text_Item
{
    const char* begin = nullptr; // inside the quotes for a quoted item
    const char* end = nullptr;
    bool quoted = false;  // read as a quoted item
    bool doubled = false; // holds doubled or escaped quote characters (Item_Text folds them)
    char quote_char = 0;  // the item begins with a quote character (quotes in use or not)
};

class Text_Splitter
{
public:
    // separators: the separator characters (a blank among them also separates runs of blanks
    // when it comes first); quotes: quoted items are recognised; apostrophes: the apostrophe is
    // a quote character (else an ordinary one, as in the CSV files other programs write).
    Text_Splitter(const char* separators, bool quotes, bool apostrophes = true);

    // The next item of the line [*p, line_end); *p moves past the item and its separator. False
    // when the line holds no more items (trailing blanks make none).
    bool Next(const char** p, const char* line_end, Text_Item* item) const;

    // The end of the record that begins at p: the first line end that is not inside a
    // double-quoted item, or `end`.
    const char* Record_End(const char* p, const char* end) const;

    bool Quotes() const { return m_quotes; }
    // Whether c separates items (a line feed always does).
    bool Is_Separator(char c) const { return m_separator[static_cast<unsigned char>(c)]; }
    // Whether blanks and separators before an item are skipped together (a blank came first).
    bool Blank_First() const { return m_blank_first; }

private:
    // Whether the double quote at `at` begins an item of the record that begins at `record`,
    // where no quoted item lies between the two.
    bool Opens_Item(const char* record, const char* at) const;
    // Record_End by walking every item: for a quote that is also a separator.
    const char* Record_End_By_Items(const char* p, const char* end) const;

    // The closing quote of an item quoted by q whose text begins at p, or e; *folded is set when
    // the item holds doubled or escaped quote characters.
    const char* Closing_Quote(const char* p, const char* e, char q, bool* folded) const;

    bool m_separator[256] = {};
    bool m_quotes;
    bool m_blank_first;
    bool m_apostrophes;
};

// The next item of the line [*p, line_end); inline: the import calls it for every item.
inline bool Text_Splitter::Next(const char** position, const char* e, Text_Item* item) const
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
    item->quote_char = (*p == '"' || (*p == '\'' && m_apostrophes)) ? *p : 0;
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

// The item's text: unquoted, doubled and escaped quote characters folded to one.
std::string Item_Text(const Text_Item& item);

// Numbers that the plain-decimal reading below does not take: read by the C-locale reader.
std::size_t Read_Item_Number_In_General(const char* begin, const char* end, double* value);

// Reads a number at the start of [begin, end) as strtod does in the C locale (a leading sign,
// digits, a point, an exponent); the count of characters read, 0 when there is none. Plain
// decimals of up to 15 digits are read exactly here, inline: the digits make an exact integer
// and the power of ten (at most 1e15) is exact, so one division rounds correctly.
inline std::size_t Read_Item_Number(const char* begin, const char* end, double* value)
{
    static constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    while (p < end && *p >= '0' && *p <= '9' && digits < 16)
    {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        ++digits;
    }
    if (p < end && *p == '.' && digits < 16)
    {
        ++p;
        while (p < end && *p >= '0' && *p <= '9' && digits < 16)
        {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
            ++digits;
            ++decimals;
        }
    }
    // Without a digit only a word could follow (inf, nan, infinity), and words are texts here.
    if (digits == 0)
        return 0;
    // Sixteen digits stop the reading here: more may follow, and need the general reader.
    if (digits <= 15 && !(p < end && (*p == 'e' || *p == 'E')))
    {
        const double magnitude = static_cast<double>(mantissa) / POWERS_OF_TEN[decimals];
        *value = negative ? -magnitude : magnitude;
        return static_cast<std::size_t>(p - begin);
    }
    return Read_Item_Number_In_General(begin, end, value);
}

// Whether the whole of [begin, end) is a number as Read_Item_Number reads it. A plain decimal of
// up to 15 digits is only checked, not converted: a column's kind needs no value.
inline bool Item_Is_Number(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    const char* start = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    std::ptrdiff_t digits = p - start;
    if (p < end && *p == '.')
    {
        const char* fraction = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        digits += p - fraction;
    }
    if (p == end && digits > 0 && digits <= 15)
        return true;
    if (digits == 0 || (p < end && *p != 'e' && *p != 'E' && digits <= 15))
        return false;
    double value = 0;
    return Read_Item_Number(begin, end, &value) == static_cast<std::size_t>(end - begin);
}

// The items of a record that need none of the splitter's rules: an item that begins with no
// blank or quote character, holds no control character, quote character or run of blanks, and
// ends in no blank. Such an item is the one Text_Splitter::Next reads there, and a record of such
// items ends at its line feed, as no quoted item carries it on. The import reads them in one pass
// over the bytes, a number as its digits go by, and leaves every other item to the splitter.
// The text must end in a NUL and hold none before its end.
class Plain_Items
{
public:
    // How an item read here stops.
    enum class Stop
    {
        separator, // the next item begins after it
        line_end,  // the record ends: at a line feed (after a carriage return or not) or the text's end
        other,     // the item is not plain: the splitter must read it
    };

    explicit Plain_Items(const Text_Splitter& splitter);

    // False when the separators leave no item plain: blanks that separate, or a separator that
    // could be part of a number or a word (a letter, a digit, a sign or a point).
    bool Usable() const { return m_usable; }

    // Where the plain text of an item that begins at p stops: the first byte that is no part of it.
    const char* Text_End(const char* p) const
    {
        const char* first = p;
        for (;;)
        {
            while (m_inside[static_cast<unsigned char>(*p)])
                ++p;
            // One blank between two of the item's bytes is the item's (one before them the
            // splitter skips).
            if (*p != ' ' || p == first || !m_inside[static_cast<unsigned char>(p[1])])
                return p;
            p += 2;
        }
    }

    // How an item that stops at s stops; at a line end *record_end is set to the record's end
    // as Text_Splitter::Record_End finds it. text_end: the text's end (its NUL).
    Stop Stop_At(const char* s, const char* text_end, const char** record_end) const
    {
        switch (m_stop[static_cast<unsigned char>(*s)])
        {
        case Byte::separator:
            return Stop::separator;
        case Byte::line_feed:
            *record_end = s;
            return Stop::line_end;
        case Byte::nul:
            if (s < text_end)
                return Stop::other;
            *record_end = s;
            return Stop::line_end;
        case Byte::carriage_return:
            if (s[1] != '\n')
                return Stop::other;
            *record_end = s + 1;
            return Stop::line_end;
        case Byte::other:
            break;
        }
        return Stop::other;
    }

    // Reads the number that begins at p as Read_Item_Number reads a whole item: where it stops,
    // null when no number begins there. Whether it is the whole item is Stop_At's to say.
    static const char* Number(const char* p, const char* text_end, double* value)
    {
        const std::size_t read = Read_Item_Number(p, text_end, value);
        return read ? p + read : nullptr;
    }

private:
    // What a byte that stops an item's text says of the item.
    enum class Byte : unsigned char
    {
        other,
        separator,
        line_feed,
        nul,
        carriage_return,
    };

    bool m_inside[256] = {}; // a byte that can be part of a plain item, its first byte too
    Byte m_stop[256] = {};
    bool m_usable = false;
};

#pragma once

// The items of one record of delimited text: a separator set, blanks before an item skipped,
// quoted items (double quote or apostrophe, a doubled quote character standing for one, and a
// backslash before a quote character, as R's write.table writes it, standing for the quote) when
// quotes are in use. A double-quoted item may hold line ends, so a record may run over several
// lines. Items are views into the text; nothing is allocated per item.

#include <cstddef>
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
    // when it comes first); quotes: quoted items are recognised.
    Text_Splitter(const char* separators, bool quotes);

    // The next item of the line [*p, line_end); *p moves past the item and its separator. False
    // when the line holds no more items (trailing blanks make none).
    bool Next(const char** p, const char* line_end, Text_Item* item) const;

    // The end of the record that begins at p: the first line end that is not inside a
    // double-quoted item, or `end`.
    const char* Record_End(const char* p, const char* end) const;

    bool Quotes() const { return m_quotes; }

private:
    // The closing quote of an item quoted by q whose text begins at p, or e; *folded is set when
    // the item holds doubled or escaped quote characters.
    const char* Closing_Quote(const char* p, const char* e, char q, bool* folded) const;

    bool m_separator[256] = {};
    bool m_quotes;
    bool m_blank_first;
};

// The item's text: unquoted, doubled and escaped quote characters folded to one.
std::string Item_Text(const Text_Item& item);

// Reads a number at the start of [begin, end) as strtod does in the C locale (a leading sign,
// digits, a point, an exponent); the count of characters read, 0 when there is none. Plain
// decimals of up to 15 digits are read exactly without strtod.
std::size_t Read_Item_Number(const char* begin, const char* end, double* value);

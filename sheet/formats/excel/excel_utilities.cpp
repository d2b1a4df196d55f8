/*
 * Converts between Excel's notations and plain values: packed numbers, sheet names, factor notes
 * and typed cell references. The routines keep no state and report bad input through their return
 * values. Range parsing tries named ranges first and then reads up to two corners with
 * Read_Reference, giving zero-based results, while the single cell parser gives 1-based ones.
 * Several routines rewrite the caller's text in place, so it has to be writable.
 */
#include "sheet/formats/excel/excel_utilities.h"

#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstring>
#include <strings.h>

namespace
{

constexpr int RANGE_TEXT_LIMIT = 80;
constexpr int32_t LAST_COLUMN = 16383;
constexpr int32_t LAST_ROW = 1048575;
// Typed columns stop here, while a last column the user leaves out stays at LAST_COLUMN.
constexpr int32_t MAX_READ_COLUMN = 255;

// The letters of R1C1 cell ids.
constexpr char R1C1_ROW_LETTER = 'R';
constexpr char R1C1_COLUMN_LETTER = 'C';

bool Is_Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

bool Is_Upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

int Letter_Value(char c)
{
    return (c >= 'a' ? c - 'a' : c - 'A');
}

// The digits at `text`, at most up to `end`; the value stops growing past `cap`.
int64_t Read_Number(const char*& text, const char* end, int64_t cap)
{
    // The value is at most cap before each multiplication, so a long run of digits cannot
    // overflow. The digits past the cap are still consumed, which leaves text at the first
    // character that is no digit.
    int64_t value = 0;
    while (text < end && Is_Digit(*text))
    {
        value = value * 10 + (*text - '0');
        if (value > cap)
            value = cap;
        ++text;
    }
    return value;
}

// Reads one cell reference at `p` into column and row: 0 when understood, 1 when not.
int Read_Reference(const char*& p, const char* end, int32_t& column, int32_t& row)
{
    int letters = 0;
    int32_t value = 0;
    while (p < end && Is_Letter(*p))
    {
        if (letters == 3)
            return 1;
        const int letter = Letter_Value(*p);
        // Zero-based base 26 without a zero digit, hence the + 1 for the letters already read: B
        // gives 1, Z gives 25, and AB gives (0 + 1) * 26 + 1 = 27.
        value = letters == 0 ? letter : (value + 1) * 26 + letter;
        ++letters;
        ++p;
    }
    // A part that is absent leaves its output alone, so the caller's defaults stand: "B" sets just
    // the column and "7" just the row.
    if (letters > 0)
        column = value > MAX_READ_COLUMN ? MAX_READ_COLUMN : value;
    if (p < end && Is_Digit(*p))
    {
        const int64_t number = Read_Number(p, end, LAST_ROW + 1);
        // Rows are typed from 1 and stored from 0. A typed 0 also becomes row 0, and the cap used
        // above makes LAST_ROW the largest result.
        row = number > 0 ? static_cast<int32_t>(number - 1) : 0;
    }
    if (letters > 0 && p < end && *p != '.' && *p != ':' && !Is_Letter(*p) && !Is_Digit(*p))
        return 1;
    return 0;
}

} // namespace

double Decode_RK_Value(uint32_t rk)
{
    double value;
    // The shift works on the signed value, so negative integers keep their sign. With both flag
    // bits set, 49383 is 12345 * 4 + 3 and decodes to 12345 / 100 = 123.45.
    if (rk & 2)
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    else
    {
        // The flag bits are cleared and the rest becomes the high half of the double, with the low
        // half zero: 0x3FF00000 gives 1.0.
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (rk & 1)
        value /= 100;
    return value;
}

void Make_Excel_Sheet_Name(char* text)
{
    if (text == nullptr)
        return;
    if (*text == 0)
    {
        std::strcpy(text, "QuarNel Data");
        return;
    }
    // Each replacement is one character for one, so the length taken here holds for the whole
    // loop.
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i)
    {
        char& c = text[i];
        switch (c)
        {
        case '\'':
            // An apostrophe is replaced only as the first or last character: 'Q1/Q2' in
            // apostrophes becomes "Q1|Q2" in double quotes, while the one in Bob's stays.
            if (i == 0 || i + 1 == length)
                c = '"';
            break;
        case ':':
            c = ';';
            break;
        case '\\':
        case '/':
            c = '|';
            break;
        case '?':
            c = '!';
            break;
        case '*':
            c = '#';
            break;
        case '[':
            c = '{';
            break;
        case ']':
            c = '}';
            break;
        default:
            break;
        }
    }
}

const char* Find_Factor_Comment_End(const char* text, int two_lists)
{
    if (text == nullptr || *text == 0)
        return nullptr;
    // The character after the first decides which list comes first, and so which opening the
    // second must have: "!(" after a label list, "!T(" after a level list.
    const bool label_list = text[1] != '(';
    char quote = 0;
    const char* p = text;
    while (*p)
    {
        const char c = *p;
        if (quote && c == quote)
            quote = 0;
        else if (c == '\'' || c == '"')
            quote = c;
        else if (c == ')' && !quote)
        {
            if (!two_lists)
                return p;
            // Blanks after the ')' are passed over, so the position returned with two_lists may be
            // the last of these blanks.
            while (p[1] == ' ')
                ++p;
            const char* next = p + 1;
            if (std::strlen(next) < 3)
                return p;
            if (*next == '\n')
                ++next;
            bool follows;
            if (label_list)
                follows = next[0] == '!' && next[1] == '(';
            else
                follows = next[0] == '!' && (next[1] == 'T' || next[1] == 't') && next[2] == '(';
            if (!follows)
                return p;
            // From here the next ')' outside quotes ends the search. In "!T('a)',b)!(1,2) note"
            // the quoted ')' is skipped, the one after b leads here, and the one after 2 is
            // returned.
            two_lists = 0;
            p = next + (label_list ? 2 : 3);
            continue;
        }
        ++p;
    }
    return std::strchr(text, '\n');
}

bool Is_Level_List(const char* text)
{
    if (text == nullptr)
        return true;
    for (const char* p = text; *p; ++p)
    {
        const char c = *p;
        if (c == '!' || c == ')')
            return true;
        if (c == '(')
        {
            // An opening parenthesis is accepted only as the first character, so callers may pass
            // the text with or without it.
            if (p != text)
                return false;
            continue;
        }
        if (c == '\t' || c == '\n' || c == ' ' || c == '+' || c == ',' || c == '-' || c == '.' ||
            Is_Digit(c) || c == 'E' || c == 'e')
            continue;
        return false;
    }
    return true;
}

int Parse_Range_Text(char* text, int32_t out[4], int kind, const Excel_Import_Selection* selection,
                     int verbose)
{
    if (text == nullptr || out == nullptr)
        return 1;
    char trimmed[RANGE_TEXT_LIMIT + 1];
    const int length = Trim_Copy(trimmed, text, RANGE_TEXT_LIMIT, 0);
    std::memcpy(text, trimmed, static_cast<std::size_t>(length) + 1);

    // Names are tried before cell references, so a range whose name looks like a cell id wins. The
    // first name that matches, ignoring case, settles the result.
    if (selection && selection->named_ranges)
    {
        for (int32_t i = 0; i < selection->named_range_count; ++i)
        {
            const Named_Range_Entry& range = selection->named_ranges[i];
            if (strcasecmp(text, range.name) != 0)
                continue;
            // The worksheet being read: the chosen one, or the one of the chosen named range.
            const int32_t chosen = selection->chosen;
            // The chosen index counts worksheets only, while sheet_ordinal counts charts too, so
            // the index is translated before the two are compared. With 3 worksheets, chosen 4 is
            // named range 1 and its own sheet is used.
            int32_t sheet = chosen;
            if (chosen >= selection->worksheet_count)
            {
                const int32_t chosen_range = chosen - selection->worksheet_count;
                if (chosen_range < selection->named_range_count)
                    sheet = selection->named_ranges[chosen_range].sheet_ordinal;
            }
            else if (selection->worksheets && chosen >= 0)
                sheet = selection->worksheets[chosen].ordinal;
            if (range.sheet_ordinal == sheet)
            {
                out[0] = range.first_column;
                out[1] = range.first_row;
                out[2] = range.last_column;
                out[3] = range.last_row;
                return 0;
            }
            if (verbose)
                Show_Sheet_Message("Named ranges should be on the same sheet as the Selected data.",
                                   MESSAGE_WARNING);
            return 1;
        }
    }

    // The whole sheet is the default, and the references read below overwrite just the parts that
    // were typed. "B:D" thus gives columns 1 to 3 with rows 0 to LAST_ROW.
    out[0] = 0;
    out[1] = 0;
    out[2] = LAST_COLUMN;
    out[3] = LAST_ROW;
    if (length == 0)
        return 0;
    const char* end = text + length;
    // The colon is looked for first, then the dot, then the blank, so a weaker separator counts
    // only when the stronger ones are absent.
    const char* separator = std::strchr(text, ':');
    if (separator == nullptr)
        separator = std::strchr(text, '.');
    if (separator == nullptr)
        separator = std::strchr(text, ' ');
    if (separator == nullptr && kind == 2 && verbose)
        Show_Sheet_Message(
            "Only First cell given in range\nAll cells to the right and below this will be used.",
            MESSAGE_WARNING);
    const char* p = text;
    if (Read_Reference(p, separator ? separator : end, out[0], out[1]) != 0)
        return 1;
    // Read_Reference accepts a text that starts with neither letter nor digit without moving p.
    // This test turns away such a first corner, as in "$A1:B2".
    if (separator && p < separator && *p != '.' && *p != ':' && *p != ' ')
        return 1;
    if (kind == 1)
    {
        out[2] = out[0];
        out[3] = out[1];
        return 0;
    }
    if (separator == nullptr)
        return 0;
    p = separator + 1;
    // Skips what is left of a longer separator, such as the second dot of "A1..B2". When nothing
    // follows, as in "B2:", the range stays open to the right and below.
    while (p < end && !Is_Letter(*p) && !Is_Digit(*p))
        ++p;
    if (p == end)
        return 0;
    return Read_Reference(p, end, out[2], out[3]);
}

bool Is_R1C1_Reference(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    char upper[300];
    std::size_t n = 0;
    for (; text[n] && n < sizeof upper - 1; ++n)
        upper[n] = (text[n] >= 'a' && text[n] <= 'z') ? static_cast<char>(text[n] - 'a' + 'A') : text[n];
    upper[n] = 0;
    const char* r = std::strchr(upper, R1C1_ROW_LETTER);
    const char* c = std::strchr(upper, R1C1_COLUMN_LETTER);
    // Both letters have to come before any colon. Otherwise the A1 range "R1:C5", which runs
    // between columns R and C, would pass for a single R1C1 id.
    if (r && c && r < c)
    {
        const char* colon = std::strchr(upper, ':');
        if (colon == nullptr || (r < colon && c < colon))
            return true;
    }
    // Otherwise two capitals each followed by digits are accepted, whichever letters they are.
    const char* p = upper;
    if (!Is_Upper(p[0]) || !Is_Digit(p[1]))
        return false;
    p += 2;
    while (Is_Digit(*p))
        ++p;
    return Is_Upper(p[0]) && Is_Digit(p[1]);
}

int Parse_DDE_Cell_Id(int r1c1_allowed, int32_t* row, int32_t* column, char* text)
{
    if (text == nullptr || row == nullptr || column == nullptr)
        return 0;
    for (char* q = text; *q; ++q)
        if (*q >= 'a' && *q <= 'z')
            *q = static_cast<char>(*q - 'a' + 'A');
    const char* end = text + std::strlen(text);
    int64_t r = 0;
    int64_t c = 0;
    if (r1c1_allowed && Is_R1C1_Reference(text))
    {
        const char* p = text + 1;
        // The caps here and below lie one above the largest valid number, so an oversized row or
        // column still fails the final range check instead of being clamped into it.
        r = Read_Number(p, end, LAST_ROW + 2);
        if (p < end)
            ++p;
        c = Read_Number(p, end, LAST_COLUMN + 2);
    }
    else
    {
        if (!Is_Upper(text[0]))
            return 0;
        const char* p = text;
        // Letters count from 1 here: B12 gives column 2, AB gives 1 * 26 + 2 = 28, and XFD gives
        // 16384, the last valid column. A fourth letter leaves no digits to read, so the row is 0
        // and the id is refused.
        c = text[0] - 'A' + 1;
        ++p;
        if (Is_Upper(*p))
        {
            c = c * 26 + (*p - 'A' + 1);
            ++p;
            if (Is_Upper(*p))
            {
                c = c * 26 + (*p - 'A' + 1);
                ++p;
            }
        }
        r = Read_Number(p, end, LAST_ROW + 2);
    }
    if (c < 1 || c > LAST_COLUMN + 1 || r < 1 || r > LAST_ROW + 1)
        return 0;
    *row = static_cast<int32_t>(r);
    *column = static_cast<int32_t>(c);
    return 1;
}

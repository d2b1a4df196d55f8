// A worksheet part into the cell grid, its relationships and its comments.

#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <strings.h>

namespace
{

// The grid's limit: (cells + 8) x 16 bytes within 320,000,000.
constexpr int64_t MAX_CELLS = 320000000 / 16 - 8;

// How a cell's content is to be read. Start_Cell chooses it from the t attribute and Store_Value
// acts on it; a cell without that attribute is a number.
enum Cell_Type
{
    CELL_NUMBER = 0,
    CELL_SHARED = 1,
    CELL_INLINE = 2,
};

// Sets the error flag and returns, so a caller that can't go on safely has to test the flag
// itself.
void Require(Xlsx_Read_State& s, bool flag)
{
    if (!flag)
        s.error = true;
}

void Make_Store(Xlsx_Read_State& s, int32_t columns, int32_t rows);

// Makes the grid from the range the worksheet declares. It may come once, and before the sheet
// data, because a grid that already exists is an error here.
void Start_Dimension(Xlsx_Read_State& s, const char* ref)
{
    Require(s, s.in_worksheet);
    if (s.store)
    {
        s.error = true; // a second grid would replace the cells already read
        return;
    }
    int32_t first_column = 0, first_row = 0, last_column = 0, last_row = 0;
    // The first parse asks for the first corner only, which is all that a one-cell reference such
    // as "B7" has.
    if (!ref || !Parse_Cell_Range(ref, &first_column, &first_row))
    {
        s.error = true;
        return;
    }
    if (!std::strchr(ref, ':'))
    {
        last_column = first_column;
        last_row = first_row;
        // One declared cell often means an empty worksheet, so it is taken as blank until a value
        // element clears the flag.
        s.blank = true;
    }
    else if (!Parse_Cell_Range(ref, &first_column, &first_row, &last_column, &last_row) ||
             last_column < first_column || last_row < first_row)
    {
        s.error = true;
        return;
    }
    // The size of the declared range alone, used for the blank test. "C3:D4" counts 4 cells here,
    // although its grid from A1 has 4 x 4 = 16.
    const int64_t cells = (static_cast<int64_t>(last_column) - first_column + 1) *
                          (static_cast<int64_t>(last_row) - first_row + 1);
    if (cells <= 1)
        s.blank = true;
    // The limit is tested on the grid from A1, in 64 bits because the product can exceed 32.
    // MAX_CELLS is 19,999,992, so "A1:T1000000" with 20 x 1,000,000 cells is refused and
    // "A1:S1000000" passes.
    if ((static_cast<int64_t>(last_column) + 1) * (static_cast<int64_t>(last_row) + 1) > MAX_CELLS)
    {
        Show_Sheet_Message("Spreadsheet too large for this version of QuarNel", MESSAGE_ERROR);
        s.error = true;
        return;
    }
    s.has_dimension = true;
    // The grid begins at A1: the dimension is only where the cells are said to lie, and cells
    // outside it (a dimension of "A1" from some writers, a worksheet edited in place) grow it.
    Make_Store(s, last_column + 1, last_row + 1);
}

// The grid of a worksheet from A1, `columns` x `rows` cells.
void Make_Store(Xlsx_Read_State& s, int32_t columns, int32_t rows)
{
    s.first_column = 0;
    s.first_row = 0;
    s.last_column = columns - 1;
    s.last_row = rows - 1;
    s.store = std::make_unique<Excel_Cell_Store>(rows, columns, 0, 0);
    // The store gets the table as it stands now, so the shared strings have to be read before the
    // worksheet. An empty table is passed as null.
    s.store->Set_Shared_Strings(s.strings.empty() ? nullptr : s.strings.data(),
                                static_cast<int32_t>(s.strings.size()));
}

// Makes room in the grid for the worksheet cell (row, column), growing it by at least half
// again so that a worksheet without a true dimension grows a few times only; false (with the
// size refusal) when the worksheet would be too large.
bool Make_Room(Xlsx_Read_State& s, int32_t row, int32_t column)
{
    // The usual case: the cell lies within the grid and nothing needs to change.
    if (row <= s.last_row && column <= s.last_column)
        return true;
    constexpr int32_t ROW_LIMIT = 1048576;
    constexpr int32_t COLUMN_LIMIT = 16384;
    // With 100 rows and a cell in row index 100, 101 rows are needed but 100 + 50 + 1 = 151 are
    // made. From a single row the result is 2. The limit caps the growth at Excel's own size.
    const auto grown = [](int32_t needed, int32_t now, int32_t limit)
    { return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(needed, now + now / 2 + 1), limit)); };
    const int32_t rows = row > s.last_row ? grown(row + 1, s.last_row + 1, ROW_LIMIT) : s.last_row + 1;
    const int32_t columns =
        column > s.last_column ? grown(column + 1, s.last_column + 1, COLUMN_LIMIT) : s.last_column + 1;
    // The index is tested by itself because the cap above would hide it: a row beyond the limit
    // would still give a permitted row count.
    if (row >= ROW_LIMIT || column >= COLUMN_LIMIT || static_cast<int64_t>(rows) * columns > MAX_CELLS)
    {
        Show_Sheet_Message("Spreadsheet too large for this version of QuarNel", MESSAGE_ERROR);
        s.error = true;
        return false;
    }
    // A direction that doesn't grow is skipped. The bounds in the state change only after both
    // steps succeed, so they don't promise cells the store lacks.
    if ((columns > s.last_column + 1 && !s.store->Widen_Columns(columns)) ||
        (rows > s.last_row + 1 && !s.store->Grow_Rows(rows)))
    {
        s.error = true;
        return false;
    }
    // The counts lie column after column, STYLE_CATEGORY_COUNT to each, so a wider grid only adds
    // entries at the end and the existing ones keep their places.
    if (!s.statistics.empty() && columns > s.last_column + 1)
        s.statistics.resize(static_cast<std::size_t>(columns + 1) * STYLE_CATEGORY_COUNT,
                            Style_Category_Count{});
    s.last_column = columns - 1;
    s.last_row = rows - 1;
    return true;
}

// Sets the row for the cells that follow. Row numbers count from 1 in the file and from 0 here, so
// r="5" gives 4.
void Start_Row(Xlsx_Read_State& s, const char* r)
{
    Require(s, s.store && s.in_sheet_data);
    s.in_row = true;
    // One before the first column, so that a first cell without a reference lands in column 0.
    s.column = -1;
    if (r)
    {
        char* end = nullptr;
        const long value = std::strtol(r, &end, 10);
        // Text that is no number, or one outside 1 to 1048576, gives -1 and so the error below.
        s.row = end != r && value >= 1 && value <= 1048576 ? static_cast<int32_t>(value - 1) : -1;
    }
    else
        ++s.row; // the row after the one before
    if (s.row < 0)
        s.error = true;
}

// Notes the category of the cell's style and counts it for the column, with the first and last row
// where it occurs. Without a category table there is nothing to count.
void Count_Style(Xlsx_Read_State& s, int32_t column, const char* style)
{
    if (s.xf_categories.empty() || s.no_statistics)
        return;
    const int64_t columns = static_cast<int64_t>(s.last_column) - s.first_column + 1;
    if (s.statistics.empty())
    {
        // The counts are made at the first styled cell. They are an extra: if memory fails here
        // they are given up, and the worksheet is still read.
        try
        {
            s.statistics.assign(static_cast<std::size_t>(columns + 1) * STYLE_CATEGORY_COUNT,
                                Style_Category_Count{});
        }
        catch (const std::bad_alloc&)
        {
            s.no_statistics = true;
            return;
        }
    }
    // The style index: the digits the value starts with.
    std::size_t index = 0;
    const char* p = style;
    // The loop stops as soon as the index leaves the table, so a long run of digits can't overflow
    // it. With 50 styles, "123" goes 1, 12, 123 and is then refused below.
    for (; *p >= '0' && *p <= '9' && index < s.xf_categories.size(); ++p)
        index = index * 10 + static_cast<std::size_t>(*p - '0');
    if (p == style || index >= s.xf_categories.size())
        return;
    const int category = s.xf_categories[index];
    // Kept for Store_Value, which uses it to tell a date from a plain number.
    s.cell_category = category;
    if (category < 0 || category >= STYLE_CATEGORY_COUNT)
        return;
    Style_Category_Count& count =
        s.statistics[static_cast<std::size_t>(column - s.first_column) * STYLE_CATEGORY_COUNT + category];
    // A count of zero means the row fields aren't set yet. After that both ends are compared,
    // since nothing here requires the rows to come in ascending order.
    if (count.count == 0 || s.row < count.first_row)
        count.first_row = s.row;
    if (count.count == 0 || s.row > count.last_row)
        count.last_row = s.row;
    ++count.count;
}

// Fixes the place and kind of the next value. Style and type are reset first, so nothing carries
// over from the cell before.
void Start_Cell(Xlsx_Read_State& s, const char* r, const char* t, const char* style)
{
    Require(s, s.in_row);
    s.in_cell = true;
    s.cell_type = CELL_NUMBER;
    s.cell_category = STYLE_NONE;
    if (r)
    {
        int32_t column = 0, row = 0;
        // The reference has to agree with the row it stands in: "B5" inside row 4 is an error.
        if (!Parse_Cell_Range(r, &column, &row) || row != s.row)
        {
            s.error = true;
            return;
        }
        s.column = column;
    }
    else
        ++s.column; // the cell after the one before
    // Room is made before the style is counted, because the counts are indexed by column and have
    // to be wide enough.
    if (s.column < 0 || s.row < 0 || !Make_Room(s, s.row, s.column))
    {
        s.error = true;
        return;
    }
    if (t)
    {
        // Setting bit 0x20 turns an ASCII capital into its small letter. The first two letters are
        // enough: "s" is shared, "str" and "inlineStr" are text. Types not matched here stay
        // numbers, so a boolean "b" is stored as its 1 or 0.
        const char c0 = static_cast<char>(t[0] | 0x20);
        const char c1 = static_cast<char>(t[0] ? t[1] | 0x20 : 0);
        if ((c0 == 's' && c1 == 't') || c0 == 'i')
            s.cell_type = CELL_INLINE;
        else if (c0 == 's')
            s.cell_type = CELL_SHARED;
        else if (c0 == 'd')
            s.cell_type = CELL_INLINE; // an ISO 8601 date: its text, which the columns read as a date
    }
    if (style)
        Count_Style(s, s.column, style);
}

// A plain decimal of at most 15 digits ("6.09", "-12", "0.8168"): its digits and the power of
// ten below them are both exact in a double, so one division rounds it as a full parse would.
// The store keeps it by those digits (Put_Decimal).
struct Short_Decimal
{
    // The sign is kept apart because the digits are unsigned. "-6.09" is held as negative, 609 and
    // 2 decimals.
    bool negative = false;
    uint64_t digits = 0;
    int decimals = 0;
};

// Takes digits with at most one point and an optional minus, and nothing else. "-12.50" gives
// negative, 1250 and 2. On failure *number is left untouched, and the caller turns to Read_Number.
bool Read_Short_Decimal(const char* p, const char* end, Short_Decimal* number)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint64_t digits = 0;
    int count = 0;
    // -1 means no point seen yet. The point sets it to 0, after which digits are counted; a second
    // point then fails.
    int decimals = -1;
    for (; p < end; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
        {
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            if (decimals >= 0)
                ++decimals;
            // Leading zeros count as well, so "0.8168" has five digits. Stopping at the sixteenth
            // also keeps the sum far below the 64-bit limit.
            if (++count > 15)
                return false;
        }
        else if (c == '.' && decimals < 0)
            decimals = 0;
        else
            return false;
    }
    // Refuses text without a digit, such as "", "-" or ".".
    if (count == 0)
        return false;
    number->negative = negative;
    number->digits = digits;
    number->decimals = decimals > 0 ? decimals : 0;
    return true;
}

// A number that is no short decimal (an exponent, more digits, blanks around it).
double Read_Number(std::string_view text)
{
    // An empty value counts as zero.
    if (text.empty())
        return 0;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto parsed = std::from_chars(begin, end, value);
    // Accepted only if the whole text was used. The rest goes to strtod, which allows leading
    // blanks and a plus sign, and ignores what follows the number; it needs a closing zero, hence
    // the copy.
    if (parsed.ec == std::errc() && parsed.ptr == end)
        return value;
    return std::strtod(std::string(text).c_str(), nullptr);
}

// The value of the cell being read, its text cut to the text limit already, into the store.
void Store_Value(Xlsx_Read_State& s, std::string_view text)
{
    Excel_Cell_Store& store = *s.store;
    bool stored = true;
    switch (s.cell_type)
    {
    case CELL_NUMBER:
    {
        if (!text.empty() && text[0] == '#')
            break; // an error value
        // Relies on the date categories being neighbours in their enumeration, from STYLE_DATE to
        // STYLE_DATE_TIME.
        const bool date = s.cell_category >= STYLE_DATE && s.cell_category <= STYLE_DATE_TIME;
        Short_Decimal number;
        if (Read_Short_Decimal(text.data(), text.data() + text.size(), &number))
            stored =
                store.Put_Decimal(s.row, s.column, number.negative, number.digits, number.decimals, date);
        else
            stored = store.Put_Number(s.row, s.column, Read_Number(text), date);
        break;
    }
    case CELL_SHARED:
    {
        // The index: the digits the text starts with, within the table.
        std::size_t index = 0;
        std::size_t digits = 0;
        // As with the style index, the loop ends once the index is past the table, so it can't
        // overflow.
        for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && index < s.strings.size();
             ++digits)
            index = index * 10 + static_cast<std::size_t>(text[digits] - '0');
        // Text without a leading index, or an index outside the table, leaves the cell empty and
        // isn't an error.
        if (digits > 0 && index < s.strings.size())
            stored = store.Put_Shared_Text(s.row, s.column, static_cast<int32_t>(index));
        break;
    }
    default:
        stored = store.Put_Text(s.row, s.column, text.data(), text.size());
        break;
    }
    // A value the store can't take refuses the worksheet, so that a grid with silent gaps isn't
    // passed on.
    if (!stored)
        s.error = true;
}

// Closes a value or inline string and stores what was collected. The cell's place and type are
// still those set by Start_Cell.
void End_Value(Xlsx_Read_State& s)
{
    s.collecting = false;
    s.in_inline = false;
    Store_Value(s, s.text);
}

} // namespace

// Turns a local element name into a code, without regard to ASCII case. It branches on the first
// letter, so a name is compared in full with two candidates at most; cells and values, the bulk of
// a worksheet, need only their length checked.
int Worksheet_Element_Code(std::string_view name)
{
    const auto is = [&](const char* wanted)
    {
        const std::size_t n = std::strlen(wanted);
        if (name.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((name[i] | 0x20) != wanted[i])
                return false;
        return true;
    };
    if (name.empty())
        return WORKSHEET_OTHER;
    switch (name[0] | 0x20)
    {
    case 'c':
        return name.size() == 1 ? WORKSHEET_C : WORKSHEET_OTHER;
    case 'v':
        return name.size() == 1 ? WORKSHEET_V : WORKSHEET_OTHER;
    case 't':
        return name.size() == 1 ? WORKSHEET_T : WORKSHEET_OTHER;
    case 'r':
        return is("row") ? WORKSHEET_ROW : is("rph") ? WORKSHEET_RPH : WORKSHEET_OTHER;
    case 'i':
        return is("is") ? WORKSHEET_IS : WORKSHEET_OTHER;
    case 'd':
        return is("dimension") ? WORKSHEET_DIMENSION : WORKSHEET_OTHER;
    case 's':
        return is("sheetdata") ? WORKSHEET_SHEET_DATA : WORKSHEET_OTHER;
    case 'w':
        return is("worksheet") ? WORKSHEET_WORKSHEET : WORKSHEET_OTHER;
    default:
        return WORKSHEET_OTHER;
    }
}

static void Worksheet_Element_Start_Body(Xlsx_Read_State& s, int code,
                                         const Worksheet_Start_Attributes& attributes)
{
    if (s.error)
        return;
    switch (code)
    {
    case WORKSHEET_WORKSHEET:
        s.in_worksheet = true;
        break;
    case WORKSHEET_DIMENSION:
        Start_Dimension(s, attributes.ref);
        break;
    case WORKSHEET_SHEET_DATA:
        Require(s, s.in_worksheet);
        s.in_sheet_data = true;
        // A worksheet without a dimension: a grid that grows to the cells found.
        if (!s.store && !s.error)
        {
            Make_Store(s, 1, 1);
            s.blank = true;
        }
        // One before the first row, so that a first row without a number becomes row 0.
        s.row = -1;
        break;
    case WORKSHEET_ROW:
        Start_Row(s, attributes.r);
        break;
    case WORKSHEET_C:
        Start_Cell(s, attributes.r, attributes.t, attributes.s);
        break;
    case WORKSHEET_V:
    case WORKSHEET_IS:
        // A value needs an open cell and a grid to go into.
        Require(s, s.in_cell && s.store);
        s.collecting = true;
        s.in_inline = code == WORKSHEET_IS;
        // Inline strings take text only while this depth is above zero; plain values don't look at
        // it.
        s.inline_text_depth = 0;
        s.text.clear();
        // Even an empty value element counts as content.
        s.blank = false;
        break;
    // The offset of 1000 keeps the depth below zero through the guide: 0 becomes -1000, a text
    // element inside makes it -999, and its characters are skipped. The end tag adds the 1000
    // back, and later texts count again.
    case WORKSHEET_RPH:
        // Inside an inline string only its texts count, not the reading guide.
        if (s.in_inline)
            s.inline_text_depth -= 1000;
        break;
    case WORKSHEET_T:
        if (s.in_inline)
            ++s.inline_text_depth;
        break;
    default:
        break;
    }
}

static void Worksheet_Element_End_Body(Xlsx_Read_State& s, int code)
{
    if (s.error)
        return;
    switch (code)
    {
    case WORKSHEET_WORKSHEET:
        s.in_worksheet = false;
        break;
    case WORKSHEET_SHEET_DATA:
        s.in_sheet_data = false;
        break;
    case WORKSHEET_ROW:
        s.in_row = false;
        break;
    case WORKSHEET_C:
        s.in_cell = false;
        break;
    case WORKSHEET_V:
    case WORKSHEET_IS:
        // Guards against an end tag with no value being collected, which would store old text.
        if (s.collecting)
            End_Value(s);
        break;
    case WORKSHEET_RPH:
        if (s.in_inline)
            s.inline_text_depth += 1000;
        break;
    case WORKSHEET_T:
        if (s.in_inline)
            --s.inline_text_depth;
        break;
    default:
        break;
    }
}

// Gathers the characters of the current value, which may arrive in several pieces. Blanks between
// the elements of an inline string are left out by the depth test.
static void Worksheet_Text_Body(void* user, const char* text, int length)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error || !s.collecting || length <= 0 || (s.in_inline && s.inline_text_depth <= 0))
        return;
    const std::size_t limit = static_cast<std::size_t>(s.text_limit);
    if (s.text.size() >= limit)
        return;
    const auto size = static_cast<std::size_t>(length);
    // A piece that fits is appended whole; a longer one is cut at a character boundary within the
    // room left.
    s.text.append(text, size <= limit - s.text.size() ? size : Utf8_Cut(text, size, limit - s.text.size()));
}

// Relationships of a worksheet.

static void Sheet_Rels_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "relationships"))
        s.in_sheet_relationships = true;
    else if (Xml_Name_Is(name, "relationship"))
    {
        Require(s, s.in_sheet_relationships);
        const char* type = Xml_Attribute(attributes, "type");
        const char* target = Xml_Attribute(attributes, "target");
        if (!type || !target)
            return;
        const std::size_t n = std::strlen(type);
        // The type is a long name, so "comments" is searched for at each position, without regard
        // to case. The bound i + 8 <= n keeps the comparison inside the text, and types shorter
        // than 8 characters never enter the loop.
        for (std::size_t i = 0; i + 8 <= n; ++i)
            if (strncasecmp(type + i, "comments", 8) == 0)
            {
                // Stored as written, up to 256 bytes; if several relationships match, the last one
                // stays.
                s.comments_target.assign(target, std::min<std::size_t>(std::strlen(target), 256));
                return;
            }
    }
}

static void Sheet_Rels_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (!s.error && Xml_Name_Is(Xml_Local_Name(element), "relationships"))
        s.in_sheet_relationships = false;
}

// Comments.

static void Comments_Start_Body(void* user, const char* element, const char** attributes)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "comments"))
    {
        s.in_comments = true;
        // Both lists are emptied together and grow together below, so a comment and its text share
        // one index.
        s.comments.clear();
        s.comment_texts.clear();
    }
    else if (Xml_Name_Is(name, "commentlist"))
    {
        Require(s, s.in_comments);
        s.in_comment_list = true;
    }
    else if (Xml_Name_Is(name, "comment"))
    {
        Require(s, s.in_comment_list);
        s.in_comment = true;
        Excel_Comment comment{};
        comment.object_id = 0;
        const char* ref = Xml_Attribute(attributes, "ref");
        // A reference that can't be read refuses the part.
        if (ref && !Parse_Cell_Range(ref, &comment.column, &comment.row))
            s.error = true;
        s.comments.push_back(comment);
        // An empty text is added at once, even if the comment turns out to have none, to keep the
        // two lists the same length.
        s.comment_texts.emplace_back();
    }
    else if (Xml_Name_Is(name, "text"))
    {
        Require(s, s.in_comment);
        s.in_comment_text = true;
    }
    else if (Xml_Name_Is(name, "t"))
    {
        Require(s, s.in_comment_text);
        ++s.comment_t_depth;
    }
    else if (Xml_Name_Is(name, "rph"))
        s.comment_t_depth -= 1000;
}

static void Comments_End_Body(void* user, const char* element)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error)
        return;
    const char* name = Xml_Local_Name(element);
    if (Xml_Name_Is(name, "comments"))
        s.in_comments = false;
    else if (Xml_Name_Is(name, "commentlist"))
        s.in_comment_list = false;
    else if (Xml_Name_Is(name, "comment"))
        s.in_comment = false;
    else if (Xml_Name_Is(name, "text"))
        s.in_comment_text = false;
    else if (Xml_Name_Is(name, "t"))
        --s.comment_t_depth;
    else if (Xml_Name_Is(name, "rph"))
        s.comment_t_depth += 1000;
}

// A formatted comment has several text elements; their characters are joined in order into the
// newest entry. Text outside them, such as indentation, is skipped.
static void Comments_Text_Body(void* user, const char* text, int length)
{
    Xlsx_Read_State& s = Xlsx_State_Of(user);
    if (s.error || !s.in_comment || s.comment_t_depth <= 0 || length <= 0 || s.comment_texts.empty())
        return;
    s.comment_texts.back().append(text, static_cast<std::size_t>(length));
}

// The handlers the parser calls.

void Worksheet_Element_Start(Xlsx_Read_State& s, int code, const Worksheet_Start_Attributes& attributes)
{
    // This form takes a code and sorted attributes, so a caller that has them already can skip the
    // name lookup in Worksheet_Start.
    Refuse_Part_When_Memory_Fails(s, [&] { Worksheet_Element_Start_Body(s, code, attributes); });
}

void Worksheet_Element_End(Xlsx_Read_State& s, int code)
{
    Refuse_Part_When_Memory_Fails(s, [&] { Worksheet_Element_End_Body(s, code); });
}

// Sorts the parser's name and value pairs into the few attributes that matter here, then hands
// over to Worksheet_Element_Start. For `c` with r="B2" and t="s" it sets r and t and leaves s
// null.
void Worksheet_Start(void* user, const char* element, const char** attributes)
{
    const char* local = Xml_Local_Name(element);
    const int code = Worksheet_Element_Code(local);
    Worksheet_Start_Attributes found;
    // The list ends with a null name, and each value follows its name, hence the step of two.
    for (const char** a = attributes; a[0]; a += 2)
    {
        const char* name = a[0];
        if (code == WORKSHEET_DIMENSION)
        {
            if (!found.ref && Xml_Name_Is(name, "ref"))
                found.ref = a[1];
        }
        else if ((name[0] | 0x20) == 'r' && name[1] == '\0')
            found.r = found.r ? found.r : a[1];
        else if ((name[0] | 0x20) == 't' && name[1] == '\0')
            found.t = found.t ? found.t : a[1];
        else if ((name[0] | 0x20) == 's' && name[1] == '\0')
            found.s = found.s ? found.s : a[1];
    }
    Worksheet_Element_Start(Xlsx_State_Of(user), code, found);
}

void Worksheet_End(void* user, const char* element)
{
    Worksheet_Element_End(Xlsx_State_Of(user), Worksheet_Element_Code(Xml_Local_Name(element)));
}

void Worksheet_Text(void* a0, const char* text, int length)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Worksheet_Text_Body(a0, text, length); });
}

void Worksheet_Value_Cell(Xlsx_Read_State& s, const Worksheet_Start_Attributes& attributes, const char* text,
                          int length)
{
    // As the cell's elements and text one by one, with the text taken where it lies instead of
    // collected first.
    Refuse_Part_When_Memory_Fails(
        s,
        [&]
        {
            Worksheet_Element_Start_Body(s, WORKSHEET_C, attributes);
            // Start_Cell may have refused the cell, and then its place in the grid can't be relied
            // on.
            if (s.error)
                return;
            Require(s, s.in_cell && s.store);
            if (s.error)
                return;
            s.blank = false;
            // A negative length counts as no text.
            const auto size = static_cast<std::size_t>(std::max(length, 0));
            const auto limit = static_cast<std::size_t>(s.text_limit);
            Store_Value(s, std::string_view(text, size <= limit ? size : Utf8_Cut(text, size, limit)));
            // Leaves the state as the end tags would, so that the next cell can come by either
            // way.
            s.collecting = false;
            s.in_inline = false;
            s.in_cell = false;
        });
}

void Sheet_Rels_Start(void* a0, const char* element, const char** attributes)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Sheet_Rels_Start_Body(a0, element, attributes); });
}

void Sheet_Rels_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Sheet_Rels_End_Body(a0, element); });
}

void Comments_Start(void* a0, const char* element, const char** attributes)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Comments_Start_Body(a0, element, attributes); });
}

void Comments_End(void* a0, const char* element)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Comments_End_Body(a0, element); });
}

void Comments_Text(void* a0, const char* text, int length)
{
    Refuse_Part_When_Memory_Fails(Xlsx_State_Of(a0), [&] { Comments_Text_Body(a0, text, length); });
}

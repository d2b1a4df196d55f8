#include "sheet/formats/csv/text_import.h"

#include "platform/usable_cores.h"
#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_text/suffix_pointers.h"
#include "sheet/formats/csv/refused_items.h"
#include "sheet/formats/csv/text_items.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/cells/import_questions.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/factor_building.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/factors/text_reading.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

Text_Import_Settings g_settings{};
Text_Import_Clipboard g_clipboard{};

constexpr int32_t SCAN_ITEM_LIMIT = 180;
// The lines after the names line from which a large text's kinds are guessed.
constexpr int32_t KIND_LINES = 10000;
constexpr int32_t LONG_TEXT_FROM = 91;
// The date format code of year-month-day with separators.
constexpr int ISO_DATE_FORMAT = 20;

const char QUOTED_QUESTION[] =
    "Items in the text for the new spreadsheet look as if they are quoted\nDo you want "
    "to use the quotes to demark text items?";

bool Is_Blank_Line(const char* p, const char* e)
{
    for (; p < e; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

const char* Line_End(const char* p, const char* end)
{
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return found ? static_cast<const char*>(found) : end;
}

const char* Next_Line(const char* line_end, const char* end)
{
    return line_end < end ? line_end + 1 : end;
}

// Asks the quote question once per import unless the quotes are fixed already; true when the
// quotes are to be used from now on.
bool Ask_Quotes(Text_Import_Settings* settings)
{
    if (settings->Delimited || settings->Quote_Asked)
        return false;
    settings->Quote_Asked = 1;
    if (Ask_Sheet_Question(QUOTED_QUESTION, QUESTION_YES_NO, ANSWER_YES) != ANSWER_YES)
        return false;
    settings->Delimited = 1;
    return true;
}

// The separator set of the scan: the settings' separators with quotes, else `plain`: a tab, or
// for clipboard text without tabs the import separators, at which its paste splits too. In text
// delimited by its caller (a CSV file, a link's tab-separated data) the apostrophe quotes only
// between blanks, as R's read.table reads it; in comma, semicolon or tab separated text it is
// an ordinary character, so 'single' keeps its quotes as R's read.csv, fread and the
// spreadsheet programs keep them. Quotes the user asked for take both quote characters.
Text_Splitter Make_Splitter(const Text_Import_Settings* settings, const char* plain = "\t")
{
    if (settings->Delimited)
    {
        const char* separators = settings->Separators[0] ? settings->Separators : plain;
        const bool apostrophes = settings->Quote_Asked || std::strchr(separators, ' ') != nullptr;
        return Text_Splitter(separators, true, apostrophes);
    }
    return Text_Splitter(plain, false);
}

struct Text_Range
{
    const char* begin;
    const char* end;
};

bool Is_Missing_Star(const Text_Item& item)
{
    return !item.quoted && item.end - item.begin == 1 && *item.begin == '*';
}

// A missing number: an unquoted "*", or R's NA.
bool Is_Missing_Number(const Text_Item& item)
{
    return Is_Missing_Star(item) ||
           (item.end - item.begin == 2 && item.begin[0] == 'N' && item.begin[1] == 'A');
}

// An ISO date: yyyy-mm-dd.
bool Is_ISO_Date(const char* p, std::size_t length)
{
    if (length != 10 || p[4] != '-' || p[7] != '-')
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (i != 4 && i != 7 && (p[i] < '0' || p[i] > '9'))
            return false;
    const int month = (p[5] - '0') * 10 + (p[6] - '0');
    const int day = (p[8] - '0') * 10 + (p[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The kind of one item of a column still unknown (or of ISO dates so far), in the order of the
// scan's rules; *number is set when the item is a number.
void Apply_Item_Kind(int32_t* kind, const Text_Item& item, bool* number = nullptr)
{
    const std::size_t length = static_cast<std::size_t>(item.end - item.begin);
    if (length == 0)
        return;
    if (*kind == SCAN_UNKNOWN || *kind == SCAN_ISO_DATES)
    {
        if (Item_Is_Number(item.begin, item.end))
        {
            if (number)
                *number = true;
            if (*kind == SCAN_ISO_DATES)
                *kind = SCAN_TEXT;
        }
        else if (Is_ISO_Date(item.begin, length))
        {
            if (*kind == SCAN_UNKNOWN)
                *kind = SCAN_ISO_DATES;
        }
        else if (!Is_Missing_Number(item))
            *kind = SCAN_TEXT;
    }
    if (*kind == SCAN_TEXT && std::min<std::size_t>(length, SCAN_ITEM_LIMIT) >= LONG_TEXT_FROM)
        *kind = SCAN_LONG_TEXT;
}

// What the lines of one part of a text say of its columns: the kind each column comes to when
// it enters the part unknown, and whether an item long enough for a long text was met (which
// makes a text column a long-text one, whatever came before).
struct Scanned_Part
{
    int64_t lines = 0;
    std::vector<int32_t> kinds_from_unknown;
    std::vector<char> long_items;
    std::vector<char> numbers; // a number was met
    // The part's last record runs on past its end (a quoted line break the part's start cut):
    // the next part did not begin at a record's start.
    bool overran = false;

    // Scans the records that begin in [p, end); text_end is the end of the whole text.
    void Scan(const Text_Splitter& splitter, const char* p, const char* end, const char* text_end)
    {
        for (; p < end; ++lines)
        {
            const char* e = splitter.Record_End(p, text_end);
            if (Next_Line(e, text_end) > end)
                overran = true;
            const char* q = p;
            Text_Item item;
            std::size_t j = 0;
            while (splitter.Next(&q, e, &item))
            {
                if (j >= kinds_from_unknown.size())
                {
                    kinds_from_unknown.push_back(SCAN_UNKNOWN);
                    long_items.push_back(0);
                    numbers.push_back(0);
                }
                bool number = false;
                Apply_Item_Kind(&kinds_from_unknown[j], item, &number);
                if (number)
                    numbers[j] = 1;
                if (item.end - item.begin >= LONG_TEXT_FROM)
                    long_items[j] = 1;
                ++j;
            }
            p = Next_Line(e, end);
        }
    }

    // The kinds after this part, given those before it; the line count grows by its lines.
    void Apply(std::vector<int32_t>* kinds, int64_t* line_count) const
    {
        if (kinds->size() < kinds_from_unknown.size())
            kinds->resize(kinds_from_unknown.size(), SCAN_UNKNOWN);
        for (std::size_t j = 0; j < kinds_from_unknown.size(); ++j)
        {
            int32_t& kind = (*kinds)[j];
            if (kind == SCAN_UNKNOWN)
                kind = kinds_from_unknown[j];
            else if (kind == SCAN_ISO_DATES)
            {
                // Dates so far: the part's numbers or texts make the column text.
                const int32_t part = kinds_from_unknown[j];
                if (part == SCAN_TEXT || part == SCAN_LONG_TEXT)
                    kind = part;
                else if (numbers[j])
                    kind = long_items[j] ? SCAN_LONG_TEXT : SCAN_TEXT;
            }
            else if (kind == SCAN_TEXT && long_items[j])
                kind = SCAN_LONG_TEXT;
        }
        *line_count += lines;
    }
};

// The data lines [p, end) of a large text with quotes in use (so that no question can come up)
// scanned in parts by threads, one part a thread, and joined in order into the kinds and the
// line count. False, having done nothing, for a small text or a single core.
bool Scan_Side_By_Side(const Text_Splitter& splitter, const char* p, const char* end,
                       std::vector<int32_t>* kinds, int64_t* line_count)
{
    constexpr std::ptrdiff_t SMALLEST_PART = 1 << 20;
    const std::ptrdiff_t size = end - p;
    if (size < 2 * SMALLEST_PART)
        return false; // before the cores are counted, which takes system calls
    const std::size_t parts =
        std::min<std::size_t>(platform::UsableCores(8), static_cast<std::size_t>(size / SMALLEST_PART));
    if (parts < 2)
        return false;
    // Each part begins at a line's start.
    std::vector<const char*> starts{p};
    for (std::size_t k = 1; k < parts; ++k)
    {
        const char* guess = std::max(
            p + size / static_cast<std::ptrdiff_t>(parts) * static_cast<std::ptrdiff_t>(k), starts.back());
        starts.push_back(guess >= end ? end : Next_Line(splitter.Record_End(guess, end), end));
    }
    starts.push_back(end);
    std::vector<Scanned_Part> scanned(parts);
    std::vector<std::thread> workers;
    try
    {
        for (std::size_t k = 1; k < parts; ++k)
            workers.emplace_back([&scanned, &splitter, &starts, k, end]()
                                 { scanned[k].Scan(splitter, starts[k], starts[k + 1], end); });
    }
    catch (const std::system_error&)
    {
        for (std::thread& worker : workers)
            worker.join();
        return false;
    }
    scanned[0].Scan(splitter, starts[0], starts[1], end);
    for (std::thread& worker : workers)
        worker.join();
    // A part that began inside a quoted item read its records wrongly: scan in one piece.
    for (const Scanned_Part& part : scanned)
        if (part.overran)
            return false;
    for (const Scanned_Part& part : scanned)
        part.Apply(kinds, line_count);
    return true;
}

// The type markers of a names-line item, in the scan's order.
void Apply_Name_Markers(int32_t* kind, bool* factor, const std::string& name)
{
    if (name.find('!') != std::string::npos)
        *factor = true;
    if (name.find('$') != std::string::npos)
        *kind = SCAN_TEXT;
    else if (name.find('#') != std::string::npos)
        *kind = SCAN_VARIATE;
    if (name.find(":D") != std::string::npos || name.find(":d") != std::string::npos)
        *kind = SCAN_DATE;
    else if (name.find(":T") != std::string::npos || name.find(":t") != std::string::npos)
        *kind = SCAN_TIME;
}

// A names-line item as a column name: the type markers removed and the name made legal.
void Clean_Column_Name(const Text_Item& item, char (&buffer)[NAME_BUFFER_SIZE])
{
    const std::string text = Item_Text(item);
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, text.data(), Cut_At_Character(text.c_str(), text.size(), NAME_BUFFER_SIZE - 1));
    Strip_Type_Markers(buffer);
    Make_Legal_Name(buffer);
    buffer[NAME_LENGTH] = '\0';
}

// The name a names-line item gives its column: the markers removed and the name made legal.
std::string Column_Name_Of(const Text_Item& item)
{
    char buffer[NAME_BUFFER_SIZE];
    Clean_Column_Name(item, buffer);
    return buffer;
}

// The texts of a column, walked to as they are asked for: the search for a date format asks
// for the first rows of a column, in order, not for a million of them.
class Column_Texts : public Date_Text_Source
{
public:
    explicit Column_Texts(Column* column) : m_column(column), m_node(column->value_first) {}
    long Count() const override { return m_column->value_count; }
    const char* Text(long row) const override
    {
        if (row < m_row)
        {
            m_node = m_column->value_first;
            m_row = 0;
        }
        for (; m_node && m_row < row; ++m_row)
            m_node = m_node->next;
        const char* text = m_node ? m_node->value.text : nullptr;
        return text && *text ? text : nullptr;
    }

private:
    Column* m_column;
    mutable const Cell_Node* m_node;
    mutable long m_row = 0;
};

// The scan's kinds as the type of the column made for them.
int32_t Column_Type_Of(int32_t kind)
{
    switch (std::abs(kind))
    {
    case SCAN_TEXT:
    case SCAN_ISO_DATES:
    case SCAN_DATE:
    case SCAN_TIME:
        return COLUMN_TEXT;
    case SCAN_LONG_TEXT:
        return COLUMN_LONG_TEXT;
    default:
        return COLUMN_VARIATE;
    }
}

// Whether "IgnoreBlanks" squeezes the text: a blank at either end, a run of blanks or a control
// character other than a line break inside.
bool Needs_Squeezing(const char* text, std::size_t length)
{
    if (length == 0)
        return false;
    if (text[0] == ' ' || text[length - 1] == ' ')
        return true;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 32 && c != '\n') || (c == ' ' && i + 1 < length && text[i + 1] == ' '))
            return true;
    }
    return false;
}

// The item's text as a cell takes it: unquoted, doubled quotes folded and, under
// "IgnoreBlanks", without blanks at its ends and with each inner run of blanks and control
// characters as one blank. A quoted line break stays: each line is squeezed on its own.
std::string Cleaned_Item_Text(const Text_Item& item)
{
    std::string text = Item_Text(item);
    if (!Get_Spreadsheet_Options()->ignore_blanks || !Needs_Squeezing(text.data(), text.size()))
        return text;
    std::string cleaned;
    std::size_t from = 0;
    for (;;)
    {
        const std::size_t line_end = std::min(text.find('\n', from), text.size());
        std::string squeezed(line_end - from + 1, '\0');
        const int kept =
            Trim_Copy(squeezed.data(), text.c_str() + from, static_cast<int>(line_end - from), 0);
        cleaned.append(squeezed.data(), static_cast<std::size_t>(std::max(kept, 0)));
        if (line_end >= text.size())
            return cleaned;
        cleaned += '\n';
        from = line_end + 1;
    }
}

// ignore_blanks: the "IgnoreBlanks" option, looked up once for the whole text; carved: the
// column's texts are carved to their length (its first text may be still to come).
void Store_Text(Column* column, Cell_Node* node, const Text_Item& item, bool ignore_blanks, bool carved,
                std::string* scratch)
{
    const char* text = item.begin;
    std::size_t length = static_cast<std::size_t>(item.end - item.begin);
    if (item.doubled || (ignore_blanks && Needs_Squeezing(text, length)))
    {
        *scratch = Cleaned_Item_Text(item);
        text = scratch->data();
        length = scratch->size();
    }
    if (length == 0)
        return;
    if (column->column_type == COLUMN_LONG_TEXT)
    {
        const int32_t limit = Get_Spreadsheet_Options()->maximum_text_length;
        const std::size_t kept = Cut_At_Character(text, length, static_cast<std::size_t>(limit));
        char* cell = Allocate_Cell_Text(column, nullptr, static_cast<int32_t>(kept));
        if (!cell)
            return;
        std::memcpy(cell, text, kept);
        cell[kept] = '\0';
        node->value.text = cell;
        column->nlevels = std::max(column->nlevels, static_cast<int32_t>(kept));
        return;
    }
    const std::size_t kept = Cut_At_Character(text, length, TEXT_CELL_LENGTH);
    if (carved)
    {
        // The column's cells are carved to their texts' length.
        char* cell = Carve_Cell_Text(column, text, static_cast<int32_t>(kept));
        if (!cell)
            return;
        node->value.text = cell;
    }
    else
    {
        if (!node->value.text)
            return;
        std::memcpy(node->value.text, text, kept);
        node->value.text[kept] = '\0';
    }
    column->nlevels = std::max(column->nlevels, static_cast<int32_t>(kept));
}

// Gives the column the names-line item's name, made unique among the other columns.
void Rename_From_Item(Sheet* sheet, Column* column, const Text_Item& item)
{
    if (item.begin == item.end)
        return;
    char name[NAME_BUFFER_SIZE];
    Clean_Column_Name(item, name);
    if (!name[0] || std::strcmp(name, column->name) == 0)
        return;
    // The column's own name is hidden while the others are asked.
    const char first = column->name[0];
    column->name[0] = '\0';
    const int free = Is_Column_Name_Free(sheet, name);
    column->name[0] = first;
    if (!free)
        Make_Name_Unique(sheet, column, name, nullptr);
    Rename_Column(column, name, 1);
    Set_Column_Changed(column, 1);
}

// Whether the item would change a column's kind as the scan reads it: then kinds read from the
// first lines alone do not hold for the whole text.
bool Changes_Kind(int32_t kind, const Text_Item& item)
{
    int32_t after = kind;
    Apply_Item_Kind(&after, item);
    return after != kind;
}

// A column of a new Sheet written in row order (Column_Fill) until an entry needs its chain
// whole: a fresh read then writes each cell once, in memory neither cleared nor linked before.
struct Column_Writer
{
    Column_Fill fill;
    Column* column = nullptr;
    bool filling = false;

    bool Begin(Column* filled, int32_t rows)
    {
        column = filled;
        filling = fill.Begin(filled, rows) != 0;
        return filling;
    }
    // The column's chain whole, its cells not written yet missing (or empty texts).
    void Finish()
    {
        if (filling)
            fill.Finish();
        filling = false;
    }
};

// A number as a cell holds it: at or below the sheet's missing value, that value.
double Stored_Number(double value, double missing)
{
    return value <= missing ? missing : value;
}

// The unquoted item [begin, end) that Plain_Items read.
Text_Item Plain_Item(const char* begin, const char* end)
{
    Text_Item item;
    item.begin = begin;
    item.end = end;
    return item;
}

// One walk over the data lines that enters the items of some of the columns.
struct Cell_Entry_Pass
{
    Sheet* sheet;
    const Text_Splitter& splitter;
    const std::vector<Column*>& columns;
    const char* first_line;
    const char* end;
    // The kinds the columns were made with when the scan read them from the first lines only
    // (null when it read every line): every item is then checked against them, and a line with
    // more items than columns, or an item of another kind, ends the entry.
    const std::vector<int32_t>* guessed_kinds;
    // One writer a column, for a Sheet whose columns were made without values; null: the columns
    // have their chains.
    Column_Writer* writers;

    bool Filling(std::size_t j) const { return writers && writers[j].filling; }

    // The cell of column j on the walk's next line: the fill's next node, given a missing value
    // (or no text) so that no cell is left unwritten whatever the walk meets, or the chain's.
    Cell_Node* Next_Cell(std::size_t j, Cell_Node** cursor) const
    {
        if (Filling(j))
        {
            Cell_Node* node = writers[j].fill.Next();
            if (node && columns[j]->column_type == COLUMN_VARIATE)
                node->value.number = sheet->missing_value;
            else if (node)
                node->value.text = nullptr;
            return node;
        }
        Cell_Node* node = *cursor;
        if (node)
            *cursor = node->next;
        return node;
    }

    // A filled text cell that took no text holds an empty one, as every carved cell does.
    void Settle(std::size_t j, Cell_Node* node) const
    {
        if (node && Filling(j) && columns[j]->column_type != COLUMN_VARIATE && !node->value.text)
            node->value.text = Carve_Cell_Text(columns[j], "", 0);
    }

    // Makes the columns' chains whole, so that they can be walked again.
    void Finish_Fills() const
    {
        for (std::size_t j = 0; writers && j < columns.size(); ++j)
            writers[j].Finish();
    }

    // Reads the item of column j at *q as a plain item (Plain_Items) and, for a column that is
    // being filled, writes its cell as `take` would: a number, a missing value,
    // a text carved to its length. Stop::other leaves the item, and its cell, to the splitter
    // and `take`; else *q is past the item (at the record's end after the last).
    // Inlined: the walk calls it for nearly every item, and a call costs as much as a number's reading.
    [[gnu::always_inline]] Plain_Items::Stop Enter_Plain_Item(const Plain_Items& plain, std::size_t j,
                                                              const char** q, const char** record_end) const
    {
        using Stop = Plain_Items::Stop;
        const char* b = *q;
        const char* s = nullptr;
        Stop stop = Stop::other;
        Column_Writer& writer = writers[j];
        if (!writer.filling)
            return Stop::other;
        else if (writer.column->column_type == COLUMN_VARIATE)
        {
            const double missing = sheet->missing_value;
            double value = missing;
            s = Plain_Items::Number(b, end, &value);
            if (!s)
            {
                // No number: an empty item, R's NA or a star is a missing value, anything else
                // the cell entry's.
                const Text_Item item = Plain_Item(b, s = plain.Text_End(b));
                if (s != b && !Is_Missing_Number(item))
                    return Stop::other;
                value = missing;
            }
            stop = plain.Stop_At(s, end, record_end);
            if (stop == Stop::other)
                return stop;
            if (Cell_Node* node = writer.fill.Next())
            {
                Prefetch_Nodes_After(node);
                node->value.number = Stored_Number(value, missing);
            }
        }
        else if (writer.column->column_type == COLUMN_TEXT)
        {
            stop = plain.Stop_At(s = plain.Text_End(b), end, record_end);
            const auto length = static_cast<int32_t>(s - b);
            // A text too long for a cell is cut by the splitter's way; shorter ones cannot make a
            // guessed text column a long-text one.
            static_assert(TEXT_CELL_LENGTH < LONG_TEXT_FROM);
            if (stop == Stop::other || length > TEXT_CELL_LENGTH)
                return Stop::other;
            if (guessed_kinds && (*guessed_kinds)[j] == SCAN_ISO_DATES &&
                !Is_ISO_Date(b, static_cast<std::size_t>(length)) &&
                Changes_Kind(SCAN_ISO_DATES, Plain_Item(b, s)))
                return Stop::other;
            if (Cell_Node* node = writer.fill.Next())
            {
                Prefetch_Nodes_After(node);
                // Store_Text's carving and Settle's empty text, for an item that needs neither
                // folding, squeezing nor cutting: through Store_Text every text read cost a sixth
                // more of the whole read's instructions.
                char* cell = length == 0 || Is_Missing_Star(Plain_Item(b, s))
                                 ? nullptr
                                 : Carve_Cell_Text(writer.column, b, length);
                if (cell)
                    writer.column->nlevels = std::max(writer.column->nlevels, length);
                node->value.text = cell ? cell : Carve_Cell_Text(writer.column, "", 0);
            }
        }
        if (stop == Stop::separator)
            *q = s + 1;
        else if (stop == Stop::line_end)
            *q = *record_end;
        return stop;
    }

    // Enters the plain items of a line from column *column on (Enter_Plain_Item). The record's
    // end when the line ended among them; else null, with *q and *column at the first item not
    // entered.
    const char* Enter_Plain_Items(const Plain_Items& plain, const char** q, std::size_t* column) const
    {
        const char* record_end = nullptr;
        for (std::size_t& j = *column; j < columns.size(); ++j)
            switch (Enter_Plain_Item(plain, j, q, &record_end))
            {
            case Plain_Items::Stop::separator:
                break;
            case Plain_Items::Stop::line_end:
                ++j;
                return record_end;
            case Plain_Items::Stop::other:
                return nullptr;
            }
        return nullptr;
    }

    // A column's nodes mostly lie one after the other: asking for the memory a few rows on
    // keeps the next nodes' fetch off the walk (a hint, never dereferenced).
    static void Prefetch_Nodes_After(const Cell_Node* node)
    {
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(node) + 16 * sizeof(Cell_Node)),
            1);
    }

    // The bytes a walk passes between two reports of its place.
    static constexpr std::ptrdiff_t PASSED_STEP = 256 << 10;

    // Gives the hook, when there is one, the bytes the walk has passed.
    static void Report(const Text_Passed_Hook* passed, const char* at, const char** passed_from)
    {
        if (passed && at > *passed_from)
        {
            passed->passed(passed->context, *passed_from, at);
            *passed_from = at;
        }
    }

    // Walks the data lines and hands each item, with its column's cell on that line, to take(j, row, node,
    // item, &cursor); the column's cursor already points at the next cell, and `take` may move it. Plain
    // items of columns being filled are entered here instead, as `take` enters them (Enter_Plain_Item). The
    // walk ends early, false, when `take` gives false or, with `whole_lines`, at a line with more items than
    // columns. Every PASSED_STEP bytes it gives `passed` the bytes behind it.
    template <typename Take> bool Walk(bool whole_lines, const Text_Passed_Hook* passed, Take take) const
    {
        const std::size_t count = columns.size();
        std::vector<Cell_Node*> cursors(count);
        for (std::size_t j = 0; j < count; ++j)
            cursors[j] = columns[j]->value_first;
        const Plain_Items plain(splitter);
        const bool use_plain = writers && plain.Usable();
        const char* p = first_line;
        const char* passed_from = first_line;
        const char* reported_at = first_line;
        for (int32_t row = 0; row < sheet->row_count && p < end; ++row)
        {
            if (p - reported_at >= PASSED_STEP)
            {
                Report(passed, p, &passed_from);
                reported_at = p;
            }
            const char* q = p;
            std::size_t j = 0;
            const char* e = use_plain ? Enter_Plain_Items(plain, &q, &j) : nullptr;
            if (!e)
                e = splitter.Record_End(p, end);
            Text_Item item;
            for (; j < count && splitter.Next(&q, e, &item); ++j)
            {
                Cell_Node* node = Next_Cell(j, &cursors[j]);
                if (!node)
                    continue;
                Prefetch_Nodes_After(node);
                const bool taken = take(j, row, node, item, &cursors[j]);
                Settle(j, node);
                if (!taken)
                    return false;
            }
            if (whole_lines && j == count && splitter.Next(&q, e, &item))
                return false;
            for (; j < count; ++j)
                Settle(j, Next_Cell(j, &cursors[j]));
            p = Next_Line(e, end);
        }
        return true;
    }

    // Enters the items of every column. Cells are walked down each column; a
    // number or a text is stored in place, anything else goes through the cell entry, which may
    // refuse it. False when the guessed kinds do not hold (see guessed_kinds); the cell entry
    // has then seen no item.
    bool Enter(Refused_Items* refused, const Text_Passed_Hook* passed) const
    {
        std::string scratch;
        const double missing = sheet->missing_value;
        const bool ignore_blanks = Get_Spreadsheet_Options()->ignore_blanks != 0;
        return Walk(
            guessed_kinds != nullptr, passed,
            [&](std::size_t j, int32_t row, Cell_Node* node, const Text_Item& item, Cell_Node** cursor)
            {
                Column* column = columns[j];
                const std::size_t length = static_cast<std::size_t>(item.end - item.begin);
                if (column->column_type != COLUMN_VARIATE)
                {
                    if (guessed_kinds && Changes_Kind((*guessed_kinds)[j], item))
                        return false;
                    if (!Is_Missing_Star(item))
                        Store_Text(column, node, item, ignore_blanks, Filling(j) || column->text_chunks,
                                   &scratch);
                    return true;
                }
                double value = missing;
                if (length != 0 && !Is_Missing_Number(item) &&
                    Read_Item_Number(item.begin, item.end, &value) != length)
                {
                    // A guessed numeric column has met a text.
                    if (guessed_kinds)
                        return false;
                    scratch = Cleaned_Item_Text(item);
                    // The cell entry walks the chain: it is made whole first, this cell missing.
                    if (writers)
                        writers[j].Finish();
                    if (!Enter_Cell_Text(column, row, scratch.c_str(), 1))
                        refused->Add(static_cast<int32_t>(j + 1), row + 1, column->name, scratch);
                    // The entry may have changed the column's kind: walk on from its cell.
                    Cell_Node* entered = Get_Row_Pointer(column, row);
                    *cursor = entered ? entered->next : nullptr;
                    return true;
                }
                node->value.number = Stored_Number(value, missing);
                return true;
            });
    }
};

// How the entry of the data lines ended.
enum class Entry
{
    none, // nothing entered: no text, sheet or separators
    entered,
    kinds_differ, // the guessed kinds do not hold
};

// Parse_Text_Cells, with the kinds the columns were made with when the scan guessed them from
// the first lines (else null), and the writers of the columns, in their order, when they were
// made without values (else null; the chains are whole when it returns).
Entry Enter_Text_Cells(Sheet* sheet, int16_t names, const Text_Import_Settings* settings, const char* text,
                       const char* end, const std::vector<int32_t>* guessed_kinds, Column_Writer* writers,
                       std::size_t writer_count, const Text_Passed_Hook* passed);

} // namespace

int16_t Parse_Text_Cells(Sheet* sheet, int16_t names, const Text_Import_Settings* settings, const char* text)
{
    if (!text)
        return 0;
    return Enter_Text_Cells(sheet, names, settings, text, text + std::strlen(text), nullptr, nullptr, 0,
                            nullptr) == Entry::entered
               ? 1
               : 0;
}

namespace
{

// `end`: the text's end (its NUL).
Entry Enter_Text_Cells(Sheet* sheet, int16_t names, const Text_Import_Settings* settings, const char* text,
                       const char* end, const std::vector<int32_t>* guessed_kinds, Column_Writer* writers,
                       std::size_t writer_count, const Text_Passed_Hook* passed)
{
    if (!sheet || !text || !*text || sheet->row_count < 1 || !sheet->first_column)
        return Entry::none;
    Text_Import_Settings own{};
    if (!settings)
    {
        // Without settings (data from a link): a tab when the text holds one, else the
        // spreadsheet's import separators.
        if (std::strchr(text, '\t'))
            std::strcpy(own.Separators, "\t");
        else if (!Get_Import_Separators(own.Separators, 0, 0))
            return Entry::none;
        own.Delimited = 1;
    }
    Text_Import_Settings used = settings ? *settings : own;
    const char* p = text;
    // Unless quotes are in use, lines that begin with a quote or are blank come before the
    // text; when nothing else is left the text is entered from its first line with quotes.
    while (!used.Delimited && p < end && (*p == '"' || Is_Blank_Line(p, Line_End(p, end))))
        p = Next_Line(Line_End(p, end), end);
    if (p >= end)
    {
        p = text;
        used.Delimited = 1;
    }
    const Text_Splitter splitter = Make_Splitter(&used);

    std::vector<Column*> columns;
    for (Column* c = sheet->first_column->next;
         c && columns.size() < static_cast<std::size_t>(sheet->column_count); c = c->next)
        columns.push_back(c);
    const std::size_t count = columns.size();

    if (names)
    {
        const char* e = splitter.Record_End(p, end);
        const char* q = p;
        Text_Item item;
        for (std::size_t j = 0; j < count && splitter.Next(&q, e, &item); ++j)
            Rename_From_Item(sheet, columns[j], item);
        p = Next_Line(e, end);
    }

    Refused_Items refused(settings ? "\n  Errors occurred while creating columns from Text:\n"
                                   : "\n  Errors occurred while reading from DDE Server:\n");
    bool writers_fit = writer_count == count;
    for (std::size_t j = 0; writers && writers_fit && j < count; ++j)
        writers_fit = writers[j].column == columns[j];
    if (writers && !writers_fit)
    {
        // Not the columns the writers were made for: their chains are used.
        for (std::size_t j = 0; j < writer_count; ++j)
            writers[j].Finish();
        writers = nullptr;
    }
    const Cell_Entry_Pass pass{sheet, splitter, columns, p, end, guessed_kinds, writers};
    // One walk for every column: walks of their own for the numeric columns, each over every
    // line, were slower on every core than one walk on one core.
    const Entry entry = pass.Enter(&refused, passed) ? Entry::entered : Entry::kinds_differ;
    pass.Finish_Fills();
    if (entry == Entry::kinds_differ)
        return entry;
    Build_Suffix_Pointers(sheet, COMMAND_TARGET_NOWHERE, 0);
    refused.Report();
    return Entry::entered;
}

// Kinds 88 and 89 become dates or times; negative kinds become factors.
void Convert_Columns(const std::vector<Column*>& columns, const std::vector<int32_t>& kinds,
                     const Text_Import_Settings& settings, Sheet* sheet)
{
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    for (std::size_t j = 0; j < columns.size(); ++j)
    {
        Column* column = columns[j];
        const int32_t kind = kinds[j];
        if (!column)
            continue;
        const int32_t magnitude = std::abs(kind);
        if (magnitude == SCAN_DATE || magnitude == SCAN_TIME || magnitude == SCAN_ISO_DATES)
        {
            // R's NA among dates or times is a missing cell.
            for (Cell_Node* node = column->value_first; node; node = node->next)
                if (node->value.text && std::strcmp(node->value.text, "NA") == 0)
                    node->value.text[0] = '\0';
            const Column_Texts texts(column);
            const int format = Find_Date_Format(texts, column->date_base, sheet->missing_value,
                                                magnitude == SCAN_ISO_DATES ? ISO_DATE_FORMAT
                                                : magnitude == SCAN_DATE    ? settings.Date_Format
                                                                            : 36,
                                                0, 1, magnitude == SCAN_TIME ? 1 : 0);
            if (format != 0)
                Text_to_Variate(column, 1, format);
        }
        if (kind < 0)
        {
            if (column->column_type == COLUMN_VARIATE)
                Variate_to_Factor(column, 1, settings.Sort_Levels, -1.0, 0);
            else
                Text_to_Factor(column, 0, options->ignore_blanks, settings.Sort_Levels, 0);
        }
    }
}

} // namespace

void Set_Text_Import_Clipboard(const Text_Import_Clipboard& clipboard)
{
    g_clipboard = clipboard;
}

const Text_Import_Settings& Get_Text_Import_Settings()
{
    return g_settings;
}

int16_t Scan_Text_Columns(int32_t* lines, int32_t* columns, int16_t* names, int32_t** kinds,
                          Text_Import_Settings* settings, const char* text, int32_t caller_lines,
                          int32_t* kind_lines)
{
    const int64_t kind_limit = kind_lines && *kind_lines > 0 ? *kind_lines : 0;
    if (kind_lines)
        *kind_lines = 0;
    *lines = 0;
    *columns = 0;
    if (kinds)
        *kinds = nullptr;
    char* clipboard = nullptr;
    if (!text)
    {
        clipboard = g_clipboard.read_clipboard_text ? g_clipboard.read_clipboard_text() : nullptr;
        if (!clipboard)
            return 0;
        text = clipboard;
    }
    char plain[21] = "\t";
    if (clipboard && !std::strchr(text, '\t') && !Get_Import_Separators(plain, 0, 0))
    {
        std::free(clipboard);
        *columns = -1;
        return 1;
    }
    const char* end = text + std::strlen(text);
    const bool want_names = *names != 0;
    *names = 0;

    // The names line: the first line not skipped; without quotes, lines that begin with a
    // double quote or are blank are skipped, and when that leaves nothing the quotes are used.
    const char* names_line = nullptr;
    for (;;)
    {
        bool skipped = false;
        names_line = nullptr;
        const bool quotes = settings->Delimited != 0;
        for (const char* p = text; p < end;)
        {
            const char* e = Line_End(p, end);
            if (!quotes && (*p == '"' || Is_Blank_Line(p, e)))
            {
                skipped = true;
                p = Next_Line(e, end);
                continue;
            }
            names_line = p;
            break;
        }
        if (!names_line && skipped && !settings->Delimited)
        {
            settings->Delimited = 1;
            continue;
        }
        if (!names_line)
        {
            std::free(clipboard);
            return 0;
        }
        // An item beginning with a digit, a sign or a star makes the first line data.
        const Text_Splitter splitter = Make_Splitter(settings, plain);
        const char* e = splitter.Record_End(names_line, end);
        const char* q = names_line;
        Text_Item item;
        bool data = false;
        bool restart = false;
        while (splitter.Next(&q, e, &item))
        {
            if (item.quote_char)
            {
                if (!splitter.Quotes() && Ask_Quotes(settings) && skipped)
                {
                    restart = true;
                    break;
                }
                if (splitter.Quotes())
                    continue;
            }
            const char* c = item.begin;
            while (c < item.end && *c == '.')
                ++c;
            if (c < item.end && ((*c >= '0' && *c <= '9') || *c == '+' || *c == '-' || *c == '*'))
                data = true;
        }
        if (restart)
            continue;
        *names = want_names && !data ? 1 : 0;
        break;
    }

    // Counting and kinds in one pass from the names line on.
    const Text_Splitter splitter = Make_Splitter(settings, plain);
    std::vector<int32_t> kind_list;
    std::vector<bool> factor;
    int64_t line_count = 0;
    int32_t column_count = 0;
    const bool first_names = *names != 0;
    // Kinds that a names line's markers fix are only known at its items: those lines are read whole.
    bool marked = false;
    kind_list.reserve(64);
    for (const char* p = names_line; p < end; ++line_count)
    {
        // Past the lines that give the kinds, the records are only counted (with quotes in use no
        // question can come up later).
        if (kind_limit && line_count > kind_limit && splitter.Quotes() && !marked)
        {
            for (; p < end; ++line_count)
                p = Next_Line(splitter.Record_End(p, end), end);
            *kind_lines = static_cast<int32_t>(kind_limit);
            break;
        }
        if (line_count == 1 && splitter.Quotes() && (!kind_limit || marked) &&
            Scan_Side_By_Side(splitter, p, end, &kind_list, &line_count))
        {
            factor.resize(kind_list.size(), false);
            column_count = std::max(column_count, static_cast<int32_t>(kind_list.size()));
            break;
        }
        const char* e = splitter.Record_End(p, end);
        const char* q = p;
        Text_Item item;
        int32_t j = 0;
        while (splitter.Next(&q, e, &item))
        {
            if (item.quote_char && !splitter.Quotes() && Ask_Quotes(settings))
            {
                // The quotes are wanted from here on: count again with them.
                std::free(clipboard);
                int32_t limit = static_cast<int32_t>(kind_limit);
                const int16_t done = Scan_Text_Columns(lines, columns, names, kinds, settings, text,
                                                       caller_lines, kind_lines ? &limit : nullptr);
                if (kind_lines)
                    *kind_lines = limit;
                return done;
            }
            if (j >= static_cast<int32_t>(kind_list.size()))
            {
                kind_list.push_back(SCAN_UNKNOWN);
                factor.push_back(false);
            }
            if (line_count == 0 && first_names)
            {
                bool wants_factor = factor[j];
                Apply_Name_Markers(&kind_list[j], &wants_factor, Item_Text(item));
                factor[j] = wants_factor;
                marked = marked || wants_factor || kind_list[j] != SCAN_UNKNOWN;
            }
            else if (line_count > 0 || !first_names)
                Apply_Item_Kind(&kind_list[j], item);
            ++j;
        }
        column_count = std::max(column_count, j);
        p = Next_Line(e, end);
    }
    std::free(clipboard);
    if (line_count > INT32_MAX - 1)
        return 0;
    *lines = static_cast<int32_t>(line_count);
    *columns = column_count;
    if (kinds && line_count > 0)
    {
        auto* out = new (std::nothrow) int32_t[static_cast<std::size_t>(column_count) + 1];
        if (!out)
            return 0;
        for (int32_t j = 0; j < column_count; ++j)
        {
            int32_t kind = kind_list[static_cast<std::size_t>(j)];
            if (kind == SCAN_UNKNOWN)
                kind = SCAN_VARIATE;
            out[j] = factor[static_cast<std::size_t>(j)] ? -kind : kind;
        }
        out[column_count] = SCAN_UNKNOWN;
        *kinds = out;
    }
    return 1;
}

namespace
{

// The separator of a text: the one its heading (the first record) uses outside quoted items.
// A separator the heading does not use is data: a bare ";" in a text of a comma file stays in
// its cell. Of the semicolon, the comma and the tab the one used most often wins, so a name
// "Yield, t/ha" of a tab or semicolon heading, or a bare "Note;x" of a comma heading, does not
// decide (on equal counts the semicolon, then the comma: a European heading may hold commas in
// its names); the blank only separates a heading that uses none of them. A heading of one name
// uses none: the comma stands, and splits nothing in a one-column file that holds none. Both
// quote characters open a quoted name here, as the splitter has a blank among its separators.
const char* Heading_Separator(const char* text)
{
    static const char SEPARATORS[] = ";,\t ";
    static const char* const CHOICES[] = {";", ",", "\t", " "};
    const char* end = text + std::strlen(text);
    const Text_Splitter splitter(SEPARATORS, true);
    const char* e = splitter.Record_End(text, end);
    int64_t uses[4] = {};
    const char* p = text;
    Text_Item item;
    while (splitter.Next(&p, e, &item))
    {
        // The character before the next item is the separator that ended this one, when there
        // was one (not the end of the record, nor the closing quote of an unclosed item).
        const char* last = p - 1;
        if (last < item.end + (item.quoted ? 1 : 0))
            continue;
        if (const char* at = std::strchr(SEPARATORS, *last); at && *last)
            ++uses[at - SEPARATORS];
    }
    int best = -1;
    for (int i = 0; i < 3; ++i)
        if (uses[i] > 0 && (best < 0 || uses[i] > uses[best]))
            best = i;
    if (best < 0 && uses[3] > 0)
        best = 3;
    return best < 0 ? "," : CHOICES[best];
}

// The tab stays for short lines or a text with tabs; else the heading's separator.
void Tab_Test(Text_Import_Settings* settings, const char* text, int32_t line_count)
{
    if (line_count <= 10)
        return;
    const char* end = text + std::strlen(text);
    std::size_t longest = 0;
    const char* p = text;
    for (int i = 0; i < 10 && p < end; ++i)
    {
        const char* e = Line_End(p, end);
        longest = std::max(longest, static_cast<std::size_t>(e - p));
        p = Next_Line(e, end);
    }
    if (longest <= 40 || std::strchr(text, '\t'))
        return;
    std::strcpy(settings->Separators, Heading_Separator(text));
}

// An item written with a decimal comma: [sign] digits "," digits [exponent].
bool Is_Decimal_Comma_Number(const char* p, const char* e)
{
    if (p < e && (*p == '-' || *p == '+'))
        ++p;
    const char* digits = p;
    while (p < e && *p >= '0' && *p <= '9')
        ++p;
    const bool whole = p > digits;
    if (p >= e || *p != ',')
        return false;
    const char* fraction = ++p;
    while (p < e && *p >= '0' && *p <= '9')
        ++p;
    if (!whole && p == fraction)
        return false;
    if (p < e && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < e && (*p == '-' || *p == '+'))
            ++p;
        const char* exponent = p;
        while (p < e && *p >= '0' && *p <= '9')
            ++p;
        if (p == exponent)
            return false;
    }
    return p == e;
}

// The unquoted numbers of a ";"-separated text written with decimal commas get decimal points,
// in the columns whose data items are all numbers (either way) or missing: a text column keeps
// its "1,5" as R's read.csv2 keeps it. The heading is not asked (its names are texts) but is
// converted with its column, in case it is data.
void Use_Decimal_Points(std::string* text)
{
    const Text_Splitter splitter(";", true, false);
    char* begin = text->data();
    const char* end = begin + text->size();
    std::vector<char> texts; // per column: an item that is no number was met
    const char* data = Next_Line(splitter.Record_End(begin, end), end);
    for (const char* p = data; p < end;)
    {
        const char* e = splitter.Record_End(p, end);
        const char* q = p;
        Text_Item item;
        for (std::size_t j = 0; splitter.Next(&q, e, &item); ++j)
        {
            if (j >= texts.size())
                texts.resize(j + 1, 0);
            if (texts[j] || item.begin == item.end || Is_Missing_Number(item))
                continue;
            if (item.quoted ||
                !(Is_Decimal_Comma_Number(item.begin, item.end) || Item_Is_Number(item.begin, item.end)))
                texts[j] = 1;
        }
        p = Next_Line(e, end);
    }
    for (const char* p = begin; p < end;)
    {
        const char* e = splitter.Record_End(p, end);
        const char* q = p;
        Text_Item item;
        for (std::size_t j = 0; splitter.Next(&q, e, &item); ++j)
            if (!item.quoted && (j >= texts.size() || !texts[j]) &&
                Is_Decimal_Comma_Number(item.begin, item.end))
            {
                char* at = begin + (item.begin - begin);
                *std::find(at, at + (item.end - item.begin), ',') = '.';
            }
        p = Next_Line(e, end);
    }
}

void Copy_Separators(Text_Import_Settings* settings, const char* separators)
{
    std::memset(settings->Separators, 0, sizeof settings->Separators);
    std::strncpy(settings->Separators, separators, 18);
}

} // namespace

Text_Import_Result Text_To_Sheet(const char* text, int16_t options_first, int16_t delimited, int16_t tab,
                                 int32_t line_count, const char* separators, int16_t keep_names,
                                 int16_t from_dde, int16_t size_columns, const Text_Passed_Hook* passed)
{
    const Text_Import_Result none{TEXT_IMPORT_NONE, nullptr};
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    Text_Import_Settings* settings = &g_settings;
    settings->Date_Format = options->date_format;
    settings->Sort_Levels = options->sort_levels;
    settings->Drop_Empty_Columns = options->clipboard_drop_empty_columns;
    settings->Delimited = delimited ? 1 : 0;
    settings->From_DDE = from_dde;
    settings->Quote_Asked = 0;
    // The separators are chosen afresh: those of an earlier import say nothing about this text.
    std::memset(settings->Separators, 0, sizeof settings->Separators);
    // The text with decimal points for decimal commas, when it has them.
    std::string decimal_points;

    if (delimited)
    {
        if (separators)
        {
            Copy_Separators(settings, separators);
            if (std::strcmp(separators, "\t") == 0 && text)
                Tab_Test(settings, text, line_count);
        }
        else if (tab)
        {
            Copy_Separators(settings, "\t");
            if (text)
                Tab_Test(settings, text, line_count);
        }
        else if (text)
        {
            Copy_Separators(settings, Heading_Separator(text));
            // A heading separated by semicolons (European spreadsheets) has decimal commas in
            // its numbers.
            if (settings->Separators[0] == ';')
            {
                decimal_points.assign(text);
                Use_Decimal_Points(&decimal_points);
                text = decimal_points.c_str();
            }
        }
    }
    else if (separators)
        Copy_Separators(settings, separators);

    if (options_first && (text || options->show_new_from_clipboard))
    {
        if (!text)
        {
            char* clipboard = g_clipboard.read_clipboard_text ? g_clipboard.read_clipboard_text() : nullptr;
            if (!clipboard)
                return none;
            std::free(clipboard);
        }
        return {TEXT_IMPORT_ACCEPTED, nullptr};
    }
    // The cells of a spreadsheet program's binary clipboard, converted in memory: the user's
    // clipboard keeps what was copied.
    std::unique_ptr<char, decltype(&std::free)> excel_text(nullptr, &std::free);
    if (!text && options->use_excel_clipboard && g_clipboard.read_excel_clipboard)
        excel_text.reset(g_clipboard.read_excel_clipboard());

    // A large text's kinds are guessed from its first lines and checked as its cells are
    // entered: the items are read once, not scanned first. When a later line does not fit the
    // guess, the columns are made again from a scan of every line and entered again.
    const int32_t column_limit = Get_Spreadsheet_Limits().max_columns;
    int32_t lines = 0;
    int32_t column_count = 0;
    int16_t names = 1;
    std::vector<int32_t> kinds;
    bool guessed = false;
    const auto scan = [&](bool guess)
    {
        int32_t kind_lines = guess && text ? KIND_LINES : 0;
        int32_t* kind_array = nullptr;
        names = 1;
        if (!Scan_Text_Columns(&lines, &column_count, &names, &kind_array, settings,
                               text ? text : excel_text.get(), line_count, &kind_lines))
            return false;
        const std::unique_ptr<int32_t[]> owned(kind_array);
        guessed = kind_lines > 0;
        // Past the column limit the columns are cut: a guess cannot be checked against lines
        // that are wider anyway.
        if (guessed && column_count > column_limit)
            return false;
        const int32_t kept = std::min(column_count, column_limit);
        kinds.assign(kind_array, kind_array ? kind_array + std::max(kept, 0) : kind_array);
        return true;
    };
    if (!scan(true) && !(guessed && scan(false)))
        return none;
    if (column_count == -1)
        return {TEXT_IMPORT_ACCEPTED, nullptr};
    // A text wider than the column limit (a genotype file of many markers) gives the columns
    // that fit, with a warning that names the limit's setting.
    const auto warn_of_limit = [&]()
    {
        if (column_count <= column_limit)
            return;
        char message[240];
        std::snprintf(
            message, sizeof message,
            "Maximum number of columns (%li) exceeded, ignoring extra columns.\nThe column limit can be "
            "increased with \"Maximum Columns\" in the Spreadsheet options.",
            static_cast<long>(column_limit));
        Show_Sheet_Message(message, MESSAGE_WARNING);
        column_count = column_limit;
    };
    warn_of_limit();
    const int32_t rows = names ? lines - 1 : lines;
    if (rows <= 0 || column_count <= 0)
        return none;
    if (!text && !g_clipboard.paste_text_to_cells)
        return none;

    Sheet* before = Get_Current_Sheet();
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        return none;
    sheet->sheet_type = SHEET_VECTOR;
    sheet->row_count = rows;
    sheet->missing_value = DEFAULT_MISSING_VALUE;
    std::vector<Column*> columns;
    // The columns of a text are written by their fills (whole before the Sheet is used or
    // deleted); the clipboard's paste enters cells into whole chains.
    std::unique_ptr<Column_Writer[]> writers;
    const auto finish_writers = [&]()
    {
        for (std::size_t j = 0; writers && j < columns.size(); ++j)
            writers[j].Finish();
    };
    const auto fail = [&]()
    {
        finish_writers();
        Deallocate_Sheet(sheet, 0, 0);
        Set_Current_Sheet(before);
        return none;
    };
    if (!Create_Row_Index(sheet))
        return fail();

    const Text_Splitter splitter = Make_Splitter(settings);
    const char* end = text ? text + std::strlen(text) : nullptr;
    const char* first = text;
    if (text)
        while (first < end && !settings->Delimited &&
               (*first == '"' || Is_Blank_Line(first, Line_End(first, end))))
            first = Next_Line(Line_End(first, end), end);
    // The scan has read the whole text; the columns are made without it beside them, the entry
    // reading it again as it goes.
    if (passed && text)
        passed->passed(passed->context, text, end);
    const int32_t undo_size = sheet->undo_size;
    const int16_t in_dialog = sheet->in_dialog;
    for (;;)
    {
        // The names: the names line's items as the entry below renames to (so it finds them in
        // place and takes no default name for them), else default names.
        std::vector<std::string> column_names(static_cast<std::size_t>(column_count));
        if (names && text)
        {
            const char* e = splitter.Record_End(first, end);
            const char* q = first;
            Text_Item item;
            for (std::size_t j = 0; j < column_names.size() && splitter.Next(&q, e, &item); ++j)
                column_names[j] = Column_Name_Of(item);
        }
        columns.assign(static_cast<std::size_t>(column_count), nullptr);
        writers.reset(text ? new Column_Writer[columns.size()] : nullptr);
        for (std::size_t j = 0; j < columns.size(); ++j)
        {
            std::string& name = column_names[j];
            if (name.empty())
            {
                char buffer[(NAME_LENGTH + 1)] = {};
                Default_Column_Name(buffer, 0);
                name = buffer;
            }
            // Text cells are carved to the length of what the file holds rather than given a
            // 91-byte slot each.
            const int32_t type = Column_Type_Of(kinds[j]);
            const bool carved = type == COLUMN_TEXT && rows > 0;
            const bool filled = writers && (carved || type == COLUMN_VARIATE);
            columns[j] = Create_Column_With_Values(sheet, type, name.c_str(), carved || filled ? 0 : rows);
            if (!columns[j] || (filled && !writers[j].Begin(columns[j], rows)) ||
                (carved && !filled && !Allocate_Carved_Text_Values(columns[j], rows)))
                return fail();
        }

        sheet->undo_size = 0;
        sheet->in_dialog = 1;
        if (!text)
        {
            g_clipboard.paste_text_to_cells(sheet, names, excel_text.get());
            break;
        }
        const Entry entry = Enter_Text_Cells(sheet, names, settings, text, end, guessed ? &kinds : nullptr,
                                             writers.get(), columns.size(), passed);
        finish_writers();
        if (entry != Entry::kinds_differ)
            break;
        for (Column* column : columns)
            Delete_Column(column, 0, 0, 0);
        if (!scan(false))
            return fail();
        warn_of_limit();
    }
    Convert_Columns(columns, kinds, *settings, sheet);

    if ((!text || delimited) && settings->Drop_Empty_Columns)
        Delete_Empty_Cols(sheet);
    if (!keep_names)
        Make_Column_Names_Unique(sheet);
    // Columns as wide as what they show, measured in the font of the window's grid.
    if (size_columns && sheet->window && sheet->book)
        Default_Column_Width_All(sheet);
    sheet->undo_size = undo_size;
    sheet->in_dialog = in_dialog;
    Clear_Undo(sheet, 0);
    // A link's updates enter their text the same way, names line and all.
    if (from_dde)
        sheet->dde_names_rows = names;
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, delimited ? 1 : 0, 1);
    Set_Current_Sheet(sheet);
    return {TEXT_IMPORT_SHEET, sheet};
}

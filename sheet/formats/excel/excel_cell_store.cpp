#include "sheet/formats/excel/excel_cell_store.h"

#include "platform/hierarchical_memory.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace
{

Excel_Comment* g_comments = nullptr;
int32_t g_comment_count = 0;
int g_date_1904 = 0;

const char g_empty_text[1] = {'\0'};

// The offset of the first byte below 0x20 (a control character or a NUL), or `length`. Eight
// bytes at a time: cell texts are mostly free of them, and some are long.
std::size_t First_Control(const char* text, std::size_t length)
{
    constexpr uint64_t ONES = 0x0101010101010101u;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8)
    {
        uint64_t word;
        std::memcpy(&word, text + at, 8);
        // Only a byte below 0x20 leaves its top bit set in the difference while clear in itself.
        if (((word - ONES * 0x20) & ~word & ONES * 0x80) != 0)
            break;
    }
    for (; at < length; ++at)
        if (static_cast<unsigned char>(text[at]) < 0x20)
            return at;
    return length;
}

// Whether Trim_Copy would give a line of no control characters back as it stands: no blank
// at either end, no run of blanks, no NUL and no character cut at the end, which it drops. Most
// cell texts are such lines, and they need no copy.
bool Is_Trimmed_Line(const char* line, std::size_t length)
{
    if (length == 0)
        return true;
    if (line[0] == ' ' || line[length - 1] == ' ')
        return false;
    std::size_t lead = length - 1;
    while (lead > 0 && (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80)
        --lead;
    const auto first = static_cast<unsigned char>(line[lead]);
    const std::size_t expected = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead + expected > length)
        return false;
    return !std::memchr(line, '\0', length) && !::memmem(line, length, "  ", 2);
}

} // namespace

Excel_Cell_Store::Excel_Cell_Store(int32_t rows, int32_t columns, int32_t first_row_, int32_t first_column_)
    : column_count(std::max(columns, 0)), row_count(std::max(rows, 0)), first_column(first_column_),
      first_row(first_row_), min_row(std::numeric_limits<int32_t>::max()),
      min_column(std::numeric_limits<int32_t>::max()), max_row(-1), max_column(-1)
{
    Size_Block_Table();
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    m_text_limit = std::max(options->maximum_text_length, TEXT_CELL_LENGTH);
    m_trim = options->ignore_blanks != 0;
}

Excel_Cell_Store::~Excel_Cell_Store()
{
    for (void* arena : m_arenas)
        platform::MemFree(arena);
}

void Excel_Cell_Store::Set_Shared_Strings(const char* const* strings, int32_t count)
{
    m_shared = strings;
    m_shared_count = strings ? count : 0;
}

void Excel_Cell_Store::Size_Block_Table()
{
    const std::size_t cells = static_cast<std::size_t>(row_count) * static_cast<std::size_t>(column_count);
    m_blocks.resize((cells + BLOCK_CELLS - 1) / BLOCK_CELLS);
}

Excel_Cell_Store::Block* Excel_Cell_Store::New_Block()
{
    if (!m_spare.empty())
    {
        Block* block = m_spare.back();
        m_spare.pop_back();
        std::memset(block->kinds, EXCEL_CELL_EMPTY, sizeof block->kinds);
        return block;
    }
    if (m_arena_left == 0)
    {
        // The platform's zeroed blocks, which large sizes take in huge pages.
        m_arenas.reserve(m_arenas.size() + 1);
        void* arena = platform::MemZalloc(m_next_arena_blocks * sizeof(Block), nullptr);
        if (!arena)
            throw std::bad_alloc();
        m_arenas.push_back(arena);
        m_arena_next = static_cast<Block*>(arena);
        m_arena_left = m_next_arena_blocks;
        m_next_arena_blocks = std::min(m_next_arena_blocks * 2, LARGEST_ARENA_BLOCKS);
    }
    --m_arena_left;
    return m_arena_next++;
}

bool Excel_Cell_Store::Grow_Rows(int32_t rows)
{
    if (rows <= row_count)
        return false;
    row_count = rows;
    Size_Block_Table();
    return true;
}

bool Excel_Cell_Store::Widen_Columns(int32_t columns)
{
    if (columns <= column_count)
        return false;
    // Every stored cell moves to its place in the wider rows, into blocks of its own.
    const std::size_t old_width = static_cast<std::size_t>(column_count);
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<Block*> old_blocks;
    old_blocks.swap(m_blocks);
    column_count = columns;
    Size_Block_Table();
    // A block emptied by the moves serves the blocks made after it, so the widening needs
    // little more memory than the cells it moves.
    m_spare.reserve(m_spare.size() + old_blocks.size());
    for (std::size_t b = 0; b < old_blocks.size(); ++b)
    {
        Block* block = old_blocks[b];
        if (!block)
            continue;
        for (std::size_t k = 0; k < BLOCK_CELLS; ++k)
        {
            if (block->kinds[k] == EXCEL_CELL_EMPTY)
                continue;
            const std::size_t from = b * BLOCK_CELLS + k;
            Store(from / old_width * width + from % old_width, block->kinds[k], block->values[k]);
        }
        m_spare.push_back(block);
    }
    return true;
}

uint32_t Excel_Cell_Store::Add_Wide(uint64_t bits)
{
    if (m_wide.size() >= UINT32_MAX)
        throw std::bad_alloc();
    m_wide.push_back(bits);
    return static_cast<uint32_t>(m_wide.size() - 1);
}

double Excel_Cell_Store::Wide_Number(uint32_t entry) const
{
    return entry < m_wide.size() ? std::bit_cast<double>(m_wide[entry]) : 0;
}

void Excel_Cell_Store::Store_Number(std::size_t index, double value, bool date)
{
    const uint8_t kind = date ? EXCEL_CELL_DATE : EXCEL_CELL_NUMBER;
    // Readers that give a number, not its digits (Excel 97 files), mostly give short decimals
    // too: up to four decimals are looked for, each taken only when its digits give back the
    // very same number. Negative zero keeps its sign in the side table.
    constexpr int SEARCHED_DECIMALS = 4;
    constexpr double LARGEST_DIGITS = INT32_MAX;
    const double magnitude = std::fabs(value);
    if (magnitude <= LARGEST_DIGITS && !(value == 0 && std::signbit(value)))
        for (int decimals = 0; decimals <= SEARCHED_DECIMALS; ++decimals)
        {
            const double scaled = magnitude * DECIMAL_POWERS[decimals];
            if (scaled > LARGEST_DIGITS)
                break;
            const auto digits = static_cast<int32_t>(scaled + 0.5);
            if (static_cast<double>(digits) / DECIMAL_POWERS[decimals] == magnitude)
            {
                Store(index, static_cast<uint8_t>(kind | (FORM_DECIMALS + decimals) << FORM_SHIFT),
                      static_cast<uint32_t>(value < 0 ? -digits : digits));
                return;
            }
        }
    Store(index, kind, Add_Wide(std::bit_cast<uint64_t>(value)));
}

bool Excel_Cell_Store::Put_Number(int32_t row, int32_t column, double value, bool date)
{
    std::size_t index = 0;
    if (!Locate(row, column, &index))
        return false;
    if (!std::isfinite(value) || value <= DEFAULT_MISSING_VALUE)
        return true;
    Store_Number(index, value, date);
    Widen(row, column);
    return true;
}

bool Excel_Cell_Store::Put_Text(int32_t row, int32_t column, const char* text, std::size_t length)
{
    std::size_t index = 0;
    if (!Locate(row, column, &index))
        return false;
    if (!text || length == 0)
        return true;
    const std::size_t kept = std::min(length, static_cast<std::size_t>(m_text_limit));
    const std::size_t start = m_pool.size();
    m_pool.resize(start + kept + 1);
    char* out = m_pool.data() + start;
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    const std::size_t used = Clean_Excel_Text(out, std::strlen(out), m_trim); // an inner NUL ends the text
    if (used == 0)
    {
        m_pool.resize(start);
        return true;
    }
    m_pool.resize(start + used + 1);
    if (start <= UINT32_MAX)
        Store(index, EXCEL_CELL_TEXT | FORM_POOL << FORM_SHIFT, static_cast<uint32_t>(start));
    else
        Store(index, EXCEL_CELL_TEXT, Add_Wide(start));
    Widen(row, column);
    return true;
}

const char* Excel_Cell_Store::Text(int64_t index) const
{
    const uint8_t byte = Kind_Byte(index);
    if ((byte & KIND_MASK) != EXCEL_CELL_TEXT)
        return g_empty_text;
    const uint32_t value = Stored(static_cast<std::size_t>(index));
    const int form = byte >> FORM_SHIFT;
    if (form == FORM_SHARED)
        return static_cast<int32_t>(value) < m_shared_count ? m_shared[value] : g_empty_text;
    const uint64_t where = form == FORM_WIDE ? (value < m_wide.size() ? m_wide[value] : UINT64_MAX) : value;
    return where < m_pool.size() ? m_pool.data() + where : g_empty_text;
}

bool Excel_Cell_Store::Is_Blank(int64_t first, int64_t count) const
{
    if (first < 0 || count <= 0)
        return true;
    auto at = static_cast<std::size_t>(first);
    const std::size_t end = at + static_cast<std::size_t>(count);
    while (at < end)
    {
        const std::size_t block = at / BLOCK_CELLS;
        const std::size_t block_end = std::min(end, (block + 1) * BLOCK_CELLS);
        if (block < m_blocks.size() && m_blocks[block])
        {
            const uint8_t* kinds = m_blocks[block]->kinds + at % BLOCK_CELLS;
            if ((Or_Of_Bytes(kinds, block_end - at) & KIND_MASK) != 0)
                return false;
        }
        at = block_end;
    }
    return true;
}

Excel_Cell Excel_Cell_Store::Cell(int64_t index) const
{
    Excel_Cell cell;
    cell.kind = Kind(index);
    if (cell.kind == EXCEL_CELL_TEXT)
        cell.text = Text(index);
    else if (cell.kind != EXCEL_CELL_EMPTY)
        cell.number = Number(index);
    return cell;
}

void Set_Excel_Comments(Excel_Comment* comments, int32_t count)
{
    g_comments = comments;
    g_comment_count = comments ? std::max(count, 0) : 0;
}

Excel_Comment* Get_Excel_Comments(int32_t* count)
{
    if (count)
        *count = g_comment_count;
    return g_comments;
}

void Set_Excel_Date_1904(int flag)
{
    g_date_1904 = flag ? 1 : 0;
}

int Get_Excel_Date_1904()
{
    return g_date_1904;
}

void Column_Letters(char* out, long column)
{
    if (!out)
        return;
    if (column <= 0)
        column = 0;
    if (column > 16383)
        column = 16383;
    if (column < 26)
    {
        out[0] = static_cast<char>('A' + column);
        out[1] = '\0';
    }
    else if (column < 702)
    {
        out[0] = static_cast<char>('A' + column / 26 - 1);
        out[1] = static_cast<char>('A' + column % 26);
        out[2] = '\0';
    }
    else
    {
        out[0] = static_cast<char>('A' + (column - 702) / 676);
        out[1] = static_cast<char>('A' + ((column - 702) / 26) % 26);
        out[2] = static_cast<char>('A' + column % 26);
        out[3] = '\0';
    }
}

void Format_Cell_Range(char* out, long first_column, long first_row, long last_column, long last_row)
{
    if (!out)
        return;
    char first[4];
    char last[4];
    Column_Letters(first, first_column);
    Column_Letters(last, last_column);
    // Row numbers cut to 32 bits keep the text within 28 bytes, which every caller has.
    const auto row_number = [](long row)
    { return static_cast<int32_t>(std::clamp<long>(row + 1, 0, INT32_MAX)); };
    std::snprintf(out, 40, "%s%d:%s%d", first, row_number(first_row), last, row_number(last_row));
}

bool Is_Spreadsheet_Source(const Sheet* sheet)
{
    if (!sheet)
        return false;
    switch (sheet->file_type)
    {
    case FILE_LOTUS:
    case FILE_EXCEL:
    case FILE_QUATTRO:
    case 50: // the later Quattro files
    case FILE_XLSX:
    case FILE_OPEN_OFFICE:
        return true;
    default:
        return false;
    }
}

std::size_t Clean_Excel_Text(char* text, std::size_t length, bool trim)
{
    std::size_t kept = First_Control(text, length);
    for (std::size_t i = kept; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
            continue;
        text[kept++] = c != '\n' && c >= 1 && c <= 31 ? ' ' : static_cast<char>(c);
    }
    text[kept] = '\0';
    if (!trim)
        return kept;
    // Each line on its own, so that the line breaks stay.
    std::size_t out = 0;
    std::size_t from = 0;
    for (;;)
    {
        const char* found = static_cast<const char*>(std::memchr(text + from, '\n', kept - from));
        const std::size_t line_end = found ? static_cast<std::size_t>(found - text) : kept;
        const std::size_t line_length = line_end - from;
        if (Is_Trimmed_Line(text + from, line_length))
        {
            std::memmove(text + out, text + from, line_length);
            out += line_length;
        }
        else
        {
            // Trim_Copy reads its text to the NUL: the line ends there, or the trim would squeeze
            // the next line's first characters into this one.
            text[line_end] = '\0';
            const int used = Trim_Copy(text + out, text + from, static_cast<int>(line_length), 0);
            out += static_cast<std::size_t>(std::max(used, 0));
        }
        if (!found)
            break;
        text[out++] = '\n';
        from = line_end + 1;
    }
    text[out] = '\0';
    return out;
}

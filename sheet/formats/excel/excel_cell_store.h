#pragma once

// The cells of one worksheet, or of the chosen range of it, as both Excel readers hand them to
// Cells_To_Columns; the workbook's cell comments and its date system beside them; and the small
// routines the readers share: column letters, range texts, the spreadsheet-source test.
//
// The grid is dense and row by row. A worksheet of a million rows holds many millions of cells,
// so a cell costs 5 bytes: its kind in one byte array and its value in a 4-byte array. A number
// that is a decimal of at most nine digits after the point and below 2^31 as an integer of its
// digits (what worksheets mostly hold: counts, dates, traits of a few decimals) keeps those
// digits, and the kind byte the count of decimals; any other number, exactly as given, lies in
// a side table of 8-byte values that the cell names. Texts are copied into one pool, or stay in
// the reader's shared-string table and are named by their index there. Nothing is allocated
// per cell but the side table's entries.
//
// The size a worksheet declares is not memory filled: the grid is held in blocks of a few
// thousand cells, and a block is made when its first value arrives. A block never made reads as
// empty cells. A file whose dimension claims far more than it holds (writers that give "A1", a
// damaged file) costs what its cells fill, and a growing grid never moves the cells it has.
//
// Blocks are carved from arenas that double in size up to 24 MiB each, in huge pages where the
// system gives them: the grid of a million rows of the trial is some eighty megabytes written
// once, and faulting it in a small page at a time cost a fifth of the read (a page fault is
// costly on a virtual machine).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct Sheet;

enum Excel_Cell_Kind : uint8_t
{
    EXCEL_CELL_EMPTY = 0,
    EXCEL_CELL_NUMBER = 1,
    EXCEL_CELL_TEXT = 2,
    EXCEL_CELL_DATE = 5, // a number in a date or time format
};

// One cell as the store gives it: its kind and its number or its NUL-terminated text.
struct Excel_Cell
{
    uint8_t kind = EXCEL_CELL_EMPTY;
    double number = 0;
    const char* text = nullptr;
};

class Excel_Cell_Store
{
public:
    // A grid of `rows` x `columns` cells whose top-left cell is worksheet cell (first_row,
    // first_column), all empty. The data bounds start empty (minima above maxima).
    Excel_Cell_Store(int32_t rows, int32_t columns, int32_t first_row = 0, int32_t first_column = 0);
    ~Excel_Cell_Store();
    Excel_Cell_Store(const Excel_Cell_Store&) = delete;
    Excel_Cell_Store& operator=(const Excel_Cell_Store&) = delete;

    // The reader's shared-string table, which Put_Shared_Text cells name by index. The table
    // is not copied: it must outlive the store's use.
    void Set_Shared_Strings(const char* const* strings, int32_t count);

    // Fill rules of the readers. A number is kept only when finite and above the spreadsheet
    // missing value (-1e307); `date` marks one in a date or time format. A text is cut to the
    // "Maximum Text Length" option, cleaned by Clean_Excel_Text, and leaves the cell empty when
    // nothing remains. Cells outside the grid
    // are refused (false). A stored value widens the data bounds.
    bool Put_Number(int32_t row, int32_t column, double value, bool date = false);
    // The number a worksheet's text gives by its digits: `digits` (below 10^15) divided by 10 to
    // the power `decimals` (0 to 15), negated when `negative`; the same cell as Put_Number of
    // that quotient, without having to find its digits again.
    bool Put_Decimal(int32_t row, int32_t column, bool negative, uint64_t digits, int decimals,
                     bool date = false);
    bool Put_Boolean(int32_t row, int32_t column, bool value)
    {
        return Put_Number(row, column, value ? 1 : 0);
    }
    bool Put_Text(int32_t row, int32_t column, const char* text, std::size_t length);
    bool Put_Text(int32_t row, int32_t column, const char* text)
    {
        return Put_Text(row, column, text, text ? std::strlen(text) : 0);
    }
    // A text of the shared-string table, taken as it stands (the reader cleaned it once).
    bool Put_Shared_Text(int32_t row, int32_t column, int32_t index);

    // Grows the grid by whole rows to `rows` rows (the new cells empty); false when it would
    // not grow.
    bool Grow_Rows(int32_t rows);
    // Widens the grid to `columns` columns, moving every cell to its place in the wider rows;
    // false when it would not widen.
    bool Widen_Columns(int32_t columns);

    // The cell of grid index `index` ((row - first_row) x column_count + column - first_column).
    Excel_Cell Cell(int64_t index) const;
    uint8_t Kind(int64_t index) const { return Kind_Byte(index) & KIND_MASK; }
    // The number of a number or date cell (0 for a cell of another kind).
    double Number(int64_t index) const
    {
        const uint8_t byte = Kind_Byte(index);
        const uint8_t kind = byte & KIND_MASK;
        if (kind != EXCEL_CELL_NUMBER && kind != EXCEL_CELL_DATE)
            return 0;
        const uint32_t value = Stored(static_cast<std::size_t>(index));
        const int form = byte >> FORM_SHIFT;
        if (form == FORM_WIDE)
            return Wide_Number(value);
        const auto digits = static_cast<int32_t>(value);
        const double magnitude = static_cast<double>(digits < 0 ? -static_cast<int64_t>(digits) : digits) /
                                 DECIMAL_POWERS[form - FORM_DECIMALS];
        return digits < 0 ? -magnitude : magnitude;
    }
    // The text of a text cell (never null; empty for a cell of another kind).
    const char* Text(int64_t index) const;
    // Whether the `count` cells from grid index `first` on are all empty; a block never made
    // is passed over whole.
    bool Is_Blank(int64_t first, int64_t count) const;

    int64_t Index(int32_t row, int32_t column) const
    {
        return static_cast<int64_t>(row - first_row) * column_count + (column - first_column);
    }
    // The highest index that may be read.
    int64_t Capacity() const { return static_cast<int64_t>(row_count) * column_count - 1; }

    int32_t column_count;
    int32_t row_count;
    int32_t first_column;
    int32_t first_row;
    // The data bounds: the smallest and largest worksheet row and column that received a value.
    int32_t min_row;
    int32_t min_column;
    int32_t max_row;
    int32_t max_column;

private:
    // A cell's kind byte: the kind in its low bits, the form of its value above them. A number
    // is FORM_WIDE (the value names its side-table entry) or FORM_DECIMALS + d (the value is its
    // digits as a signed integer, d the decimals); a text is a pool offset (FORM_POOL, or
    // FORM_WIDE for one past 32 bits) or a shared-string index (FORM_SHARED).
    static constexpr uint8_t KIND_MASK = 7;
    static constexpr int FORM_SHIFT = 3;
    static constexpr int FORM_WIDE = 0;
    static constexpr int FORM_POOL = 1;
    static constexpr int FORM_SHARED = 2;
    static constexpr int FORM_DECIMALS = 1;
    static constexpr int MOST_DECIMALS = 9;
    static_assert(((FORM_DECIMALS + MOST_DECIMALS) << FORM_SHIFT) <= 255, "the forms fit the kind byte");
    static constexpr double DECIMAL_POWERS[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr std::size_t BLOCK_CELLS = 4096;
    // The kinds start empty (an arena is zeroed memory; a spare block is cleared again); a
    // value is written before it is read.
    struct Block
    {
        uint8_t kinds[BLOCK_CELLS];
        uint32_t values[BLOCK_CELLS];
    };
    static_assert(EXCEL_CELL_EMPTY == 0, "the zeroed memory of an arena reads as empty cells");
    static constexpr std::size_t FIRST_ARENA_BLOCKS = 8;
    // Large enough that most of an arena lies in whole huge pages (only its aligned inside
    // can), small enough that a grid of a few blocks more does not take much more.
    static constexpr std::size_t LARGEST_ARENA_BLOCKS = (std::size_t{24} << 20) / sizeof(Block);
    bool Locate(int32_t row, int32_t column, std::size_t* index);
    void Widen(int32_t row, int32_t column);
    // The block table for the whole grid, its blocks not yet made.
    void Size_Block_Table();
    uint8_t Kind_Byte(int64_t index) const
    {
        const auto at = static_cast<std::size_t>(index);
        const std::size_t block = at / BLOCK_CELLS;
        if (block >= m_blocks.size() || !m_blocks[block])
            return EXCEL_CELL_EMPTY;
        return m_blocks[block]->kinds[at % BLOCK_CELLS];
    }
    double Wide_Number(uint32_t entry) const;
    // A side-table entry holding `bits`: its number. Throws std::bad_alloc when memory fails.
    uint32_t Add_Wide(uint64_t bits);
    // Sets the kind byte and value of a cell, making its block when it has none.
    void Store(std::size_t index, uint8_t kind, uint32_t value);
    // A number kept: its digits when it is a short decimal, its side-table entry otherwise.
    void Store_Number(std::size_t index, double value, bool date);
    // An empty block: a spare one, or the next of the current arena (a new arena when it is
    // used up). Throws std::bad_alloc when memory fails, as the readers expect.
    Block* New_Block();
    // The value of a cell that holds one.
    uint32_t Stored(std::size_t at) const { return m_blocks[at / BLOCK_CELLS]->values[at % BLOCK_CELLS]; }

    std::vector<Block*> m_blocks; // null for a block not made
    std::vector<void*> m_arenas;
    std::vector<Block*> m_spare; // blocks the widening emptied
    Block* m_arena_next = nullptr;
    std::size_t m_arena_left = 0;
    std::size_t m_next_arena_blocks = FIRST_ARENA_BLOCKS;
    std::vector<char> m_pool;
    std::vector<uint64_t> m_wide; // numbers (their bits) and pool offsets that do not fit a cell
    const char* const* m_shared = nullptr;
    int32_t m_shared_count = 0;
    int32_t m_text_limit;
    bool m_trim;
};

// The calls that every cell of a worksheet makes, inline in the readers' loops.
inline bool Excel_Cell_Store::Locate(int32_t row, int32_t column, std::size_t* index)
{
    if (row < first_row || column < first_column || row - first_row >= row_count ||
        column - first_column >= column_count)
        return false;
    *index = static_cast<std::size_t>(Index(row, column));
    return true;
}

inline void Excel_Cell_Store::Store(std::size_t index, uint8_t kind, uint32_t value)
{
    Block*& block = m_blocks[index / BLOCK_CELLS];
    if (!block)
        block = New_Block();
    block->kinds[index % BLOCK_CELLS] = kind;
    block->values[index % BLOCK_CELLS] = value;
}

inline void Excel_Cell_Store::Widen(int32_t row, int32_t column)
{
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, row);
    min_column = std::min(min_column, column);
    max_column = std::max(max_column, column);
}

inline bool Excel_Cell_Store::Put_Decimal(int32_t row, int32_t column, bool negative, uint64_t digits,
                                          int decimals, bool date)
{
    const int power = std::clamp(decimals, 0, 15);
    if (digits > static_cast<uint64_t>(INT32_MAX) || power > MOST_DECIMALS || (negative && digits == 0))
    {
        const double magnitude = static_cast<double>(digits) / DECIMAL_POWERS[power];
        return Put_Number(row, column, negative ? -magnitude : magnitude, date);
    }
    std::size_t index = 0;
    if (!Locate(row, column, &index))
        return false;
    const auto value = static_cast<int32_t>(digits);
    const uint8_t kind = date ? EXCEL_CELL_DATE : EXCEL_CELL_NUMBER;
    Store(index, static_cast<uint8_t>(kind | (FORM_DECIMALS + power) << FORM_SHIFT),
          static_cast<uint32_t>(negative ? -value : value));
    Widen(row, column);
    return true;
}

inline bool Excel_Cell_Store::Put_Shared_Text(int32_t row, int32_t column, int32_t shared)
{
    std::size_t index = 0;
    if (!Locate(row, column, &index) || shared < 0 || shared >= m_shared_count)
        return false;
    const char* text = m_shared[shared];
    if (!text || !*text)
        return true;
    Store(index, EXCEL_CELL_TEXT | FORM_SHARED << FORM_SHIFT, static_cast<uint32_t>(shared));
    Widen(row, column);
    return true;
}

// Cleans a cell text in place as both Excel readers keep it: a line break stays (a CR before it
// goes), every other control character becomes a blank, and with `trim` ("IgnoreBlanks") each
// line is trimmed and its inner runs of blanks squeezed. The length kept; the text ends in a NUL
// there (the buffer holds length + 1 bytes).
std::size_t Clean_Excel_Text(char* text, std::size_t length, bool trim);

// A cell comment of the workbook. object_id is the drawing object that carries it in Excel 97
// files, -1 otherwise.
struct Excel_Comment
{
    int32_t row;
    int32_t column;
    int32_t object_id;
    char* text;
};

// The comment table and the date system of the read in progress (one Excel read at a time):
// the reader installs them before Cells_To_Columns and clears them after it.
void Set_Excel_Comments(Excel_Comment* comments, int32_t count);
Excel_Comment* Get_Excel_Comments(int32_t* count);
void Set_Excel_Date_1904(int flag);
int Get_Excel_Date_1904();

// The letters of a zero-based column into `out` (at least 4 bytes): A for 0 and below, XFD for
// 16383 and above.
void Column_Letters(char* out, long column);

// "A1:C10" for columns 0 to 2 and rows 0 to 9 (zero-based) into `out` (at least 28 bytes: row
// numbers are cut to 32 bits);
// nothing for a null output.
void Format_Cell_Range(char* out, long first_column, long first_row, long last_column, long last_row);

// Whether the sheet was read from a spreadsheet program's file: Lotus (10), Excel 2-97 (12),
// Quattro (14, 50), xlsx (73), Open Office (81). False for a null sheet.
bool Is_Spreadsheet_Source(const Sheet* sheet);

// The cell store of the Excel readers, its small routines, the factor part of a heading's note
// and the building of a sheet from a store's cells. Stores are filled here as the readers fill
// them.

#include "format_test_support.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/formats/excel/cells_to_columns.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_file_choice.h"
#include "sheet/formats/excel/excel_import_selection.h"
#include "sheet/formats/excel/factor_comment.h"
#include "sheet/formats/excel/open_excel_range.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/storage/column_access.h"

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// One cell of a worksheet as a test gives it: a number, a text, or nothing.
struct Given
{
    // The kind decides which call Fill makes. NONE is the default, so Given() and the padding of a
    // resized row stand for cells that never reach the store.
    enum Kind
    {
        NONE,
        NUMBER,
        TEXT,
        DATE,
    } kind = NONE;
    double number = 0;
    std::string text;

    Given() = default;
    // The constructors are not explicit on purpose of use: a braced row such as {"a", 1.5, 2}
    // mixes texts, doubles and ints, and each element picks its own kind.
    Given(double x) : kind(NUMBER), number(x) {}
    Given(int x) : kind(NUMBER), number(x) {}
    Given(const char* t) : kind(TEXT), text(t) {}
    static Given Date(double x)
    {
        Given g(x);
        g.kind = DATE;
        return g;
    }
};

using Rows = std::vector<std::vector<Given>>;

// A NONE cell makes no call at all, so the store itself must read as empty there. The results of
// the Put calls are dropped, which means that a cell outside the store's grid would vanish without
// a failure; the caller has to size the store to the rows.
void Fill(Excel_Cell_Store& store, const Rows& rows, int32_t first_row = 0, int32_t first_column = 0)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
        {
            const Given& cell = rows[r][c];
            const int32_t row = first_row + static_cast<int32_t>(r);
            const int32_t column = first_column + static_cast<int32_t>(c);
            // NUMBER and DATE take the same path and differ only in the last argument, the flag
            // that makes the store keep the cell as a date.
            if (cell.kind == Given::NUMBER || cell.kind == Given::DATE)
                store.Put_Number(row, column, cell.number, cell.kind == Given::DATE);
            else if (cell.kind == Given::TEXT)
                store.Put_Text(row, column, cell.text.c_str());
        }
}

// Rows may differ in length, so the longest one sets the width: {{"Name", "Yield"}, {}} gives 2.
// Rows without any cells give 0, and so does an empty list.
int32_t Width(const Rows& rows)
{
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    return static_cast<int32_t>(width);
}

// The heading notes and the date system are set through free functions and outlast a test, so they
// are reset both before and after each one. The selection is a member shared by all Read calls of
// a test: what one call changes in it, or a test sets in it, still holds for the next call.
class Excel_Cells : public Sheet_Test
{
protected:
    void SetUp() override
    {
        Sheet_Test::SetUp();
        Set_Excel_Comments(nullptr, 0);
        Set_Excel_Date_1904(0);
        // Clearing the entry leaves the name as the only thing the tests give it. That name,
        // "Trial", comes back in the page name, the link topic and the messages.
        std::memset(&worksheet, 0, sizeof worksheet);
        std::snprintf(worksheet.name, sizeof worksheet.name, "Trial");
        selection.worksheets = &worksheet;
        selection.worksheet_count = 1;
        selection.first_column = 0;
        selection.first_row = 0;
        // Rows and columns count from 0, so 16383 is column XFD and 1048575 is row 1048576. The
        // range covers a whole xlsx worksheet, and the cells in the store set the real limits.
        selection.last_column = 16383;
        selection.last_row = 1048575;
        selection.sort_levels = 0;
    }
    void TearDown() override
    {
        // A test may have handed over notes that lie in its own local arrays. The pointer has to
        // be dropped here, before another test could read through it.
        Set_Excel_Comments(nullptr, 0);
        Set_Excel_Date_1904(0);
        Sheet_Test::TearDown();
    }

    // Builds a sheet from the rows (a new one, or added to `target`); the result of the call.
    int Read(const Rows& rows, Sheet* target = nullptr)
    {
        // The store lives only until Read returns. The tests look at the sheet after that, so
        // whatever the sheet shows must be its own copy and not a pointer into the store.
        Excel_Cell_Store store(static_cast<int32_t>(rows.size()), Width(rows));
        Fill(store, rows);
        return Cells_To_Columns(target, &selection, "/data/trial.xlsx", 12, store, FILE_XLSX);
    }

    // Compares whole texts and counts them, so a test can tell one warning from the same warning
    // given for each extra column.
    int Count_Messages(const std::string& text) const
    {
        int count = 0;
        for (const Recorded_Message& message : shell.messages)
            count += message.text == text ? 1 : 0;
        return count;
    }

    Worksheet_Entry worksheet;
    Excel_Import_Selection selection;
};

TEST(Excel_Cell_Routines, Column_Letters_And_Ranges)
{
    const struct
    {
        // Letters count in base 26 without a zero digit: Z is 25, AA is 26, and AAA comes after 26
        // + 676 = 702 shorter names. Columns below 0 are held to A and those past 16383 to XFD.
        long column;
        const char* letters;
    } cases[] = {{-3, "A"},   {0, "A"},     {25, "Z"},      {26, "AA"},
                 {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {20000, "XFD"}};
    for (const auto& c : cases)
    {
        // Three letters and the end mark fill the array exactly. It starts full of 'x' with no end
        // mark, so the comparison also shows that the routine writes its own.
        char out[4] = {'x', 'x', 'x', 'x'};
        Column_Letters(out, c.column);
        EXPECT_STREQ(out, c.letters) << c.column;
    }
    char range[40];
    // The arguments run column, row, column, row and count from 0, while the text counts rows from
    // 1: (0, 0) is A1 and (2, 9) is C10.
    Format_Cell_Range(range, 0, 0, 2, 9);
    EXPECT_STREQ(range, "A1:C10");
    Format_Cell_Range(range, 26, 99, 16383, 1048575);
    EXPECT_STREQ(range, "AA100:XFD1048576");
    Format_Cell_Range(nullptr, 0, 0, 1, 1); // nothing to write into: no crash
}

TEST(Excel_Cell_Routines, Spreadsheet_Sources)
{
    EXPECT_FALSE(Is_Spreadsheet_Source(nullptr));
    // Everything but file_type stays zero, so the answers below can only come from that field.
    Sheet sheet{};
    for (int32_t kind : {10, 12, 14, 50, 73, 81})
    {
        sheet.file_type = kind;
        EXPECT_TRUE(Is_Spreadsheet_Source(&sheet)) << kind;
    }
    for (int32_t kind : {0, 6, 9, 38, 57, 72})
    {
        sheet.file_type = kind;
        EXPECT_FALSE(Is_Spreadsheet_Source(&sheet)) << kind;
    }
}

TEST_F(Excel_Cells, The_Store_Keeps_What_The_Fill_Rules_Allow)
{
    // The limit is in force before any text is put. The text of 200 characters further down must
    // come back with 90.
    Get_Spreadsheet_Options()->maximum_text_length = 90;
    // The arguments are the row count, the column count, then the first row and first column.
    // Cells are addressed by worksheet position, so (10, 2) is the first cell of this store.
    Excel_Cell_Store store(3, 4, 10, 2); // rows 10-12, columns C-F
    // Before a value arrives the used bounds are crossed, the lowest row above the highest. A
    // reader of the bounds has to take that as "no cells".
    EXPECT_EQ(store.min_row > store.max_row, true);
    EXPECT_TRUE(store.Put_Number(10, 2, 1.5));
    // A Put call returns true when the position lies in the grid, even if the value is one the
    // store does not keep. Not-a-number, -1e308 and infinity are all accepted here and leave their
    // cells empty, as the kinds checked below show.
    EXPECT_TRUE(store.Put_Number(10, 3, std::nan("")));
    EXPECT_TRUE(store.Put_Number(10, 4, -1e308));
    EXPECT_TRUE(store.Put_Number(10, 5, HUGE_VAL));
    // A truth value has no kind of its own to test here: it is read back through Number as 1.
    EXPECT_TRUE(store.Put_Boolean(11, 2, true));
    EXPECT_TRUE(store.Put_Text(11, 3, "  a\tb  "));
    EXPECT_TRUE(store.Put_Text(11, 4, "   "));
    EXPECT_TRUE(store.Put_Text(12, 5, std::string(200, 'x').c_str()));
    EXPECT_FALSE(store.Put_Number(9, 2, 1));  // above the grid
    EXPECT_FALSE(store.Put_Text(10, 6, "y")); // right of it
    EXPECT_FALSE(store.Put_Number(10, 1, 1)); // left of it

    EXPECT_EQ(store.Cell(store.Index(10, 2)).kind, EXCEL_CELL_NUMBER);
    EXPECT_EQ(store.Cell(store.Index(10, 2)).number, 1.5);
    for (int32_t column : {3, 4, 5})
        EXPECT_EQ(store.Kind(store.Index(10, column)), EXCEL_CELL_EMPTY) << column;
    EXPECT_EQ(store.Number(store.Index(11, 2)), 1);
    EXPECT_STREQ(store.Cell(store.Index(11, 3)).text, "a b");
    EXPECT_EQ(store.Kind(store.Index(11, 4)), EXCEL_CELL_EMPTY);
    EXPECT_EQ(std::strlen(store.Text(store.Index(12, 5))), 90u);
    // The bounds follow accepted cells only. The refused calls at row 9 and at columns 1 and 6
    // have not moved them; column 5 is reached by the long text in row 12.
    EXPECT_EQ(store.min_row, 10);
    EXPECT_EQ(store.max_row, 12);
    EXPECT_EQ(store.min_column, 2);
    EXPECT_EQ(store.max_column, 5);

    const char* shared[] = {"Env", "", "E01"};
    // Shared texts are put by their index in this list. With 3 entries the valid indexes are 0 to
    // 2, so index 3 is refused even though its cell lies in the grid.
    store.Set_Shared_Strings(shared, 3);
    EXPECT_TRUE(store.Put_Shared_Text(12, 2, 2));
    EXPECT_TRUE(store.Put_Shared_Text(12, 3, 1)); // an empty shared string leaves the cell empty
    EXPECT_FALSE(store.Put_Shared_Text(12, 4, 3));
    EXPECT_STREQ(store.Text(store.Index(12, 2)), "E01");
    EXPECT_EQ(store.Kind(store.Index(12, 3)), EXCEL_CELL_EMPTY);
}

// Each line of a cell text is cleaned on its own: blanks trimmed and squeezed with "IgnoreBlanks",
// nothing taken from the line after it, line breaks kept, control characters made blanks, and a
// character cut at the end dropped only where trimming is asked for.
TEST(Excel_Cell_Routines, Cell_Texts_Are_Cleaned_Line_By_Line)
{
    const struct
    {
        // A "\r\n" pair counts as one line break, while a lone "\r" is a control character and
        // becomes a blank: "a\r\nb\rc" gives "a\nb c" with or without trimming. "\xC3" opens a
        // two-byte UTF-8 character, so it is whole in "\xC3\xA9" and cut when it stands last. A
        // line of blanks shrinks to nothing but keeps its break, so "\n  \n" gives "\n\n".
        const char* text;
        bool trim;
        const char* expected;
    } cases[] = {
        {"plain text", true, "plain text"},
        {"  a\tb  ", true, "a b"},
        {"  a\tb  ", false, "  a b  "},
        {"x  \nyz", true, "x\nyz"},
        {"first line \nsecond", true, "first line\nsecond"},
        {"a \n b \nc", true, "a\nb\nc"},
        {"a  b\n\n  c  d", true, "a b\n\nc d"},
        {"a\r\nb\rc", true, "a\nb c"},
        {"a\r\nb\rc", false, "a\nb c"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"caf\xC3\xA9 \ncr\xC3\xA8me", true, "caf\xC3\xA9\ncr\xC3\xA8me"},
        {"cut \xC3", true, "cut"},
        {"cut \xC3", false, "cut \xC3"},
        {"\n  \n", true, "\n\n"},
    };
    for (const auto& c : cases)
    {
        // The routine works in place, so each case needs a writable copy.
        std::string text = c.text;
        const std::size_t kept = Clean_Excel_Text(text.data(), text.size(), c.trim);
        // The string keeps its old size after the call. Reading it through c_str() stops at the
        // first end mark, so a shortened text only matches if the routine has written one at its
        // new end.
        EXPECT_EQ(std::string(text.c_str()), c.expected) << c.text << " trim " << c.trim;
        EXPECT_EQ(kept, std::strlen(c.expected)) << c.text << " trim " << c.trim;
    }
}

// A number comes back from the store bit for bit, whether the store keeps it by its digits or
// whole: short decimals of either sign, the edges of what digits hold, negative zero, numbers no
// short decimal gives, and the digits the xlsx parse hands over. A date keeps its kind.
TEST_F(Excel_Cells, The_Store_Gives_Back_Every_Number_Exactly)
{
    // The integers around 2147483647 lie on both sides of what 32 signed bits hold. 214748364.75
    // has few decimals but needs the digits 21474836475, which is beyond that. 0.1 + 0.2 is not
    // the double 0.3; it takes 17 significant digits to write it exactly.
    const double numbers[] = {0,
                              -0.0,
                              1,
                              -1,
                              6.09,
                              -6.09,
                              0.8168,
                              43.53,
                              45451,
                              2147483647,
                              -2147483647,
                              2147483648,
                              214748364.75,
                              1e-5,
                              0.1 + 0.2,
                              1.0 / 3,
                              1e300,
                              -2.5e-300,
                              123456.7891,
                              0.30000000000000004};
    const int32_t count = static_cast<int32_t>(std::size(numbers));
    Excel_Cell_Store store(count, 2);
    // All values go in before the first one is read, so a later Put that disturbed an earlier cell
    // would show. Column 0 takes the value as a number and column 1 takes the same value as a
    // date.
    for (int32_t row = 0; row < count; ++row)
    {
        ASSERT_TRUE(store.Put_Number(row, 0, numbers[row]));
        ASSERT_TRUE(store.Put_Number(row, 1, numbers[row], true));
    }
    for (int32_t row = 0; row < count; ++row)
    {
        // The bits are compared because == calls 0 and -0.0 equal and would let a lost sign
        // through.
        EXPECT_EQ(std::bit_cast<uint64_t>(store.Number(store.Index(row, 0))),
                  std::bit_cast<uint64_t>(numbers[row]))
            << numbers[row];
        EXPECT_EQ(store.Kind(store.Index(row, 0)), EXCEL_CELL_NUMBER) << numbers[row];
        EXPECT_EQ(std::bit_cast<uint64_t>(store.Number(store.Index(row, 1))),
                  std::bit_cast<uint64_t>(numbers[row]))
            << numbers[row];
        EXPECT_EQ(store.Kind(store.Index(row, 1)), EXCEL_CELL_DATE) << numbers[row];
    }

    // The value is the digits divided by ten to the power of decimals, so 609 with 2 decimals is
    // 6.09. The sign stands apart because the digits are unsigned, and because only so can zero
    // carry a minus: {true, 0, 0} must give -0.0.
    struct Digits
    {
        bool negative;
        uint64_t digits;
        int decimals;
        double number; // what the text reads as
    };
    const Digits decimals[] = {
        {false, 609, 2, 6.09},
        {true, 8168, 4, -0.8168},
        {true, 0, 0, -0.0},
        {false, 0, 3, 0},
        {false, 2147483647, 9, 2.147483647},
        {false, 2147483648, 0, 2147483648},
        {false, 1234567891, 10, 0.1234567891},
        {true, 999999999999999, 15, -0.999999999999999},
    };
    const int32_t given = static_cast<int32_t>(std::size(decimals));
    Excel_Cell_Store parsed(given, 1);
    for (int32_t row = 0; row < given; ++row)
        ASSERT_TRUE(
            parsed.Put_Decimal(row, 0, decimals[row].negative, decimals[row].digits, decimals[row].decimals));
    for (int32_t row = 0; row < given; ++row)
        EXPECT_EQ(std::bit_cast<uint64_t>(parsed.Number(parsed.Index(row, 0))),
                  std::bit_cast<uint64_t>(decimals[row].number))
            << decimals[row].number;
    // The rows run from 0 to given - 1, so row given is the first one outside.
    EXPECT_FALSE(parsed.Put_Decimal(given, 0, false, 1, 0)) << "below the grid";
}

// The grid is held in blocks made as values arrive: cells keep their places when the grid grows
// by rows or widens past a block's end, cells of blocks never made read empty, and a declared
// grid far larger than its values holds them all the same.
TEST_F(Excel_Cells, The_Store_Keeps_Cells_In_Place_As_It_Grows)
{
    struct Placed
    {
        int32_t row;
        int32_t column;
        double number;
    };
    // Rows of 100 columns: blocks of 4096 cells end inside rows 40 and 81.
    const Placed cells[] = {{0, 0, 1}, {0, 99, 2}, {40, 95, 3}, {40, 96, 4}, {81, 91, 5}, {120, 50, 6}};
    // With 100 columns a cell's index is row * 100 + column. Cell (40, 95) has index 4095, the
    // last of block 0, and (40, 96) has 4096, the first of block 1. Cell (81, 91) has 8191, the
    // last of block 1.
    Excel_Cell_Store store(130, 100);
    for (const Placed& cell : cells)
        ASSERT_TRUE(store.Put_Number(cell.row, cell.column, cell.number)) << cell.row << "," << cell.column;
    ASSERT_TRUE(store.Put_Text(60, 10, "E01"));
    EXPECT_EQ(store.Kind(store.Index(100, 0)), EXCEL_CELL_EMPTY) << "a block no value reached";
    // An empty cell reads as 0 and as an empty text. Neither tells it from a stored 0, so code
    // that cares must ask for the kind.
    EXPECT_EQ(store.Number(store.Index(100, 0)), 0);
    EXPECT_STREQ(store.Text(store.Index(100, 0)), "");
    // Capacity is the highest index and not the number of cells: 130 rows of 100 columns give
    // 12999.
    EXPECT_EQ(store.Capacity(), 130 * 100 - 1);

    // The argument is the new total of rows, not the number to add, and the same holds for
    // Widen_Columns. More rows leave every index as it was.
    ASSERT_TRUE(store.Grow_Rows(200));
    ASSERT_TRUE(store.Put_Number(199, 99, 7));
    // Widening changes the row length and with it the index of nearly every cell: (120, 50) moves
    // from 12050 to 120 * 150 + 50 = 18050. An index taken before this call must not be used after
    // it.
    ASSERT_TRUE(store.Widen_Columns(150));
    // Asking for the size the grid already has changes nothing and returns false.
    EXPECT_FALSE(store.Widen_Columns(150));
    EXPECT_FALSE(store.Grow_Rows(200));
    EXPECT_EQ(store.Capacity(), 200 * 150 - 1);
    for (const Placed& cell : cells)
    {
        EXPECT_EQ(store.Kind(store.Index(cell.row, cell.column)), EXCEL_CELL_NUMBER)
            << cell.row << "," << cell.column;
        EXPECT_EQ(store.Number(store.Index(cell.row, cell.column)), cell.number)
            << cell.row << "," << cell.column;
    }
    // This value was put after the rows grew and before the columns did, so it has moved too, from
    // index 19999 to 29949.
    EXPECT_EQ(store.Number(store.Index(199, 99)), 7);
    EXPECT_STREQ(store.Text(store.Index(60, 10)), "E01");
    // The columns the widening added, and the cells whose old places the moves left, are empty.
    int32_t stored = 0;
    for (int32_t row = 0; row < 200; ++row)
        for (int32_t column = 0; column < 150; ++column)
            stored += store.Kind(store.Index(row, column)) != EXCEL_CELL_EMPTY;
    // The six placed numbers, the text at (60, 10) and the 7 at (199, 99) make eight. A higher
    // count would mean that a move left a copy behind.
    EXPECT_EQ(stored, 8);
    // A range is blank exactly when none of its cells holds a value: inside a block, across
    // block ends, over blocks never made and past the grid.
    EXPECT_FALSE(store.Is_Blank(store.Index(40, 0), 150));
    // Row 40 covers indexes 6000 to 6149 and holds the values at 6095 and 6096; row 41 begins at
    // 6150 and holds none.
    EXPECT_TRUE(store.Is_Blank(store.Index(41, 0), 150));
    // From after one value to before the next: over the end of block 0, and over blocks 5 and
    // 6, never made, between blocks 4 and 7.
    for (const auto& [from_row, from_column, to_row, to_column] :
         {std::array<int32_t, 4>{0, 100, 40, 95}, std::array<int32_t, 4>{120, 51, 199, 99}})
    {
        // For the first pair the range starts at index 100 and runs 5995 cells, up to but not
        // including the value at 6095. One cell more takes in that value, and a start one earlier
        // takes in the value at 99. So both ends of the range are checked to the cell.
        const int64_t first = store.Index(from_row, from_column);
        const int64_t between = store.Index(to_row, to_column) - first;
        EXPECT_TRUE(store.Is_Blank(first, between)) << from_row;
        EXPECT_FALSE(store.Is_Blank(first, between + 1)) << from_row;
        EXPECT_FALSE(store.Is_Blank(first - 1, between)) << from_row;
    }
    // Starts at index 30000, one past the last cell, so not a single cell of the range exists.
    EXPECT_TRUE(store.Is_Blank(store.Capacity() + 1, 5000));
    // The plain reference for Is_Blank: it asks each cell for its kind and knows nothing of
    // blocks.
    const auto blank_cell_by_cell = [&](int64_t first, int64_t count)
    {
        for (int64_t index = first; index < first + count; ++index)
            if (store.Kind(index) != EXCEL_CELL_EMPTY)
                return false;
        return true;
    };
    // The starts lie on and beside the places where a shortcut could slip: the values at 6095 and
    // 6096, the block ends at 4095 and 8191, the last row from 29850 and the last cell, 29999. The
    // longer counts run over several blocks or past the grid.
    for (const int64_t first : {0, 1, 99, 4090, 4096, 6094, 6096, 8191, 9000, 29850, 29999})
        for (const int64_t count : {1, 2, 7, 150, 4096, 9000})
            EXPECT_EQ(store.Is_Blank(first, count), blank_cell_by_cell(first, count))
                << first << " + " << count;
    for (int32_t row = 0; row < 200; ++row)
    {
        const int64_t first = store.Index(row, 0);
        EXPECT_EQ(store.Is_Blank(first, 150), blank_cell_by_cell(first, 150)) << row;
    }
    // Column 149 exists only since the widening, so this shows that the new columns take values as
    // well as reading empty.
    ASSERT_TRUE(store.Put_Number(5, 149, 8));
    EXPECT_EQ(store.Number(store.Index(5, 149)), 8);

    // What a one-cell DIMENSION gives an XLS worksheet: 16,000 rows by 256 columns.
    Excel_Cell_Store claimed(16000, 256);
    // The grid declares 4,096,000 cells, a thousand blocks' worth, and holds two values at its
    // opposite corners. The far corner is filled first, so a block must also be possible to make
    // after one that lies behind it.
    ASSERT_TRUE(claimed.Put_Number(15999, 255, 9));
    ASSERT_TRUE(claimed.Put_Number(0, 0, 10));
    EXPECT_EQ(claimed.Number(claimed.Index(15999, 255)), 9);
    EXPECT_EQ(claimed.Number(claimed.Index(0, 0)), 10);
    EXPECT_EQ(claimed.Kind(claimed.Index(8000, 128)), EXCEL_CELL_EMPTY);
    // An index past the grid is answered with "empty" and is not an error, which lets a range
    // check run over the end.
    EXPECT_EQ(claimed.Kind(claimed.Capacity() + 1), EXCEL_CELL_EMPTY) << "past the grid";
}

TEST_F(Excel_Cells, Heading_Row_Blank_Rows_And_Types)
{
    // The first row holds only texts above rows with data, so it gives the names. The fourth
    // worksheet row is blank and becomes no sheet row, which leaves three.
    ASSERT_EQ(Read({{"Name", "Yield"}, {"a", 1.5}, {"b", 2}, {}, {"c", 3}}), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->row_count, 3);
    Column* name = Column_Named(sheet, "Name");
    Column* yield = Column_Named(sheet, "Yield");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(yield, nullptr);
    EXPECT_EQ(name->column_type, COLUMN_TEXT);
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
    EXPECT_EQ(Texts_Of(name), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{1.5, 2, 3}));
    EXPECT_STREQ(sheet->page_name, "Trial");
    // The source range speaks of worksheet rows: it starts below the heading and still counts the
    // blank row, so it spans four rows where the sheet has three. The link item names the same
    // rectangle in row and column numbers.
    EXPECT_STREQ(sheet->source_range, "A2:B5");
    EXPECT_STREQ(sheet->source_worksheet, "Trial");
    EXPECT_STREQ(sheet->link_topic, "[/data/trial.xlsx]Trial");
    EXPECT_STREQ(sheet->link_item, "R2C1:R5C2");
    EXPECT_EQ(sheet->file_type, FILE_XLSX);
    EXPECT_EQ(sheet->busy, 0);

    // Ten worksheet rows, two of them blank, under a heading: seven sheet rows.
    Rows ten = {{"X"}};
    for (int i = 1; i < 10; ++i)
        ten.push_back(i == 3 || i == 6 ? std::vector<Given>{} : std::vector<Given>{Given(i)});
    ASSERT_EQ(Read(ten), 1);
    EXPECT_EQ(Get_Current_Sheet()->row_count, 7);
    EXPECT_EQ(Numbers_Of(Column_Named(Get_Current_Sheet(), "X")), (std::vector<double>{1, 2, 4, 5, 7, 8, 9}));
}

TEST_F(Excel_Cells, A_First_Row_With_A_Number_Is_Data)
{
    ASSERT_EQ(Read({{1, "a"}, {}, {2, "b"}}), 1);
    Sheet* sheet = Get_Current_Sheet();
    EXPECT_EQ(sheet->row_count, 2);
    ASSERT_EQ(sheet->column_count, 2);
    // The sheet counts two columns, and the first of them is the node after first_column. The head
    // of the list is therefore not one of the data columns.
    Column* first = sheet->first_column->next;
    EXPECT_EQ(first->column_type, COLUMN_VARIATE);
    EXPECT_EQ(Numbers_Of(first), (std::vector<double>{1, 2}));
    EXPECT_EQ(Texts_Of(first->next), (std::vector<std::string>{"a", "b"}));
    // No heading was read, so the names are made up, and they have to differ for a column to be
    // found by name.
    EXPECT_STRNE(first->name, first->next->name);
}

TEST_F(Excel_Cells, Numbers_Among_Texts_Make_A_Text_Column)
{
    // One word among the cells is enough to make the column text. The numbers then turn into their
    // shortest form, "1" and not "1.0", and "*" stays as the text it is.
    ASSERT_EQ(Read({{"Code"}, {1}, {2}, {"abc"}, {"*"}}), 1);
    Column* code = Column_Named(Get_Current_Sheet(), "Code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->column_type, COLUMN_TEXT);
    EXPECT_EQ(Texts_Of(code), (std::vector<std::string>{"1", "2", "abc", "*"}));
    EXPECT_EQ(code->nlevels, 3); // the longest text
}

TEST_F(Excel_Cells, Words_In_A_Variate_Column_Are_Reported)
{
    // The "#" at the end of the heading asks for a variate whatever the cells hold, and is not
    // part of the column's name. Without it the word would turn the column into text.
    ASSERT_EQ(Read({{"Yield#"}, {1.5}, {"lost"}, {"*"}}), 1);
    Sheet* sheet = Get_Current_Sheet();
    Column* yield = Column_Named(sheet, "Yield");
    ASSERT_NE(yield, nullptr);
    EXPECT_EQ(yield->column_type, COLUMN_VARIATE);
    const std::vector<double> values = Numbers_Of(yield);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], sheet->missing_value);
    EXPECT_EQ(values[2], sheet->missing_value);
    // Both the word and the "*" become missing values, but only the word is reported, since "*" is
    // how a missing value is written. The report gives two positions: cell A3 counts the heading,
    // row 2 is the row of the sheet.
    EXPECT_EQ(shell.output_text, "\n  Errors occurred while reading /data/trial.xlsx\n"
                                 "  Cell A3: 'lost' read as * in column Yield row 2\n\n");
    EXPECT_EQ(shell.output_flushes, 1);
    EXPECT_TRUE(shell.Saw_Message("Labels in numeric column in Trial at:\nR3C1"));
}

TEST_F(Excel_Cells, The_Labels_Message_Is_Cut)
{
    Rows rows = {{"N#"}};
    // The words fill worksheet rows 2 to 61, far more cell names than the message has room for.
    for (int i = 0; i < 60; ++i)
        rows.push_back({"word"});
    ASSERT_EQ(Read(rows), 1);
    std::string message;
    for (const Recorded_Message& m : shell.messages)
        if (m.text.rfind("Labels in numeric column", 0) == 0)
            message = m.text;
    // The test must stop here if no message was found: size() - 3 on an empty string would wrap to
    // a huge number and substr would throw.
    ASSERT_FALSE(message.empty());
    EXPECT_LT(message.size(), 321u);
    EXPECT_EQ(message.substr(message.size() - 3), ",..");
    // The list starts at R2C1, so the eighth name is R9C1 and the line break falls before R10C1.
    EXPECT_NE(message.find("R9C1,\nR10C1"), std::string::npos) << message; // a newline after every eighth
}

TEST_F(Excel_Cells, Numbers_Above_The_Limit_Are_Held_To_It)
{
    // The store keeps 1e308, and the column then takes the limit in its place. A large negative
    // number goes another way: the store leaves its cell empty.
    ASSERT_EQ(Read({{"Big"}, {1e308}, {2}}), 1);
    EXPECT_EQ(Numbers_Of(Column_Named(Get_Current_Sheet(), "Big")), (std::vector<double>{9.99999e307, 2}));
    EXPECT_TRUE(shell.Saw_Message(
        "Numbers in /data/trial.xlsx greater than 9.99999E+307 have been set to this value."));
}

TEST_F(Excel_Cells, Date_Columns_In_Both_Date_Systems)
{
    // The number carries no date flag and no style, so the ":D" of the heading alone makes this a
    // date column. The marker is taken off the name.
    ASSERT_EQ(Read({{"Sown:D"}, {43831}}), 1);
    Column* sown = Column_Named(Get_Current_Sheet(), "Sown");
    ASSERT_NE(sown, nullptr);
    EXPECT_EQ(sown->column_type, COLUMN_VARIATE);
    EXPECT_EQ(sown->format, FORMAT_DATE);
    EXPECT_EQ(sown->date_format, 9);
    EXPECT_EQ(sown->date_base, 0);
    EXPECT_EQ(Numbers_Of(sown), (std::vector<double>{43831}));

    // In the 1904 system day 0 lies 1462 days later. The column still holds serial numbers of the
    // 1900 system, so 43831 becomes 43831 + 1462 = 45293.
    Set_Excel_Date_1904(1);
    ASSERT_EQ(Read({{"Sown:D"}, {43831}}), 1);
    EXPECT_EQ(Numbers_Of(Column_Named(Get_Current_Sheet(), "Sown")), (std::vector<double>{45293}));
}

TEST_F(Excel_Cells, Dates_Given_As_Text)
{
    ASSERT_EQ(Read({{"When:D"}, {"02/01/2020"}, {43833}}), 1);
    Column* when = Column_Named(Get_Current_Sheet(), "When");
    ASSERT_NE(when, nullptr);
    const std::vector<double> values = Numbers_Of(when);
    ASSERT_EQ(values.size(), 2u);
    // The text becomes the Excel serial number of its day; no engine base is needed after 1900.
    EXPECT_EQ(when->date_base, 0);
    // The bounds hold whichever part of the text is read as the day: 2 January 2020 is 43832 and 1
    // February 2020 is 43862.
    EXPECT_GT(values[0], 43000);
    EXPECT_LT(values[0], 44000);
    EXPECT_EQ(values[1], 43833);
}

// Columns are written row after row: cells left empty, a date before 1900 that turns the
// column to the engine's base after dates were written, and chains whole both ways.
TEST_F(Excel_Cells, Columns_Written_Row_By_Row_Keep_Gaps_And_Convert_Earlier_Dates)
{
    // Two dates are written as Excel serial numbers before the 1850 date shows that the column
    // needs the other base. If only the later cells were converted, one column would hold two
    // kinds of day numbers.
    ASSERT_EQ(Read({{"Name", "Yield", "When:D"},
                    {"a", 1, 43833},
                    {Given(), Given(), 43834},
                    {"c", 3, "01/02/1850"},
                    {"d", Given(), Given()}}),
              1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->row_count, 4);
    Column* name = Column_Named(sheet, "Name");
    Column* yield = Column_Named(sheet, "Yield");
    Column* when = Column_Named(sheet, "When");
    ASSERT_TRUE(name && yield && when);
    EXPECT_EQ(Texts_Of(name), (std::vector<std::string>{"a", "", "c", "d"}));
    const double missing = sheet->missing_value;
    // A gap in a variate becomes the sheet's missing value, while a gap in a text column becomes
    // an empty text. The last row has only a name and is still a row.
    EXPECT_EQ(Numbers_Of(yield), (std::vector<double>{1, missing, 3, missing}));

    EXPECT_EQ(when->date_base, 1);
    const std::vector<double> days = Numbers_Of(when);
    ASSERT_EQ(days.size(), 4u);
    // Make_Date counts from the base that is set at the moment, and that base is shared. It is
    // switched to 1 to get a number comparable with the column's, then put back for whatever runs
    // next.
    const int saved_base = Get_Date_Base();
    Set_Date_Base(1);
    const double third_of_january_2020 = Make_Date(3, 1, 2020); // Excel's 43833
    Set_Date_Base(saved_base);
    EXPECT_EQ(days[0], third_of_january_2020);
    EXPECT_EQ(days[1], third_of_january_2020 + 1);
    // The comparison with the missing value shows that the old date was read and not given up. The
    // next one shows that it lies before the dates of 2020.
    EXPECT_GT(days[2], missing);
    EXPECT_LT(days[2], days[0]);
    EXPECT_EQ(days[3], missing);

    for (Column* column : {name, yield, when})
    {
        int32_t backwards = 0;
        // The nodes are walked from the last one back to the start. Four steps for four rows mean
        // that no link was skipped where a cell was empty.
        for (const Cell_Node* node = column->value_last; node; node = node->previous)
            ++backwards;
        EXPECT_EQ(backwards, 4);
        EXPECT_EQ(column->value_count, 4);
        // Rows count from 0, so row 3 is the last of the four and must be the very node that
        // value_last points to.
        EXPECT_EQ(Get_Row_Pointer(column, 3), column->value_last);
    }
}

TEST_F(Excel_Cells, The_Column_Limit_Warns_Once)
{
    Get_Spreadsheet_Options()->maximum_columns = 250;
    Rows rows(2, std::vector<Given>(300));
    for (int c = 0; c < 300; ++c)
    {
        // The headings run from C0 to C299. Fifty columns lie past the limit of 250, and they must
        // bring one warning between them.
        rows[0][static_cast<std::size_t>(c)] = Given(("C" + std::to_string(c)).c_str());
        rows[1][static_cast<std::size_t>(c)] = Given(c);
    }
    ASSERT_EQ(Read(rows), 1);
    Sheet* sheet = Get_Current_Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->column_count, 250);
    EXPECT_EQ(
        Count_Messages("Maximum number of columns (250) exceeded, ignoring extra columns.\nThe column limit "
                       "can be increased in the Spreadsheet options."),
        1);
}

TEST_F(Excel_Cells, Adding_To_A_Target_Sheet)
{
    Rows rows = {{"Added"}};
    for (int i = 0; i < 10; ++i)
        rows.push_back({Given(i)});
    Sheet* longer = New_Window_Sheet();
    Add_Column(longer, COLUMN_VARIATE, "Own", 12);
    // The caller holds the sheet as busy. The call has to hand it back with the same value whether
    // it refuses or adds; a sheet made by the call itself ends with 0.
    longer->busy = 1;
    // The worksheet gives 10 rows and the sheet has 12. The refusal comes without a trace in the
    // sheet, which still has its one column.
    EXPECT_EQ(Read(rows, longer), 0);
    EXPECT_TRUE(shell.Saw_Message("Cannot add Spreadsheet file - Number of rows do not match."));
    EXPECT_EQ(longer->column_count, 1);
    EXPECT_EQ(longer->busy, 1);

    Sheet* target = New_Window_Sheet();
    Add_Column(target, COLUMN_VARIATE, "Own", 10);
    target->busy = 1;
    ASSERT_EQ(Read(rows, target), 1);
    EXPECT_EQ(target->column_count, 2);
    EXPECT_NE(Column_Named(target, "Added"), nullptr);
    EXPECT_EQ(target->busy, 1);
    EXPECT_EQ(Get_Current_Sheet(), target);
}

TEST_F(Excel_Cells, Nothing_To_Read)
{
    // Two rows without cells give a store of width 0, so the call must cope with a store that has
    // no columns.
    EXPECT_EQ(Read({{}, {}}), 0);
    EXPECT_TRUE(shell.Saw_Message(
        "Error in Reading File /data/trial.xlsx\nNo valid data on selected worksheet Trial!"));
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
    // A heading without data rows is nothing to read either.
    selection.worksheets = nullptr;
    EXPECT_EQ(Read({{"Only", "Names"}}), 0);
    // With no worksheet list in the selection there is no name to give, so the message ends at
    // "worksheet" where the earlier one named Trial.
    EXPECT_TRUE(
        shell.Saw_Message("Error in Reading File /data/trial.xlsx\nNo valid data on selected worksheet!"));
}

TEST_F(Excel_Cells, The_Analysis_Column_Is_No_Column)
{
    ASSERT_EQ(Read({{"Yield", "$Analysis$"}, {1, 2}, {2, 0}, {Given(), "Name"}, {Given(), "line"}}), 1);
    Sheet* sheet = Get_Current_Sheet();
    // The last two worksheet rows hold only analysis texts. They do not count as data rows, so the
    // sheet ends where Yield ends.
    EXPECT_EQ(sheet->row_count, 2);
    EXPECT_EQ(sheet->column_count, 1);
    EXPECT_EQ(Numbers_Of(Column_Named(sheet, "Yield")), (std::vector<double>{1, 2}));
    // Its cells: 2 lines of setup, none of commands, the name, then the lines.
    EXPECT_STREQ(sheet->analysis_dummy_name, "Name");
    EXPECT_EQ(sheet->analysis_setup_count, 1); // two were announced, one was there
    EXPECT_STREQ(sheet->analysis_setup, "line");

    // The numbers announce two setup lines and one command line, then comes the name "Fit". The
    // fully blank row lies inside the setup lines and has to be counted as one of them, otherwise
    // "run" would be taken for setup.
    ASSERT_EQ(Read({{"Yield", "$Analysis$"},
                    {1, 2},
                    {2, 1},
                    {3, "Fit"},
                    {Given(), "set a"},
                    {Given(), Given()},
                    {Given(), "run"}}),
              1);
    sheet = Get_Current_Sheet();
    EXPECT_EQ(sheet->row_count, 3);
    EXPECT_STREQ(sheet->analysis_dummy_name, "Fit");
    ASSERT_EQ(sheet->analysis_setup_count, 2);
    // The lines lie end to end, each closed by a zero byte, and the blank one is kept as a single
    // space: 5 + 1 + 1 + 1 = 8 bytes. The comparison goes by length because a C string comparison
    // would stop after "set a".
    EXPECT_EQ(std::string(sheet->analysis_setup, static_cast<std::size_t>(sheet->analysis_setup_length)),
              std::string("set a\0 \0", 8));
    ASSERT_EQ(sheet->analysis_command_count, 1);
    EXPECT_STREQ(sheet->analysis_commands, "run");

    // Yield has a heading and no values, so once the analysis column is set aside nothing is left
    // to make a sheet from, and the message says so.
    EXPECT_EQ(Read({{"Yield", "$Analysis$"}, {Given(), 1}, {Given(), "line"}}), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Error in Reading Spreadsheet /data/trial.xlsx\nThe selected region only contains "
                          "Analysis commands\nNo valid data on selected worksheet!"));
}

TEST_F(Excel_Cells, Columns_Left_Out_And_Ranges)
{
    // The call takes this array over: afterwards the pointer is null and the count 0, and the test
    // does not delete it. A choice therefore serves one read. The second read below has no list,
    // and takes both columns of its range although use_column_choice is still 1.
    Import_Column_Choice* choice = new Import_Column_Choice[2]{};
    choice[0].include = 0;
    choice[1].include = 1;
    selection.column_choice = choice;
    selection.column_choice_count = 2;
    ASSERT_EQ(Read({{"A", "B", "C"}, {1, 2, 3}}), 1);
    Sheet* sheet = Get_Current_Sheet();
    EXPECT_EQ(sheet->column_count, 1); // C lies past the list: not read
    EXPECT_NE(Column_Named(sheet, "B"), nullptr);
    EXPECT_EQ(selection.column_choice, nullptr);
    EXPECT_EQ(selection.column_choice_count, 0);
    EXPECT_EQ(selection.use_column_choice, 1);

    // Both positions count from 0, so the range starts at cell B2 and the row of names lies
    // outside it.
    selection.first_row = 1;
    selection.first_column = 1;
    ASSERT_EQ(Read({{"A", "B", "C"}, {1, 2, 3}, {4, 5, 6}}), 1);
    sheet = Get_Current_Sheet();
    EXPECT_EQ(sheet->column_count, 2);
    EXPECT_EQ(sheet->row_count, 2); // the first row of the range holds numbers: data
    EXPECT_STREQ(sheet->source_range, "B2:C3");
}

TEST_F(Excel_Cells, Styles_Give_Formats)
{
    // The counts form one run of STYLE_CATEGORY_COUNT entries per column, so column B's entries
    // start at STYLE_CATEGORY_COUNT. An entry holds how many cells have the style and the first
    // and last row where it occurs, counted from 0: {2, 1, 2} is two cells in rows 1 to 2.
    Style_Category_Count counts[2 * STYLE_CATEGORY_COUNT] = {};
    counts[2] = {2, 1, 2};                          // column A: two decimals
    counts[STYLE_CATEGORY_COUNT + 10] = {2, 1, 2};  // column B: dates
    counts[STYLE_CATEGORY_COUNT + 3] = {1, 40, 40}; // outside the data rows
    Column_Format_Statistics statistics{0, 2, counts};
    // Only the address is kept, so the statistics and the counts must stay alive until Read has
    // returned.
    selection.format_statistics = &statistics;
    ASSERT_EQ(Read({{"Weight", "Day"}, {1.25, 43831}, {2.5, 43832}}), 1);
    Column* weight = Column_Named(Get_Current_Sheet(), "Weight");
    Column* day = Column_Named(Get_Current_Sheet(), "Day");
    EXPECT_EQ(weight->format, FORMAT_FIXED);
    EXPECT_EQ(weight->decimals, 2);
    // The cells were put as plain numbers and the heading has no marker, so the date format can
    // only come from the style counts.
    EXPECT_EQ(day->format, FORMAT_DATE);
    EXPECT_EQ(day->date_format, 9);
}

// The notes on headings: factor parts, type markers, formats, descriptions.
TEST_F(Excel_Cells, Notes_On_Headings)
{
    // The list in the first line sets the order of the labels, and the text after the line break
    // becomes the column's description.
    char order[] = "!T(Low,Medium,High)\nthe nitrogen dose";
    char levels[] = "!(3,1,2)";
    char text[] = "$kept as text";
    Excel_Comment comments[] = {
        {0, 0, -1, order},
        {0, 1, -1, levels},
        {0, 2, -1, text},
        {1, 0, -1, levels}, // not on the heading row: ignored
    };
    // The array and its texts are only pointed to, so they have to outlive the Read call.
    Set_Excel_Comments(comments, 4);
    ASSERT_EQ(Read({{"Dose", "Rep", "Plot"}, {"High", 1, 7}, {"Low", 2, 8}, {"Medium", 3, 9}, {"Low", 1, 7}}),
              1);
    Sheet* sheet = Get_Current_Sheet();
    Column* dose = Column_Named(sheet, "Dose");
    ASSERT_NE(dose, nullptr);
    EXPECT_EQ(dose->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Labels_Of(dose), (std::vector<std::string>{"Low", "Medium", "High"}));
    // The cells hold positions in the note's order, not in order of appearance: High is 3, Low is
    // 1, Medium is 2.
    EXPECT_EQ(Numbers_Of(dose), (std::vector<double>{3, 1, 2, 1}));
    EXPECT_STREQ(dose->description, "the nitrogen dose");

    Column* rep = Column_Named(sheet, "Rep");
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->column_type, COLUMN_FACTOR);
    EXPECT_EQ(Read_Level_Values(rep), (std::vector<double>{3, 1, 2}));

    Column* plot = Column_Named(sheet, "Plot");
    ASSERT_NE(plot, nullptr);
    // The "$" makes a text column of cells that are all numbers, and is not part of the
    // description.
    EXPECT_EQ(plot->column_type, COLUMN_TEXT);
    EXPECT_EQ(Texts_Of(plot), (std::vector<std::string>{"7", "8", "9", "7"}));
    EXPECT_STREQ(plot->description, "kept as text");
}

TEST_F(Excel_Cells, Ranges_Open_In_Another_Sheet)
{
    ASSERT_EQ(Read({{"A", "B", "C"}, {1, 2, 3}, {4, 5, 6}}), 1); // cells A2:C3 of Trial
    Sheet* open = Get_Current_Sheet();
    open->window = &selection;          // any window token
    // The search goes through the sheets that are registered, so the sheet has to be entered
    // before it can be found.
    ASSERT_EQ(Allocate_Sheet(open), 1); // as a sheet shown in a window is
    Set_Sheet_File_Path(open, "/data/trial.xlsx");
    const struct
    {
        // A range matches when it shares at least one cell with the open A2:C3. B3:D9 reaches out
        // on two sides and still meets it in B3 and C3, and A1:A2 meets it in A2 alone. A4:C9
        // starts one row too low.
        int style;
        const char* file;
        const char* book_and_sheet;
        const char* range;
        bool found;
    } cases[] = {
        {1, "/data/trial.xlsx", "Trial", "B3:D9", true},
        {1, "/DATA/TRIAL.XLSX", "trial", "C2", true},        // case ignored, one cell
        {1, "/data/trial.xlsx", "Trial", "R3C1:R3C1", true}, // R1C1 in the Excel style
        {1, nullptr, "[trial.xlsx]Trial", "A1:A2", true},    // the book by its name
        {1, "/data/trial.xlsx", "Trial", "D2:E9", false},    // beside the open cells
        {1, "/data/trial.xlsx", "Trial", "A4:C9", false},    // below them
        {1, "/data/trial.xlsx", "Other", "A1:C3", false},    // another worksheet
        {1, "/data/other.xlsx", "Trial", "A1:C3", false},    // another file
        {1, nullptr, "[other.xlsx]Trial", "A1:C3", false},
        {0, "/data/trial.xlsx", "Trial", "A1..B2", true}, // the Lotus form
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find_Open_Excel_Range(nullptr, c.style, c.file, c.book_and_sheet, c.range) == open->window,
                  c.found)
            << c.book_and_sheet << " " << c.range;
    // The first argument names a sheet to pass over. This is the only one that fits, so nothing is
    // found.
    EXPECT_EQ(Find_Open_Excel_Range(open, 1, "/data/trial.xlsx", "Trial", "A1:C3"), nullptr); // left out
    // The path and the cells still match, but a sheet that came from a text file is no longer a
    // candidate.
    open->file_type = FILE_CSV_TEXT;
    EXPECT_EQ(Find_Open_Excel_Range(nullptr, 1, "/data/trial.xlsx", "Trial", "A1:C3"), nullptr);
    // The token is not a real window, so it is taken out before the fixture clears up the sheets.
    open->window = nullptr;
}

// The chooser is a plain function without an object of its own, so the answers it will give and
// the folders it was asked for are kept here.
std::deque<std::string> g_choices;
std::vector<std::string> g_folders;

bool Test_Chooser(const char* folder, int, char* chosen, int size)
{
    g_folders.emplace_back(folder);
    // An empty queue plays the user who cancels.
    if (g_choices.empty())
        return false;
    std::snprintf(chosen, static_cast<std::size_t>(size), "%s", g_choices.front().c_str());
    g_choices.pop_front();
    return true;
}

TEST_F(Excel_Cells, Choosing_An_Excel_File)
{
    // The process number in the name keeps test runs at the same time from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("excel_choice_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string book = (folder / "plots.xls").string();
    const std::string text = (folder / "notes.txt").string();
    {
        // The length 8 is given with the bytes, and the zeros bring the file to 512 bytes. The
        // unnamed stream closes at the end of the statement, so the file is complete on disk
        // before it is examined.
        std::ofstream(book, std::ios::binary)
            << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
        std::ofstream(text) << "plain text\n";
    }
    // A successful choice changes the working directory of the whole process, so the old one is
    // kept to go back to.
    const std::filesystem::path before = std::filesystem::current_path();

    char path[256] = {};
    EXPECT_EQ(Choose_Excel_File(path, 0), 0); // no chooser installed
    EXPECT_EQ(Choose_Excel_File(nullptr, 0), 0);
    Set_Excel_File_Chooser(Test_Chooser);
    // The text file is offered first. Its refusal must lead to a second question and not to the
    // end of the call, which is why two folders are recorded.
    g_choices = {text, book};
    g_folders.clear();
    // No file old.xls exists. Only its folder matters: it is where the chooser is told to start.
    std::snprintf(path, sizeof path, "%s/old.xls", folder.string().c_str());
    EXPECT_EQ(Choose_Excel_File(path, 0), 1);
    EXPECT_STREQ(path, book.c_str());
    EXPECT_TRUE(shell.Saw_Message("The file, notes.txt, you chose is not an Excel file."));
    ASSERT_EQ(g_folders.size(), 2u);
    EXPECT_EQ(g_folders[0], folder.string() + "/");
    EXPECT_EQ(std::filesystem::current_path(), folder);
    g_choices.clear();
    EXPECT_EQ(Choose_Excel_File(path, 1), 0); // cancelled
    // Cancelling leaves the caller's path as it was.
    EXPECT_STREQ(path, book.c_str());

    Set_Excel_File_Chooser(nullptr);
    // The process has to leave the folder before it is removed, or its working directory would no
    // longer exist.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

class Factor_Comments : public Sheet_Test
{
protected:
    // Makes a factor whose three cells hold the levels 1, 2 and 3. A list that is given empty is
    // not installed, so a test can have labels alone, level values alone, or both.
    Column* Factor(const std::vector<std::string>& labels, const std::vector<double>& values)
    {
        Sheet* sheet = New_Sheet();
        Column* column = Add_Column(sheet, COLUMN_FACTOR, "F", 3, {1, 2, 3});
        // The number of levels is set from the longer list before either list is installed.
        column->nlevels = static_cast<int32_t>(std::max(labels.size(), values.size()));
        if (!labels.empty())
            Install_Labels(column, labels);
        if (!values.empty())
            Install_Level_Values(column, values);
        return column;
    }
    // The routine takes a writable text, so it gets a copy that lasts just for the call.
    int Apply(Column* column, const char* comment)
    {
        std::string copy = comment;
        return Apply_Factor_Comment(column, copy.data());
    }
};

TEST_F(Factor_Comments, Lists_That_Are_Refused)
{
    // Two labels stand against three level values. The call refuses before it changes anything, so
    // the old labels are still there.
    Column* column = Factor({"a", "b", "c"}, {});
    EXPECT_EQ(Apply(column, "!T(x,y)\n!(1,2,3)"), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Factor F number of labels (2)\nis not equal to number of levels (3) in comment"));
    EXPECT_EQ(Labels_Of(column), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(Apply(column, "!nothing"), 0);
    EXPECT_TRUE(shell.Saw_Message("Factor F level/labels comment is not correctedly formed\n!nothing"));
    EXPECT_EQ(Apply(column, "!"), 0);

    Column* variate = Add_Column(New_Sheet(), COLUMN_VARIATE, "V", 2, {1, 2});
    // The list is well formed, and is refused because the column is not a factor.
    EXPECT_EQ(Apply(variate, "!(2,1)"), 0);
    Column* single = Factor({"only"}, {});
    single->nlevels = 1;
    // A single level leaves no order to set, so even a list that names exactly that level returns
    // 0.
    EXPECT_EQ(Apply(single, "!T(only)"), 0);
}

TEST_F(Factor_Comments, Orders_Duplicates_And_Level_Values)
{
    Column* column = Factor({"a", "b", "c"}, {});
    // The second c is reported and dropped, which leaves the order c, a, b. The cells held a, b, c
    // as 1, 2, 3; with a now second, b third and c first they become 2, 3, 1.
    ASSERT_EQ(Apply(column, "!T(c,a,c,b)"), 1);
    EXPECT_TRUE(shell.Saw_Message("Warning: Factor order list for F contains duplicate entries:\nc"));
    EXPECT_EQ(Labels_Of(column), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Numbers_Of(column), (std::vector<double>{2, 3, 1})); // each cell keeps its label

    Column* numbers = Factor({}, {1, 2, 3});
    // Without the T the list is numbers, and they set the order of the level values the column
    // already has.
    ASSERT_EQ(Apply(numbers, "!(3,1,2)"), 1);
    EXPECT_EQ(Read_Level_Values(numbers), (std::vector<double>{3, 1, 2}));

    // A list of words inside "!(" is a label list; quoted labels keep their commas.
    Column* words = Factor({"x", "y, z"}, {});
    ASSERT_EQ(Apply(words, "!('y, z',x)"), 1);
    EXPECT_EQ(Labels_Of(words), (std::vector<std::string>{"y, z", "x"}));

    // Labels with level values, in either order of the lists.
    Column* both = Factor({"lo", "hi"}, {});
    // The two lists are matched by position after the labels are ordered, so hi gets 10 and lo
    // gets 20.
    ASSERT_EQ(Apply(both, "!(10,20)\n!T(hi,lo)"), 1);
    EXPECT_EQ(Labels_Of(both), (std::vector<std::string>{"hi", "lo"}));
    EXPECT_EQ(Read_Level_Values(both), (std::vector<double>{10, 20}));

    // A label the column lacks becomes a level of its own.
    Column* grown = Factor({"a", "b"}, {});
    // The new label goes where the list puts it, in second place, so the column ends with three
    // levels where it had two.
    ASSERT_EQ(Apply(grown, "!T(b,new,a)"), 1);
    EXPECT_EQ(Labels_Of(grown), (std::vector<std::string>{"b", "new", "a"}));
}

// A worksheet of the trial data set's shape into columns: one pass over the store for the
// types and one for the values. Prints the time; the bound only catches a pass gone quadratic.
TEST_F(Excel_Cells, A_Large_Store_Reads_In_Linear_Time)
{
    auto fill = [](int32_t rows)
    {
        // One row more than the data rows, for the heading. The store is on the heap so that it
        // can be handed back and deleted outside the timed part.
        Excel_Cell_Store* store = new Excel_Cell_Store(rows + 1, 17);
        const char* names[] = {"Env",     "Rep",     "Block",  "Genotype",  "Row",      "Column",
                               "PlotNo",  "Yield",   "Height", "Days",      "Moisture", "TGW",
                               "Protein", "Lodging", "NDVI",   "ObsDate:D", "Comment"};
        for (int32_t c = 0; c < 17; ++c)
            store->Put_Text(0, c, names[c]);
        // The same buffer is written again for every text, so this relies on Put_Text copying what
        // it is given.
        char text[32];
        for (int32_t r = 1; r <= rows; ++r)
        {
            // Spreads the rows over 20 names in even runs: the first row gives 1 + 0 = 1, the last
            // gives 1 + 19 = 20.
            std::snprintf(text, sizeof text, "E%02d", 1 + (r - 1) * 20 / rows);
            store->Put_Text(r, 0, text);
            store->Put_Number(r, 1, 1 + r % 4);
            std::snprintf(text, sizeof text, "B%03d", r % 40);
            store->Put_Text(r, 2, text);
            std::snprintf(text, sizeof text, "G%04d", r % 2500);
            store->Put_Text(r, 3, text);
            // One cell in fifty is left out of each of these columns, the first at row 46, column
            // 4, so the work on gaps is timed as well.
            for (int32_t c = 4; c < 15; ++c)
                if ((r + c) % 50 != 0)
                    store->Put_Number(r, c, r * 0.01 + c);
            store->Put_Number(r, 15, 43831 + r % 200, true);
            if (r % 5 == 0)
                store->Put_Text(r, 16, "lodged, \"see\" notes");
        }
        return store;
    };
    double seconds[2] = {};
    const int32_t sizes[2] = {20000, 200000};
    for (int k = 0; k < 2; ++k)
    {
        Excel_Cell_Store* store = fill(sizes[k]);
        // The clock runs over the one call only; filling the store and deleting it are left out.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Cells_To_Columns(nullptr, &selection, "/data/trial.xlsx", 12, *store, FILE_XLSX), 1);
        seconds[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        delete store;
        Sheet* sheet = Get_Current_Sheet();
        ASSERT_EQ(sheet->row_count, sizes[k]);
        ASSERT_EQ(sheet->column_count, 17);
        EXPECT_EQ(Column_Named(sheet, "ObsDate")->format, FORMAT_DATE);
        // The sheet is released before the next round, so the larger run does not carry the
        // smaller one's sheet.
        Deallocate_Sheet(sheet, 1, 0);
    }
    std::printf("cells to columns, 17 columns: %d rows %.3f s, %d rows %.3f s\n", sizes[0], seconds[0],
                sizes[1], seconds[1]);
    // Ten times the rows take about 10 times as long in a linear pass and about 100 times in a
    // quadratic one, so a factor of 30 parts the two. The half second absorbs chance delays when
    // the first time is very small.
    EXPECT_LT(seconds[1], 30 * seconds[0] + 0.5);
}

} // namespace

// The note list: lookups, temporary-missing notes, removal, and notes following the rows,
// columns and pages of their sheets; the note sections of the files; appending files.

#include "platform/hierarchical_memory.h"
#include "sheet/model/notes/append_file.h"
#include "sheet/model/notes/cell_note_files.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_entry.h"
#include "tests/case_names.h"
#include "tests/sheet/model/rows_test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>

namespace
{

// Gives each test one book tied to a made-up window, so that a note is found by the pair of window
// and page. Tests usually put notes straight into the shared list with Add_Note, call one note
// function, and compare the whole list through Places. The book has no pages until a test calls
// Page, and pages are numbered from 0 in the order they are made.
class Cell_Notes : public Rows_Test
{
protected:
    void SetUp() override
    {
        Rows_Test::SetUp();
        book = Allocate_Book();
        ASSERT_NE(book, nullptr);
        // Only the address of m_window matters: it is a unique key which the notes repeat in
        // book_window. The shell needs the same key in its map to get from a window back to the
        // book.
        book->window = &m_window;
        shell.window_books[book->window] = book;
    }
    void TearDown() override
    {
        // The window pointer refers to a member of this fixture, so the book lets go of it before
        // the base class takes down the rest. This also means book must point to a live Book when
        // a test ends.
        book->window = nullptr;
        Rows_Test::TearDown();
    }

    // A page of `book` with rows and `columns` variates.
    Sheet* Page(int32_t rows, int columns)
    {
        // Sheets built without windows get a book of their own.
        Sheet* sheet = New_Window_Page(book);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. The null case therefore needs its own return below.
        EXPECT_EQ(sheet ? sheet->book : nullptr, book);
        if (!sheet)
            return nullptr;
        Give_Rows(sheet, rows);
        for (int k = 0; k < columns; ++k)
            Add_Column(sheet, COLUMN_VARIATE, ("c" + std::to_string(k + 1)).c_str(), rows);
        return sheet;
    }

    // Fills a new list entry by hand, without touching the sheet's has_cell_notes flag. Rows count
    // from 0 and columns from 1; a row note is given column 0. The list is one array that grows,
    // so use the returned pointer before adding another note.
    Cell_Note* Add_Note(int32_t page, int32_t row, int32_t column, const char* text = nullptr,
                        int32_t kind = NOTE_CELL)
    {
        Cell_Note* note = Append_Cell_Note();
        if (!note)
            return nullptr;
        note->book_window = book->window;
        note->kind = kind;
        note->page = page;
        note->row = row;
        note->column = column;
        // A null text leaves the text fields as Append_Cell_Note set them, while "" still
        // allocates a text of length 0 and sets text_kind to 1. The two cases are different inputs
        // for the file writer.
        if (text)
        {
            const auto length = static_cast<int32_t>(std::strlen(text));
            // The length excludes the terminator, but the copy below writes length + 1 bytes, so
            // the allocation has to hold one byte more than it is asked for.
            note->text = Allocate_Cell_Note_Text(length);
            std::memcpy(note->text, text, static_cast<std::size_t>(length) + 1);
            note->text_kind = 1;
            note->text_length = length;
        }
        return note;
    }

    // (page, row, column) of every note, in list order.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> Places() const
    {
        // The window, kind and text are left out, so a test that must tell apart two notes at the
        // same place checks those fields itself.
        std::vector<std::tuple<int32_t, int32_t, int32_t>> places;
        for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
            places.emplace_back(Get_Cell_Notes()[i].page, Get_Cell_Notes()[i].row,
                                Get_Cell_Notes()[i].column);
        return places;
    }

    Book* book = nullptr;

private:
    int m_window = 0;
};

using Note_Places = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

// Takes ints so that values such as 0xff need no cast at the call. Appending one byte at a time
// keeps zero bytes, which a string built from a C literal would lose.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::string Le32(int32_t value)
{
    // Unsigned, so that the right shifts bring in zeros for negative values too: -1 becomes four
    // 0xff bytes, and 8 becomes 08 00 00 00.
    const auto word = static_cast<uint32_t>(value);
    return Bytes({static_cast<int>(word & 0xff), static_cast<int>(word >> 8 & 0xff),
                  static_cast<int>(word >> 16 & 0xff), static_cast<int>(word >> 24)});
}

std::string Be32(int32_t value)
{
    std::string le = Le32(value);
    return std::string(le.rbegin(), le.rend());
}

TEST_F(Cell_Notes, LookupsMatchWindowPageRowAndColumn)
{
    Sheet* first = Page(5, 3);
    Sheet* second = Page(5, 3);
    ASSERT_NE(second, nullptr);
    Add_Note(0, 2, 1, "plain");
    // A text that starts with "*M" is what makes a note a temporary-missing one. It sits at the
    // same row and column as the plain note on page 0, so only the page tells them apart.
    Add_Note(1, 2, 1, "*M was 4");
    Add_Note(0, 4, 0, nullptr, NOTE_ROW);
    EXPECT_EQ(Has_Cell_Note(first, 2, 1), 1);
    EXPECT_EQ(Has_Cell_Note(first, 2, 2), 0);
    EXPECT_EQ(Is_Temp_Missing(first, 2, 1), 0);
    EXPECT_EQ(Is_Temp_Missing(second, 2, 1), 1);
    EXPECT_EQ(Find_Cell_Note(book->window, 0, 4, 3), 1) << "a row note covers every column";
    // A successful find also sets the current note to the index of its match in the list: the row
    // note was added third, so its index is 2.
    EXPECT_EQ(Get_Current_Cell_Note(), 2);
    EXPECT_EQ(Find_Cell_Note(book->window, 1, 2, 1), 1);
    EXPECT_EQ(Get_Current_Cell_Note(), 1);
    EXPECT_EQ(Find_Cell_Note(book->window, 1, 3, 1), 0);
}

// A Book that closes takes its notes with it, and the list goes with its last note: nothing of
// the notes stays in the spreadsheet's memory.
TEST_F(Cell_Notes, ClosingABookDeletesItsNotesAndTheLastNoteTakesTheList)
{
    // Measured while the Book exists but has no notes. That is why the final check asks for less
    // memory than this, not for the same amount.
    const std::size_t before = platform::MemBytesInUse();
    Add_Note(0, 2, 1, "first");
    Add_Note(1, 0, 1, "second page");
    int other_window = 0;
    Cell_Note* other = Add_Note(0, 1, 1, "another book's");
    other->book_window = &other_window;
    ASSERT_EQ(Get_Cell_Note_Count(), 3);

    // With its window still set, the Book loses its notes but stays allocated, so it can be used
    // below. The third note carries another window and survives, moving to index 0.
    Close_Book(book, 0);
    EXPECT_EQ(Places(), (Note_Places{{0, 1, 1}}));
    EXPECT_EQ(Get_Cell_Notes()[0].book_window, &other_window);
    EXPECT_EQ(Delete_Cell_Note(0, 0), 1);
    EXPECT_EQ(Get_Cell_Notes(), nullptr);
    EXPECT_EQ(Get_Cell_Note_Count(), 0);

    // The window goes, and the Book with it, as the window layer does it.
    book->window = nullptr;
    Close_Book(book, 0);
    EXPECT_LT(platform::MemBytesInUse(), before) << "the notes, their list or the Book stayed";
    // TearDown writes to book->window, so the closed Book has to be replaced by a live one.
    book = Allocate_Book();
}

TEST_F(Cell_Notes, TempMissingRowsAreThoseOfOnePageAndColumnAscending)
{
    Page(9, 3);
    Page(9, 3);
    // Added in the order 7, 3 to show that the result is sorted by row and does not follow the
    // list.
    Add_Note(0, 7, 2, "*M 1");
    Add_Note(0, 3, 2, "*M 2");
    Add_Note(1, 5, 2, "*M other page");
    Add_Note(0, 4, 2, "not missing");
    Add_Note(0, 1, 1, "*M other column");
    int32_t* rows = nullptr;
    ASSERT_EQ(Get_Temp_Missing_Rows(book->window, 0, 2, &rows), 1);
    ASSERT_NE(rows, nullptr);
    // The first element is the count and the rows follow it: {2, 3, 7} means two rows, 3 and 7.
    // The array belongs to the caller, who releases it with MemFree.
    EXPECT_EQ(std::vector<int32_t>(rows, rows + 3), (std::vector<int32_t>{2, 3, 7}));
    platform::MemFree(rows);
    // With no match the function returns 0 and also clears the pointer, which here still held the
    // address of the array just freed.
    EXPECT_EQ(Get_Temp_Missing_Rows(book->window, 0, 3, &rows), 0);
    EXPECT_EQ(rows, nullptr);
}

TEST_F(Cell_Notes, ManyTempMissingRowsGrowTheArray)
{
    Page(100, 1);
    // Added from the last row to the first, so the 50 rows must be both collected in a growing
    // array and put in the opposite order.
    for (int32_t row = 49; row >= 0; --row)
        Add_Note(0, row, 1, "*M");
    int32_t* rows = nullptr;
    ASSERT_EQ(Get_Temp_Missing_Rows(book->window, 0, 1, &rows), 1);
    ASSERT_EQ(rows[0], 50);
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_EQ(rows[1 + i], i);
    platform::MemFree(rows);
    EXPECT_EQ(Get_Cell_Note_Count(), 50);
}

TEST_F(Cell_Notes, DeletingATempMissingNoteRecordsUndoAndMarksItsRow)
{
    Sheet* sheet = New_Window_Sheet();
    ASSERT_NE(sheet, nullptr);
    Give_Rows(sheet, 6);
    Column* column = Add_Column(sheet, COLUMN_VARIATE, "x", 6);
    // This sheet comes with a book of its own, not the fixture's, so that book's window has to be
    // registered as well.
    shell.window_books[sheet->book->window] = sheet->book;
    Cell_Note* note = Append_Cell_Note();
    note->book_window = sheet->book->window;
    note->kind = NOTE_CELL;
    note->row = 4;
    note->column = 1;
    note->text = Allocate_Cell_Note_Text(4);
    std::strcpy(note->text, "*M 3");
    note->text_kind = 1;
    note->text_length = 4;
    // Set by hand because appending to the list does not go through the sheet. Deleting the
    // sheet's last note must clear it again.
    sheet->has_cell_notes = 1;
    const int32_t newest = sheet->undo_newest;

    ASSERT_EQ(Delete_Cell_Note(0, 1), 1);
    EXPECT_EQ(Get_Cell_Note_Count(), 0);
    // The undo entries form a ring, so the index can wrap. With a size of 100, going from 99 to 0
    // gives (0 - 99 + 100) % 100 = 1, still one new entry.
    EXPECT_EQ((sheet->undo_newest - newest + sheet->undo_size) % sheet->undo_size, 1);
    const Undo_Entry& entry = sheet->undo_ring[sheet->undo_newest];
    EXPECT_EQ(entry.action, UNDO_TEMP_MISSING);
    // The cell is packed into one number, with the column from bit 24 up and the row below it:
    // column 1, row 4 gives 16777216 + 4.
    EXPECT_EQ(entry.subject.code, (uintptr_t{1} << 24) | 4u);
    ASSERT_GE(column->modified_count, 1);
    EXPECT_EQ(column->modified_rows[column->modified_count - 1], 4);
    EXPECT_EQ(sheet->has_cell_notes, 0);
    EXPECT_EQ(sheet->saved, 0);
    EXPECT_TRUE(grid.Called("tooltips"));
    // The list is empty now, so index 0 is already past the end. Both that and a negative index
    // are refused with 0.
    EXPECT_EQ(Delete_Cell_Note(0, 1), 0);
    EXPECT_EQ(Delete_Cell_Note(-1, 1), 0);
}

TEST_F(Cell_Notes, DeletingRowThreeMovesRowFourUp)
{
    Sheet* sheet = Page(6, 2);
    Add_Note(0, 3, 1, "goes");
    Add_Note(0, 4, 1, "moves");
    Add_Note(0, 2, 2);
    // The note on row 3 is deleted, the one on row 4 takes its number, and row 2 lies above the
    // gap and keeps its place.
    Delete_Cell_Note_Row(sheet, 3);
    EXPECT_EQ(Places(), (Note_Places{{0, 3, 1}, {0, 2, 2}}));
    EXPECT_STREQ(Get_Cell_Notes()[0].text, "moves");
}

TEST_F(Cell_Notes, RowsFollowInsertsMovesAndSorts)
{
    Sheet* sheet = Page(6, 2);
    Add_Note(0, 0, 1);
    Add_Note(0, 2, 1);
    Add_Note(0, 5, 1);
    // Three rows go in at row 2, so notes from row 2 on move by 3: 2 becomes 5 and 5 becomes 8.
    // Only the notes change; the sheet itself still has 6 rows, which matters for the sort below.
    Insert_Cell_Note_Rows(sheet, 2, 3);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 5, 1}, {0, 8, 1}}));
    // Moving row 5 to row 1 renumbers rows 1 to 5 only, so the notes on rows 0 and 8 stay.
    Move_Cell_Note_Row(sheet, 5, 1);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 1, 1}, {0, 8, 1}}));

    std::vector<int32_t> work(6);
    // Row 6 does not exist among rows 0 to 5, so this is no permutation. The order has to be
    // checked before the first note is changed.
    const std::vector<int32_t> bad = {0, 1, 2, 3, 4, 6};
    Reorder_Cell_Note_Rows(sheet, bad.data(), work.data());
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 1, 1}, {0, 8, 1}})) << "a bad order changes nothing";
    const std::vector<int32_t> order = {1, 0, 5, 4, 3, 2}; // new row j holds old row order[j]
    // Old row 0 is found at order[1] and old row 1 at order[0], so these two notes swap rows but
    // keep their list positions. Row 8 has no entry in the order, and its note is deleted.
    Reorder_Cell_Note_Rows(sheet, order.data(), work.data());
    EXPECT_EQ(Places(), (Note_Places{{0, 1, 1}, {0, 0, 1}})) << "the note beyond the rows goes";
}

TEST_F(Cell_Notes, ColumnsFollowInsertsDeletesAndMoves)
{
    Sheet* sheet = Page(3, 6);
    for (int32_t column = 1; column <= 6; ++column)
        Add_Note(0, 0, column);
    // The note of column 2 goes to 5, and those of 3, 4 and 5 close up to 2, 3 and 4. Column 6 is
    // outside the move. The opposite move below restores every number.
    Move_Cell_Note_Column(sheet, 2, 5);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 0, 5}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 6}}));
    Move_Cell_Note_Column(sheet, 5, 2);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}}));
    Delete_Cell_Note_Column(sheet, 3);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}}));
    // The new column takes number 2, so the notes from column 2 on move up by one and column 2
    // itself has no note.
    Insert_Cell_Note_Column(sheet, 2);
    EXPECT_EQ(Places(), (Note_Places{{0, 0, 1}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}}));
}

TEST_F(Cell_Notes, PagesCarryTheirNotes)
{
    Page(3, 1);
    Page(3, 1);
    Page(3, 1);
    Add_Note(0, 0, 1, "old 0");
    Add_Note(1, 1, 1, "old 1");
    Add_Note(2, 2, 1, "old 2");
    const int32_t order[3] = {2, 0, 1};
    // order[j] is the old page that becomes page j. With {2, 0, 1}, old page 0 becomes 1, old page
    // 1 becomes 2 and old page 2 becomes 0.
    Reorder_Cell_Note_Pages(book, order);
    EXPECT_EQ(Places(), (Note_Places{{1, 0, 1}, {2, 1, 1}, {0, 2, 1}}));

    // Makes room for a page at 1: notes on pages 1 and 2 move to 2 and 3, and page 0 is untouched.
    Shift_Cell_Note_Pages(book, 1);
    EXPECT_EQ(Places(), (Note_Places{{2, 0, 1}, {3, 1, 1}, {0, 2, 1}}));
    // The notes of page 2 are deleted and those of page 3 move down to 2, so no gap is left in the
    // numbering.
    Delete_Cell_Note_Page(book, 2);
    EXPECT_EQ(Places(), (Note_Places{{2, 1, 1}, {0, 2, 1}}));
}

TEST_F(Cell_Notes, DuplicatesOfAPageAreRemoved)
{
    Page(4, 3);
    Page(4, 3);
    Add_Note(0, 1, 1, "first");
    Add_Note(0, 1, 1, "same cell");
    Add_Note(0, 1, 2, "other column");
    Add_Note(1, 1, 1, "other page");
    Add_Note(0, 3, 0, nullptr, NOTE_ROW);
    Add_Note(0, 3, 2, "under a row note");
    // The earliest note in the list wins, whatever the texts say. The row note covers all columns
    // of row 3, so the later cell note at column 2 counts as its duplicate.
    Remove_Duplicate_Cell_Notes();
    EXPECT_EQ(Places(), (Note_Places{{0, 1, 1}, {0, 1, 2}, {1, 1, 1}, {0, 3, 0}}));
    EXPECT_STREQ(Get_Cell_Notes()[0].text, "first");
}

TEST_F(Cell_Notes, TheListGrowsBySixteen)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(Add_Note(0, i, 1, "n"), nullptr);
    EXPECT_EQ(Get_Cell_Note_Count(), 40);
    // Forty notes need three steps of 16, which is 48 places, and the array holds one entry more
    // than that.
    EXPECT_EQ(platform::MemSize(Get_Cell_Notes()), sizeof(Cell_Note) * (48 + 1));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Get_Cell_Notes()[i].row, i);
}

TEST_F(Cell_Notes, AnEmptySectionIsAZeroCount)
{
    Sheet* sheet = Page(3, 1);
    Memory_Byte_Sink sink;
    // The count is written even when it is 0, so a reader can always take four bytes here and stay
    // in step with what follows.
    ASSERT_EQ(Write_Cell_Notes(sheet, sink), 1);
    EXPECT_EQ(sink.Bytes(), Le32(0));
    Memory_Byte_Source source(sink.Bytes().data(), sink.Bytes().size());
    EXPECT_EQ(Read_Cell_Notes(book->window, 0, source, 0, false), 1);
    EXPECT_EQ(source.Remaining(), 0u);
    EXPECT_EQ(Get_Cell_Note_Count(), 0);
}

TEST_F(Cell_Notes, SectionsRoundTripAndAnEmptyTextIsWrittenWithoutText)
{
    Sheet* sheet = Page(5, 3);
    Cell_Note* with_text = Add_Note(0, 1, 2, "dry plot");
    with_text->window_rect = Window_Rect{10, 20, 110, 220};
    Cell_Note* empty = Add_Note(0, 3, 1, "");
    empty->text_kind = 1;
    Add_Note(1, 0, 1, "another page");

    Memory_Byte_Sink sink;
    ASSERT_EQ(Write_Cell_Notes(sheet, sink), 1);
    // A record is row, column, four 16-bit window edges and a text flag; the length and the
    // characters follow only if the flag is set. The page is not stored, so the reader is told it,
    // and the count is 2 because the note of page 1 is left out. The empty text is written with
    // flag 0.
    const std::string expected = Le32(2) + Le32(1) + Le32(2) + Bytes({10, 0, 20, 0, 110, 0, 220, 0}) +
                                 Le32(1) + Le32(8) + "dry plot" + Le32(3) + Le32(1) + std::string(8, '\0') +
                                 Le32(0);
    EXPECT_EQ(sink.Bytes(), expected);

    // The list is emptied so that the notes checked below can only come from the bytes.
    Free_Cell_Note_List();
    Memory_Byte_Source source(sink.Bytes().data(), sink.Bytes().size());
    // Notes are kept only when the build is not windowless; otherwise the reader would skip them.
    Set_Windowless_Build(0);
    ASSERT_EQ(Read_Cell_Notes(book->window, 0, source, 1, false), 1);
    ASSERT_EQ(Get_Cell_Note_Count(), 2);
    const Cell_Note& first = Get_Cell_Notes()[0];
    EXPECT_EQ(first.kind, NOTE_CELL);
    EXPECT_EQ(first.column, 3) << "the column offset is added";
    EXPECT_STREQ(first.text, "dry plot");
    EXPECT_EQ(first.text_length, 8);
    EXPECT_EQ(first.window_rect.right, 220);
    const Cell_Note& second = Get_Cell_Notes()[1];
    EXPECT_EQ(second.text, nullptr);
    EXPECT_EQ(second.text_kind, 0);
}

TEST_F(Cell_Notes, TwoIdenticalNotesReadAsOne)
{
    const std::string record = Le32(2) + Le32(1) + std::string(8, '\0') + Le32(1) + Le32(2) + "hi";
    const std::string section = Le32(2) + record + record;
    Memory_Byte_Source source(section.data(), section.size());
    Set_Windowless_Build(0);
    // The section announces two notes and both are read, but the second has the same place as the
    // first and is dropped. The call still reports success.
    ASSERT_EQ(Read_Cell_Notes(book->window, 0, source, 0, false), 1);
    EXPECT_EQ(Get_Cell_Note_Count(), 1);
}

TEST_F(Cell_Notes, AByteSwappedSectionReads)
{
    const std::string section =
        Be32(1) + Be32(7) + Be32(2) + Bytes({0, 1, 0, 2, 0, 3, 0, 4}) + Be32(1) + Be32(3) + "abc";
    Memory_Byte_Source source(section.data(), section.size());
    Set_Windowless_Build(0);
    ASSERT_EQ(Read_Cell_Notes(book->window, 0, source, 0, true), 1);
    ASSERT_EQ(Get_Cell_Note_Count(), 1);
    EXPECT_EQ(Get_Cell_Notes()[0].row, 7);
    EXPECT_EQ(Get_Cell_Notes()[0].column, 2);
    EXPECT_EQ(Get_Cell_Notes()[0].window_rect.left, 2);
    EXPECT_STREQ(Get_Cell_Notes()[0].text, "abc");
}

using case_names::operator<<;

// One damaged section for the parameterised test below; the name becomes part of the test's name.
struct Bad_Section_Case
{
    const char* name;
    std::string bytes;
    int32_t kept; // notes read before the failure
};

class Bad_Sections : public Cell_Notes, public ::testing::WithParamInterface<Bad_Section_Case>
{
};

TEST_P(Bad_Sections, FailWithoutAllocatingForWhatIsNotThere)
{
    const std::string& bytes = GetParam().bytes;
    Memory_Byte_Source source(bytes.data(), bytes.size());
    const std::size_t before = platform::MemBytesInUse();
    Set_Windowless_Build(0);
    EXPECT_EQ(Read_Cell_Notes(book->window, 0, source, 0, false), 0);
    // Notes read before the damage stay in the list although the call fails, so a caller cannot
    // take a failure to mean that nothing was added.
    EXPECT_EQ(Get_Cell_Note_Count(), GetParam().kept);
    if (GetParam().kept == 0)
    {
        // At most one step of the list may have been allocated. A reader that trusted a count of
        // 1000000 or a text length of 0x7fffffff before comparing it with the bytes left would go
        // far beyond this.
        EXPECT_LE(platform::MemBytesInUse(), before + sizeof(Cell_Note) * (NOTE_LIST_STEP + 1));
    }
}

// The shortest complete record, 20 bytes: row 0, column 1, eight bytes of window edges and a text
// flag of 0.
const std::string good_record = Le32(0) + Le32(1) + std::string(8, '\0') + Le32(0);

// In CountBeyondTheBytes a whole record follows the count, yet nothing is kept, so the count is
// refused before the first record is read. In SecondRecordCut the text claims 30 bytes and 9 are
// there; the first record is complete and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bad_Sections,
    ::testing::Values(
        Bad_Section_Case{"NoCount", Bytes({1, 0}), 0}, Bad_Section_Case{"NegativeCount", Le32(-1), 0},
        Bad_Section_Case{"CountBeyondTheBytes", Le32(1000000) + good_record, 0},
        Bad_Section_Case{
            "TextLongerThanTheBytes",
            Le32(1) + Le32(0) + Le32(1) + std::string(8, '\0') + Le32(1) + Le32(0x7fffffff) + "abc", 0},
        Bad_Section_Case{"NegativeTextLength",
                         Le32(1) + Le32(0) + Le32(1) + std::string(8, '\0') + Le32(1) + Le32(-5), 0},
        Bad_Section_Case{"SecondRecordCut",
                         Le32(2) + good_record + Le32(1) + Le32(2) + std::string(8, '\0') + Le32(1) +
                             Le32(30) + std::string(30 - 21, 'x'),
                         1}),
    [](const ::testing::TestParamInfo<Bad_Section_Case>& param_info) { return param_info.param.name; });

TEST_F(Cell_Notes, WindowlessReadingPassesOverTheNotes)
{
    const std::string section =
        Le32(1) + Le32(0) + Le32(1) + std::string(8, '\0') + Le32(1) + Le32(2) + "hi" + "tail";
    Memory_Byte_Source source(section.data(), section.size());
    Set_Windowless_Build(1);
    ASSERT_EQ(Read_Cell_Notes(book->window, 0, source, 0, false), 1);
    EXPECT_EQ(Get_Cell_Note_Count(), 0);
    // The bytes of the notes must still be consumed, or the next part of the file would be read
    // from the wrong place. Only the four bytes of "tail" remain.
    EXPECT_EQ(source.Remaining(), 4u);
}

TEST_F(Cell_Notes, BookRecordsAreKeptOnlyInsideTheirPage)
{
    Sheet* sheet = Page(4, 2);
    Set_Windowless_Build(0);
    // A book record starts with its page, unlike a record in a sheet's section, and is read one at
    // a time without a count.
    auto record = [](int32_t page, int32_t row, int32_t column)
    { return Le32(page) + Le32(row) + Le32(column) + std::string(8, '\0') + Le32(1) + Le32(1) + "n"; };
    // The page has rows 0 to 3 and columns 1 to 2, so the first record is its last cell. The
    // others miss by one each: page 1, row 4 and column 3.
    const std::string records = record(0, 3, 2) + record(1, 0, 1) + record(0, 4, 1) + record(0, 0, 3);
    Memory_Byte_Source source(records.data(), records.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Read_Book_Cell_Note(book, source, false), 0) << "record " << i;
    EXPECT_EQ(Places(), (Note_Places{{0, 3, 2}}));
    EXPECT_EQ(sheet->has_cell_notes, 1);
    EXPECT_EQ(Read_Book_Cell_Note(book, source, false), 1) << "nothing left to read";
    EXPECT_EQ(Read_Book_Cell_Note(nullptr, source, false), 1);
    Set_Windowless_Build(1);
}

// Works on real files in a fresh folder for each test, with a shell that records the messages
// shown, so that error texts can be checked.
class Append_Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters with the name it chose.
        char pattern[] = "/tmp/append_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        Set_Spreadsheet_Shell(&shell);
    }
    void TearDown() override
    {
        // The shell is a member of the fixture, so the global pointer to it is cleared before it
        // is destroyed.
        Set_Spreadsheet_Shell(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder;
    Recording_Shell shell;
};

TEST_F(Append_Files, AppendsTheSourceAndRemovesItWhenAsked)
{
    std::string big(10000, 'b');
    // A zero byte in the middle shows that the data is copied by length and not as a C string.
    big[4095] = '\0';
    Write(Path("target"), "head");
    Write(Path("source"), big);
    // A value left over from an earlier call must not be taken for an error of this one, and the
    // append has to leave it as it was.
    errno = EINTR;
    // The result counts the bytes taken from the source, not the size of the target, which is
    // 10004 afterwards. The last argument asks for the source to be removed.
    EXPECT_EQ(Append_File(Path("target").c_str(), Path("source").c_str(), 1), 10000);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(Read(Path("target")), "head" + big);
    EXPECT_FALSE(std::filesystem::exists(Path("source")));

    Write(Path("source"), "xy");
    // A target that does not exist is created, and with 0 as the last argument the source stays.
    EXPECT_EQ(Append_File(Path("new").c_str(), Path("source").c_str(), 0), 2);
    EXPECT_EQ(Read(Path("new")), "xy");
    EXPECT_TRUE(std::filesystem::exists(Path("source")));
}

TEST_F(Append_Files, BadPathsGiveMinusOne)
{
    Write(Path("source"), "xy");
    EXPECT_EQ(Append_File(nullptr, Path("source").c_str(), 0), -1);
    EXPECT_EQ(Append_File("", Path("source").c_str(), 0), -1);
    EXPECT_EQ(Append_File(Path("target").c_str(), Path("absent").c_str(), 0), -1);
    // Removal is requested here, but the target cannot be opened, so the source must survive as
    // the only copy of the data.
    EXPECT_EQ(Append_File(Path("no/such/folder").c_str(), Path("source").c_str(), 1), -1);
    EXPECT_TRUE(std::filesystem::exists(Path("source"))) << "a failed append keeps its source";
}

TEST_F(Append_Files, AFullDiskShowsTheMessageAndKeepsTheSource)
{
    // A system without this device fails the test instead of skipping it, so the write error never
    // goes untested unnoticed.
    if (!std::filesystem::exists("/dev/full"))
        FAIL() << "/dev/full is needed to test a failed write";
    Write(Path("source"), std::string(9000, 'z'));
    // On Linux this device can be opened but every write to it fails for lack of space, so the
    // failure comes after both files are open. The source must not be removed then, though the
    // call asks for it.
    EXPECT_EQ(Append_File("/dev/full", Path("source").c_str(), 1), -1);
    EXPECT_TRUE(shell.Saw_Message(
        "File write error while packing session file.\nOut of disk space in TEMP directory?"));
    EXPECT_TRUE(std::filesystem::exists(Path("source")));
}

} // namespace

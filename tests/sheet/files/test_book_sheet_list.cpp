// The sheet list's memory: one block under the spreadsheet root holds everything, so that the
// caller's one free releases the pages and columns, and a failed allocation leaves nothing.
// Reading it from a book file: it lists what Read_Book builds from the same file, in both byte
// orders, and nothing for a file that ends before its book end.

#include "book_test_support.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "tests/outside_programs.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace
{

class BookSheetListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Other blocks may already hang under the root or be in use when a test starts, so both
        // figures are kept as a starting point and compared as such, not with zero.
        m_rootChildren = platform::MemChildCount(Spreadsheet_Root());
        m_baseline = platform::MemBytesInUse();
    }
    void TearDown() override
    {
        // Failure injection goes off first: a test that stops at an ASSERT may have left it on,
        // and the next test would then fail in its own allocations.
        platform::MemFailAfter(-1);
        EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << "memory left behind";
        EXPECT_EQ(platform::MemChildCount(Spreadsheet_Root()), m_rootChildren);
    }

    // The root's child count shows whether a list still hangs there; the bytes in use also show
    // blocks left behind at a deeper level.
    std::size_t m_rootChildren = 0;
    std::size_t m_baseline = 0;
};

TEST_F(BookSheetListTest, PagesAndColumnsHangUnderTheListAndGoWithIt)
{
    Book_Sheet_List* list = Allocate_Book_Sheet_List(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->page_count, 2);
    EXPECT_EQ(list->kind, 0);
    EXPECT_EQ(list->compressed, 0);
    ASSERT_NE(list->pages, nullptr);
    for (int page = 0; page < 2; ++page)
    {
        // A new page has a null column array, a count of 0 and an empty name, so the list can be
        // walked before any page has been given its columns.
        EXPECT_EQ(list->pages[page].columns, nullptr);
        EXPECT_EQ(list->pages[page].column_count, 0);
        EXPECT_EQ(list->pages[page].name[0], '\0');
    }

    ASSERT_EQ(Allocate_Page_Columns(list, 1, 3), 1);
    EXPECT_EQ(list->pages[1].column_count, 3);
    ASSERT_NE(list->pages[1].columns, nullptr);
    for (int column = 0; column < 3; ++column)
    {
        // New entries start with zeros and null pointers, so a reader of the list can test labels
        // and level_values before anything has been filled in.
        const Book_Sheet_Column& entry = list->pages[1].columns[column];
        EXPECT_EQ(entry.column_type, 0);
        EXPECT_EQ(entry.chosen, 0);
        EXPECT_EQ(entry.labels, nullptr);
        EXPECT_EQ(entry.level_values, nullptr);
    }
    // A page without columns is legal too: its column array is there, only empty.
    ASSERT_EQ(Allocate_Page_Columns(list, 0, 0), 1);
    EXPECT_NE(list->pages[0].columns, nullptr);

    // Only the list itself sits under the root; its parts are below it.
    EXPECT_EQ(platform::MemChildCount(Spreadsheet_Root()), m_rootChildren + 1);
    // The three parts are the page array, the three columns of page 1 and the empty column array
    // of page 0.
    EXPECT_EQ(platform::MemChildCount(list), 3u);
    // One free has to release the parts too; TearDown checks this by comparing the bytes in use
    // with the baseline.
    platform::MemFree(list);
}

TEST_F(BookSheetListTest, WrongRequestsChangeNothing)
{
    // A negative page count gives a null list, and a null list gives 0 for the columns, so both
    // kinds of refusal can be told from success by the result.
    EXPECT_EQ(Allocate_Book_Sheet_List(-1), nullptr);
    EXPECT_EQ(Allocate_Page_Columns(nullptr, 0, 1), 0);

    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Allocate_Page_Columns(list, 0, 2), 1);
    // Kept to show that a refused request neither moves nor replaces the array that page 0 already
    // has.
    Book_Sheet_Column* const columns = list->pages[0].columns;
    struct Case
    {
        const char* label;
        int32_t page;
        int32_t count;
    };
    // The list has one page, so -1 and 1 lie just outside its range. Page 0 already holds 2
    // columns; asking for 5 is refused, not treated as a resize, as pointers into the first array
    // may be in use.
    for (const Case& c : {Case{"page before the first", -1, 1}, Case{"page after the last", 1, 1},
                          Case{"page that has its columns", 0, 5}, Case{"negative count", 0, -1}})
    {
        EXPECT_EQ(Allocate_Page_Columns(list, c.page, c.count), 0) << c.label;
        EXPECT_EQ(list->pages[0].columns, columns) << c.label;
        EXPECT_EQ(list->pages[0].column_count, 2) << c.label;
    }
    // Still the page array and one column array: the refused requests added no block.
    EXPECT_EQ(platform::MemChildCount(list), 2u);
    platform::MemFree(list);
}

TEST_F(BookSheetListTest, AFailedAllocationLeavesNothing)
{
    // The list fails, then its page array.
    for (long successes : {0L, 1L})
    {
        // The argument is the number of allocations that may still succeed. With 0 the list block
        // itself fails; with 1 the list is there and its page array fails, so the list has to be
        // released again before null is returned.
        platform::MemFailAfter(successes);
        EXPECT_EQ(Allocate_Book_Sheet_List(2), nullptr) << successes;
        // A value of -1 ends the injection, so that the allocations after this line succeed again.
        platform::MemFailAfter(-1);
        EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << successes;
    }

    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    ASSERT_NE(list, nullptr);
    platform::MemFailAfter(0);
    EXPECT_EQ(Allocate_Page_Columns(list, 0, 4), 0);
    platform::MemFailAfter(-1);
    // The pointer and the count must stay in step: a count of 4 beside a null array would send a
    // walk over the columns through a null pointer.
    EXPECT_EQ(list->pages[0].columns, nullptr);
    EXPECT_EQ(list->pages[0].column_count, 0);
    platform::MemFree(list);
}

// The same file that the writer's tests compare their saved Book with, so a change to that golden
// file changes the input here as well.
const std::string GOLDEN_BOOK = MIRELTA_FIXTURES_DIR "/sheet_files/fixture_book.qwb";

class Book_Sheet_List_Read_Test : public Book_File_Test
{
protected:
    // The list as text, and the same facts of the Book that Read_Book makes of the file.
    static std::string Describe(const Book_Sheet_List* list)
    {
        // The two overloads must produce the same text down to the blanks, since the test compares
        // the whole strings. A field added to one has to be added to the other in the same place.
        std::string out;
        for (int32_t p = 0; p < list->page_count; ++p)
        {
            const Book_Sheet_Page& page = list->pages[p];
            out += "page " + std::string(page.name) + " " + std::to_string(page.sheet_type) + " " +
                   std::to_string(page.row_count) + " [" + page.structure_name + "]\n";
            for (int32_t c = 0; c < page.column_count; ++c)
            {
                const Book_Sheet_Column& column = page.columns[c];
                out += " " + std::string(column.name) + " " + std::to_string(column.column_type) + " " +
                       std::to_string(column.value_count);
                // Only a factor states its level count, so a stray count on another type of column
                // would not show up here.
                if (column.column_type == COLUMN_FACTOR)
                    out += " levels=" + std::to_string(column.level_count);
                // Labels and level values are tested separately because a factor may have one,
                // both or neither; level_count alone does not promise that an array is there.
                for (int32_t i = 0; column.labels && i < column.level_count; ++i)
                    out += " [" + std::string(column.labels[i]) + "]";
                for (int32_t i = 0; column.level_values && i < column.level_count; ++i)
                    out += " <" + std::to_string(column.level_values[i]) + ">";
                out += "\n";
            }
        }
        return out;
    }

    static std::string Describe(Book* book)
    {
        std::string out;
        for (int32_t p = 0; p < book->page_count; ++p)
        {
            const Sheet* page = book->pages[p];
            out += "page " + std::string(page->page_name) + " " + std::to_string(page->sheet_type) + " " +
                   std::to_string(page->row_count) + " [" + page->structure_name + "]\n";
            // The column chain starts with a record that is not one of the sheet's data columns,
            // so the walk begins at its successor. The list has no such entry and is read from
            // index 0.
            for (Column* column = page->first_column->next; column; column = column->next)
            {
                out += " " + std::string(column->name) + " " + std::to_string(column->column_type) + " " +
                       std::to_string(column->value_count);
                if (column->column_type == COLUMN_FACTOR)
                    out += " levels=" + std::to_string(column->nlevels);
                for (const std::string& label : Read_Labels(column))
                    out += " [" + label + "]";
                for (const double value : Read_Level_Values(column))
                    out += " <" + std::to_string(value) + ">";
                out += "\n";
            }
        }
        return out;
    }
};

TEST_F(Book_Sheet_List_Read_Test, ListsWhatReadBookBuildsFromTheSameFileInBothByteOrders)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const std::string twin = folder.Path("twin.qwb");
    // The twin holds the same Book in the other byte order, so one expected text serves both
    // files.
    ASSERT_EQ(Make_Book_Variant("twin", GOLDEN_BOOK, twin), 0);
    Book* book = Read(GOLDEN_BOOK);
    ASSERT_NE(book, nullptr);
    // The Book is turned into text before Close_All, as the pointers into it cannot be used after
    // that.
    const std::string expected = Describe(book);
    Close_All();
    for (const std::string& path : {GOLDEN_BOOK, twin})
    {
        Book_Sheet_List* list = nullptr;
        // The last argument asks for the factor details, that is labels and level values; the text
        // from Read_Book contains them, so the comparison needs them here.
        ASSERT_EQ(Read_Book_Sheet_List(path.c_str(), &list, 1), 1) << path;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind, LISTED_BOOK_FILE);
        EXPECT_EQ(list->compressed, 0);
        EXPECT_EQ(Describe(list), expected) << path;
        // The caller owns the list and frees it once in each round, pages, columns and labels
        // included.
        platform::MemFree(list);
    }
    // Without factor details the columns are listed alone.
    Book_Sheet_List* list = nullptr;
    ASSERT_EQ(Read_Book_Sheet_List(GOLDEN_BOOK.c_str(), &list, 0), 1);
    // With 0 as the last argument the level count stays 0 and the labels null, while all 11
    // columns of the page are still listed.
    EXPECT_EQ(list->pages[0].columns[3].level_count, 0);
    EXPECT_EQ(list->pages[0].columns[3].labels, nullptr);
    EXPECT_EQ(list->pages[0].column_count, 11);
    platform::MemFree(list);
    // A successful listing, of either file and with or without details, tells the user nothing.
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Book_Sheet_List_Read_Test, AFileCutAfterItsSecondPageListsNothing)
{
    ASSERT_TRUE(HaveProgram("/usr/bin/python3", "python3"));
    const std::string cut = folder.Path("cut.qwb");
    ASSERT_EQ(Make_Book_Variant("cut-after-second-page", GOLDEN_BOOK, cut), 0);
    // Taken here and not from SetUp, so that memory already in use by this fixture does not count
    // as a leak of the reader.
    const std::size_t baseline = platform::MemBytesInUse();
    // Any non-null address would do. If a failed read left the pointer as it was, a caller that
    // tests it for null would go on to use or free something that is not a list.
    Book_Sheet_List* list = reinterpret_cast<Book_Sheet_List*>(&shell); // must be cleared
    EXPECT_EQ(Read_Book_Sheet_List(cut.c_str(), &list, 1), 0);
    EXPECT_EQ(list, nullptr);
    // The pages before the cut were readable, so whatever was built for them has to be released
    // when the end of the book is not found.
    EXPECT_EQ(platform::MemBytesInUse(), baseline);

    const std::string bad = folder.Path("bad.qwb");
    ASSERT_EQ(Make_Book_Variant("bad-mark", GOLDEN_BOOK, bad), 0);
    EXPECT_EQ(Read_Book_Sheet_List(bad.c_str(), &list, 1), 0);
    // The two failures have different messages, each with the path: a file with a wrong mark is
    // there but not a Book, while the other cannot be found.
    EXPECT_TRUE(shell.Saw_Message(bad + " is not a valid QuarNel Book."));
    const std::string missing = folder.Path("none.qwb");
    EXPECT_EQ(Read_Book_Sheet_List(missing.c_str(), &list, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Quarnel Book file " + missing + " not found."));
}

} // namespace

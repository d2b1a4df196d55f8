// The sheet list's memory: one block under the spreadsheet root holds everything, so that the
// caller's one free releases the pages and columns, and a failed allocation leaves nothing.

#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace
{

class BookSheetListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rootChildren = platform::MemChildCount(Spreadsheet_Root());
        m_baseline = platform::MemBytesInUse();
    }
    void TearDown() override
    {
        platform::MemFailAfter(-1);
        EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << "memory left behind";
        EXPECT_EQ(platform::MemChildCount(Spreadsheet_Root()), m_rootChildren);
    }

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
        EXPECT_EQ(list->pages[page].columns, nullptr);
        EXPECT_EQ(list->pages[page].column_count, 0);
        EXPECT_EQ(list->pages[page].name[0], '\0');
    }

    ASSERT_EQ(Allocate_Page_Columns(list, 1, 3), 1);
    EXPECT_EQ(list->pages[1].column_count, 3);
    ASSERT_NE(list->pages[1].columns, nullptr);
    for (int column = 0; column < 3; ++column)
    {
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
    EXPECT_EQ(platform::MemChildCount(list), 3u);
    platform::MemFree(list);
}

TEST_F(BookSheetListTest, WrongRequestsChangeNothing)
{
    EXPECT_EQ(Allocate_Book_Sheet_List(-1), nullptr);
    EXPECT_EQ(Allocate_Page_Columns(nullptr, 0, 1), 0);

    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Allocate_Page_Columns(list, 0, 2), 1);
    Book_Sheet_Column* const columns = list->pages[0].columns;
    struct Case
    {
        const char* label;
        int32_t page;
        int32_t count;
    };
    for (const Case& c : {Case{"page before the first", -1, 1}, Case{"page after the last", 1, 1},
                          Case{"page that has its columns", 0, 5}, Case{"negative count", 0, -1}})
    {
        EXPECT_EQ(Allocate_Page_Columns(list, c.page, c.count), 0) << c.label;
        EXPECT_EQ(list->pages[0].columns, columns) << c.label;
        EXPECT_EQ(list->pages[0].column_count, 2) << c.label;
    }
    EXPECT_EQ(platform::MemChildCount(list), 2u);
    platform::MemFree(list);
}

TEST_F(BookSheetListTest, AFailedAllocationLeavesNothing)
{
    // The list fails, then its page array.
    for (long successes : {0L, 1L})
    {
        platform::MemFailAfter(successes);
        EXPECT_EQ(Allocate_Book_Sheet_List(2), nullptr) << successes;
        platform::MemFailAfter(-1);
        EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << successes;
    }

    Book_Sheet_List* list = Allocate_Book_Sheet_List(1);
    ASSERT_NE(list, nullptr);
    platform::MemFailAfter(0);
    EXPECT_EQ(Allocate_Page_Columns(list, 0, 4), 0);
    platform::MemFailAfter(-1);
    EXPECT_EQ(list->pages[0].columns, nullptr);
    EXPECT_EQ(list->pages[0].column_count, 0);
    platform::MemFree(list);
}

} // namespace

// Moving a page by taking it out and putting it in again, and clearing a Book's modified marks:
// the page operations that need the book file's services.

#include "../model/sheet_test_support.h"

#include "sheet/commands/book_page_replacement.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <vector>

namespace
{

class Page_Replacement_Test : public Sheet_Test
{
protected:
    Book* Book_Of(int pages)
    {
        Sheet* first = New_Sheet();
        Book* book = first->book;
        book->loading = 1;
        Set_Target_Book(book);
        for (int i = 1; i < pages; ++i)
            EXPECT_NE(Create_Spreadsheet_Window(), nullptr);
        book->loading = 0;
        Set_Target_Book(nullptr);
        for (int32_t i = 0; i < book->page_count; ++i)
            book->pages[i]->tab_id = 11 + i;
        return book;
    }
};

TEST_F(Page_Replacement_Test, APageMovesAndThePositionsKeepTheirTabs)
{
    Book* book = Book_Of(3);
    Sheet* p0 = book->pages[0];
    Sheet* p1 = book->pages[1];
    Sheet* p2 = book->pages[2];
    ASSERT_EQ(Replace_Book_Page(book, p2, 0), 1);
    EXPECT_EQ(std::vector<Sheet*>(book->pages, book->pages + 3), (std::vector<Sheet*>{p2, p0, p1}));
    EXPECT_EQ(p2->tab_id, 11);
    EXPECT_EQ(p0->tab_id, 12);
    EXPECT_EQ(p1->tab_id, 0) << "the layout makes the last position's control again";
    EXPECT_EQ(shell.tab_layouts, 1);
    EXPECT_EQ(book->current_page, 0);

    // A view-only page whose values cannot be loaded stays where it is.
    p1->view_only = 1;
    EXPECT_EQ(Replace_Book_Page(book, p1, 0), 0);
    EXPECT_EQ(book->pages[2], p1);
    p1->view_only = 0;
    EXPECT_EQ(Replace_Book_Page(New_Sheet()->book, p1, 0), 0) << "not a page of that Book";
}

TEST_F(Page_Replacement_Test, ClearingABookClearsEveryPage)
{
    Book* book = Book_Of(2);
    for (int32_t i = 0; i < 2; ++i)
        Set_Sheet_Modified(book->pages[i], 1);
    ASSERT_EQ(book->modified, 1);
    Clear_Book_Modified(book);
    EXPECT_EQ(book->modified, 0);
    EXPECT_EQ(book->pages[0]->modified, 0);
    EXPECT_EQ(book->pages[1]->modified, 0);
}

} // namespace

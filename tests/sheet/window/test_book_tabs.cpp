/*
 * Drives the row of page tabs in a Book window and checks the result through both the Book's own
 * fields and the controls in its grid. Make_Book builds the window and stores the Book that the
 * other helpers read, so each test calls it first. The tests then click tabs, delete or rename
 * pages, or call Layout_Book_Tabs and Select_Book_Tab directly. A control id of 0 in the Book or a
 * page means that the control does not exist at present.
 */
#include "sheet/model/books/book_pages.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/window/book_tabs.h"
#include "tests/sheet/window/window_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace
{

class Book_Tabs : public Window_Test
{
protected:
    // A Book of `pages` pages named Sheet1, Sheet2, ... in a window of the given width.
    Book* Make_Book(int pages, int width)
    {
        Sheet* first = New_Page(false);
        book = first->book;
        Book_Document_Window(book)->SubWindow()->resize(width, 260);
        Activate_Interface(first);
        Set_Target_Book(book);
        // Counting starts at 1 because the Book already has its first page: with pages = 3 the
        // loop runs for 1 and 2 and adds two more.
        for (int i = 1; i < pages; ++i)
            New_Page();
        return book;
    }

    toolkit::GridInterface* Grid() const { return Book_Grid_Interface(book); }

    // Pages outside the shown range have tab_id 0 and are skipped, so the size of the result is
    // the number of tabs shown, not page_count.
    std::vector<std::string> Tab_Texts() const
    {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < book->page_count; ++i)
            if (book->pages[i]->tab_id)
                texts.push_back(Grid()->ControlText(book->pages[i]->tab_id));
        return texts;
    }

    // Finds the button by its Qt object name, which is the control id in decimal. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void Click(int32_t id)
    {
        auto* button = Grid()->Widget()->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << "control " << id;
        button->click();
        Run_Events();
    }

    Book* book = nullptr;
};

TEST_F(Book_Tabs, TwoPagesGetFourButtonsAContainerAndTwoTabsAndLosingOneRemovesThem)
{
    Make_Book(2, 500);
    for (int32_t id : {book->first_button_id, book->previous_button_id, book->next_button_id,
                       book->last_button_id, book->strip_id})
    {
        EXPECT_NE(id, 0);
        EXPECT_TRUE(Grid()->HasObject(id));
    }
    EXPECT_EQ(Grid()->ObjectRect(book->previous_button_id).left, 16);
    EXPECT_EQ(Grid()->ObjectRect(book->strip_id).left, 66);
    EXPECT_EQ(Tab_Texts(), (std::vector<std::string>{"Sheet1", "Sheet2"}));
    EXPECT_EQ(book->scroll_left_id, 0);
    EXPECT_EQ(book->scroll_right_id, 0);
    // The page added last is the current one, so its tab is the checked one.
    EXPECT_TRUE(Grid()->IsControlChecked(book->pages[1]->tab_id));
    EXPECT_FALSE(Grid()->IsControlChecked(book->pages[0]->tab_id));
    EXPECT_EQ(Sheet_Grid_List(book->pages[0])->Rect().top, 24);
    EXPECT_EQ(Sheet_Grid_List(book->pages[1])->Rect().top, 24);
    Screenshot("book-tabs-two-pages.png");

    // The ids are copied first because the layout for a single page sets the Book's fields back to
    // 0, and HasObject needs the old values.
    const int32_t strip = book->strip_id;
    const int32_t button = book->first_button_id;
    Sheet* kept = book->pages[0];
    Delete_Sheet(book->pages[1], 0);
    ASSERT_EQ(book->page_count, 1);
    EXPECT_EQ(Layout_Book_Tabs(book), 1);
    EXPECT_FALSE(Grid()->HasObject(strip));
    EXPECT_FALSE(Grid()->HasObject(button));
    EXPECT_EQ(book->strip_id, 0);
    EXPECT_EQ(book->tab_count, 0);
    EXPECT_EQ(kept->tab_id, 0);
    EXPECT_EQ(Sheet_Grid_List(kept)->Rect().top, 0);
    Screenshot("book-tabs-one-page.png");
}

TEST_F(Book_Tabs, ANarrowWindowShowsAWindowOfTabsAndTheScrollTabsMoveIt)
{
    Make_Book(12, 260);
    ASSERT_NE(book->scroll_left_id, 0);
    EXPECT_EQ(Grid()->ControlText(book->scroll_left_id), "<");
    EXPECT_EQ(book->last_tab, 11) << "the current page is the last";
    EXPECT_GT(book->first_tab, 0);
    EXPECT_EQ(book->scroll_right_id, 0);
    // Both ends are shown, hence the + 1: tabs 8 to 11 make 11 - 8 + 1 = 4.
    const int shown = book->last_tab - book->first_tab + 1;
    EXPECT_GE(shown, 2);
    EXPECT_LT(shown, 12);
    EXPECT_EQ(static_cast<int>(Tab_Texts().size()), shown);

    Click(book->first_button_id);
    EXPECT_EQ(book->current_page, 0);
    EXPECT_EQ(book->first_tab, 0);
    EXPECT_EQ(book->scroll_left_id, 0);
    ASSERT_NE(book->scroll_right_id, 0);
    EXPECT_EQ(Grid()->ControlText(book->scroll_right_id), ">");
    EXPECT_TRUE(Sheet_Grid_List(book->pages[0])->IsShown());
    EXPECT_FALSE(Sheet_Grid_List(book->pages[11])->IsShown());
    Screenshot("book-tabs-narrow.png");

    // Kept before the click, which moves last_tab. If tabs 0 to 3 were shown, last_shown is 3 and
    // the click must make page 4 current.
    const int32_t last_shown = book->last_tab;
    Click(book->scroll_right_id);
    EXPECT_EQ(book->current_page, last_shown + 1);
    EXPECT_EQ(Get_Current_Sheet(), book->pages[last_shown + 1]);
    EXPECT_GT(book->last_tab, last_shown);
    EXPECT_NE(book->pages[last_shown + 1]->tab_id, 0);
    EXPECT_TRUE(Grid()->IsControlChecked(book->pages[last_shown + 1]->tab_id));
    EXPECT_NE(book->scroll_left_id, 0);
    Screenshot("book-tabs-scrolled.png");

    // A page tab goes to its page without a new layout.
    const int32_t tab = book->pages[book->first_tab]->tab_id;
    // An unchanged strip id after the click shows that the container was not built anew.
    const int32_t strip = book->strip_id;
    Click(tab);
    EXPECT_EQ(book->current_page, book->first_tab);
    EXPECT_EQ(book->strip_id, strip);
}

TEST_F(Book_Tabs, TheNextButtonOnTheLastPageKeepsIt)
{
    Make_Book(3, 500);
    ASSERT_EQ(book->current_page, 2);
    // The call returns 1 even with no next page to go to, so the return value alone does not tell
    // that the page changed.
    EXPECT_EQ(Select_Book_Tab(book, book->next_button_id), 1);
    EXPECT_EQ(book->current_page, 2);
    EXPECT_EQ(Select_Book_Tab(book, book->previous_button_id), 1);
    EXPECT_EQ(book->current_page, 1);
    EXPECT_EQ(Select_Book_Tab(book, book->last_button_id), 1);
    EXPECT_EQ(book->current_page, 2);
}

// Tab ids stay with positions: deleting a middle page of three takes the last position's tab
// away, and the strip shows the two pages left.
TEST_F(Book_Tabs, DeletingAMiddlePageTakesTheLastTabAway)
{
    Make_Book(3, 600);
    ASSERT_EQ(Layout_Book_Tabs(book), 1);
    // Read before the deletion, since afterwards index 2 is past the end of the two pages left.
    const int32_t last_tab = book->pages[2]->tab_id;
    ASSERT_NE(last_tab, 0);
    ASSERT_TRUE(Grid()->HasObject(last_tab));
    Delete_Sheet(book->pages[1], 0);
    ASSERT_EQ(book->page_count, 2);
    EXPECT_FALSE(Grid()->HasObject(last_tab));
    EXPECT_EQ(Layout_Book_Tabs(book), 1);
    EXPECT_EQ(book->tab_count, 2);
    EXPECT_EQ(Tab_Texts(), (std::vector<std::string>{book->pages[0]->page_name, book->pages[1]->page_name}));
}

TEST_F(Book_Tabs, APageNameLongerThanTheTabsIsShownClipped)
{
    Make_Book(3, 300);
    std::snprintf(book->pages[1]->page_name, sizeof book->pages[1]->page_name, "%s",
                  "AVeryLongPageNameIndeed");
    // This may change the name just written, so the expectation below compares with page_name and
    // not with the literal.
    Make_Unique_Sheet_Name(book, book->pages[1]);
    EXPECT_EQ(Layout_Book_Tabs(book), 1);
    const int32_t tab = book->pages[1]->tab_id;
    ASSERT_NE(tab, 0);
    EXPECT_EQ(Grid()->ControlText(tab), book->pages[1]->page_name);
    const int width = Grid()->ObjectRect(tab).width;
    // The width follows from tab_width and not from the text: a tab_width of 10 would give 80,
    // however long the name is.
    EXPECT_EQ(width, book->tab_width * 8);
    EXPECT_LT(width, 300);
}

TEST_F(Book_Tabs, ABookPastItsControlIdsKeepsItsStripAndSaysSo)
{
    Make_Book(2, 500);
    const int32_t strip = book->strip_id;
    // Set by hand so that the next layout runs out of ids without thousands of controls being made
    // first.
    book->next_object_id = 32748;
    EXPECT_EQ(Layout_Book_Tabs(book), 1);
    char name[PATH_SIZE];
    Get_Book_File_Name(book, name, sizeof name);
    EXPECT_EQ(shell.Count(std::string("Control IDs are exhausted for book ") + name), 1);
    EXPECT_EQ(book->strip_id, strip);
    EXPECT_TRUE(Grid()->HasObject(strip));
    EXPECT_EQ(Tab_Texts().size(), 2u);
}

} // namespace

// Books and their pages: the open-Book list, the current-pair stack, book file names, closing,
// the page operations with their tab ids, and unique page and structure names.

#include "sheet/model/books/book_pages.h"
#include "sheet/model/books/unique_book_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_source.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

class Book_Pages_Test : public Sheet_Test
{
protected:
    static std::vector<Sheet*> Pages(const Book* book)
    {
        return std::vector<Sheet*>(book->pages, book->pages + book->page_count);
    }

    static std::vector<int32_t> Tab_Ids(const Book* book)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < book->page_count; ++i)
            ids.push_back(book->pages[i]->tab_id);
        return ids;
    }

    // The rule that page operations have to keep: each page knows its own place and its Book, and
    // a null entry stands behind the last page.
    static void Expect_Indices_Follow_Places(const Book* book)
    {
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            EXPECT_EQ(book->pages[i]->page_index, i);
            EXPECT_EQ(book->pages[i]->book, book);
        }
        EXPECT_EQ(book->pages[book->page_count], nullptr);
    }
};

TEST_F(Book_Pages_Test, NinePopsAfterEightPushesLeaveNoCurrentPair)
{
    Sheet* first = New_Sheet();
    Sheet* second = New_Sheet();
    ASSERT_EQ(Get_Current_Sheet(), second);
    ASSERT_EQ(Get_Current_Book(), second->book);
    // Even rounds save second and odd rounds save first. A push clears the current pair, so each
    // round has to set it again before pushing.
    for (int i = 0; i < 8; ++i)
    {
        Sheet* sheet = i % 2 ? first : second;
        Set_Current_Sheet(sheet);
        Set_Current_Book(sheet->book);
        Push_Current_Sheet();
        EXPECT_EQ(Get_Current_Sheet(), nullptr);
        EXPECT_EQ(Get_Current_Book(), nullptr);
    }
    // Newest first: the last push saved `first`.
    for (int i = 7; i >= 0; --i)
    {
        Pop_Current_Sheet();
        Sheet* expected = i % 2 ? first : second;
        EXPECT_EQ(Get_Current_Sheet(), expected) << "pop of push " << i;
        EXPECT_EQ(Get_Current_Book(), expected->book);
    }
    // The stack is empty by now, so this ninth pop clears the current pair instead of leaving the
    // one from round 0 in place.
    Pop_Current_Sheet();
    EXPECT_EQ(Get_Current_Sheet(), nullptr);
    EXPECT_EQ(Get_Current_Book(), nullptr);

    // A discarded pair leaves the current pair alone.
    Set_Current_Sheet(first);
    Push_Current_Sheet();
    Set_Current_Sheet(second);
    Discard_Saved_Current_Sheet();
    EXPECT_EQ(Get_Current_Sheet(), second);
    EXPECT_EQ(Saved_Current_Sheet_Count(), 0);
}

TEST_F(Book_Pages_Test, BookFileNamesByPathPageAndPlace)
{
    Sheet* single = New_Sheet();
    Book* two_pages = New_Book(2);
    char name[PATH_SIZE];

    // With no file behind it, the Book is named by its place in the open list, here 2, and the
    // result is 1 to tell a made-up name from a real one.
    EXPECT_EQ(Get_Book_File_Name(two_pages, name, sizeof name), 1);
    EXPECT_STREQ(name, "Book2.QWB");

    // The path is set on the sheet, and its one-page Book answers with it; the result 0 marks a
    // real file name.
    Set_Sheet_File_Path(single, "/data/trial.qsh");
    EXPECT_EQ(Get_Book_File_Name(single->book, name, sizeof name), 0);
    EXPECT_STREQ(name, "/data/trial.qsh");

    EXPECT_EQ(Get_Book_File_Name(nullptr, name, sizeof name), 1);
    EXPECT_STREQ(name, "Unknown Book");

    // A bare file name goes behind the current folder; the pages become book pages.
    char folder[PATH_SIZE];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    // The last argument 1 hands the name on to the pages, split into folder and bare file name.
    Set_Book_File_Name(two_pages, "both.qwb", 1);
    EXPECT_EQ(Get_Book_File_Name(two_pages, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), std::string(folder) + "/both.qwb");
    for (Sheet* page : Pages(two_pages))
    {
        EXPECT_EQ(page->file_type, 72);
        EXPECT_STREQ(page->file_name, "both.qwb");
        EXPECT_STREQ(page->folder, folder);
    }
    Set_Book_File_Name(two_pages, "/elsewhere/other.qwb", 0);
    EXPECT_STREQ(two_pages->title, "/elsewhere/other.qwb");
    EXPECT_STREQ(two_pages->pages[0]->file_name, "both.qwb") << "pages keep their names without the flag";

    // Cut to the buffer.
    char small[5];
    EXPECT_EQ(Get_Book_File_Name(nullptr, small, sizeof small), 1);
    EXPECT_STREQ(small, "Unkn");
}

TEST_F(Book_Pages_Test, ClosingAViewOnlyBookRemovesItsTemporaryCopy)
{
    for (bool copy_still_there : {true, false})
    {
        Sheet* sheet = New_Sheet();
        Book* book = sheet->book;
        char path[] = "/tmp/mirelta-view-XXXXXX";
        // Creates the file as well as its name, so there is a real copy to delete; the descriptor
        // is closed because the Book gets a stream of its own on the copy.
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        book->view_only = 1;
        book->view_file = std::fopen(path, "rb");
        std::snprintf(book->view_file_name, sizeof book->view_file_name, "%s", path);
        // Removes the name while view_file is still open, which POSIX allows; Close_Book then
        // meets an open stream whose file name is gone.
        if (!copy_still_there)
            std::remove(path);
        shell.messages.clear();
        Close_Book(book, 0);
        EXPECT_NE(::access(path, F_OK), 0) << path;
        EXPECT_TRUE(shell.messages.empty()) << "a copy that is gone already is no failure";
        EXPECT_EQ(Get_Open_Book(1), nullptr);
        EXPECT_EQ(Get_Current_Book(), nullptr);
    }
}

TEST_F(Book_Pages_Test, OpenBooksTargetsIdsAndRectangles)
{
    Book* first = New_Book(2);
    Book* second = New_Sheet()->book;
    EXPECT_EQ(first->book_id, 100001u);
    EXPECT_EQ(second->book_id, 100002u);
    EXPECT_EQ(Get_Book_Page(first, 1), first->pages[1]);
    // Two pages have the indices 0 and 1; an index outside them gives null rather than the nearest
    // page.
    EXPECT_EQ(Get_Book_Page(first, 2), nullptr);
    EXPECT_EQ(Get_Book_Page(first, -1), nullptr);
    EXPECT_EQ(Get_Current_Page(first), first->pages[1]) << "the newest page is current";

    struct Target_Case
    {
        int selected;
        int new_entry;
        Book* target;
    };
    // With new_entry set, row 0 stands for a new Book and has no target, so the open Books move
    // down a row: row 1 is first and row 2 is second. Without it row 0 is first, row 2 is past the
    // end, and -1 for no selection gives first.
    for (const Target_Case& c :
         {Target_Case{-1, 0, first}, Target_Case{0, 0, first}, Target_Case{1, 0, second},
          Target_Case{2, 0, nullptr}, Target_Case{0, 1, nullptr}, Target_Case{1, 1, first},
          Target_Case{2, 1, second}})
    {
        Set_Target_Book(second);
        Set_Target_Book_From_List(c.selected, c.new_entry);
        EXPECT_EQ(Get_Target_Book(), c.target) << c.selected << " " << c.new_entry;
    }
    Set_Target_Book(nullptr);

    const Window_Rect rect{10, 20, 300, 400};
    Set_Book_Window_Rect(first, &rect);
    for (Sheet* page : Pages(first))
        EXPECT_EQ(page->window_rect.bottom, 300);
    // Top and bottom are both 50, so the rectangle has no height, whatever its width.
    const Window_Rect empty{50, 20, 50, 400};
    Set_Book_Window_Rect(first, &empty);
    EXPECT_EQ(first->window_rect.top, 10) << "an empty rectangle is ignored";
    Set_Book_Window_Rect(first, nullptr); // no window: nothing to take
    EXPECT_EQ(first->window_rect.top, 10);

    Reset_Book_Ids();
    EXPECT_EQ(New_Sheet()->book->book_id, 100001u);
}

TEST_F(Book_Pages_Test, OnlyEmptySinglePageWindowsAreClosed)
{
    // Each of the other three differs from this sheet in one way: a column of data, no window, or
    // a pending DDE request. Just this one's Book may be closed.
    Sheet* empty = New_Window_Sheet();
    Sheet* full = New_Window_Sheet();
    Add_Column(full, COLUMN_VARIATE, "Yield", 3);
    Sheet* windowless = New_Sheet();
    Sheet* awaited = New_Window_Sheet();
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(awaited, nullptr);
    awaited->dde_request_pending = 1;
    Close_Empty_Books();
    ASSERT_EQ(shell.closed_book_windows.size(), 1u);
    EXPECT_EQ(shell.closed_book_windows[0], empty->book);
    EXPECT_TRUE(Is_Open_Book(windowless->book)) << "a Book without a window is left alone";
    EXPECT_TRUE(Is_Open_Book(awaited->book)) << "a page a DDE request waits on stays open";
    awaited->dde_request_pending = 0;
}

TEST_F(Book_Pages_Test, AFullBookRefusesAPageAndStaysAsItWas)
{
    Get_Spreadsheet_Options()->maximum_pages = 20;
    Apply_Spreadsheet_Options();
    Book* book = New_Book(20);
    ASSERT_EQ(book->page_count, 20);
    const std::vector<Sheet*> pages = Pages(book);
    const std::vector<int32_t> ids = Tab_Ids(book);
    Sheet* other = New_Sheet();

    // The refused call must leave no trace: page order and tab ids equal the copies taken above,
    // and the other sheet has not been moved into this Book.
    EXPECT_EQ(Insert_Book_Page(book, other, 0), 0);
    EXPECT_TRUE(shell.Saw_Message("Maximum number of pages (20) reached in Book"));
    EXPECT_EQ(shell.messages.back().kind, MESSAGE_ERROR);
    EXPECT_EQ(Pages(book), pages);
    EXPECT_EQ(Tab_Ids(book), ids);
    EXPECT_NE(other->book, book);

    // A new sheet meant for the full Book starts a Book of its own.
    Set_Target_Book(book);
    book->loading = 1;
    Sheet* overflow = Create_Spreadsheet_Window();
    book->loading = 0;
    Set_Target_Book(nullptr);
    ASSERT_NE(overflow, nullptr);
    EXPECT_NE(overflow->book, book);
    EXPECT_EQ(book->page_count, 20);
}

TEST_F(Book_Pages_Test, TabIdsStayWithPositionsAcrossInsertAndRemove)
{
    Book* book = New_Book(4);
    Sheet* moving = book->pages[3];
    // Set by hand as if four tab controls were showing, 14 being the last; the removal then has
    // one to delete and both numbers to bring down.
    book->tab_count = 4;
    book->last_tab = 3;

    // Taking the last page out deletes the tab control of the position that falls away.
    ASSERT_EQ(Remove_Book_Page(book, moving), 1);
    EXPECT_EQ(book->page_count, 3);
    EXPECT_EQ(Tab_Ids(book), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(shell.deleted_tabs, std::vector<int32_t>{14});
    EXPECT_EQ(book->tab_count, 3);
    EXPECT_EQ(book->last_tab, 2);
    EXPECT_EQ(book->current_page, 2);
    EXPECT_EQ(moving->book, nullptr);
    EXPECT_EQ(moving->page_index, -1);
    EXPECT_EQ(moving->tab_id, 0);
    Expect_Indices_Follow_Places(book);
    EXPECT_EQ(Remove_Book_Page(book, moving), 0) << "no longer a page";

    // Inserting at position 0 of three pages: the pages move up, the tab ids do not.
    const std::vector<Sheet*> before = Pages(book);
    ASSERT_EQ(Insert_Book_Page(book, moving, 0), 1);
    EXPECT_EQ(Pages(book), (std::vector<Sheet*>{moving, before[0], before[1], before[2]}));
    // Position 3 is new and has no tab control yet, so its id is 0; the page that moved there did
    // not bring its 13 along.
    EXPECT_EQ(Tab_Ids(book), (std::vector<int32_t>{11, 12, 13, 0}));
    EXPECT_EQ(book->current_page, 0);
    Expect_Indices_Follow_Places(book);

    // Removing from the middle keeps the ids of the positions that remain.
    book->pages[3]->tab_id = 14;
    // The fourth place has just been given an id as if its tab had been made. Removing position 1
    // shifts the two pages behind it forward, and they take the ids 12 and 13 of the places they
    // reach.
    ASSERT_EQ(Remove_Book_Page(book, before[0]), 1);
    EXPECT_EQ(Tab_Ids(book), (std::vector<int32_t>{11, 12, 13}));
    ASSERT_EQ(Insert_Book_Page(book, before[0], 99), 1) << "a position past the end appends";
    EXPECT_EQ(book->pages[3], before[0]);
}

TEST_F(Book_Pages_Test, ReorderingChecksTheOrderAndKeepsTheShownPage)
{
    Book* book = New_Book(3);
    const std::vector<Sheet*> pages = Pages(book);
    // Puts the shown page in the middle, so the rotation below has to move the current index with
    // it.
    Activate_Book_Page(book, 1);

    const int32_t identity[] = {0, 1, 2};
    EXPECT_EQ(Reorder_Book_Pages(book, identity), 1);
    EXPECT_EQ(Pages(book), pages);
    EXPECT_EQ(shell.tab_layouts, 0) << "the identity changes nothing";

    struct Bad_Order
    {
        int32_t order[3];
        const char* message;
    };
    // In the first order every value is in range, but 0 comes twice and 1 is missing; 3 is one
    // past the last page and -1 lies before the first. Each failure gives one error and leaves the
    // pages alone.
    for (const Bad_Order& bad :
         {Bad_Order{{0, 0, 2}, "Internal Spreadsheet Error: Order values invalid in Reorder Sheets."},
          Bad_Order{{0, 1, 3}, "Internal Spreadsheet Error: Order value out of limits in Reorder Sheets."},
          Bad_Order{{-1, 1, 2}, "Internal Spreadsheet Error: Order value out of limits in Reorder Sheets."}})
    {
        shell.messages.clear();
        EXPECT_EQ(Reorder_Book_Pages(book, bad.order), 0);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, bad.message);
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
        EXPECT_EQ(Pages(book), pages);
    }

    // Each entry is the old place of the page that goes there: 2, 0, 1 puts the last page first.
    // The shown page goes from place 1 to place 2, and current_page follows it.
    const int32_t rotate[] = {2, 0, 1};
    ASSERT_EQ(Reorder_Book_Pages(book, rotate), 1);
    EXPECT_EQ(Pages(book), (std::vector<Sheet*>{pages[2], pages[0], pages[1]}));
    EXPECT_EQ(Tab_Ids(book), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(book->current_page, 2) << "the page shown before stays shown";
    EXPECT_EQ(Get_Current_Sheet(), pages[1]);
    Expect_Indices_Follow_Places(book);

    // One page moved to the end: the pages in between move up by one.
    ASSERT_EQ(Move_Sheet_Page(pages[2], 2), 1);
    EXPECT_EQ(Pages(book), pages);
    // Unlike the reordering above, moving a page makes the moved page current; before the call it
    // was pages[1].
    EXPECT_EQ(Get_Current_Sheet(), pages[2]);
    // A place past the end is refused here, whereas Insert_Book_Page appends.
    EXPECT_EQ(Move_Sheet_Page(pages[2], 3), 0);
}

TEST_F(Book_Pages_Test, ShowingAPageMovesTheBusyMarkAndHidesTheOthers)
{
    Book* book = New_Book(3);
    Get_Spreadsheet_Options()->update_all_pages = 0;
    Sheet* shown = book->pages[2];
    shown->busy = 1;
    ASSERT_EQ(Activate_Book_Page(book, 7), 1) << "clamped to the last page";
    EXPECT_TRUE(shell.left_pages.empty()) << "the same page is not left";
    ASSERT_EQ(Activate_Book_Page(book, 0), 1);
    EXPECT_EQ(book->pages[0]->busy, 1);
    EXPECT_EQ(shown->busy, 0);
    EXPECT_EQ(shell.left_pages, std::vector<Sheet*>{shown});
    EXPECT_EQ(shown->refresh_due, 1);
    EXPECT_EQ(book->pages[0]->refresh_due, 0);
    EXPECT_EQ(Get_Current_Sheet(), book->pages[0]);
    EXPECT_EQ(Get_Current_Book(), book);
    EXPECT_EQ(shell.selected_pages.back(), book->pages[0]);

    Get_Spreadsheet_Options()->update_all_pages = 1;
    Activate_Sheet_Page(shown);
    // The one entry is from the earlier switch; leaving page 0 added none, because
    // update_all_pages is on.
    EXPECT_EQ(shell.left_pages.size(), 1u) << "all pages go to the engine anyway";
    EXPECT_EQ(book->current_page, 2);
}

// Before a Book's window shows, every page but the last is hidden and is refreshed when shown.
TEST_F(Book_Pages_Test, HidingThePagesButTheLastMarksThemForARefresh)
{
    Book* book = New_Book(3);
    for (int32_t i = 0; i < book->page_count; ++i)
        book->pages[i]->refresh_due = 0;
    Hide_Book_Pages(book);
    EXPECT_EQ(book->pages[0]->refresh_due, 1);
    EXPECT_EQ(book->pages[1]->refresh_due, 1);
    EXPECT_EQ(book->pages[2]->refresh_due, 0);
}

TEST_F(Book_Pages_Test, DeletingPages)
{
    Book* book = New_Book(3);
    Sheet* middle = book->pages[1];
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Delete_Sheet(middle, 1), 0);
    EXPECT_EQ(shell.questions.back(), "Do you want to delete the sheet: Sheet2?\n(This cannot be undone)");
    EXPECT_EQ(book->page_count, 3);

    shell.answers = {ANSWER_YES};
    Sheet* last = book->pages[2];
    EXPECT_EQ(Delete_Sheet(middle, 1), 1);
    EXPECT_EQ(book->page_count, 2);
    EXPECT_EQ(book->pages[1], last);
    Expect_Indices_Follow_Places(book);
    EXPECT_GE(shell.tab_layouts, 1);

    // Without asking, down to the only page, which closes the Book.
    EXPECT_EQ(Delete_Sheet(last, 0), 1);
    // Just page 0 remains, so the next deletion closes the Book, and both open lists then have
    // nothing at place 1.
    EXPECT_EQ(book->page_count, 1);
    EXPECT_EQ(Delete_Sheet(book->pages[0], 0), 1);
    EXPECT_EQ(Get_Open_Book(1), nullptr);
    EXPECT_EQ(Get_Open_Sheet(1), nullptr);
}

TEST_F(Book_Pages_Test, UniquePageNames)
{
    Book* book = New_Book(4);
    Sheet* page = book->pages[3];
    struct Name_Case
    {
        const char* name;  // the page's name before
        const char* clash; // another page's name
        int32_t index;     // the page's index for the test
        const char* expected;
    };
    // An empty name takes the page index plus one, so index 3 gives Sheet4; if that is taken, the
    // result is Sheet1. A name such as Sheet2 is numbered anew from the index, 5 giving Sheet6,
    // while trial gets a digit behind it. The long name is cut to 30 characters to make room for
    // its 1, 31 in all.
    const Name_Case cases[] = {
        {"", "Sheet1", 3, "Sheet4"},
        {"", "Sheet4", 3, "Sheet1"},
        {"Sheet2", "Sheet2", 5, "Sheet6"},
        {"trial", "trial", 3, "trial1"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789", 3,
         "abcdefghijklmnopqrstuvwxyz01231"},
    };
    for (const Name_Case& c : cases)
    {
        std::snprintf(book->pages[0]->page_name, PAGE_NAME_SIZE, "%s", c.clash);
        std::snprintf(book->pages[1]->page_name, PAGE_NAME_SIZE, "%s", "other");
        // Begins like Sheet1 but is a different name: the second case still expects Sheet1 to be
        // free.
        std::snprintf(book->pages[2]->page_name, PAGE_NAME_SIZE, "%s", "Sheet1x");
        std::snprintf(page->page_name, PAGE_NAME_SIZE, "%s", c.name);
        page->page_index = c.index;
        Make_Unique_Sheet_Name(book, page);
        EXPECT_STREQ(page->page_name, c.expected) << c.name << " against " << c.clash;
        EXPECT_EQ(Is_Unique_Page_Name(book, page), 1);
    }
    page->page_index = 3;

    std::snprintf(page->page_name, PAGE_NAME_SIZE, "%s", "<");
    std::snprintf(book->pages[0]->page_name, PAGE_NAME_SIZE, "%s", "< ");
    // The check rewrites a lone < as < and a space before comparing, so it meets the name of page
    // 0.
    EXPECT_EQ(Is_Unique_Page_Name(book, page), 0);
    EXPECT_STREQ(page->page_name, "< ");
    page->page_name[0] = '\0';
    // An empty name counts as not unique even though no other page is empty.
    EXPECT_EQ(Is_Unique_Page_Name(book, page), 0);

    // Takes the part between the last backslash and the extension, other, which page 1 already
    // has, so a 1 is added.
    Set_Sheet_Name_From_Path(page, "C:\\data\\other.csv");
    EXPECT_STREQ(page->page_name, "other1");
}

class Book_Names_Test : public Book_Pages_Test
{
protected:
    // Walks position steps from the first column, so the sheet must have more than position
    // columns: the write after the loop needs one. The tests count the columns they add from 1,
    // one column standing ahead of them.
    static Column* Rename(Sheet* page, int32_t position, const char* name)
    {
        Column* column = page->first_column;
        for (int32_t i = 0; i < position && column; ++i)
            column = column->next;
        std::snprintf(column->name, sizeof column->name, "%s", name);
        return column;
    }
};

TEST_F(Book_Names_Test, DuplicatedStructureNamesGetTheNextFreeNumber)
{
    Book* book = New_Book(2);
    Sheet* first = book->pages[0];
    Sheet* second = book->pages[1];
    const std::string long_name(NAME_LENGTH, 'n');
    Add_Column(first, COLUMN_VARIATE, "a", 2);
    Add_Column(first, COLUMN_VARIATE, "b", 2);
    Add_Column(first, COLUMN_VARIATE, "c", 2);
    Add_Column(second, COLUMN_VARIATE, "a", 3);
    Add_Column(second, COLUMN_VARIATE, "b", 3);
    Add_Column(second, COLUMN_VARIATE, "c", 3);
    Add_Column(second, COLUMN_VARIATE, "d", 3);
    // Sets up three clashes between the pages, one for each way to a new name: a name that ends in
    // a number, one that is shortened to take a suffix, and one whose first suffix is taken by the
    // column named last.
    Rename(first, 1, "x_3");
    Rename(second, 1, "x_3");
    Rename(first, 2, long_name.c_str());
    Rename(second, 2, long_name.c_str());
    Rename(first, 3, "Yield");
    Rename(second, 3, "Yield");
    Rename(second, 4, "Yield_1");

    EXPECT_EQ(Make_Unique_Book_Names(book, 0, 0), 1) << "found, nothing renamed";
    EXPECT_STREQ(second->first_column->next->name, "x_3");

    shell.answers = {ANSWER_YES};
    // The result tells whether duplicates remain: 0 after the renaming here, 1 below when the
    // question is answered with no.
    EXPECT_EQ(Make_Unique_Book_Names(book, 1, 1), 0);
    ASSERT_EQ(shell.questions.size(), 1u);
    EXPECT_EQ(shell.questions[0].rfind("The following structure names are duplicated within this book:\n", 0),
              0u);
    EXPECT_NE(shell.questions[0].find("\nDo you want to make the structure names unique?"),
              std::string::npos);
    EXPECT_STREQ(first->first_column->next->name, "x_3") << "the first of a run keeps its name";
    // A number at the end of the name is counted up, so x_3 becomes x_4 and not x_3_1.
    EXPECT_STREQ(second->first_column->next->name, "x_4");
    EXPECT_EQ(std::string(second->first_column->next->next->name), long_name.substr(0, 56) + "_1");
    EXPECT_STREQ(second->first_column->next->next->next->name, "Yield_2") << "Yield_1 is taken";
    EXPECT_EQ(Make_Unique_Book_Names(book, 0, 0), 0) << "unique now";

    // Declined once, the Book keeps its duplicates for good.
    Rename(second, 1, "x_3");
    shell.answers = {ANSWER_NO};
    EXPECT_EQ(Make_Unique_Book_Names(book, 1, 1), 1);
    EXPECT_EQ(book->keep_duplicate_names, 1);
    // keep_duplicate_names makes the answer 0 while both pages still have x_3, so 0 does not prove
    // that the names are unique.
    EXPECT_EQ(Make_Unique_Book_Names(book, 0, 0), 0);
    EXPECT_STREQ(second->first_column->next->name, "x_3");
}

TEST_F(Book_Names_Test, EntriesSortByNameThenPlace)
{
    // The last value is the place, which decides between equal names: 300 sorts after 2. The name
    // comes first, so b at place 0 still follows a at place 2.
    Structure_Entry a{"a", nullptr, nullptr, -1, 300};
    Structure_Entry b{"a", nullptr, nullptr, -1, 2};
    Structure_Entry c{"b", nullptr, nullptr, -1, 0};
    EXPECT_GT(Compare_Structure_Entries(a, b), 0);
    EXPECT_LT(Compare_Structure_Entries(b, c), 0);
    EXPECT_EQ(Compare_Structure_Entries(a, a), 0);
    Structure_Entry upper{"B", nullptr, nullptr, -1, 0};
    EXPECT_LT(Compare_Structure_Entries(upper, a), 0) << "byte order";
}

} // namespace

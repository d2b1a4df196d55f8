// Moving a page by taking it out and putting it in again, and clearing a Book's modified marks:
// the page operations that need the book file's services.

#include "../model/sheet_test_support.h"
#include "sheet/commands/book_page_move.h"
#include "sheet/commands/book_page_replacement.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "tests/case_names.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class Page_Replacement_Test : public Sheet_Test
{
protected:
    // A Book of pages with these names, each holding one variate of two rows.
    Book* Named_Book(const std::vector<std::string>& names)
    {
        // The book gets one page for each name, so the loop below may index the names by page
        // number.
        Book* book = New_Book(static_cast<int>(names.size()));
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            Sheet* page = book->pages[i];
            // strcpy does not check the length, so a name must fit the page_name buffer. The
            // longest one used here has 32 characters.
            std::strcpy(page->page_name, names[static_cast<std::size_t>(i)].c_str());
            // The values depend on the page's index: page 0 holds 1.5 and 2.5, page 1 holds 2.5
            // and 3.5. The data of a moved page can thus be told apart.
            Add_Column(page, COLUMN_VARIATE, "Yield", 2, {1.5 + i, 2.5 + i});
        }
        return book;
    }

    static std::vector<std::string> Page_Names(const Book* book)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < book->page_count; ++i)
            names.emplace_back(book->pages[i]->page_name);
        return names;
    }
};

TEST_F(Page_Replacement_Test, APageCopiedIntoAnotherBookKeepsItsNameAndItsSource)
{
    // With this option off, the page that the target shows is sent before another one takes its
    // place, which the check of left_pages relies on.
    Get_Spreadsheet_Options()->update_all_pages = 0;
    Book* source_book = Named_Book({"Trial", "Soil"});
    Book* target = Named_Book({"Sheet1", "Sheet2"});
    Sheet* source = source_book->pages[0];
    // Has to be read before the call, which makes the new page the current one.
    Sheet* shown = Get_Current_Page(target);

    // The third argument is 0 for a copy and 1 for a move, and the last is the wanted position.
    ASSERT_EQ(Move_Page_To_Book(target, source, 0, 0), 1);
    EXPECT_EQ(Page_Names(target), (std::vector<std::string>{"Trial", "Sheet1", "Sheet2"}));
    Sheet* page = target->pages[0];
    EXPECT_EQ(target->current_page, 0);
    EXPECT_EQ(Get_Current_Sheet(), page);
    EXPECT_EQ(Get_Current_Book(), target);
    EXPECT_EQ(page->file_type, FILE_BOOK);
    // The first column of a sheet is not the data. The variate added by Named_Book comes after it.
    ASSERT_NE(page->first_column->next, nullptr);
    EXPECT_STREQ(page->first_column->next->name, "Yield");
    // The value shows that the cells came along and not just the names.
    EXPECT_EQ(page->first_column->next->value_first->value.number, 1.5);
    EXPECT_EQ(source_book->page_count, 2) << "a copy leaves its source";
    EXPECT_EQ(shell.left_pages, (std::vector<Sheet*>{shown})) << "the page the target showed is sent first";
    // The target book and the stack of saved current sheets are shared state that outlives the
    // call, so both must be empty again afterwards.
    EXPECT_EQ(Get_Target_Book(), nullptr);
    EXPECT_EQ(Saved_Current_Sheet_Count(), 0);

    // With "Update all pages to Server" nothing is sent; a position past the end is the end.
    Get_Spreadsheet_Options()->update_all_pages = 1;
    // Empties the recorded list, so that the check below sees the second copy alone.
    shell.left_pages.clear();
    ASSERT_EQ(Move_Page_To_Book(target, source_book->pages[1], 0, 99), 1);
    EXPECT_EQ(Page_Names(target).back(), "Soil");
    EXPECT_TRUE(shell.left_pages.empty());
}

TEST_F(Page_Replacement_Test, AMovedPageLeavesItsBookAndIsUnsaved)
{
    Book* source_book = Named_Book({"Trial", "Soil"});
    Book* target = Named_Book({"Sheet1"});
    Sheet* source = source_book->pages[1];
    ASSERT_EQ(Move_Page_To_Book(target, source, 1, 5), 1);
    EXPECT_EQ(Page_Names(source_book), (std::vector<std::string>{"Trial"}));
    EXPECT_EQ(Page_Names(target), (std::vector<std::string>{"Sheet1", "Soil"}));
    // Its new Book has not been written with this page yet, so the page must count as unsaved.
    EXPECT_EQ(target->pages[1]->saved, 0);

    // Onto its own Book a move changes nothing.
    EXPECT_EQ(Move_Page_To_Book(target, target->pages[0], 1, 1), 1);
    // The call reports success although the position it was given is not applied.
    EXPECT_EQ(Page_Names(target), (std::vector<std::string>{"Sheet1", "Soil"}));
}

using case_names::operator<<;

// One name clash: the pages the target already has, the name of the page copied in, and the name
// it must end up with.
struct Clash_Case
{
    const char* label;
    std::vector<std::string> target_pages;
    const char* moved;
    const char* expected;
};

class Moved_Page_Names : public Page_Replacement_Test, public ::testing::WithParamInterface<Clash_Case>
{
};

TEST_P(Moved_Page_Names, ANameTakenInTheTargetIsNumbered)
{
    Book* source_book = Named_Book({GetParam().moved, "Other"});
    Book* target = Named_Book(GetParam().target_pages);
    // Position 99 puts the copy at the end, so the last name in the target is the one under test.
    ASSERT_EQ(Move_Page_To_Book(target, source_book->pages[0], 0, 99), 1);
    EXPECT_EQ(Page_Names(target).back(), GetParam().expected);
}

// In "sheet_name" two pages and the new one make three, hence "Sheet3". In
// "sheet_name_taken_count" that number is already in use, so the next one is tried and gives
// "Sheet4". Other names get "_1", then "_2", and a name of full length is shortened to make room
// for the suffix. The label becomes part of the test's name and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, Moved_Page_Names,
                         ::testing::Values(
                             // "Sheet" names count on from the target's page count, the new page counted.
                             Clash_Case{"sheet_name", {"Sheet1", "Sheet2"}, "Sheet2", "Sheet3"},
                             Clash_Case{"sheet_name_taken_count", {"Sheet2", "Sheet3"}, "Sheet2", "Sheet4"},
                             Clash_Case{"other_name", {"Trial", "Soil"}, "Trial", "Trial_1"},
                             Clash_Case{"other_name_next_free", {"Trial", "Trial_1"}, "Trial", "Trial_2"},
                             Clash_Case{"long_name",
                                        {std::string(32, 'x')},
                                        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxx_1"},
                             Clash_Case{"free_name", {"Trial"}, "Soil", "Soil"}),
                         [](const ::testing::TestParamInfo<Clash_Case>& param_info)
                         { return std::string(param_info.param.label); });

TEST_F(Page_Replacement_Test, ATabbedTableTakesNoPage)
{
    Book* source_book = Named_Book({"Trial"});
    Book* target = Named_Book({"Sheet1"});
    // This mark is what makes a Book a tabbed table.
    target->single_structure = 1;
    EXPECT_EQ(Move_Page_To_Book(target, source_book->pages[0], 1, 0), 0);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "You cannot move a page to a tabbed-table");
    EXPECT_EQ(shell.messages[0].kind, MESSAGE_WARNING);
    // The refusal has to come before the page is taken out, or the page would be missing from both
    // Books.
    EXPECT_EQ(target->page_count, 1);
    EXPECT_EQ(source_book->page_count, 1);
    target->single_structure = 0;
    // The mark is cleared first, so the missing page alone is the reason for the 0.
    EXPECT_EQ(Move_Page_To_Book(target, nullptr, 1, 0), 0);
}

TEST_F(Page_Replacement_Test, APageMovesAndThePositionsKeepTheirTabs)
{
    Book* book = New_Book(3);
    Sheet* p0 = book->pages[0];
    Sheet* p1 = book->pages[1];
    Sheet* p2 = book->pages[2];
    // Taking the page from position 2 to position 0 shifts the others one to the right. The tab
    // controls belong to positions and not to pages: the page now first takes 11 and the one now
    // second takes 12, whichever pages had them before.
    ASSERT_EQ(Replace_Book_Page(book, p2, 0), 1);
    EXPECT_EQ(std::vector<Sheet*>(book->pages, book->pages + 3), (std::vector<Sheet*>{p2, p0, p1}));
    EXPECT_EQ(p2->tab_id, 11);
    EXPECT_EQ(p0->tab_id, 12);
    EXPECT_EQ(p1->tab_id, 0) << "the layout makes the last position's control again";
    // One layout for the whole move, not one for the taking out and another for the putting in.
    EXPECT_EQ(shell.tab_layouts, 1);
    EXPECT_EQ(book->current_page, 0);

    // A view-only page whose values cannot be loaded stays where it is.
    p1->view_only = 1;
    EXPECT_EQ(Replace_Book_Page(book, p1, 0), 0);
    EXPECT_EQ(book->pages[2], p1);
    // Cleared so that the next refusal can only come from the page belonging to another Book.
    p1->view_only = 0;
    EXPECT_EQ(Replace_Book_Page(New_Sheet()->book, p1, 0), 0) << "not a page of that Book";
}

TEST_F(Page_Replacement_Test, ClearingABookClearsEveryPage)
{
    Book* book = New_Book(2);
    for (int32_t i = 0; i < 2; ++i)
        Set_Sheet_Modified(book->pages[i], 1);
    // Marking a page marks its Book as well. Without this the check after the clearing would prove
    // nothing.
    ASSERT_EQ(book->modified, 1);
    Clear_Book_Modified(book);
    EXPECT_EQ(book->modified, 0);
    EXPECT_EQ(book->pages[0]->modified, 0);
    EXPECT_EQ(book->pages[1]->modified, 0);
}

} // namespace

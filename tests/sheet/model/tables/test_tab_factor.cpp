/*
 * Checks that a book's tab factor keeps one level for each page as pages are named, renamed,
 * deleted and reordered. Each test builds a book, calls Make_Tab_Factor to derive the levels from
 * the page names, then changes the book and reads the labels or values back from book->tab_factor.
 * A margin page comes last and has no level of its own. Refused calls are checked by their result,
 * and for reordering also by the message shown and the unchanged labels.
 */
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/tables/tab_factor.h"
#include "tests/sheet/model/factor_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class Tab_Factor_Test : public Factor_Test
{
protected:
    // A Book of pages with the given page names.
    Book* Make_Book(const std::vector<const char*>& names)
    {
        // The new sheet's book already has its first page, so the loop adds one page fewer than
        // there are names. The list must hold at least one name.
        Sheet* first = New_Window_Sheet();
        for (std::size_t i = 1; i < names.size(); ++i)
            New_Window_Page(first->book);
        Book* book = first->book;
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            std::snprintf(book->pages[i]->page_name, sizeof book->pages[i]->page_name, "%s", names[i]);
            std::snprintf(book->pages[i]->structure_name, sizeof book->pages[i]->structure_name, "S%d",
                          i + 1);
        }
        return book;
    }
};

TEST_F(Tab_Factor_Test, PagesBecomeTheLevelsOfTheTabFactor)
{
    Book* book = Make_Book({"North", "", "South field"});
    ASSERT_EQ(book->page_count, 3);
    ASSERT_EQ(Make_Tab_Factor(book, 1, "Yield table"), 1);
    Column* factor = book->tab_factor;
    ASSERT_NE(factor, nullptr);
    EXPECT_STREQ(factor->name, "Tab_Factor");
    EXPECT_EQ(factor->sheet, nullptr);
    EXPECT_EQ(factor->nlevels, 3);
    // The unnamed second page falls back on its structure name S2, and the space in "South field"
    // becomes an underscore. Both results are also written back to the pages, as checked below.
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"North", "S2", "South_field"}));
    EXPECT_STREQ(book->table_name, "Yield_table");
    EXPECT_EQ(book->single_structure, 1);
    EXPECT_EQ(book->tab_title_plain, 1);
    EXPECT_STREQ(book->pages[1]->page_name, "S2");
    EXPECT_STREQ(book->pages[2]->structure_name, "South_field");

    Remove_Tab_Factor(book);
    EXPECT_EQ(book->tab_factor, nullptr);
    EXPECT_EQ(book->table_name, nullptr);
    EXPECT_EQ(book->single_structure, 0);
}

TEST_F(Tab_Factor_Test, ARenamedPageGivesItsLevelAValueOrALabel)
{
    Book* book = Make_Book({"1", "2", "3"});
    ASSERT_EQ(Make_Tab_Factor(book, 0, "t"), 1);
    Column* factor = book->tab_factor;
    // A factor showing level numbers: the page named 7.5 gives its level that value.
    Free_Column_Values(factor, STORAGE_LABELS);
    // The count has to drop along with the freed labels, so that the factor really has none.
    factor->nlabels = 0;
    factor->level_display = LEVELS_ORDINALS;
    std::strcpy(book->pages[1]->page_name, "2");
    ASSERT_EQ(Rename_Tab_Level(book, 1), 1);
    EXPECT_TRUE(Read_Level_Values(factor).empty()) << "the level's own number changes nothing";
    std::strcpy(book->pages[2]->page_name, "7.5");
    ASSERT_EQ(Rename_Tab_Level(book, 2), 1);
    // One value that differs from its ordinal makes the factor hold values for all its levels; the
    // other two take their ordinals 1 and 2.
    EXPECT_EQ(Read_Level_Values(factor), (std::vector<double>{1, 2, 7.5}));
    EXPECT_STREQ(factor->name, "Tab_Factor_1");

    std::strcpy(book->pages[0]->page_name, "early");
    ASSERT_EQ(Rename_Tab_Level(book, 0), 1);
    // A name that is not a number cannot be a level value, so the whole factor goes over to
    // labels, with the values 2 and 7.5 turned into text.
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"early", "2", "7.5"}));
    EXPECT_EQ(factor->level_display, LEVELS_LABELS);
    EXPECT_EQ(Rename_Tab_Level(book, 3), 0);
}

TEST_F(Tab_Factor_Test, DeletedPagesTakeTheirLevelButNotTheLast)
{
    Book* book = Make_Book({"a", "b"});
    ASSERT_EQ(Make_Tab_Factor(book, 0, "t"), 1);
    Column* factor = book->tab_factor;
    // Levels count from 1 here, while Rename_Tab_Level takes a page index from 0. So 3 is past the
    // end of two levels, and 1 removes "a".
    EXPECT_EQ(Remove_Tab_Level(book, 3), 0);
    ASSERT_EQ(Remove_Tab_Level(book, 1), 1);
    EXPECT_EQ(factor->nlevels, 1);
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Remove_Tab_Level(book, 1), 0) << "the only level stays";
    EXPECT_EQ(factor->nlevels, 1);
}

TEST_F(Tab_Factor_Test, ReorderedPagesReorderTheLevelsAndKeepTheMarginPageLast)
{
    Book* book = Make_Book({"a", "b", "c", "Margin"});
    ASSERT_EQ(Make_Tab_Factor(book, 0, "t"), 1);
    Column* factor = book->tab_factor;
    ASSERT_EQ(Remove_Tab_Level(book, 4), 1); // the last page becomes the margin page
    book->margins_tab = 1;
    // Entry i is the old index of the page that moves to place i. This order puts margin page 3
    // first, which is refused because it must stay last.
    const int32_t moved_margin[] = {3, 0, 1, 2};
    EXPECT_EQ(Reorder_Tab_Levels(book, moved_margin), 0);
    EXPECT_TRUE(shell.Saw_Message("The margin tab of tabbed-table cannot be moved"));
    // Page 0 comes twice and page 2 not at all, while the margin page is in its place, so it is
    // the check for a missing entry that refuses this order.
    const int32_t missing[] = {0, 0, 1, 3};
    EXPECT_EQ(Reorder_Tab_Levels(book, missing), 0);
    EXPECT_TRUE(
        shell.Saw_Message("Internal Spreadsheet Error: Order value missing in Reorder Factor levels."));
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"a", "b", "c"}));

    // Old page 2 comes first, then 0 and 1, which turns a, b, c into c, a, b.
    const int32_t order[] = {2, 0, 1, 3};
    ASSERT_EQ(Reorder_Tab_Levels(book, order), 1);
    EXPECT_EQ(Read_Labels(factor), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Rename_Tab_Level(book, 3), 1) << "the margin page is no level";
}

} // namespace

// Split_Book, which moves pages through a temporary book file, and Check_Read_Only, the guard
// before a change of a protected or view-only Sheet.

#include "book_test_support.h"
#include "platform/special_folders.h"
#include "sheet/files/book/book_split.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/files/read_only_guard.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "tests/case_names.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

class Book_Split_Test : public Book_File_Test
{
protected:
    // A Book of three pages named A, B and C, each with one variate of its own value.
    Book* Three_Pages()
    {
        Book* book = nullptr;
        for (const char* name : {"A", "B", "C"})
        {
            // The first round has no Book, so the target is null and the loading flag is left
            // alone; the new window brings a Book, which is picked up from sheet->book. In the
            // later rounds that Book is the target, and the page joins it.
            Set_Target_Book(book);
            if (book)
                book->loading = 1;
            Sheet* sheet = Create_Spreadsheet_Window();
            if (book)
                book->loading = 0;
            EXPECT_NE(sheet, nullptr);
            book = sheet->book;
            std::snprintf(sheet->page_name, sizeof sheet->page_name, "%s", name);
            Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, name, 1);
            // The value is the letter's character code, 65 for A, 66 for B and 67 for C, so a page
            // can be checked later to have kept its own data along with its name.
            column->value_first->value.number = name[0];
            Give_Rows(sheet, 1);
        }
        return book;
    }

    std::vector<std::string> Temp_Books()
    {
        std::vector<std::string> found;
        // Split_Book works through a file in this folder. The extension is compared in capitals,
        // so files written with another spelling are not counted.
        for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateTempFolder()))
            if (entry.path().extension() == ".QWB")
                found.push_back(entry.path().string());
        return found;
    }
};

TEST_F(Book_Split_Test, SplittingTwoPagesSeparatelyMakesTwoBooksAndLeavesNoTemporaryFile)
{
    Book* book = Three_Pages();
    const std::vector<std::string> before = Temp_Books();
    // The first and last pages are chosen, with one between them, so a deletion that shifts the
    // remaining pages would show up as a wrong page moved.
    Sheet* pages[] = {book->pages[0], book->pages[2]};
    // With both last arguments 1, each page becomes a Book of its own and leaves the source. The
    // pointers in pages must not be used after this call, so the results are looked up through the
    // Books.
    ASSERT_EQ(Split_Book(book, 2, pages, 1, 1), 1);
    EXPECT_TRUE(shell.messages.empty()) << shell.messages.front().text;
    // The same list as before the split shows that the temporary file is gone, without requiring
    // the folder to have been empty.
    EXPECT_EQ(Temp_Books(), before);
    ASSERT_EQ(Open_Book_Count(), 3);
    EXPECT_EQ(book->page_count, 1) << "the source pages were deleted";
    EXPECT_STREQ(book->pages[0]->page_name, "B");
    std::vector<std::string> moved;
    // Open Books count from 1. The source is the first, so the two made by the split are numbers 2
    // and 3.
    for (int n = 2; n <= 3; ++n)
    {
        Book* made = Get_Open_Book(n);
        ASSERT_EQ(made->page_count, 1);
        moved.emplace_back(made->pages[0]->page_name);
        // Page A must still hold 65 and page C 67: the data moved together with the name.
        EXPECT_EQ(made->pages[0]->first_column->next->value_first->value.number,
                  made->pages[0]->page_name[0]);
    }
    EXPECT_EQ(moved, (std::vector<std::string>{"A", "C"}));
}

TEST_F(Book_Split_Test, SplittingTogetherMakesOneUnsavedBookAndKeepsTheSource)
{
    Book* book = Three_Pages();
    Sheet* pages[] = {book->pages[1], book->pages[2]};
    // With both last arguments 0, the pages go into one new Book in the order given and the source
    // keeps its three.
    ASSERT_EQ(Split_Book(book, 2, pages, 0, 0), 1);
    EXPECT_EQ(book->page_count, 3);
    ASSERT_EQ(Open_Book_Count(), 2);
    Book* made = Get_Open_Book(2);
    ASSERT_EQ(made->page_count, 2);
    EXPECT_STREQ(made->pages[0]->page_name, "B");
    EXPECT_STREQ(made->pages[1]->page_name, "C");
    // The pages have been through a temporary file, but the user has no file for them, so they
    // must count as unsaved.
    EXPECT_EQ(made->pages[0]->saved, 0);
    // No pages, or no Book, gives 0 and opens nothing.
    EXPECT_EQ(Split_Book(book, 0, pages, 0, 0), 0);
    EXPECT_EQ(Split_Book(nullptr, 2, pages, 0, 0), 0);
}

using case_names::operator<<;

struct Guard_Case
{
    const char* what;
    bool view_only;
    bool is_protected;
    int16_t ignore_protection;
    bool dde_linked;
    int answer; // 0: no question expected
    // 0 lets the change go ahead; 1 means it must not be made.
    int16_t result;
    bool protected_after;
};

class Read_Only_Guard_Test : public Book_File_Test, public testing::WithParamInterface<Guard_Case>
{
};

TEST_P(Read_Only_Guard_Test, AsksOnlyWhenItMustAndLoadsOnYes)
{
    const Guard_Case& guard = GetParam();
    Sheet* sheet = New_Sheet();
    Column* column = Create_Column_With_Values(sheet, COLUMN_VARIATE, "A", 2);
    column->value_first->value.number = 7;
    Give_Rows(sheet, 2);
    Book* book = sheet->book;
    if (guard.view_only)
    {
        // A view-only sheet needs a file behind it, so the Book is saved, closed and read back.
        // The old sheet pointer ends with Close_All and is replaced by the page of the Book just
        // read.
        const std::string path = Save(book, "guard.qwb");
        Close_All();
        book = Read(path, "View Only");
        ASSERT_NE(book, nullptr);
        sheet = book->pages[0];
    }
    // The flags are set after the possible reload, because the sheet read from the file is a
    // different record from the one built above.
    sheet->is_protected = guard.is_protected ? 1 : 0;
    sheet->dde_linked = guard.dde_linked ? 1 : 0;
    // An answer is queued just where a question is expected; otherwise the count below must stay
    // 0.
    if (guard.answer)
        shell.answers.push_back(guard.answer);
    EXPECT_EQ(Check_Read_Only(sheet, guard.ignore_protection), guard.result);
    EXPECT_EQ(shell.questions.size(), guard.answer ? 1u : 0u);
    if (!shell.questions.empty())
    {
        EXPECT_EQ(shell.questions[0],
                  "This Sheet is in Read Only mode so may not be changed.\nDo you want to "
                  "Unprotect the data to complete this action?");
    }
    EXPECT_EQ(sheet->is_protected != 0, guard.protected_after);
    // Whatever the answer, the sheet must not be left marked as being in a dialog.
    EXPECT_EQ(sheet->in_dialog, 0);
    if (guard.view_only)
    {
        // Yes loads the data: view_only drops to 0 and the file held open for viewing is let go.
        // After No both stay as they were.
        const bool loaded = guard.answer == ANSWER_YES;
        EXPECT_EQ(sheet->view_only, loaded ? 0 : 1);
        EXPECT_EQ(book->view_file == nullptr, loaded);
    }
    if (guard.dde_linked)
    {
        EXPECT_TRUE(
            shell.Saw_Message("This sheet has an active DDE link\nChange the data in the DDE server "));
    }
}

// The field what becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. Note that view_only_yes asks although protection is ignored, and that a sheet
// with a DDE link returns 0 without a question, shows its message and stays protected.
INSTANTIATE_TEST_SUITE_P(
    Cases, Read_Only_Guard_Test,
    testing::Values(Guard_Case{"plain", false, false, 0, false, 0, 0, false},
                    Guard_Case{"ignored_protection", false, true, 1, false, 0, 0, true},
                    Guard_Case{"protected_no", false, true, 0, false, ANSWER_NO, 1, true},
                    Guard_Case{"protected_yes", false, true, 0, false, ANSWER_YES, 0, false},
                    Guard_Case{"dde_linked", false, true, 0, true, 0, 0, true},
                    Guard_Case{"view_only_yes", true, false, 1, false, ANSWER_YES, 0, false},
                    Guard_Case{"view_only_no", true, false, 0, false, ANSWER_NO, 1, false}),
    [](const testing::TestParamInfo<Guard_Case>& each) { return std::string(each.param.what); });

} // namespace

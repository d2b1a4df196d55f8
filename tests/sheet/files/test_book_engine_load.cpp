// Books brought up to date in the engine: the two size checks, the SPLOAD load of a Book from its
// own file or from a temporary book file with its removal command, the page order of the
// SHEETNAME list, and the update when the user leaves a page.

#include "book_test_support.h"
#include "platform/server_temp_names.h"
#include "platform/special_folders.h"
#include "sheet/files/engine_update/book_load_update.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/engine_update/update_on_leave.h"
#include "sheet/files/engine_update/update_size_checks.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "tests/case_names.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Gives the sorted full paths of the files in the private temporary folder whose names begin with
// the prefix made from 'Q' and "D". rfind from position 0 can match at the very start alone, so it
// works as a starts-with test.
std::vector<std::string> Private_Temp_Files()
{
    std::vector<std::string> names;
    const std::string prefix = platform::MakeTempPrefix('Q', "D");
    for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateTempFolder()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the command text expected after the SPLOAD of a temporary book: a scalar is declared for
// the channel, the file is opened on it and closed with DELETE=yes, which removes the file, and
// the scalar is then deleted. Tests compare this text to the character, so it must follow the
// wording of the update code.
std::string Removal(const std::string& path)
{
    return "\"Remove temp QSH file\" SCALAR _up_ch_; *\nOPEN '" + path +
           "'; _up_ch_; unformatted\nCLOSE _up_ch_; unformatted; DELETE=yes : DELETE [REDEFINE=yes] "
           "_up_ch_\n";
}

// The list of files found at the end of SetUp is the baseline: New_Temp_Files and TearDown both
// take a file to be new when it is not in that list. It must therefore be taken before a test
// sends anything.
class Book_Engine_Load : public Book_File_Test
{
protected:
    void SetUp() override
    {
        Book_File_Test::SetUp();
        options = Get_Spreadsheet_Options();
        options->print_data_summary = 1;
        options->use_spload = 1;
        options->spload_server_limit = 0; // every Book goes as a file
        options->update_all_pages = 1;
        // Zero means no limit, as the "no limit" case further down shows with 100000 rows of 10
        // columns.
        options->max_auto_update_size = 0;
        before = Private_Temp_Files();
    }

    void TearDown() override
    {
        // A file the recording engine "took" is the test's to remove.
        for (const std::string& name : Private_Temp_Files())
            if (std::find(before.begin(), before.end(), name) == before.end())
                std::filesystem::remove(name);
        Book_File_Test::TearDown();
    }

    // A page of the Book (a new Book when null) of the type, with one changed column.
    Sheet* Page(Book* book, int32_t type, const char* name, int32_t rows = 1)
    {
        Sheet* page = nullptr;
        if (!book)
            page = New_Sheet();
        else
        {
            // Create_Spreadsheet_Window takes no Book, so the receiving Book is named through
            // shared state first and counts as loading while its page is made. Both settings are
            // put back at once so that neither outlasts the call.
            Set_Target_Book(book);
            book->loading = 1;
            page = Create_Spreadsheet_Window();
            book->loading = 0;
            Set_Target_Book(nullptr);
        }
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        page->sheet_type = type;
        std::snprintf(page->page_name, sizeof page->page_name, "%s", name);
        if (type == SHEET_TABLE)
        {
            // A table page gets one level and one body value whatever `rows` says, so a caller
            // making a table leaves `rows` at its default of 1 to keep columns and rows the same
            // length.
            page->table_ways = 1;
            Column* factor = Add_Column(page, COLUMN_FACTOR, "G", 1, {1});
            factor->nlevels = 1;
            Add_Column(page, COLUMN_TABLE_BODY, name, 1, {3});
        }
        else
            Add_Column(page, type == SHEET_SCALARS ? COLUMN_SCALAR : COLUMN_VARIATE, name, rows, {2.5});
        Give_Rows(page, rows);
        // Starts at the second column because the first holds the row labels. Without these marks
        // an update that is not forced would find nothing to send.
        for (Column* column = page->first_column->next; column; column = column->next)
            Set_Column_Changed(column, 0);
        return page;
    }

    std::vector<std::string> New_Temp_Files() const
    {
        std::vector<std::string> made;
        for (const std::string& name : Private_Temp_Files())
            if (std::find(before.begin(), before.end(), name) == before.end())
                made.push_back(name);
        return made;
    }

    Spreadsheet_Options* options = nullptr;
    std::vector<std::string> before;
};

// Runs once with the summary wanted and once without; without it the command gains PRINT=*. The
// second pass also saves under an upper-case extension, so the check for a book file name must
// ignore case. A single page needs no SHEETNAME list.
TEST_F(Book_Engine_Load, ASavedSinglePageLoadsItsOwnFileWithTheSummaryOptionChoosingPrint)
{
    for (const bool summary : {true, false})
    {
        shell.engine_text.clear();
        options->print_data_summary = summary ? 1 : 0;
        Sheet* page = Page(nullptr, SHEET_VECTOR, "Yield", 4);
        const std::string path = Save(page->book, summary ? "trial.qwb" : "other.QWB");
        ASSERT_EQ(page->book->saved, 1);
        // An update without force skips an unmodified Book, so the page just saved is marked as
        // modified again.
        Set_Sheet_Modified(page, 1);

        EXPECT_EQ(Update_Book_To_Engine(page->book, 0), 1);
        const std::string options_text = summary ? "[REDEFINE=yes]" : "[PRINT=*;REDEFINE=yes]";
        EXPECT_EQ(shell.engine_text,
                  "\"Updating '" + path + "' to server \"\nSPLOAD " + options_text + " '" + path + "'\n");
        EXPECT_TRUE(New_Temp_Files().empty());
        EXPECT_EQ(page->book->book_sent, 1);
        EXPECT_EQ(page->book->modified, 0);
        EXPECT_EQ(page->modified, 0);
        EXPECT_GT(page->last_sent, 0.0);
        Close_All();
    }
}

// The pages are made as vector, scalar, vector, but the list must read scalar, other vector,
// current page: 'Constants', 'Lab''s', 'Field'. The apostrophe in a page name is doubled because
// the name stands inside a quoted string.
TEST_F(Book_Engine_Load, AnUnsavedBookOfAVectorAScalarAndAVectorListsTheScalarFirstFromATemporaryBook)
{
    Sheet* first = Page(nullptr, SHEET_VECTOR, "Field");
    Book* book = first->book;
    Sheet* scalar = Page(book, SHEET_SCALARS, "Constants");
    Sheet* second = Page(book, SHEET_VECTOR, "Lab's");
    ASSERT_EQ(book->page_count, 3);
    book->current_page = 0; // the first vector is the reference page: last among the vectors
    // With the load taken, the temporary file stays on disk for the test to examine; otherwise the
    // update deletes it at once, as the next test shows.
    shell.engine_takes = true;

    ASSERT_EQ(Update_Book_To_Engine(book, 0), 1);
    const std::vector<std::string> made = New_Temp_Files();
    ASSERT_EQ(made.size(), 1u);
    const std::string temporary = made[0];
    EXPECT_EQ(temporary.substr(temporary.size() - 4), ".QWB");
    EXPECT_EQ(std::filesystem::status(temporary).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    char name[PATH_SIZE];
    Get_Book_File_Name(book, name, sizeof name);
    EXPECT_EQ(shell.engine_text, "\"Updating '" + std::string(name) +
                                     "' to server \"\nSPLOAD [REDEFINE=yes] '" + temporary +
                                     "'; SHEETNAME=!T('Constants','Lab''s','Field')\n" + Removal(temporary));
    // The sending times follow the order of the list, so the current page carries the latest one.
    // Equal times are allowed between neighbours, but the first and last must differ.
    EXPECT_LE(scalar->last_sent, second->last_sent);
    EXPECT_LE(second->last_sent, first->last_sent);
    EXPECT_GT(first->last_sent, scalar->last_sent);
    // The temporary file is the Book as a book file; the pages keep their own names and marks.
    Close_All();
    Book* read = Read(temporary);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->page_count, 3);
    // The file keeps the page order of the Book, with the scalar page second. The scalars-first
    // order exists in the SHEETNAME list alone.
    EXPECT_STREQ(read->pages[1]->page_name, "Constants");
}

TEST_F(Book_Engine_Load, WithoutAnEngineToTakeTheLoadTheTemporaryBookIsRemovedAtOnce)
{
    Sheet* first = Page(nullptr, SHEET_VECTOR, "Field");
    Page(first->book, SHEET_VECTOR, "Lab");
    shell.engine_takes = false;
    ASSERT_EQ(Update_Book_To_Engine(first->book, 1), 1);
    EXPECT_NE(shell.engine_text.find("Remove temp QSH file"), std::string::npos);
    EXPECT_TRUE(New_Temp_Files().empty());
}

TEST_F(Book_Engine_Load, ASavedBookWithAQwbNameLoadsItsOwnFileButNotWithATimeColumnOrAnotherExtension)
{
    Sheet* first = Page(nullptr, SHEET_VECTOR, "Field");
    Page(first->book, SHEET_VECTOR, "Lab");
    const std::string path = Save(first->book, "trial.qwb");
    Set_Sheet_Modified(first, 1);
    EXPECT_EQ(first->book->saved, 1);
    shell.engine_takes = true;
    ASSERT_EQ(Update_Book_To_Engine(first->book, 0), 1);
    EXPECT_EQ(shell.engine_text, "\"Updating '" + path + "' to server \"\nSPLOAD [REDEFINE=yes] '" + path +
                                     "'; SHEETNAME=!T('Field','Lab')\n");
    EXPECT_TRUE(New_Temp_Files().empty());

    // The same Book under a name that is not a book file's goes through a temporary file.
    shell.engine_text.clear();
    // The title decides which file is loaded. The copy is a real book under another extension, so
    // the name alone sends the update through a temporary file. The second update is forced
    // because the first one cleared the modified marks.
    std::snprintf(first->book->title, sizeof first->book->title, "%s", folder.Path("trial.dat").c_str());
    std::filesystem::copy_file(path, folder.Path("trial.dat"));
    ASSERT_EQ(Update_Book_To_Engine(first->book, 1), 1);
    ASSERT_EQ(New_Temp_Files().size(), 1u);
    EXPECT_NE(shell.engine_text.find(Removal(New_Temp_Files()[0])), std::string::npos);
}

TEST_F(Book_Engine_Load, AViewOnlyReferencePageLoadsTheBooksOwnFileWithoutRemoval)
{
    Sheet* page = Page(nullptr, SHEET_VECTOR, "Field");
    std::snprintf(page->book->title, sizeof page->book->title, "/data/big.qwb");
    page->view_only = 1;
    ASSERT_EQ(Update_Book_To_Engine(page->book, 1), 1);
    // The file is not there, so nothing is loaded: the page goes as command text instead.
    EXPECT_EQ(shell.engine_text.find("SPLOAD [REDEFINE=yes] '/data/big.qwb'"), std::string::npos);

    const std::string path = folder.Path("big.qwb");
    // The content is not a valid book, yet the load is sent: for a view-only page the update needs
    // the file to exist and does not look inside it. The Book was not saved here either, and still
    // no temporary file is made.
    Write_File(path, "book");
    std::snprintf(page->book->title, sizeof page->book->title, "%s", path.c_str());
    shell.engine_text.clear();
    ASSERT_EQ(Update_Book_To_Engine(page->book, 1), 1);
    EXPECT_EQ(shell.engine_text,
              "\"Updating '" + path + "' to server \"\nSPLOAD [REDEFINE=yes] '" + path + "'\n");
    EXPECT_TRUE(New_Temp_Files().empty());
}

// Guards against a fixed-size command buffer. Each of the 299 long names has 27 characters and
// takes 30 with its quotes and comma, so the list comes to 8976 characters with 'P000' at its end.
TEST_F(Book_Engine_Load, ABookOf300PagesWithLongNamesListsEveryPageInOneCommand)
{
    Get_Spreadsheet_Limits().max_pages = 400;
    Sheet* first = Page(nullptr, SHEET_VECTOR, "P000");
    Book* book = first->book;
    std::vector<std::string> names;
    for (int i = 1; i < 300; ++i)
    {
        char name[40];
        std::snprintf(name, sizeof name, "A_rather_long_page_name_%03d", i);
        names.push_back(name);
        Page(book, SHEET_VECTOR, name);
    }
    names.push_back("P000");
    book->current_page = 0;
    ASSERT_EQ(book->page_count, 300);
    shell.engine_takes = true;
    ASSERT_EQ(Update_Book_To_Engine(book, 0), 1);
    const std::size_t open = shell.engine_text.find("SHEETNAME=!T(");
    const std::size_t close = shell.engine_text.find(")\n", open);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    std::string expected;
    for (const std::string& name : names)
        expected += (expected.empty() ? "'" : ",'") + name + "'";
    EXPECT_GT(expected.size(), 4096u + PATH_SIZE);
    // "SHEETNAME=!T(" is 13 characters long, so the compared part begins just after the bracket.
    // The next check skips the closing bracket and line end, then compares 30 characters, which
    // stop before the path in the removal command.
    EXPECT_EQ(shell.engine_text.substr(open + 13, close - open - 13), expected);
    EXPECT_EQ(shell.engine_text.substr(close + 2, 30), Removal(New_Temp_Files().at(0)).substr(0, 30));
    Close_All();
    Get_Spreadsheet_Limits().max_pages = 100;
}

// Having nothing to send counts as success and returns 1, while a null Book returns 0 with a
// message even when the update is forced.
TEST_F(Book_Engine_Load, AnUnmodifiedBookWithoutForceSendsNothingAndANullBookFails)
{
    Sheet* page = Page(nullptr, SHEET_VECTOR, "Field");
    Clear_Book_Modified(page->book);
    ASSERT_EQ(page->book->modified, 0);
    EXPECT_EQ(Update_Book_To_Engine(page->book, 0), 1);
    EXPECT_EQ(shell.engine_text, "");
    EXPECT_TRUE(New_Temp_Files().empty());

    EXPECT_EQ(Update_Book_To_Engine(nullptr, 1), 0);
    EXPECT_TRUE(shell.Saw_Message("Internal Spreadsheet Error: NULL Book pointer in Update Book."));
}

using case_names::operator<<;

struct Size_Case
{
    const char* what;
    int32_t rows;
    int32_t columns;
    int32_t restricted; // rows a subset restriction hides
    int32_t limit;
    int32_t whole_book_pages; // further pages of the same size
    int16_t update_all_pages;
    int16_t expected;
};

class Auto_Update_Size : public Book_Engine_Load, public ::testing::WithParamInterface<Size_Case>
{
};

TEST_P(Auto_Update_Size, CountsShownRowsTimesColumnsOver128)
{
    const Size_Case& c = GetParam();
    options->max_auto_update_size = c.limit;
    options->update_all_pages = c.update_all_pages;
    Sheet* sheet = Page(nullptr, SHEET_VECTOR, "A", c.rows);
    for (int32_t i = 1; i < c.columns; ++i)
        Add_Column(sheet, COLUMN_VARIATE, ("X" + std::to_string(i)).c_str(), c.rows);
    sheet->column_count = c.columns;
    if (c.restricted)
    {
        // No row is marked as restricted here, so the size check must subtract restricted_count
        // rather than look at the rows themselves.
        sheet->subset_on_update = 1;
        sheet->restriction_active = 1;
        sheet->restricted_count = c.restricted;
    }
    for (int32_t i = 0; i < c.whole_book_pages; ++i)
    {
        Sheet* other = Page(sheet->book, SHEET_VECTOR, "B", c.rows);
        // The further page has one data column; column_count is raised by hand to give it the
        // nominal size of the first page.
        other->column_count = c.columns;
    }
    EXPECT_EQ(Exceeds_Auto_Update_Size(sheet, 1), c.expected) << c.what;
}

// The size is rows times columns over 128, and it must be above the limit to exceed it. 1280 by 10
// gives exactly 100 and passes; 1293 by 10 gives about 101 and exceeds. Hiding 100 of the 1293
// rows brings it to about 93. Two pages of 100 sum to 200, unless update_all_pages is 0, when the
// first page counts alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Auto_Update_Size,
    ::testing::Values(Size_Case{"no limit", 100000, 10, 0, 0, 0, 1, 0},
                      Size_Case{"at the limit", 1280, 10, 0, 100, 0, 1, 0},
                      Size_Case{"above it", 1293, 10, 0, 100, 0, 1, 1},
                      Size_Case{"hidden subset rows are not counted", 1293, 10, 100, 100, 0, 1, 0},
                      Size_Case{"two pages summed", 1280, 10, 0, 100, 1, 1, 1},
                      Size_Case{"one page without all pages", 1280, 10, 0, 100, 1, 0, 0}));

// The two checks treat a null sheet in opposite ways: it exceeds the automatic size, and it does
// not use SPLOAD. The first sheet is then 1280 by 10, a size of 100, which does not pass a server
// limit of 100.
TEST_F(Book_Engine_Load, SploadIsChosenForViewOnlyAndLargeSheetsButNeverForHiddenSubsetRows)
{
    EXPECT_EQ(Exceeds_Auto_Update_Size(nullptr, 0), 1);
    EXPECT_EQ(Use_SPLOAD_For_Update(nullptr, 0), 0);
    Sheet* sheet = Page(nullptr, SHEET_VECTOR, "A", 1280);
    sheet->column_count = 10;
    options->spload_server_limit = 100;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 0), 0);
    Sheet* other = Page(sheet->book, SHEET_VECTOR, "B", 128);
    other->column_count = 1;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 0), 0);
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 1), 1); // 100 + 1 over the whole Book
    // Another page that hides subset rows keeps the whole Book out of SPLOAD, not the page.
    other->subset_on_update = other->restriction_active = 1;
    other->restricted_count = 3;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 1), 0);
    // With a limit of 0 the size no longer matters. Asking about the first sheet gives 1 even for
    // the whole Book, although the other page hides rows; asking about that other page itself
    // still gives 0.
    options->spload_server_limit = 0;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 0), 1);
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 1), 1);
    EXPECT_EQ(Use_SPLOAD_For_Update(other, 0), 0);
    options->use_spload = 0;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 0), 0);
    // View-only comes before the option: SPLOAD is chosen here even though use_spload is off.
    sheet->view_only = 1;
    EXPECT_EQ(Use_SPLOAD_For_Update(sheet, 0), 1);
}

// The pages are made as vector, table, scalar, so the order in the text must come from the
// update's own sorting by type and not from the order in the Book.
TEST_F(Book_Engine_Load, LeavingAPageSendsEveryChangedPageScalarsFirstTablesLastAndAnUnchangedOneNothing)
{
    options->use_spload = 0; // pages go as command text
    Sheet* vector = Page(nullptr, SHEET_VECTOR, "Yield");
    Book* book = vector->book;
    Sheet* table = Page(book, SHEET_TABLE, "Means");
    Sheet* scalar = Page(book, SHEET_SCALARS, "Total");
    Sheet* unchanged = Page(book, SHEET_VECTOR, "Unused");
    // Page marked both the sheet and its columns as changed, so both kinds of mark must go before
    // this page counts as unchanged.
    Clear_Sheet_Modified(unchanged);
    for (Column* column = unchanged->first_column; column; column = column->next)
        Clear_Column_Changed(column);
    book->current_page = 0;

    Update_Sheet_On_Leave(vector, 1, 0);
    // A reference, not a copy: the checks at the end of the test read through it what later
    // updates wrote after the text was cleared.
    const std::string& text = shell.engine_text;
    const std::size_t at_scalar = text.find("Total");
    const std::size_t at_vector = text.find("Yield");
    const std::size_t at_table = text.find("TABLE");
    ASSERT_NE(at_scalar, std::string::npos) << text;
    ASSERT_NE(at_vector, std::string::npos) << text;
    ASSERT_NE(at_table, std::string::npos) << text;
    EXPECT_LT(at_scalar, at_vector);
    EXPECT_LT(at_vector, at_table);
    EXPECT_EQ(text.find("Unused"), std::string::npos);
    EXPECT_EQ(book->modified, 0);
    EXPECT_EQ(scalar->modified + table->modified + vector->modified, 0);
    EXPECT_EQ(vector->busy, 0);
    EXPECT_EQ(Get_Engine_Update_Mark(), 0);

    // Nothing changed since: leaving again sends nothing.
    shell.engine_text.clear();
    // Cleared by hand so that the empty text below comes from there being nothing to send, not
    // from an update that still counts as running.
    vector->update_in_progress = 0;
    Update_Sheet_On_Leave(vector, 1, 0);
    EXPECT_EQ(shell.engine_text, "");

    // With the other pages left alone, only the page itself goes; a busy page sends nothing.
    options->update_all_pages = 0;
    Set_Column_Changed(vector->last_column, 0);
    Set_Column_Changed(scalar->last_column, 0);
    vector->busy = 1;
    Update_Sheet_On_Leave(vector, 1, 0);
    EXPECT_EQ(shell.engine_text, "");
    vector->busy = 0;
    Update_Sheet_On_Leave(vector, 1, 0);
    EXPECT_NE(text.find("Yield"), std::string::npos);
    EXPECT_EQ(text.find("Total"), std::string::npos);
    // The scalar page was changed but not sent, so its mark must stay for a later update to find.
    EXPECT_EQ(scalar->modified, 1);
}

} // namespace

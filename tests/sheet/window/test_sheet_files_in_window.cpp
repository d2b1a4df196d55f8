// What the sheet file operations leave in the Book windows: a page they read or copy is shown, a
// page renamed by an engine load shows its new name on its tab, and a saved book keeps where its
// window is now.

#include "sheet/files/book/book_format.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/file_type_codes.h"
#include "sheet/files/open/open_sheet_file.h"
#include "sheet/files/sheet_commands/copy_sheet.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_update/sheet_loaded.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/window/book_tabs.h"
#include "sheet/window/sheet_events.h"
#include "tests/sheet/window/window_test_support.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QMdiSubWindow>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

class Sheet_Files_In_Window : public Window_Test
{
protected:
    // A shown page of `rows` numbered rows in a Book window of its own.
    Sheet* Shown_Page(int32_t rows)
    {
        Sheet* sheet = New_Numbered_Page(rows);
        if (sheet)
            Activate_Interface(sheet);
        Run_Events();
        return sheet;
    }

    // The page is in its Book's window and its grid is live.
    static void Expect_Shown(Sheet* sheet, const char* what)
    {
        ASSERT_NE(sheet, nullptr) << what;
        EXPECT_EQ(sheet->interface_active, 1) << what;
        const toolkit::GridList* list = Sheet_Grid_List(sheet);
        ASSERT_NE(list, nullptr) << what;
        EXPECT_TRUE(list->IsShown()) << what;
        EXPECT_EQ(list->RowCount(), sheet->row_count) << what;
    }

    testsupport::TemporaryFolder folder;
};

TEST_F(Sheet_Files_In_Window, ASingleSheetFileOpenedIsShown)
{
    Sheet* source = Shown_Page(5);
    ASSERT_NE(source, nullptr);
    std::string path = folder.File("five.qsh");
    ASSERT_EQ(Save_Sheet(source, path, 0), 1);

    ASSERT_NE(Open_Sheet_File(nullptr, path.c_str(), FILE_SHEET, 0), 0);
    Run_Events();
    Sheet* opened = Get_Current_Sheet();
    ASSERT_NE(opened, source);
    Expect_Shown(opened, "opened");
    std::string text;
    Get_Cell_Text(opened, 1, 4, &text);
    EXPECT_EQ(text, "5");
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

// A book file opened through the open dispatcher is shown in its window, as a single-sheet file
// is: a book of one page, of two pages and a page split off into a book of its own.
TEST_F(Sheet_Files_In_Window, ABookFileOpenedIsShown)
{
    Sheet* one = Shown_Page(4);
    ASSERT_NE(one, nullptr);
    Sheet* first = Shown_Page(3);
    ASSERT_NE(first, nullptr);
    Set_Target_Book(first->book);
    Sheet* second = Shown_Page(6);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, first->book);
    Set_Target_Book(nullptr);
    const std::vector<std::pair<std::string, Book*>> books = {{folder.File("one.qwb"), one->book},
                                                              {folder.File("two.qwb"), first->book}};
    for (const auto& [file, book] : books)
    {
        std::string path = file;
        ASSERT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1) << file;
    }
    std::string alone = folder.File("second.qwb");
    Sheet* pages[2] = {second, nullptr};
    ASSERT_EQ(Save_Book(second->book, alone, 0, pages, 0, 0), 1);

    for (const std::string& path : {books[0].first, books[1].first, alone})
    {
        Sheet* before = Get_Current_Sheet();
        ASSERT_NE(Open_Sheet_File(nullptr, path.c_str(), FILE_BOOK, 0), 0) << path;
        Run_Events();
        Sheet* opened = Get_Current_Sheet();
        ASSERT_NE(opened, before) << path;
        Expect_Shown(opened, path.c_str());
        ASSERT_NE(Book_Document_Window(opened->book), nullptr) << path;
        EXPECT_TRUE(Book_Document_Window(opened->book)->SubWindow()->isVisible()) << path;
    }
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

std::string File_Start(const std::string& path, std::size_t bytes)
{
    std::ifstream file(path, std::ios::binary);
    std::string start(bytes, '\0');
    file.read(start.data(), static_cast<std::streamsize>(bytes));
    start.resize(static_cast<std::size_t>(file.gcount()));
    return start;
}

// Yes to the save question when a page read from a .qsh file closes writes the file back in its
// own kind, whatever "Save QSH Version" (by default a book of one page) says: a single-sheet file
// stays one that every reader of single-sheet files opens, and a book kept under a .qsh name
// stays a book.
TEST_F(Sheet_Files_In_Window, YesOnClosingAPageKeepsItsFilesOwnKind)
{
    const std::string book_magic(reinterpret_cast<const char*>(BOOK_MAGIC), sizeof BOOK_MAGIC);
    Get_Spreadsheet_Options()->prompt_for_update = 0; // only the save question
    for (const int version : {1, 3, 5})
    {
        Sheet* source = Shown_Page(5);
        ASSERT_NE(source, nullptr);
        std::string path = folder.File("kind" + std::to_string(version) + ".qsh");
        Get_Spreadsheet_Options()->save_qsh_version = static_cast<int16_t>(version);
        ASSERT_EQ(Save_Sheet(source, path, 0), 1);
        const std::string magic = File_Start(path, sizeof BOOK_MAGIC);
        ASSERT_EQ(magic == book_magic, version == 5) << "version " << version;
        Get_Spreadsheet_Options()->save_qsh_version = version == 5 ? 3 : 5;

        ASSERT_NE(Open_Sheet_File(nullptr, path.c_str(), FILE_SHEET, 0), 0);
        Run_Events();
        Sheet* opened = Get_Current_Sheet();
        ASSERT_NE(opened, source);
        Expect_Shown(opened, "opened");
        ASSERT_EQ(Enter_Cell_Text(Get_Column_Pointer(opened, 1), 2, "99", 0), 1);
        ASSERT_FALSE(opened->saved);
        Book* book = opened->book;
        shell.questions.clear();
        shell.answers = {ANSWER_YES};
        Q5S_Event_Record close;
        close.type = Q5S_CLOSE_REQUEST;
        Q5S_Event(Book_Grid_Interface(book), close);
        Run_Events();
        ASSERT_EQ(shell.questions.size(), 1u) << "version " << version << ": " << shell.questions.back();
        EXPECT_EQ(shell.questions[0].rfind("Do you want to save changes to:\n", 0), 0u) << shell.questions[0];
        EXPECT_EQ(close.refused, 0);
        EXPECT_FALSE(Is_Listed_Book(book)) << "the window closed";
        EXPECT_EQ(File_Start(path, sizeof BOOK_MAGIC), magic) << "version " << version << " kept its kind";

        ASSERT_NE(Open_Sheet_File(nullptr, path.c_str(), FILE_SHEET, 0), 0);
        Run_Events();
        std::string text;
        Get_Cell_Text(Get_Current_Sheet(), 1, 2, &text);
        EXPECT_EQ(text, "99") << "version " << version;
    }
    for (const auto& message : shell.messages)
        ADD_FAILURE() << message.first;
}

TEST_F(Sheet_Files_In_Window, ACopyOfAPageIsShown)
{
    Sheet* source = Shown_Page(4);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(Copy_Sheet(source, source->sheet_type, 0, 1), 1);
    Run_Events();
    Sheet* copy = Get_Current_Sheet();
    ASSERT_NE(copy, source);
    Expect_Shown(copy, "copy");
    EXPECT_EQ(std::string(copy->file_name).rfind("Copy of ", 0), 0u) << copy->file_name;
}

// An engine load renames a page "Loaded<n>"; in a Book of several pages the tab shows it.
TEST_F(Sheet_Files_In_Window, APageLoadedFromTheEngineShowsItsNewNameOnItsTab)
{
    Sheet* first = Shown_Page(3);
    ASSERT_NE(first, nullptr);
    Book* book = first->book;
    Set_Target_Book(book);
    Sheet* second = Shown_Page(3);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->book, book);
    ASSERT_NE(second->tab_id, 0);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    ASSERT_NE(grid, nullptr);
    const std::string before = grid->ControlText(second->tab_id);
    ASSERT_EQ(before.rfind("Sheet", 0), 0u) << before;

    second->from_server = 1;
    Mark_Sheet_Loaded(second, 0);
    Run_Events();
    ASSERT_NE(second->loaded_number, 0);
    const std::string loaded = "Loaded" + std::to_string(second->loaded_number);
    EXPECT_STREQ(second->page_name, loaded.c_str());
    ASSERT_NE(second->tab_id, 0);
    EXPECT_EQ(grid->ControlText(second->tab_id), loaded);
    EXPECT_EQ(grid->ControlText(first->tab_id), first->page_name);
}

// The book file keeps the window where the user left it; a maximised window keeps the
// rectangle it goes back to.
TEST_F(Sheet_Files_In_Window, ASavedBookKeepsWhereItsWindowIs)
{
    Sheet* sheet = Shown_Page(3);
    ASSERT_NE(sheet, nullptr);
    Book* book = sheet->book;
    QMdiSubWindow* window = Book_Document_Window(book)->SubWindow();
    window->setGeometry(37, 41, 420, 300);
    Run_Events();
    std::string path = folder.File("placed.qwb");
    ASSERT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
    const Window_Rect placed{41, 37, 341, 457};
    const auto same = [](const Window_Rect& a, const Window_Rect& b)
    { return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right; };
    EXPECT_TRUE(same(book->window_rect, placed))
        << book->window_rect.left << "," << book->window_rect.top << " " << book->window_rect.right << ","
        << book->window_rect.bottom;

    window->showMaximized();
    Run_Events();
    ASSERT_EQ(Save_Book(book, path, 0, nullptr, 0, 0), 1);
    EXPECT_TRUE(same(book->window_rect, placed)) << "a maximised window keeps its own rectangle";

    // The file read again carries the rectangle.
    Set_Target_Book(nullptr);
    ASSERT_NE(Read_Book(path.c_str(), nullptr, 0), 0);
    Run_Events();
    Sheet* read = Get_Current_Sheet();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->book, book);
    EXPECT_TRUE(same(read->book->window_rect, placed));
}

} // namespace

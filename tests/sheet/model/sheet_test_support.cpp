/*
 * Builds the sheets and Books the model tests work on and gives their memory back afterwards.
 * SetUp notes the memory in use and TearDown compares with it, so a test that leaves some behind
 * fails in its own teardown. Sheets are made without windows unless a helper lifts that setting
 * for one creation; the recording shell then hands out a token as the window and lists the Books
 * that got one, since TearDown has to free those itself.
 */
#include "sheet_test_support.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/value_storage.h"

bool Recording_Shell::Create_Sheet_Window(Sheet* sheet)
{
    // Tokens are not reused, even after a window is destroyed, so one shell makes at most 64
    // windows.
    if (!make_windows || m_next_token >= 64)
        return false;
    // Only the address of the element matters: it is unique and not null, which is enough for a
    // window handle.
    Toolkit_Window window = &m_window_tokens[m_next_token++];
    m_windows.insert(window);
    sheet->window = window;
    sheet->grid_interface = window;
    Book* book = sheet->book;
    // A later page finds the window already set, so the Book is listed once and TearDown frees it
    // once.
    if (!book->window)
    {
        book->window = window;
        books_with_windows.push_back(book);
    }
    return true;
}

std::vector<std::string> Column_Names(const Sheet* sheet)
{
    std::vector<std::string> names;
    for (const Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
        names.emplace_back(column->name);
    return names;
}

void Sheet_Test::SetUp()
{
    // Called before the baseline is read, so memory it may set up does not count as left behind.
    Spreadsheet_Root();
    m_baseline = platform::MemBytesInUse();
    Reset_Spreadsheet_Options();
    Apply_Spreadsheet_Options();
    Set_Spreadsheet_Shell(&shell);
    Set_Windowless_Build(1);
    Get_Undo_Globals() = Undo_Globals{};
}

void Sheet_Test::TearDown()
{
    Set_Windowless_Build(1);
    // The callback may refer to locals of the finished test, so it goes before any sheet is
    // released.
    shell.on_release = nullptr;
    // The loop asks for the first open sheet each time and so relies on each deallocation taking
    // that sheet off the list.
    while (Sheet* sheet = Get_Open_Sheet(1))
        Deallocate_Sheet(sheet, 1, 0);
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    // Books with a window are freed by the window layer when it destroys their windows.
    for (Book* book : shell.books_with_windows)
    {
        book->marker = 0;
        platform::MemFree(book);
    }
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
    Set_Windowless_Build(0);
    Set_Spreadsheet_Shell(nullptr);
    platform::MemFailAfter(-1);
    EXPECT_EQ(platform::MemBytesInUse(), m_baseline) << "spreadsheet memory left behind";
}

Sheet* Sheet_Test::New_Sheet()
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    EXPECT_NE(sheet, nullptr);
    return sheet;
}

Column* Sheet_Test::Add_Column(Sheet* sheet, int32_t type, const char* name, int32_t rows,
                               const std::vector<double>& values)
{
    Column* column = Create_Column_With_Values(sheet, type, name, rows);
    EXPECT_NE(column, nullptr);
    if (!column)
        return nullptr;
    if (rows > sheet->row_count)
        sheet->row_count = rows;
    Cell_Node* node = column->value_first;
    // Surplus values are ignored, and cells beyond the list keep what the creation put in them.
    for (std::size_t i = 0; node && i < values.size(); ++i, node = node->next)
        node->value.number = values[i];
    return column;
}

Book* Sheet_Test::New_Book(int pages)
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

Sheet* Sheet_Test::New_Window_Page(Book* book)
{
    shell.make_windows = true;
    Set_Windowless_Build(0);
    Set_Target_Book(book);
    Sheet* page = Create_Spreadsheet_Window();
    Set_Windowless_Build(1);
    shell.make_windows = false;
    return page;
}

Sheet* Sheet_Test::New_Window_Sheet(int32_t undo_limit, bool redo)
{
    // These options stay changed until the next SetUp resets them.
    Get_Spreadsheet_Options()->undo_limit = undo_limit;
    Get_Spreadsheet_Options()->enable_redo = redo ? 1 : 0;
    shell.make_windows = true;
    Set_Windowless_Build(0);
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    Set_Windowless_Build(1);
    shell.make_windows = false;
    EXPECT_NE(sheet, nullptr);
    if (!sheet)
        return nullptr;
    sheet->interface_active = 1;
    Allocate_Sheet(sheet);
    return sheet;
}

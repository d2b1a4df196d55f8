/*
 * Keeps the open Books in a linked list, in the order they were added, along with the current and
 * the target Book, and carries a Book from allocation to release. Allocate_Book appends to the
 * list; Close_Book unlinks the Book, drops its pages and frees the record, unless a window still
 * refers to it. A live Book may therefore be closing: Is_Open_Book tells the two apart, and page
 * lookups depend on it. The rest derives file names and passes paths and window positions on to
 * the pages.
 */
#include "sheet/model/registry/book_list.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int32_t BOOK_FILE_TYPE = 72; // the File_Type_Code of a book file
// Titles are written with a size one larger than this, for the closing zero, so the title field
// must hold at least 257 bytes.
constexpr std::size_t BOOK_PATH_CHARACTERS = 256;

Book* g_open_books = nullptr;
Book* g_current_book = nullptr;
Book* g_target_book = nullptr;

void Remove_From_Open_Books(const Book* book)
{
    // Walks the links rather than the Books, so removing the first one needs no special case.
    for (Book** link = &g_open_books; *link; link = &(*link)->next_open)
    {
        if (*link == book)
        {
            *link = book->next_open;
            return;
        }
    }
}

// The temporary uncompressed copy that a view-only Book reads its pages' values from.
void Remove_View_File(Book* book)
{
    if (book->view_file)
    {
        std::fclose(book->view_file);
        book->view_file = nullptr;
    }
    // The file is closed before it is removed. One that has already gone raises no message, and
    // the fields are reset even if the removal fails.
    if (book->view_file_name[0] && ::access(book->view_file_name, F_OK) == 0 &&
        std::remove(book->view_file_name) != 0)
        Show_Sheet_Message("Cannot remove temporary uncompressed file.", MESSAGE_ERROR);
    book->view_file_name[0] = '\0';
    book->view_only = 0;
}

bool Is_New_Book_Title(const char* title)
{
    // Matches the titles that Allocate_Book makes, such as "Book;3". A file called "Book;x" does
    // not count.
    return std::strncmp(title, "Book;", 5) == 0 && title[5] >= '0' && title[5] <= '9';
}

bool Has_Path_Separator(const char* path)
{
    return std::strpbrk(path, "/\\:") != nullptr;
}

// A page without data: no data column, or on a table page only its one factor.
bool Page_Holds_No_Data(const Sheet* page)
{
    if (!Is_Live_Sheet(page))
        return true;
    if (page->column_count == 0)
        return true;
    if (page->column_count != 1 || page->sheet_type != SHEET_TABLE)
        return false;
    // Row label columns are skipped and the first other column decides. If there is none, the page
    // counts as holding data.
    for (const Column* column = page->first_column; column; column = column->next)
        if (column->column_type != COLUMN_ROW_LABEL)
            return column->column_type == COLUMN_FACTOR;
    return false;
}

} // namespace

Book* Allocate_Book()
{
    auto* book = static_cast<Book*>(Sheet_Alloc(sizeof(Book), Spreadsheet_Root()));
    if (!book)
        return nullptr;
    const int32_t page_limit = Get_Spreadsheet_Limits().max_pages;
    // Allocated under the Book, with one slot more than the page limit.
    book->pages = static_cast<Sheet**>(Sheet_Alloc(sizeof(Sheet*) * (page_limit + 1), book));
    if (!book->pages)
    {
        platform::MemFree(book);
        return nullptr;
    }
    // Set after both allocations have succeeded, so a half-made Book does not carry the marker.
    book->marker = BOOK_MARKER;
    book->book_id = Next_Book_Id();
    book->created = Sheet_Time_Now();
    book->next_object_id = 1;
    book->next_property_id = 0x7fff;
    book->windowless = static_cast<int16_t>(Is_Windowless_Build());
    std::snprintf(book->title, sizeof book->title, "Book;%li", static_cast<long>(Next_New_Book_Number()));
    Add_Open_Book(book);
    g_current_book = book;
    return book;
}

void Add_Open_Book(Book* book)
{
    if (!book)
        return;
    Book** tail = &g_open_books;
    while (*tail)
    {
        // Adding a Book twice changes nothing; linking it again would cut off or loop the list.
        if (*tail == book)
            return;
        tail = &(*tail)->next_open;
    }
    book->next_open = nullptr;
    *tail = book;
}

int Is_Open_Book(const Book* book)
{
    // A closing Book can still be live while its window exists, so being live is not enough here.
    if (!Is_Live_Book(book) || book->closing)
        return 0;
    for (const Book* open = g_open_books; open; open = open->next_open)
        if (open == book)
            return 1;
    return 0;
}

int Is_Valid_Book(const Book* book)
{
    // Unlike Is_Open_Book, this also accepts a Book that is closing.
    return Is_Live_Book(book) ? 1 : 0;
}

Sheet* Get_Book_Page(const Book* book, int32_t index)
{
    if (!Is_Open_Book(book) || index < 0 || index >= book->page_count)
        return nullptr;
    return book->pages[index];
}

Sheet* Get_Current_Page(const Book* book)
{
    return Is_Open_Book(book) ? Get_Book_Page(book, book->current_page) : nullptr;
}

void Close_Book(Book* book, int keep_grid)
{
    if (!Is_Live_Book(book))
        return;
    // Second call for a Book whose first close left the record to its window. Pages, notes and
    // list entry are already gone.
    if (book->closing && !book->window)
    {
        // Closed before, and its window has gone since: only the Book itself is left.
        book->marker = 0;
        platform::MemFree(book);
        return;
    }
    if (g_target_book == book)
        g_target_book = nullptr;
    if (g_current_book == book)
        g_current_book = nullptr;
    Remove_View_File(book);
    Remove_From_Open_Books(book);

    // The window stays recorded: the window layer frees the Book when it destroys it.
    // It stays marked live until it is freed, so that the window layer can still tell it is a
    // Book when its window goes.
    const bool has_window = book->window != nullptr;
    // Set before the notes and pages go, so that Is_Open_Book and Get_Book_Page refuse this Book
    // during the teardown.
    book->closing = 1;
    Delete_Book_Cell_Notes(book);
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        // The slot is emptied before the sheet is released, so the Book does not point to a freed
        // page.
        book->pages[i] = nullptr;
        if (Is_Live_Sheet(page))
            Deallocate_Sheet(page, 0, keep_grid);
    }
    book->page_count = 0;
    if (has_window)
        return;
    // Nothing else would ever free a Book without a window.
    book->marker = 0;
    platform::MemFree(book);
}

void Close_Empty_Books()
{
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    // Closing a window may close its Book at once, so the Books are chosen first. A page that a
    // DDE server request is waiting on stays open, as a close of it is refused: the answer would
    // otherwise come to a freed sheet.
    std::vector<Book*> empty;
    for (Book* book = g_open_books; book; book = book->next_open)
    {
        Sheet* page = book->page_count ? book->pages[0] : nullptr;
        // A Book qualifies with no page or one page without data. It needs a valid window, because
        // the close goes through that window.
        if (Is_Open_Book(book) && book->window && shell.Is_Valid_Window(book->window) &&
            book->page_count < 2 && Page_Holds_No_Data(page) && !(page && page->dde_request_pending))
            empty.push_back(book);
    }
    for (Book* book : empty)
        if (Is_Open_Book(book))
            shell.Close_Book_Window(book);
}

int Get_Book_File_Name(const Book* book, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return 1;
    buffer[0] = '\0';
    if (!Is_Open_Book(book))
    {
        Copy_Bounded_String(buffer, size, "Unknown Book");
        return 1;
    }
    if (book->title[0] && !Is_New_Book_Title(book->title))
    {
        Copy_Bounded_String(buffer, size, book->title);
        return 0;
    }
    if (book->page_count == 1 && Is_Live_Sheet(book->pages[0]))
    {
        std::string name(PATH_SIZE, '\0');
        Get_Sheet_File_Name(book->pages[0], name.data(), PATH_SIZE - 1);
        Copy_Bounded_String(buffer, size, name.c_str());
        return 0;
    }
    // The number is the place in the open list, not the one in the title: "Book;7" as second open
    // Book gives "Book2.QWB".
    long place = 1;
    for (const Book* open = g_open_books; open && open != book; open = open->next_open)
        ++place;
    std::snprintf(buffer, size, "Book%li.QWB", place);
    return 1;
}

void Set_Book_File_Name(Book* book, const char* path, int set_pages)
{
    if (!Is_Live_Book(book) || !path)
        return;
    // With fewer than two pages the page's own name leads: the path is set on the page and read
    // back as the Book's title.
    if (book->page_count < 2)
    {
        Sheet* page = book->page_count == 1 ? book->pages[0] : nullptr;
        if (Is_Live_Sheet(page))
        {
            Set_Sheet_File_Path(page, path);
            std::string name(PATH_SIZE, '\0');
            Get_Sheet_File_Name(page, name.data(), PATH_SIZE - 1);
            Copy_Bounded_String(book->title, BOOK_PATH_CHARACTERS + 1, name.c_str());
        }
        else
        {
            Copy_Bounded_String(book->title, BOOK_PATH_CHARACTERS + 1, path);
        }
        return;
    }
    if (Has_Path_Separator(path))
    {
        Copy_Bounded_String(book->title, BOOK_PATH_CHARACTERS + 1, path);
    }
    else
    {
        char folder[PATH_SIZE];
        // A bare name gets the working folder: "data.qwb" in "/home/work" becomes
        // "/home/work/data.qwb". If the folder cannot be found, the bare name is used.
        std::string full = ::getcwd(folder, sizeof folder) ? folder : "";
        if (!full.empty() && full.back() != '/')
            full += '/';
        full += path;
        Copy_Bounded_String(book->title, BOOK_PATH_CHARACTERS + 1, full.c_str());
    }
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        // The pages become book pages even when set_pages is 0; just their paths depend on it.
        page->file_type = BOOK_FILE_TYPE;
        if (set_pages)
            Set_Sheet_File_Path(page, book->title);
    }
    if (Sheet* current = Get_Book_Page(book, book->current_page))
        Update_Sheet_Title(current);
}

void Set_Book_Window_Rect(Book* book, const Window_Rect* rect)
{
    if (!Is_Live_Book(book))
        return;
    // Declared outside the block because rect may point to it until the end.
    Window_Rect taken{};
    if (!rect)
    {
        if (!Get_Spreadsheet_Shell().Get_Book_Window_Rect(book, &taken))
            return;
        rect = &taken;
    }
    // An empty or inverted rectangle is ignored and the earlier one stays.
    if (rect->top >= rect->bottom || rect->left >= rect->right)
        return;
    book->window_rect = *rect;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]))
            book->pages[i]->window_rect = *rect;
}

Book* Get_Open_Book(int n)
{
    // Counts from 1; a number below 1 or past the end gives null.
    Book* book = g_open_books;
    for (int i = 1; book && i < n; ++i)
        book = book->next_open;
    return n >= 1 ? book : nullptr;
}

Book* Get_Current_Book()
{
    return g_current_book;
}

void Set_Current_Book(Book* book)
{
    // Stored without a check. Close_Book clears this pointer and the target when their Book
    // closes.
    g_current_book = book;
}

Book* Get_Target_Book()
{
    return g_target_book;
}

void Set_Target_Book(Book* book)
{
    g_target_book = book;
}

void Set_Target_Book_From_List(int selected, int new_entry)
{
    g_target_book = nullptr;
    // With new_entry set, entry 0 stands for no existing Book, so selected 2 means the second
    // Book. Without it the list starts at the first Book, and selected 2 means the third. A
    // negative selection counts as 0.
    const int entry = (selected < 0 ? 0 : selected) + (new_entry ? 0 : 1);
    Book* book = entry >= 1 ? Get_Open_Book(entry) : nullptr;
    if (Is_Open_Book(book))
        g_target_book = book;
}

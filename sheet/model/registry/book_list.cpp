#include "sheet/model/registry/book_list.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdio>
#include <cstring>

namespace
{

Book* g_open_books = nullptr;
Book* g_current_book = nullptr;
Book* g_target_book = nullptr;

void Remove_From_Open_Books(const Book* book)
{
    for (Book** link = &g_open_books; *link; link = &(*link)->next_open)
    {
        if (*link == book)
        {
            *link = book->next_open;
            return;
        }
    }
}

void Remove_View_File(Book* book)
{
    if (book->view_file)
    {
        std::fclose(book->view_file);
        book->view_file = nullptr;
    }
    if (!book->view_file_name[0])
        return;
    if (std::remove(book->view_file_name) != 0)
        Show_Sheet_Message("Cannot remove temporary uncompressed file.", MESSAGE_WARNING);
    book->view_file_name[0] = '\0';
}

bool Is_New_Book_Title(const char* title)
{
    return std::strncmp(title, "Book;", 5) == 0 && title[5] >= '0' && title[5] <= '9';
}

} // namespace

Book* Allocate_Book()
{
    auto* book = static_cast<Book*>(Sheet_Alloc(sizeof(Book), Spreadsheet_Root()));
    if (!book)
        return nullptr;
    const int32_t page_limit = Get_Spreadsheet_Limits().max_pages;
    book->pages = static_cast<Sheet**>(Sheet_Alloc(sizeof(Sheet*) * (page_limit + 1), book));
    if (!book->pages)
    {
        platform::MemFree(book);
        return nullptr;
    }
    book->marker = BOOK_MARKER;
    book->book_id = Next_Book_Id();
    book->created = Sheet_Time_Now();
    book->next_object_id = 1;
    book->next_property_id = 0x7fff;
    book->windowless = static_cast<int16_t>(Is_Windowless_Build());
    std::snprintf(book->title, sizeof book->title, "Book;%li", static_cast<long>(Next_New_Book_Number()));

    Book** tail = &g_open_books;
    while (*tail)
        tail = &(*tail)->next_open;
    *tail = book;
    g_current_book = book;
    return book;
}

int Is_Open_Book(const Book* book)
{
    if (!Is_Live_Book(book) || book->closing)
        return 0;
    for (const Book* open = g_open_books; open; open = open->next_open)
        if (open == book)
            return 1;
    return 0;
}

int Is_Valid_Book(const Book* book)
{
    return Is_Live_Book(book) ? 1 : 0;
}

void Close_Book(Book* book, int keep_grid)
{
    if (!Is_Live_Book(book))
        return;
    book->closing = 1;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        book->pages[i] = nullptr;
        if (Is_Live_Sheet(page))
            Deallocate_Sheet(page, 0, keep_grid);
    }
    book->page_count = 0;
    Remove_View_File(book);
    Remove_From_Open_Books(book);
    if (g_current_book == book)
        g_current_book = nullptr;
    if (g_target_book == book)
        g_target_book = nullptr;
    if (book->window)
        return;
    // Nothing else would ever free a Book without a window.
    book->marker = 0;
    platform::MemFree(book);
}

void Get_Book_File_Name(const Book* book, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (!Is_Live_Book(book))
        return;
    if (book->page_count == 1 && Is_Live_Sheet(book->pages[0]) && book->pages[0]->file_name[0])
    {
        Copy_Bounded_String(buffer, size, book->pages[0]->file_name);
        return;
    }
    if (book->title[0] && !Is_New_Book_Title(book->title))
    {
        Copy_Bounded_String(buffer, size, book->title);
        return;
    }
    long place = 1;
    for (const Book* open = g_open_books; open && open != book; open = open->next_open)
        ++place;
    std::snprintf(buffer, size, "Book%li.QWB", place);
}

Book* Get_Open_Book(int n)
{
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

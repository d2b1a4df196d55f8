/*
 * Drops one page from the Book's page array and repairs what depends on positions there. The index
 * is looked up first, because the note page and the gap are both addressed by it.
 */
#include "sheet/files/book/book_page_removal.h"

#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"

void Remove_Book_Page(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    Book* book = sheet->book;
    if (!Is_Live_Book(book) || !book->pages)
    {
        Deallocate_Sheet(sheet, 0, 0);
        return;
    }
    int32_t index = -1;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i] == sheet)
            index = i;
    if (index >= 0)
        Delete_Cell_Note_Page(book, index);
    Deallocate_Sheet(sheet, 0, 0);
    // The Book is tested again after the close, before its array is touched.
    if (!Is_Live_Book(book) || index < 0)
        return;
    // With 4 pages and index 1, pages 2 and 3 move to slots 1 and 2.
    for (int32_t i = index; i + 1 < book->page_count; ++i)
    {
        book->pages[i] = book->pages[i + 1];
        if (Is_Live_Sheet(book->pages[i]))
            book->pages[i]->page_index = i;
    }
    --book->page_count;
    book->pages[book->page_count] = nullptr;
    if (book->current_page >= book->page_count)
        book->current_page = book->page_count > 0 ? book->page_count - 1 : 0;
    if (book->page_count == 0 && !book->window && !book->closing)
        Close_Book(book, 0);
}

#include "sheet/files/book_sheet_list.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstddef>

Book_Sheet_List* Allocate_Book_Sheet_List(int32_t page_count)
{
    if (page_count < 0)
        return nullptr;
    auto* list = static_cast<Book_Sheet_List*>(Sheet_Alloc(sizeof(Book_Sheet_List), nullptr));
    if (!list)
        return nullptr;
    // A block of size 0 is valid, so an empty list still has its (empty) page array.
    list->pages = static_cast<Book_Sheet_Page*>(
        Sheet_Alloc(static_cast<std::size_t>(page_count) * sizeof(Book_Sheet_Page), list));
    if (!list->pages)
    {
        platform::MemFree(list);
        return nullptr;
    }
    list->page_count = page_count;
    return list;
}

int16_t Allocate_Page_Columns(Book_Sheet_List* list, int32_t page, int32_t column_count)
{
    if (!list || !list->pages || page < 0 || page >= list->page_count || column_count < 0)
        return 0;
    Book_Sheet_Page& entry = list->pages[page];
    if (entry.columns)
        return 0;
    entry.columns = static_cast<Book_Sheet_Column*>(
        Sheet_Alloc(static_cast<std::size_t>(column_count) * sizeof(Book_Sheet_Column), list));
    if (!entry.columns)
        return 0;
    entry.column_count = column_count;
    return 1;
}

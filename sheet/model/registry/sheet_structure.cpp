/*
 * Repairs a sheet's doubly linked column chain and the counts derived from it, compares the shape
 * of a book's pages, and finds the book and page behind a window. The repair keeps one direction
 * of links, rewrites the other, and counts only once the chain is whole. The window lookups start
 * from the record the shell holds for the window, and a record that is not live comes back as
 * null.
 */
#include "sheet/model/registry/sheet_structure.h"

#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>

namespace
{

int32_t Factor_Column_Count(const Sheet* sheet)
{
    int32_t count = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        count += column->column_type == COLUMN_FACTOR ? 1 : 0;
    return count;
}

} // namespace

void Rebuild_Sheet_Structure(Sheet* sheet)
{
    Show_Internal_Error(
        "Internal Spreadsheet Error: Sheet structure is inconsistent, attempting to rebuild data.");
    if (!sheet)
        return;
    // With a first column the next links are kept and the previous links rewritten from them;
    // last_column becomes the column where the walk ends.
    if (sheet->first_column)
    {
        Column* column = sheet->first_column;
        column->previous = nullptr;
        while (column->next)
        {
            column->next->previous = column;
            column = column->next;
        }
        sheet->last_column = column;
    }
    else if (sheet->last_column)
    {
        Column* column = sheet->last_column;
        column->next = nullptr;
        while (column->previous)
        {
            column->previous->next = column;
            column = column->previous;
        }
        sheet->first_column = column;
    }
    // Column and index are reset together, so that no place in the old chain outlives the
    // relinking.
    sheet->column_cursor = nullptr;
    sheet->column_cursor_index = -1;

    int32_t count = 0;
    int32_t rows = 0;
    for (Column* column = sheet->first_column; column; column = column->next, ++count)
    {
        column->sheet = sheet;
        rows = std::max(rows, column->value_count);
    }
    // The chain's first column is left out: 4 linked columns give column_count 3, an empty chain
    // 0. Its value_count still takes part in row_count.
    sheet->column_count = count > 0 ? count - 1 : 0;
    sheet->row_count = rows;
    // Links and counts are repaired even when the sheet is not live; only the change marks below
    // need a live one.
    if (!Is_Live_Sheet(sheet))
        return;
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
        Set_Column_Changed(column, 0);
    if (Is_Live_Book(sheet->book))
        sheet->book->modified = 1;
    sheet->restriction_changed = sheet->restriction_active;
}

int Pages_Match(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return 0;
    const Book* book = sheet->book;
    if (book->single_structure)
        return 1;
    if (book->page_count < 2)
        return 0;
    const int32_t factors = Factor_Column_Count(sheet);
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        const Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            return 0;
        // The stored counts are compared first, so a page's chain is walked only when both agree.
        if (page->row_count != sheet->row_count || page->column_count != sheet->column_count ||
            Factor_Column_Count(page) != factors)
            return 0;
    }
    return 1;
}

Book* Get_Window_Book(Toolkit_Window window)
{
    if (!window)
        return nullptr;
    auto* book = static_cast<Book*>(Get_Spreadsheet_Shell().Get_Window_Book_Data(window));
    return Is_Live_Book(book) ? book : nullptr;
}

Sheet* Get_Window_Sheet(Toolkit_Window window)
{
    Book* book = Get_Window_Book(window);
    // current_page is checked against both ends before it indexes pages, so a book without pages
    // gives null.
    if (!book || book->current_page < 0 || book->current_page >= book->page_count)
        return nullptr;
    Sheet* sheet = book->pages[book->current_page];
    return Is_Live_Sheet(sheet) ? sheet : nullptr;
}

/*
 * Moves a page within its Book by removing and reinserting it; the checks and the loading come
 * first, so a page that fails them keeps its place.
 */
#include "sheet/commands/book_page_replacement.h"

#include "sheet/files/book/book_view_only.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

int Replace_Book_Page(Book* book, Sheet* sheet, int32_t position)
{
    if (!Is_Live_Book(book) || !Is_Live_Sheet(sheet) || sheet->book != book)
        return 0;
    if (sheet->view_only && !Load_Column_Data(sheet, 0, 0))
        return 0;
    if (!Remove_Book_Page(book, sheet))
        return 0;
    // The page had its place, so there is room for it again.
    const int inserted = Insert_Book_Page(book, sheet, position);
    // Laid out even when the insertion gave 0, since the page has already left its old place.
    Get_Spreadsheet_Shell().Layout_Book_Tabs(book);
    return inserted;
}

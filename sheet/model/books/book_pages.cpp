/*
 * Puts sheets into a book's page array, takes them out, reorders them and switches the page shown.
 * Book and sheet point at each other, so a change of the array also has to keep page_index, the
 * cell notes and current_page in step. Tab ids belong to positions, not to sheets: they are saved
 * before pages move and dealt out again afterwards. Delete_Sheet works through Remove_Book_Page,
 * and Move_Sheet_Page builds an order for Reorder_Book_Pages; both then show a page with
 * Activate_Book_Page. Insert_Book_Page and Remove_Book_Page only relink and show nothing
 * themselves.
 */
#include "sheet/model/books/book_pages.h"

#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/tables/tab_factor.h"

#include <cstdio>
#include <vector>

namespace
{

// Searches by pointer and does not rely on page_index; -1 when the sheet is not among the book's
// pages.
int32_t Page_Position(const Book* book, const Sheet* sheet)
{
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i] == sheet)
            return i;
    return -1;
}

// The ids by position, 0 for an empty place. Must be taken before pages move, since the ids are
// stored in the sheets and travel with them.
std::vector<int32_t> Tab_Ids(const Book* book)
{
    std::vector<int32_t> ids(static_cast<std::size_t>(book->page_count), 0);
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i])
            ids[static_cast<std::size_t>(i)] = book->pages[i]->tab_id;
    return ids;
}

// Stops at the shorter of the two lengths, so a list saved before a page was removed can still be
// used.
void Give_Back_Tab_Ids(Book* book, const std::vector<int32_t>& ids)
{
    for (int32_t i = 0; i < book->page_count && static_cast<std::size_t>(i) < ids.size(); ++i)
        if (book->pages[i])
            book->pages[i]->tab_id = ids[static_cast<std::size_t>(i)];
}

// Gives 0 for a book without pages too, so the caller has to check page_count before using the
// result as an index.
int32_t Clamp_Page(const Book* book, int32_t index)
{
    if (index >= book->page_count)
        index = book->page_count - 1;
    return index < 0 ? 0 : index;
}

} // namespace

// A position outside 0 .. page_count is moved to the nearest end. The array is not enlarged here:
// it needs room for max_pages pointers and the null behind them.
int Insert_Book_Page(Book* book, Sheet* sheet, int32_t position)
{
    if (!Is_Live_Book(book) || !Is_Live_Sheet(sheet) || !book->pages)
        return 0;
    const int32_t limit = Get_Spreadsheet_Limits().max_pages;
    if (book->page_count >= limit)
    {
        char text[80];
        std::snprintf(text, sizeof text, "Maximum number of pages (%li) reached in Book",
                      static_cast<long>(limit));
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 0;
    }
    Get_Spreadsheet_Shell().Release_Interface_Focus(book);
    if (position < 0)
        position = 0;
    if (position > book->page_count)
        position = book->page_count;
    // Runs from the end down so that no pointer is overwritten before it is copied: with 3 pages
    // and position 1, page 2 goes to 3, then page 1 to 2.
    for (int32_t i = book->page_count - 1; i >= position; --i)
    {
        book->pages[i + 1] = book->pages[i];
        if (book->pages[i + 1])
            book->pages[i + 1]->page_index = i + 1;
    }
    Shift_Cell_Note_Pages(book, position);

    sheet->page_index = position;
    sheet->book = book;
    // The new page works in the grid and windows of its book, replacing whatever it had before.
    sheet->grid_interface = book->grid_interface;
    sheet->grid_interface_object = book->grid_interface_object;
    sheet->window = book->window;
    sheet->native_window = book->native_window;
    book->pages[position] = sheet;
    ++book->page_count;
    book->pages[book->page_count] = nullptr;
    // Sets the number only. A later Activate_Book_Page for this page finds it already current and
    // so skips the steps for leaving another page.
    book->current_page = position;

    // Each position keeps its tab control: the page now at k takes the id that the page now at
    // k + 1 had at k, and the new last position has none.
    for (int32_t k = position; k < book->page_count; ++k)
    {
        // Has to go upwards, reading the next page's id before that is replaced. With ids 11, 12,
        // 13 and an insertion at 1, the new page gets 12, the page after it 13 and the last one 0.
        Sheet* next = k + 1 < book->page_count ? book->pages[k + 1] : nullptr;
        book->pages[k]->tab_id = next ? next->tab_id : 0;
    }
    return 1;
}

// Unlinks the sheet without freeing it; the caller still owns it afterwards.
int Remove_Book_Page(Book* book, Sheet* sheet)
{
    if (!Is_Live_Book(book) || book->page_count <= 0 || !Is_Live_Sheet(sheet))
        return 0;
    const int32_t index = Page_Position(book, sheet);
    if (index < 0)
        return 0;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    shell.Release_Interface_Focus(book);

    const std::vector<int32_t> ids = Tab_Ids(book);
    for (int32_t i = index; i + 1 < book->page_count; ++i)
    {
        book->pages[i] = book->pages[i + 1];
        if (book->pages[i])
            book->pages[i]->page_index = i;
    }
    // Tab levels count from 1, pages from 0.
    if (book->single_structure && book->tab_factor)
        Remove_Tab_Level(book, index + 1);
    --book->page_count;
    book->pages[book->page_count] = nullptr;
    // Keeps the number within the pages left, or 0 when none is left: with 4 pages and current
    // page 3, it becomes 2.
    if (book->current_page >= book->page_count - 1)
        book->current_page = book->page_count > 0 ? book->page_count - 1 : 0;

    Give_Back_Tab_Ids(book, ids);
    // The count is already lowered, so this is the id of the former last position. With ids 11,
    // 12, 13 and page 0 removed, the remaining pages take 11 and 12, and control 13 goes. An id of
    // 0 means there was no control to delete.
    const int32_t fallen_away = ids[static_cast<std::size_t>(book->page_count)];
    if (fallen_away != 0)
    {
        shell.Delete_Tab_Control(book, fallen_away);
        --book->tab_count;
        --book->last_tab;
    }
    sheet->page_index = -1;
    sheet->book = nullptr;
    sheet->tab_id = 0;
    return 1;
}

// Closes the whole book, not just this page. With `ask`, a nonzero answer from Check_Unsaved stops
// it.
int Close_Sheet_Page(Sheet* sheet, int ask)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return 0;
    if (ask && Check_Unsaved(sheet, nullptr))
        return 0;
    Book* book = sheet->book;
    if (book->window)
        Get_Spreadsheet_Shell().Close_Book_Window(book);
    else
        Close_Book(book, 0);
    return 1;
}

int Delete_Sheet(Sheet* sheet, int ask)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return 0;
    Book* book = sheet->book;
    // A book is not left without pages: deleting its only sheet closes the book instead.
    if (book->page_count <= 1)
    {
        Close_Sheet_Page(sheet, ask);
        return 1;
    }
    if (ask)
    {
        char question[PAGE_NAME_SIZE + 80];
        std::snprintf(question, sizeof question,
                      "Do you want to delete the sheet: %s?\n(This cannot be undone)", sheet->page_name);
        // The sheet is marked busy while the question is open, and the earlier value is put back
        // rather than 0.
        const int16_t was_busy = sheet->busy;
        sheet->busy = 1;
        const int answer = Ask_Sheet_Question(question, QUESTION_YES_NO, 1);
        if (Is_Live_Sheet(sheet))
            sheet->busy = was_busy;
        // The sheet may be gone or in another book once the question is answered, so both are
        // tested again before anything is deleted.
        if (answer != ANSWER_YES || !Is_Live_Sheet(sheet) || sheet->book != book)
            return 0;
    }
    // The notes go first, while the sheet can still be found at its page number.
    const int32_t index = Page_Position(book, sheet);
    if (index >= 0)
        Delete_Cell_Note_Page(book, index);
    if (Remove_Book_Page(book, sheet))
    {
        const int32_t current = Clamp_Page(book, book->current_page);
        // Freed only after it is unlinked, so the page array holds no pointer to it. The book is
        // tested again before its tabs are laid out.
        Deallocate_Sheet(sheet, 0, 0);
        if (!Is_Live_Book(book))
            return 1;
        Get_Spreadsheet_Shell().Layout_Book_Tabs(book);
        Activate_Book_Page(book, current);
    }
    return 1;
}

// order[k] is the present index of the page that is to stand at k, and must hold page_count
// entries. With pages A, B, C, the order 2, 0, 1 gives C, A, B.
int Reorder_Book_Pages(Book* book, const int32_t* order)
{
    if (!Is_Live_Book(book) || !order)
        return 0;
    const int32_t count = book->page_count;
    std::vector<char> named(static_cast<std::size_t>(count), 0);
    bool identity = true;
    for (int32_t k = 0; k < count; ++k)
    {
        if (order[k] < 0 || order[k] >= count)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Order value out of limits in Reorder Sheets.");
            return 0;
        }
        named[static_cast<std::size_t>(order[k])] = 1;
        identity = identity && order[k] == k;
    }
    // As many values as pages, all in range, with none left out, also rules out duplicates: 0, 0,
    // 1 fails because 2 is not named.
    for (char seen : named)
        if (!seen)
        {
            Show_Internal_Error("Internal Spreadsheet Error: Order values invalid in Reorder Sheets.");
            return 0;
        }
    if (identity)
        return 1;
    // Done before the pages move because it can fail; the page array is then still unchanged.
    if (book->single_structure && book->tab_factor && !Reorder_Tab_Levels(book, order))
        return 0;

    const std::vector<int32_t> ids = Tab_Ids(book);
    const std::vector<Sheet*> old(book->pages, book->pages + count);
    const int32_t old_current = book->current_page;
    int32_t new_current = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        book->pages[k] = old[static_cast<std::size_t>(order[k])];
        if (book->pages[k])
            book->pages[k]->page_index = k;
        // The current page is followed to its new place: with order 2, 0, 1 and current page 0, it
        // becomes 1.
        if (order[k] == old_current)
            new_current = k;
    }
    Give_Back_Tab_Ids(book, ids);
    Reorder_Cell_Note_Pages(book, order);
    // Set before the activation, which then sees no change of page and does no leaving steps.
    book->current_page = new_current;
    Activate_Book_Page(book, new_current);
    Get_Spreadsheet_Shell().Layout_Book_Tabs(book);
    return 1;
}

// `index` is the final position, counted after the move. The moved sheet becomes the active page,
// except when it already stands there: then nothing is done.
int Move_Sheet_Page(Sheet* sheet, int32_t index)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return 0;
    Book* book = sheet->book;
    const int32_t from = Page_Position(book, sheet);
    if (from < 0 || index < 0 || index >= book->page_count)
        return 0;
    if (from == index)
        return 1;
    std::vector<int32_t> order;
    order.reserve(static_cast<std::size_t>(book->page_count));
    for (int32_t i = 0; i < book->page_count; ++i)
        if (i != from)
            order.push_back(i);
    // The list lacks `from`, so `index` is at most its end. Moving page 0 to 2 among 4 pages turns
    // 1, 2, 3 into 1, 2, 0, 3.
    order.insert(order.begin() + index, from);
    if (!Reorder_Book_Pages(book, order.data()))
        return 0;
    return Activate_Sheet_Page(sheet);
}

// An index out of range is taken to the nearest page. Nothing is changed unless that page is live.
int Activate_Book_Page(Book* book, int32_t index)
{
    if (!Is_Live_Book(book) || book->page_count <= 0)
        return 0;
    index = Clamp_Page(book, index);
    Sheet* page = book->pages[index];
    if (!Is_Live_Sheet(page))
        return 0;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    Sheet* shown = book->current_page >= 0 && book->current_page < book->page_count
                       ? book->pages[book->current_page]
                       : nullptr;
    if (Is_Live_Sheet(shown) && shown != page)
    {
        // The busy mark passes to the page being shown, so it stays with the visible page.
        page->busy = shown->busy;
        shown->busy = 0;
        if (!book->loading && !Get_Spreadsheet_Options()->update_all_pages)
            shell.Update_Page_On_Leave(shown);
    }
    shell.Release_Interface_Focus(book);
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* other = book->pages[i];
        if (other == page || !Is_Live_Sheet(other))
            continue;
        shell.Show_Page_Grid(other, false);
        // Hidden pages are only marked; the work is done when one of them is next activated.
        other->refresh_due = 1;
    }
    shell.Show_Page_Grid(page, true);
    if (page->refresh_due)
    {
        // Goes back to the row that was at the top, through a local copy because Go_To_Row takes
        // an address.
        page->refresh_due = 0;
        int32_t top = page->first_displayed_row;
        Go_To_Row(page, &top, 1);
    }
    book->current_page = index;
    Set_Current_Sheet(page);
    // While a book is loading, the current sheet is set but neither the current book nor the
    // selected tab.
    if (!book->loading)
    {
        Set_Current_Book(book);
        shell.Show_Page_Selected(page);
    }
    return 1;
}

int Activate_Sheet_Page(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return 0;
    const int32_t index = Page_Position(sheet->book, sheet);
    return index < 0 ? 0 : Activate_Book_Page(sheet->book, index);
}

// Leaves out the last page, which keeps its state: of 3 pages, 0 and 1 are hidden. A single page
// is not touched.
void Hide_Book_Pages(Book* book)
{
    if (!Is_Live_Book(book))
        return;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    for (int32_t i = 0; i + 1 < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        shell.Show_Page_Grid(page, false);
        page->refresh_due = 1;
    }
}

// Lays out the tabs of the whole book; does nothing when strip_id is 0.
void Update_Sheet_Tab(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book) || sheet->book->strip_id == 0)
        return;
    Get_Spreadsheet_Shell().Layout_Book_Tabs(sheet->book);
}

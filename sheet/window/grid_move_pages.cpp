// Page tabs dragged within their strip, onto another Book window, or away from every window.

#include "sheet/commands/book_page_move.h"
#include "sheet/files/book/book_split.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/current_sheet_stack.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_structure.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_move_parts.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/task_window.h"
#include "toolkit/window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <vector>

namespace
{

// The Book a sub-window of the frame shows; null for other windows.
Book* Book_Of_Sub_Window(const QMdiSubWindow* window)
{
    toolkit::Window* shown = toolkit::FindWindowOfWidget(window);
    // A sub-window that has no toolkit window of its own is looked up again through the widget it
    // contains.
    if (!shown && window->widget())
        shown = toolkit::FindWindowOfWidget(window->widget());
    return Get_Window_Book(shown);
}

// The page whose tab has the id; -1 when none has.
int32_t Page_Of_Tab(const Book* book, int32_t tab_id)
{
    // A zero id stops the loop before its first page, so it can't match a page whose own tab_id is
    // zero.
    for (int32_t i = 0; tab_id != 0 && i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && book->pages[i]->tab_id == tab_id)
            return i;
    return -1;
}

// Automatic engine updates wait while the pages are rearranged.
class Updates_Held
{
public:
    Updates_Held() : m_old(Get_Spreadsheet_Options()->auto_update_enabled)
    {
        Get_Spreadsheet_Options()->auto_update_enabled = 0;
    }
    // Runs on each return from Page_Tab_Dragged, so the early exits put the option back too.
    ~Updates_Held() { Get_Spreadsheet_Options()->auto_update_enabled = m_old; }
    Updates_Held(const Updates_Held&) = delete;
    Updates_Held& operator=(const Updates_Held&) = delete;

private:
    int16_t m_old;
};

// A page dropped away from its strip goes to the Book under the point, or into a Book of its own.
void Drop_Page_Away(Sheet* page, int32_t x, int32_t y)
{
    Book* book = page->book;
    Book* target = Find_Book_At_Point(x, y);
    // A null target and the page's own Book both fall through to the split below.
    if (target && target != book)
    {
        Move_Page_To_Book(target, page, 1, target->page_count);
        return;
    }
    if (book->page_count < 2)
        return; // the page is its Book already
    // Compared after the split: if another sheet has become current it stays so and the saved
    // entry is discarded, otherwise the saved entry is popped.
    Sheet* before = Get_Current_Sheet();
    Push_Current_Sheet();
    Sheet* pages[] = {page};
    Split_Book(book, 1, pages, 1, 0);
    Sheet* now = Get_Current_Sheet();
    if (now && now != before)
        Discard_Saved_Current_Sheet();
    else
        Pop_Current_Sheet();
}

} // namespace

Book* Find_Book_At_Point(int32_t x, int32_t y)
{
    toolkit::TaskWindow* frame = Get_Spreadsheet_Frame();
    QMdiArea* area = frame ? frame->ClientArea() : nullptr;
    if (!area)
        return nullptr;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    bool any = false;
    for (QMdiSubWindow* window : windows)
        any = any || Book_Of_Sub_Window(window);
    if (!any)
        return nullptr;
    // The window rectangles below are in viewport coordinates, so the screen point has to be
    // converted before it is compared.
    const QPoint point = area->viewport()->mapFromGlobal(QPoint(x, y));
    // The stacking order runs from the back; the frontmost window is where the drag began.
    for (qsizetype i = windows.size() - 2; i >= 0; --i)
    {
        QMdiSubWindow* window = windows[i];
        if (window->isMinimized() || window->isHidden())
            continue;
        QWidget* content = window->widget();
        // A sub-window without a content widget is measured by its whole frame instead.
        const QRect client(content ? content->mapTo(area->viewport(), QPoint(0, 0))
                                   : window->geometry().topLeft(),
                           content ? content->size() : window->size());
        // Both edges are excluded, and QRect::right() is left + width - 1: with left 0 and width
        // 100, x counts from 1 to 98.
        const bool inside = point.x() > client.left() && point.x() < client.right() &&
                            point.y() > client.top() && point.y() < client.bottom();
        // A maximised window takes the point wherever it lies. The first hit ends the walk even
        // when it shows no Book, so the result is then null and a Book behind it is not found.
        if (window->isMaximized() || inside)
            return Book_Of_Sub_Window(window);
    }
    // A lone sub-window also ends here, because the walk then starts at -1 and does not run.
    return nullptr;
}

void Page_Tab_Dragged(Sheet* sheet, Q5S_Event_Record& event)
{
    event.refused = 1;
    Book* book = sheet->book;
    if (!Is_Live_Book(book))
        return;
    // Held for the rest of the call, so it covers the move, split, delete and reorder branches
    // alike.
    Updates_Held held;
    const int32_t source = Page_Of_Tab(book, event.source_tab);
    if (source < 0)
        return;
    Sheet* page = book->pages[source];
    if (event.destination_tab == PAGE_DROP_AWAY)
    {
        Drop_Page_Away(page, event.x, event.y);
        return;
    }
    if (event.destination_tab == PAGE_DROP_DELETE)
    {
        Delete_Sheet(page, 1);
        return;
    }
    int32_t destination = -1;
    if (event.destination_tab == PAGE_DROP_RIGHT_END)
    {
        // If the dragged page is last_tab itself, it goes one further: page 3 of six with last_tab
        // 3 gets destination 4.
        destination = book->last_tab;
        if (destination == source && source < book->page_count - 1)
            ++destination;
    }
    else if (event.destination_tab == PAGE_DROP_LEFT_END)
        destination = book->first_tab;
    else
        destination = Page_Of_Tab(book, event.destination_tab);
    // Also catches the -1 from a destination tab that belongs to no page of this Book.
    if (destination < 0 || destination >= book->page_count)
        return;
    // With first_tab 2, page 2 dropped at the left end goes to 1.
    if (destination == source && source > 0)
        --destination;
    // This check follows the adjustments above because they can change which index is hit. With
    // five pages the margins are page 4: source 4 and destination 4 are turned down, destination 3
    // passes.
    if (book->single_structure && book->margins_tab)
    {
        const int32_t margins = book->page_count - 1;
        if (source == margins)
        {
            Show_Sheet_Message("You cannot move the margins tab in a tabbed-table", MESSAGE_WARNING);
            return;
        }
        if (destination >= margins)
        {
            Show_Sheet_Message("You cannot move a page after the margins tab in a tabbed-table",
                               MESSAGE_WARNING);
            return;
        }
    }
    // Only page 0 can still be equal here, as the step above has shifted any other.
    if (destination == source)
        return;
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(book->page_count));
    for (int32_t i = 0; i < book->page_count; ++i)
        if (i != source)
            order.push_back(i);
    // The list holds old page indices in their new order. With four pages, source 0 and
    // destination 2, the others 1, 2, 3 become 1, 2, 0, 3. The list is one short of page_count, so
    // the highest destination inserts at its end.
    order.insert(order.begin() + destination, source);
    // After the reorder the dragged page stands at destination, so that index brings it to the
    // front.
    if (Reorder_Book_Pages(book, order.data()))
        Activate_Book_Page(book, destination);
}

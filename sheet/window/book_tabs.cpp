/*
 * Keeps a strip of page tabs and four navigation buttons above the grids of a Book with two or
 * more pages, and changes the page when one of these controls is pressed. A press is turned into a
 * target page, which becomes the current page; the tabs are laid out again if that page has no tab
 * or the run of shown pages has to change, and then the page is shown. The layout chooses a run of
 * pages around the current one and either reuses the tab controls or builds the strip anew.
 * Control ids kept in the Book and its pages, 0 meaning none, carry the state between layouts.
 */
#include "sheet/window/book_tabs.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_windows.h"
#include "sheet/window/window_sheet_grid.h"
#include "toolkit/document_window.h"
#include "toolkit/fonts.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int BUTTON_HEIGHT = 22;
constexpr int BUTTON_WIDTH = 20;
constexpr int BUTTON_LEFTS[4] = {0, 16, 32, 48};
constexpr int STRIP_LEFT = 66;
constexpr int STRIP_HEIGHT = 20;
constexpr int GRID_TOP = 24;
constexpr int TAB_UNIT = 8; // pixels per character of the container
constexpr int SCROLL_TAB_WIDTH = 16;
// 3/2 of the grid's cell padding of 4 pixels.
constexpr int Q = 6;

// Held by pointer and made on first use, because a QPixmap needs a running QGuiApplication and so
// cannot be built as a plain static object.
struct Tab_Resources
{
    std::unique_ptr<QFont> font;
    // Normal and pressed picture of each navigation button.
    std::unique_ptr<QPixmap> pictures[8];
};

Tab_Resources g_resources;

// An arrow (and a bar for first and last) pointing left or right, sunk when pressed.
QPixmap Draw_Button_Picture(int button, bool pressed)
{
    QPixmap picture(BUTTON_WIDTH, BUTTON_HEIGHT - 6);
    picture.fill(QColor(0xc0, 0xc0, 0xc0));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int shift = pressed ? 1 : 0;
    const bool left = button < 2;
    const int middle = BUTTON_WIDTH / 2 + shift;
    const int y = picture.height() / 2 + shift;
    QPolygon arrow;
    if (left)
        arrow << QPoint(middle - 3, y) << QPoint(middle + 3, y - 5) << QPoint(middle + 3, y + 5);
    else
        arrow << QPoint(middle + 3, y) << QPoint(middle - 3, y - 5) << QPoint(middle - 3, y + 5);
    painter.drawPolygon(arrow);
    if (button == 0)
        painter.drawRect(middle - 6, y - 5, 2, 11);
    if (button == 3)
        painter.drawRect(middle + 5, y - 5, 2, 11);
    return picture;
}

void Make_Resources()
{
    // Must have run before any tab is measured, since Text_Width uses the font without a test.
    // Even picture indices are normal and odd ones pressed: 5 is button 2, pressed.
    if (!g_resources.font)
        g_resources.font = std::make_unique<QFont>(toolkit::MakeFont("Microsoft Sans Serif", 8, 0));
    for (int i = 0; i < 8; ++i)
        if (!g_resources.pictures[i])
            g_resources.pictures[i] = std::make_unique<QPixmap>(Draw_Button_Picture(i / 2, i % 2 == 1));
}

int Text_Width(const char* text)
{
    return QFontMetrics(*g_resources.font).horizontalAdvance(QString::fromUtf8(text));
}

// The width in characters a page's tab needs.
int Tab_Characters(const Sheet* page, int c)
{
    // A name 60 pixels wide needs (12 + 60) / 8 = 9 characters, which is a tab of 72 pixels. The
    // remainder of the division is dropped.
    return page ? (2 * Q + Text_Width(page->page_name)) / c : 0;
}

int Widest_Tab(Book* book, int first, int last, int c)
{
    int h = 0;
    for (int i = first; i <= last; ++i)
        h = std::max(h, Tab_Characters(book->pages[i], c));
    return h;
}

void Move_Grid(Sheet* page, bool below_strip)
{
    toolkit::GridList* list = Sheet_Grid_List(page);
    if (!list)
        return;
    toolkit::GridRect rect = list->Rect();
    // The bottom edge stays where it is: a grid at top 0 with height 400 goes to top 24 with
    // height 376. A grid already on the wanted side of 20 is left untouched, so repeated layouts
    // do not shift it.
    const int bottom = rect.top + rect.height;
    if (below_strip && rect.top < 20)
        rect.top = GRID_TOP;
    else if (!below_strip && rect.top > 20)
        rect.top = 0;
    else
        return;
    rect.height = std::max(bottom - rect.top, 1);
    list->SetRect(rect);
}

void Delete_Control(toolkit::GridInterface* grid, int32_t* id)
{
    if (*id)
        grid->DeleteObject(*id);
    *id = 0;
}

void Remove_Strip(Book* book, toolkit::GridInterface* grid)
{
    // Only the container is deleted. The tabs were created inside it, so their ids are just
    // cleared, and this relies on the container taking them along.
    Delete_Control(grid, &book->strip_id);
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i])
            book->pages[i]->tab_id = 0;
    book->scroll_left_id = 0;
    book->scroll_right_id = 0;
}

// The window of tabs around the current page, and the tab width h, for a client width w.
void Choose_Tab_Window(Book* book, int w, int c, int* first_out, int* last_out, int* h_out)
{
    const int n = book->page_count;
    const int k = std::clamp(book->current_page, 0, n - 1);
    int h = Widest_Tab(book, 0, n - 1, c);
    // Pixels per tab, with Q for spacing. For w = 500 and h = 9 it is 8 * (6 + 72) / 8 = 78, so
    // fit is 446 / 78 = 5 tabs.
    const int per_tab = std::max(1, c * (Q + 8 * h) / 8);
    const int fit = (w - 54) / per_tab;
    const int room = w - 64;
    int first = 0;
    int last = n - 1;
    if (fit < n)
    {
        // With ten pages, page 4 current and a fit of 5, first is 2 and last is 7; that is one tab
        // too many, so last becomes 6. With a fit of 0 the current page alone is left.
        first = std::max(0, k - fit / 2);
        last = std::min(k + (fit + 1) / 2, n - 1);
        if (last - first + 1 > fit)
            last = first + fit - 1;
        last = std::max(last, first);
        h = Widest_Tab(book, first, last, c);
        if (fit < 3)
            h = std::min(h, room / (2 * c));
        // Widen one tab at a time, alternating sides, starting on the side with fewer pages shown.
        bool left_turn = k - first < last - k;
        bool left_open = true;
        bool right_open = true;
        while (left_open || right_open)
        {
            const bool go_left = left_turn ? left_open : !right_open;
            const int candidate = go_left ? first - 1 : last + 1;
            bool grown = false;
            if (candidate >= 0 && candidate < n)
            {
                const int wider = std::max(h, Tab_Characters(book->pages[candidate], c));
                const int tabs = last - first + 1;
                // The pages chosen may have shorter names than the widest of the Book, which
                // leaves space. In a room of 436 with h = 7, a sixth tab needs 62 * 6 = 372 and a
                // seventh 434, but an eighth 496, so the run stops at seven.
                if ((Q + c * wider) * (tabs + 1) < room)
                {
                    (go_left ? first : last) = candidate;
                    h = wider;
                    grown = true;
                }
            }
            // A side that was refused once stays closed. The width and the number of tabs only
            // grow, so its next page could not fit later either, and closing both sides ends the
            // loop.
            if (!grown)
                (go_left ? left_open : right_open) = false;
            left_turn = !go_left;
        }
    }
    // At least two tabs are shown. A single one gets its left neighbour, or the right one when it
    // is page 0; Layout_Book_Tabs comes here only with two or more pages, so there is a neighbour.
    if (last - first + 1 < 2)
    {
        if (k == first && k != 0)
            --first;
        else if (last < n - 1)
            ++last;
        else if (first > 0)
            --first;
    }
    // One or two tabs may each take half the room at most: 436 / 16 = 27 characters.
    if (last - first + 1 < 3)
        h = std::min(h, std::max(room / (2 * c), 1));
    *first_out = first;
    *last_out = last;
    *h_out = h;
}

const char* Tab_Text(const Sheet* page, int h)
{
    // The fixed text serves only while the control is created; Layout_Book_Tabs sets the full page
    // name right afterwards. The length compared with h is in bytes.
    return static_cast<int>(std::strlen(page->page_name)) > h ? "SheetXX" : page->page_name;
}

void Activate_Page(Book* book, int32_t page, int16_t busy)
{
    Sheet* sheet = book->pages[page];
    Show_Book_Page(book, page);
    if (!Is_Live_Sheet(sheet))
        return;
    sheet->busy = busy;
    Set_Current_Sheet(sheet);
    Update_Held_Rows(sheet);
    if (toolkit::GridInterface* grid = Book_Grid_Interface(book))
        for (int32_t i = 0; i < book->page_count; ++i)
            if (book->pages[i] && book->pages[i]->tab_id)
                grid->SetControlChecked(book->pages[i]->tab_id, i == page);
}

} // namespace

int Layout_Book_Tabs(Book* book)
{
    if (!Is_Live_Book(book))
        return 0;
    // A call that arrives while a layout is running returns here. Each return after the mark is
    // set has to clear it, or the Book would not be laid out again.
    if (book->tab_layout_busy)
        return 1;
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    if (!grid || !window)
        return 0;
    Make_Resources();
    if (window->SubWindow()->isMinimized())
        return 1;
    if (book->next_object_id > LAST_CONTROL_ID)
    {
        char name[PATH_SIZE];
        Get_Book_File_Name(book, name, sizeof name);
        char text[PATH_SIZE + 64];
        std::snprintf(text, sizeof text, "Control IDs are exhausted for book %s", name);
        Show_Sheet_Message(text, MESSAGE_ERROR);
        return 1;
    }
    book->tab_layout_busy = true;
    const int n = book->page_count;

    if (n < 2)
    {
        // The grids move back up only if there was a strip. Clearing the ids and the run below
        // makes a later second page start with new controls.
        if (book->strip_id)
        {
            Remove_Strip(book, grid);
            for (int32_t i = 0; i < n; ++i)
                Move_Grid(book->pages[i], false);
        }
        Delete_Control(grid, &book->first_button_id);
        Delete_Control(grid, &book->previous_button_id);
        Delete_Control(grid, &book->next_button_id);
        Delete_Control(grid, &book->last_button_id);
        book->tab_count = 0;
        book->first_tab = 0;
        book->last_tab = 0;
        book->tab_width = 0;
        Get_Window_Sheet_Grid().Update_Sheet_Tooltips(book->pages[0]);
        book->tab_layout_busy = false;
        return 1;
    }

    // The character unit of the strip is that of the container, 8 pixels, so that the fit of
    // the tabs below is reckoned in the pixels the tabs really take.
    const int c = TAB_UNIT;
    const int w = grid->ClientWidth();
    int first = 0;
    int last = 0;
    int h = 0;
    Choose_Tab_Window(book, w, c, &first, &last, &h);
    const int needed = last - first + 1;

    // The navigation buttons that are missing.
    int32_t* buttons[4] = {&book->first_button_id, &book->previous_button_id, &book->next_button_id,
                           &book->last_button_id};
    for (int b = 0; b < 4; ++b)
    {
        // Buttons already made are kept. If one cannot be created its id stays 0, so the next
        // layout tries again.
        if (*buttons[b])
            continue;
        const int32_t id = Take_Control_Id(book);
        if (!id || !grid->CreateControl(toolkit::GridControlKind::Button, id,
                                        {0, BUTTON_LEFTS[b], BUTTON_WIDTH, BUTTON_HEIGHT}, ""))
        {
            book->tab_layout_busy = false;
            return 1;
        }
        *buttons[b] = id;
        grid->SetControlPictures(id, *g_resources.pictures[2 * b], *g_resources.pictures[2 * b + 1]);
    }

    const bool left_needed = first > 0;
    const bool right_needed = last < n - 1;
    // The tabs can be reused only if there are enough of them, their width is unchanged and the
    // scroll tabs at both ends are the ones needed now. Otherwise the positions in the strip would
    // no longer fit, and it is rebuilt.
    const bool keep = book->strip_id && book->tab_count >= needed && book->tab_width == h &&
                      (book->scroll_left_id != 0) == left_needed &&
                      (book->scroll_right_id != 0) == right_needed;
    if (keep)
    {
        // Surplus tabs, counted in page order, go.
        int counted = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            Sheet* page = book->pages[i];
            if (!page || !page->tab_id)
                continue;
            if (++counted > needed)
            {
                grid->DeleteObject(page->tab_id);
                page->tab_id = 0;
            }
        }
        book->tab_count = needed;
        if (first != book->first_tab || last != book->last_tab)
        {
            // The tab controls stay in place; the pages of the new window take them in order.
            std::vector<int32_t> ids;
            for (int32_t i = 0; i < n; ++i)
                if (book->pages[i] && book->pages[i]->tab_id)
                    ids.push_back(book->pages[i]->tab_id);
            for (int32_t i = 0; i < n; ++i)
                if (book->pages[i])
                    book->pages[i]->tab_id = 0;
            // When the run moves from pages 2 to 6 to pages 3 to 7, page 3 takes the control that
            // was page 2's, and so on. The controls now stand for other pages, so their texts are
            // set again below.
            for (int i = first, j = 0; i <= last && j < static_cast<int>(ids.size()); ++i, ++j)
                book->pages[i]->tab_id = ids[static_cast<size_t>(j)];
        }
        for (int32_t i = first; i <= last; ++i)
            if (book->pages[i] && book->pages[i]->tab_id)
                grid->SetControlText(book->pages[i]->tab_id, book->pages[i]->page_name);
        for (int32_t i = 0; i < n; ++i)
            Move_Grid(book->pages[i], true);
    }
    else
    {
        Remove_Strip(book, grid);
        book->tab_width = h;
        book->tab_count = needed;
        const int32_t strip = Take_Control_Id(book);
        if (!strip || !grid->CreateControl(toolkit::GridControlKind::Container, strip,
                                           {0, STRIP_LEFT, std::max(w - STRIP_LEFT, 1), STRIP_HEIGHT}, ""))
        {
            book->tab_layout_busy = false;
            return 1;
        }
        book->strip_id = strip;
        int x = 0;
        bool complete = true;
        // Puts one tab at x and moves x on. After a left scroll tab of 16 pixels, page tabs with h
        // = 9 start at 16, 88 and 160. A failure clears complete, which stops the tabs that would
        // follow.
        auto add_tab = [&](int32_t* id_out, const char* text, int width)
        {
            const int32_t id = Take_Control_Id(book);
            if (!id || !grid->CreateControl(toolkit::GridControlKind::Tab, id, {0, x, width, STRIP_HEIGHT},
                                            text, strip))
            {
                complete = false;
                return;
            }
            *id_out = id;
            x += width;
        };
        if (left_needed)
            add_tab(&book->scroll_left_id, "<", SCROLL_TAB_WIDTH);
        for (int32_t i = 0; i < n && complete; ++i)
        {
            Sheet* page = book->pages[i];
            if (!page)
                continue;
            Move_Grid(page, true);
            if (i < first || i > last)
            {
                page->tab_id = 0;
                continue;
            }
            add_tab(&page->tab_id, Tab_Text(page, h), h * TAB_UNIT);
            if (complete)
                grid->SetControlText(page->tab_id, page->page_name);
        }
        if (right_needed && complete)
            add_tab(&book->scroll_right_id, ">", SCROLL_TAB_WIDTH);
        if (!complete)
        {
            book->tab_layout_busy = false;
            return 1;
        }
    }

    // Stored only now, because the reuse branch above compares the new run with the previous one.
    book->first_tab = first;
    book->last_tab = last;
    for (int32_t i = 0; i < n; ++i)
        if (book->pages[i] && book->pages[i]->tab_id)
            grid->SetControlChecked(book->pages[i]->tab_id, i == book->current_page);
    Get_Window_Sheet_Grid().Update_Sheet_Tooltips(book->pages[book->current_page]);
    book->tab_layout_busy = false;
    return 1;
}

int Select_Book_Tab(Book* book, int32_t control_id)
{
    if (!Is_Live_Book(book) || book->page_count < 2)
        return 0;
    const int32_t n = book->page_count;
    const int32_t current = std::clamp(book->current_page, 0, n - 1);
    Sheet* current_sheet = book->pages[current];
    // The busy value follows the selection: Activate_Page gives it to the target page. After a
    // navigation button or scroll tab the old page is set to 0 first; after a page tab it keeps
    // its own value.
    const int16_t busy = Is_Live_Sheet(current_sheet) ? current_sheet->busy : 0;
    auto has_tab = [&](int32_t page) { return book->pages[page] && book->pages[page]->tab_id != 0; };

    int32_t target = current;
    bool layout = false;
    bool page_tab = false;
    if (control_id == book->first_button_id)
    {
        target = 0;
        // With page 0 current the run starts at page 0, so a left scroll tab still present has to
        // go, even if page 0 already has a tab.
        layout = !has_tab(0) || book->scroll_left_id;
    }
    else if (control_id == book->previous_button_id)
    {
        target = std::max(current - 1, 0);
        layout = !has_tab(target) || (current <= 1 && book->scroll_left_id);
    }
    else if (control_id == book->next_button_id)
    {
        target = std::min(current + 1, n - 1);
        layout = !has_tab(target) || (target == n - 1 && book->scroll_right_id);
    }
    else if (control_id == book->last_button_id)
    {
        target = n - 1;
        layout = !has_tab(target) || book->scroll_right_id;
    }
    else if (control_id && control_id == book->scroll_left_id)
    {
        // With page 3 as the first one shown, the target is page 2. It becomes the current page
        // and the new run is chosen around it, so the strip can move by more than one tab.
        target = std::max(book->first_tab - 1, 0);
        layout = true;
    }
    else if (control_id && control_id == book->scroll_right_id)
    {
        target = std::min(book->last_tab + 1, n - 1);
        layout = true;
    }
    else
    {
        page_tab = true;
        target = n - 1;
        for (int32_t i = 0; i < n; ++i)
            if (book->pages[i] && book->pages[i]->tab_id == control_id)
                target = i;
    }
    if (!page_tab && Is_Live_Sheet(current_sheet))
        current_sheet->busy = 0;
    // Set before the layout, because Choose_Tab_Window builds the run around the current page and
    // the check mark follows it.
    book->current_page = target;
    if (layout)
        Layout_Book_Tabs(book);
    Activate_Page(book, target, busy);
    return 1;
}

void Free_Book_Tab_Resources()
{
    // Called while the application object still exists, this keeps the pixmaps from outliving it.
    // Make_Resources makes them again if another layout follows.
    g_resources.font.reset();
    for (auto& picture : g_resources.pictures)
        picture.reset();
}

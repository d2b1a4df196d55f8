/*
 * Creates the Qt windows of Books and the grid lists of their pages, brings pages to the front and
 * takes all of it down again. Create_Book_Sheet_Window makes the window and interface with a
 * Book's first page and a hidden list for each page; Activate_Interface then connects the list,
 * shows it and makes the page current. Grid and window events are translated into Q5S_Event_Record
 * values for Q5S_Event, and its answers are carried back to the grid. Books and Sheets hold plain
 * pointers to these objects and a handler may free a Book, so liveness is tested again after such
 * calls. A frame must be installed first.
 */
#include "sheet/window/sheet_windows.h"

#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/faults/grid_errors.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_tabs.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_cell_events.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_interaction.h"
#include "sheet/window/sheet_events.h"
#include "sheet/window/window_sheet_grid.h"
#include "toolkit/dialog.h"
#include "toolkit/document_window.h"
#include "toolkit/fonts.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace
{

constexpr int MIN_WINDOW_WIDTH = 150;
constexpr int MIN_WINDOW_HEIGHT = 80;
constexpr int STRIP_HEIGHT = 24;
// Compared with a squared distance, so no root is needed: corners less than 10 pixels apart count
// as close.
constexpr int CLOSE_CORNER_SQUARED = 100;
constexpr int CASCADE_MOVES = 4;

// The content of a Book window: the grid interface fills it, the page lists fill the interface
// below their top.
class Book_Content : public QWidget
{
public:
    // Told whether the width changed: the tab strip is laid out for the width it has.
    std::function<void(bool)> resized;

protected:
    // The callback is empty until Make_Book_Window sets it, so a resize during construction does
    // nothing more than the base class does.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized(event->oldSize().width() != event->size().width());
    }
};

QFont Sheet_Font(const Font_Option& option)
{
    return toolkit::MakeFont(option.family, option.size, option.style);
}

// The same measure as the sheet's font_height (Font_Text_Height), for fonts without options too.
int Font_Height(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

// Gives the interface the size of the window's content and stretches each list to the full width
// and down to the bottom edge, keeping its top. That top is 0 or leaves room for the tab strip.
// Without an interface or content it does nothing, which covers a Book whose window is half made
// or already gone.
void Fit_Lists(Book* book, bool width_changed = false)
{
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    if (!grid || !window || !window->Content())
        return;
    const QSize size = window->Content()->size();
    grid->Widget()->resize(size);
    for (toolkit::GridList* list : grid->Lists())
    {
        toolkit::GridRect rect = list->Rect();
        rect.left = 0;
        rect.width = size.width();
        // A window lower than the list's top would give a height of 0 or less; 1 is the least a
        // list gets.
        rect.height = std::max(size.height() - rect.top, 1);
        list->SetRect(rect);
    }
    // The new heights change how many rows fit on screen, so the rows held for each page are
    // brought up to date after the lists have their size.
    for (int32_t i = 0; i < book->page_count; ++i)
        Update_Held_Rows(book->pages[i]);
    if (width_changed && book->page_count > 1 && book->strip_id)
        Layout_Book_Tabs(book);
}

// The list's data pointer is checked against the live sheets before use, so callers get null for a
// missing list, a released one or a sheet that is gone.
Sheet* Sheet_Of_List(toolkit::GridList* list)
{
    auto* sheet = list ? static_cast<Sheet*>(list->Data()) : nullptr;
    return Is_Live_Sheet(sheet) ? sheet : nullptr;
}

int32_t Mouse_Window_Type(toolkit::GridMouseAction action)
{
    switch (action)
    {
    case toolkit::GridMouseAction::Down:
        return Q5S_WINDOW_MOUSE_DOWN;
    case toolkit::GridMouseAction::Up:
        return Q5S_WINDOW_MOUSE_UP;
    case toolkit::GridMouseAction::Move:
        break;
    }
    return Q5S_WINDOW_MOUSE_MOVE;
}

// The sheet row of a list row for a selection: the row shown there, -1 above the rows and the
// row count below them.
int32_t Selection_Row_Of_List_Row(toolkit::GridList* list, int row)
{
    Sheet* sheet = Sheet_Of_List(list);
    if (!sheet || row < 0)
        return -1;
    // In a list of 10 rows a drag released at row 12 gives the sheet's row count, which a handler
    // can tell from a real row handle. The sheet's count is used, not the list's, since the list
    // may show fewer rows.
    if (row >= list->RowCount())
        return sheet->row_count;
    // A list row without a sheet row behind it is treated like a place below the rows.
    const int32_t handle = Sheet_Row_Of_List_Row(sheet, row);
    return handle >= 0 ? handle : sheet->row_count;
}

// A heading, row-label or cell-range selection of the grid as the selection event: a column
// with its number (its place in the list), a row with its row handle, the cells of a drag with
// the row under the release point.
void Selection_Record(const toolkit::GridEvent& event, Q5S_Event_Record& record)
{
    record.type = Q5S_SELECTION;
    switch (event.type)
    {
    // The column number is already in the record: Handle_Grid_Event copies it before it calls
    // this.
    case toolkit::GridEventType::ColumnSelect:
        record.object_kind = Q5S_OBJECT_COLUMN;
        break;
    case toolkit::GridEventType::RowSelect:
        record.object_kind = Q5S_OBJECT_ROW;
        record.row = Selection_Row_Of_List_Row(event.list, event.row);
        break;
    default:
        record.object_kind = Q5S_OBJECT_LIST;
        record.object_id = event.list ? static_cast<int32_t>(event.list->Id()) : 0;
        record.row = Selection_Row_Of_List_Row(event.list, event.row);
        break;
    }
}

// The grid's events as the handler's records: the rows on screen follow a scroll first (the
// grid layer's own bookkeeping), then every event goes to Q5S_Event, whose refusal the grid
// honours.
void Handle_Grid_Event(Book* book, toolkit::GridEvent& event)
{
    // This runs in whichever phase the scroll arrives, ahead of the phase tests below, so the held
    // rows match the screen before the handler hears of the scroll.
    if (event.type == toolkit::GridEventType::Scroll)
    {
        if (Sheet* sheet = Sheet_Of_List(event.list))
            Update_Held_Rows(sheet);
    }
    Q5S_Event_Record record;
    record.object_id = static_cast<int32_t>(event.objectId);
    record.row = event.row;
    record.column = event.column;
    record.text = event.text;
    record.shift = event.shift ? 1 : 0;
    record.control = event.control ? 1 : 0;
    const bool before = event.phase == toolkit::GridPhase::Before;
    // The two phases of a focus move become two different events: the one before is
    // Q5S_CELL_FOCUS, which can be refused, and the one after is sent here as
    // Q5S_RESTORE_COLUMN_MARK without row or column.
    if (event.type == toolkit::GridEventType::CellFocus && !before)
    {
        // The focus move is complete: the deferred column mark follows it.
        Q5S_Event_Record completed;
        completed.type = Q5S_RESTORE_COLUMN_MARK;
        Q5S_Event(Is_Live_Book(book) ? Book_Grid_Interface(book) : nullptr, completed);
        return;
    }
    switch (event.type)
    {
    case toolkit::GridEventType::Key:
        record.type = Q5S_WINDOW_BEFORE;
        record.window_type = Q5S_WINDOW_CHARACTER;
        record.character = event.character;
        break;
    case toolkit::GridEventType::CellCharacter:
        record.type = Q5S_CELL_CHARACTER;
        record.object_kind = Q5S_OBJECT_CELL;
        record.character = event.character;
        break;
    case toolkit::GridEventType::CellDoubleClick:
        record.type = Q5S_CELL_DOUBLE_CLICK;
        record.object_kind = Q5S_OBJECT_CELL;
        break;
    case toolkit::GridEventType::ControlClick:
        // A press is one event, once the grid has taken it.
        if (before)
            return;
        record.type = Q5S_BUTTON_PRESSED;
        record.object_kind = Q5S_OBJECT_BUTTON;
        break;
    case toolkit::GridEventType::CellFocus:
        if (!before)
            return;
        record.type = Q5S_CELL_FOCUS;
        record.object_kind = Q5S_OBJECT_CELL;
        break;
    case toolkit::GridEventType::CellEdit:
        if (!before)
            return;
        record.type = Q5S_CELL_EDITED;
        record.object_kind = Q5S_OBJECT_CELL;
        break;
    case toolkit::GridEventType::HeadingClick:
        // A heading press is a mouse event of the window and, once released without a drag, a
        // column selection (below).
        return;
    case toolkit::GridEventType::ColumnResize:
        if (!before)
            return;
        record.type = Q5S_COLUMN_WIDTH;
        record.object_kind = Q5S_OBJECT_COLUMN;
        record.width = event.width;
        break;
    case toolkit::GridEventType::CellClick:
        // A cell press reaches the handler as the window's mouse event (below).
        return;
    case toolkit::GridEventType::Scroll:
        if (before)
            return;
        // The list's scroll bar: a control of the window.
        record.type = Q5S_WINDOW_BEFORE;
        record.window_type = Q5S_WINDOW_CONTROL;
        // The scroll bar goes by the list's id plus one, so the bar of list 7 is reported as
        // control 8. An event without a list gives 0.
        record.control_id = event.list ? static_cast<int32_t>(event.list->Id()) + 1 : 0;
        record.control_kind = 15;
        break;
    case toolkit::GridEventType::ColumnMove:
        record.type = Q5S_COLUMN_MOVED;
        record.object_kind = Q5S_OBJECT_COLUMN;
        record.destination = event.toColumn;
        break;
    case toolkit::GridEventType::RowMove:
        record.type = Q5S_ROW_MOVED;
        record.object_kind = Q5S_OBJECT_ROW;
        record.destination = event.toRow;
        record.after_last = event.afterLast ? 1 : 0;
        record.before_first = event.beforeFirst ? 1 : 0;
        record.delete_request = event.offList ? 1 : 0;
        break;
    case toolkit::GridEventType::TabDrag:
        record.type = Q5S_PAGE_TAB_DRAGGED;
        record.object_kind = Q5S_OBJECT_BUTTON;
        record.source_tab = static_cast<int32_t>(event.objectId);
        record.destination_tab = static_cast<int32_t>(event.dropId);
        record.x = event.x;
        record.y = event.y;
        break;
    case toolkit::GridEventType::HeadingDragOut:
        record.type = Q5S_COLUMN_DRAGGED_OUT;
        record.object_kind = Q5S_OBJECT_COLUMN;
        record.x = event.x;
        record.y = event.y;
        break;
    case toolkit::GridEventType::ColumnDelete:
        record.type = Q5S_COLUMN_DELETE;
        record.object_kind = Q5S_OBJECT_COLUMN;
        break;
    case toolkit::GridEventType::Mouse:
        // Mouse events are the case here that passes on both phases under two codes, so the
        // handler can act before the grid does and again afterwards.
        record.type = before ? Q5S_WINDOW_BEFORE : Q5S_WINDOW_AFTER;
        record.window_type = Mouse_Window_Type(event.mouse);
        record.button = event.button;
        record.x = event.x;
        record.y = event.y;
        break;
    case toolkit::GridEventType::ColumnSelect:
    case toolkit::GridEventType::RowSelect:
    case toolkit::GridEventType::CellsSelect:
        if (!before)
            return;
        Selection_Record(event, record);
        break;
    }
    // With a restriction or another row order, list row 3 may show sheet row 40; the handler needs
    // the 40. Without a live sheet the list's row stays in the record. Button presses have another
    // object kind and keep the list's row.
    if (record.object_kind == Q5S_OBJECT_CELL)
    {
        // Cell events name the sheet row the list row shows, and the column's position.
        if (Sheet* sheet = Sheet_Of_List(event.list))
            record.row = Sheet_Row_Of_List_Row(sheet, event.row);
    }
    // The handler may overwrite the record, so the type sent is kept for the comparison after the
    // call.
    const int32_t window_type = record.window_type;
    // The handler may close the Book. From here on only the record and the event are used, not the
    // Book.
    Q5S_Event(Is_Live_Book(book) ? Book_Grid_Interface(book) : nullptr, record);
    if (record.refused)
        event.refused = true;
    // The discard answer arrives in the type field itself: the handler replaces the event code
    // with 7.
    if (record.type == Q5S_DISCARD_DRAG)
        event.discard = true;
    // The handler answers a resize by writing another width into the record. If the user drags to
    // 120 and the record comes back with 100, the grid is told 100; an unchanged width needs no
    // answer.
    if (event.type == toolkit::GridEventType::ColumnResize && record.width != event.width)
        event.answeredWidth = record.width;
    // The character is always copied back, so the handler can replace what was typed before the
    // grid uses it.
    if (event.type == toolkit::GridEventType::CellCharacter)
        event.character = record.character;
    // A mouse event whose type the handler changed is one the grid does not act on.
    if (event.type == toolkit::GridEventType::Mouse && record.window_type != window_type)
        event.refused = true;
}

// The texts of the cells the list draws come from the handler's cell request (24): the upper
// triangle of a symmetric matrix stays empty, a view-only page shows the values of its file and
// a temporary-missing cell its marker.
void Ask_Handler_For_Cell_Texts(Sheet* sheet)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list)
        return;
    // The source is a callback that stays with the list and holds a plain Sheet pointer, so it
    // tests the sheet and its Book on each call. Release_Sheet_Grid also takes the source off the
    // list before the sheet goes.
    list->SetCellSource(
        [sheet](int row, int column)
        {
            std::string text;
            // The list asks for its own page, which need not be the Book's current page.
            if (!Is_Live_Sheet(sheet) || sheet->closing || !Is_Live_Book(sheet->book) || sheet->book->closing)
                return text;
            Q5S_Event_Record request;
            request.type = Q5S_CELL_REQUEST;
            request.object_kind = Q5S_OBJECT_CELL;
            request.row = Sheet_Row_Of_List_Row(sheet, row);
            request.column = column;
            if (request.row < 0)
                return text;
            // The request goes straight to the cell handler with its sheet. Through Q5S_Event it
            // would be answered for the Book's current page, which may be another one.
            Grid_Cell_Event(sheet, request);
            return request.text;
        });
}

// A toolkit event of the window, before and after the grid acts on it. The first may close the
// window and free the Book: then there is no after.
long Deliver_Window_Event(toolkit::Window* window, Book* book, Q5S_Event_Record& record)
{
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    record.type = Q5S_WINDOW_BEFORE;
    Q5S_Event(grid, record);
    // Each test covers one way the first call can end the event: refusal, a destroyed window, a
    // window cut loose from this Book, a freed Book, or one on its way out. The window is tested
    // before its data is read, and the Book before its closing flag.
    if (record.refused || !toolkit::IsValidWindow(window) || window->Data() != book || !Is_Live_Book(book) ||
        book->closing)
        return 0;
    record.type = Q5S_WINDOW_AFTER;
    // The interface is looked up again and not taken from the first call, since the handler may
    // have changed the Book in between.
    Q5S_Event(Book_Grid_Interface(book), record);
    if (record.window_type == Q5S_WINDOW_SIZE && toolkit::IsValidWindow(window) && window->Data() == book)
    {
        // The corner area is drawn anew at the window's new size.
        Q5S_Event_Record corner;
        corner.type = Q5S_CORNER_DRAW;
        Q5S_Event(Book_Grid_Interface(book), corner);
    }
    return 0;
}

// Turns toolkit events of a Book window into records for Q5S_Event. Focus, size, menu, control and
// timer events go through Deliver_Window_Event and so arrive twice; a close request arrives once,
// and destruction follows its own fixed order.
long Book_Window_Handler(toolkit::Window* window, const toolkit::Event& event)
{
    auto* book = static_cast<Book*>(window->Data());
    // Both directions must agree: the window names the Book and the Book names this window. While
    // Make_Book_Window is still setting up, or after the two were separated, this is false and the
    // Book is left alone.
    const bool ours = Is_Live_Book(book) && book->window == window;
    Q5S_Event_Record record;
    switch (event.type)
    {
    case toolkit::EventType::Close:
        if (!ours)
        {
            toolkit::DestroyWindow(window);
            return 0;
        }
        // Nothing is destroyed here for a Book's own window; the request is handed to the handler,
        // and the window stays unless something else destroys it.
        record.type = Q5S_CLOSE_REQUEST;
        Q5S_Event(Book_Grid_Interface(book), record);
        return 0;
    case toolkit::EventType::Destroy:
        Get_Sheet_Window_Shell().Remove_Window_From_List(window);
        if (ours)
        {
            // The order matters. The handler hears of the destruction while the interface still
            // exists, then the tools and the interface go, and the Book's pointers are cleared so
            // that nothing reaches a deleted object.
            record.type = Q5S_WINDOW_BEFORE;
            record.window_type = Q5S_WINDOW_DESTROY;
            Q5S_Event(Book_Grid_Interface(book), record);
            Forget_Book_Tools(book);
            delete static_cast<toolkit::GridInterface*>(book->grid_interface);
            book->grid_interface = nullptr;
            book->window = nullptr;
            book->native_window = nullptr;
            Clear_Book_Window_Fields(book);
            // The interface is gone: the Book goes with it.
            Q5S_Event_Record destroyed;
            destroyed.type = Q5S_INTERFACE_DESTROYED;
            // With the interface deleted, the handler can't find the Book through it, so the Book
            // is passed directly. The Book may be freed by this call and must not be used after
            // it.
            Q5S_Book_Event(book, destroyed);
        }
        // Any event that still reaches the window finds no Book.
        window->SetData(nullptr);
        return 0;
    case toolkit::EventType::Focus:
        if (!ours)
            return 0;
        record.window_type = Q5S_WINDOW_FOCUS;
        record.focus_gained = event.active ? 1 : 0;
        return Deliver_Window_Event(window, book, record);
    case toolkit::EventType::Size:
        if (!ours)
            return 0;
        record.window_type = Q5S_WINDOW_SIZE;
        record.width = event.width;
        record.height = event.height;
        return Deliver_Window_Event(window, book, record);
    case toolkit::EventType::Command:
        if (!ours)
            return 0;
        record.window_type = Q5S_WINDOW_MENU;
        record.menu_tag = event.tag;
        record.shift = event.shift ? 1 : 0;
        record.control = event.control ? 1 : 0;
        return Deliver_Window_Event(window, book, record);
    case toolkit::EventType::Control:
        if (!ours)
            return 0;
        record.window_type = Q5S_WINDOW_CONTROL;
        record.control_id = event.controlId;
        return Deliver_Window_Event(window, book, record);
    case toolkit::EventType::Timer:
        if (!ours)
            return 0;
        record.window_type = Q5S_WINDOW_TIMER;
        record.timer_id = event.timerId;
        return Deliver_Window_Event(window, book, record);
    default:
        return 0;
    }
}

// Takes a window made for the Book out again.
void Discard_Book_Window(Book* book)
{
    // The window is read before the Book's pointers are cleared, since it is found through the
    // Book and is still needed below.
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    delete static_cast<toolkit::GridInterface*>(book->grid_interface);
    book->grid_interface = nullptr;
    book->window = nullptr;
    book->native_window = nullptr;
    if (window)
    {
        // Cutting the link first keeps the Destroy case of Book_Window_Handler from treating the
        // Book as its own and ending it; only the window is to go, while the Book stays with the
        // model.
        window->SetData(nullptr);
        toolkit::DestroyWindow(window);
    }
    Clear_Book_Window_Fields(book);
}

// Makes the document window, its content widget and the grid interface for a Book that has none,
// and ties them to the Book. On false everything made here has been taken back by
// Discard_Book_Window. The page list is made later by Create_Book_Sheet_Window.
bool Make_Book_Window(Sheet* sheet, Book* book, toolkit::TaskWindow& frame)
{
    // A Book the model started because the target Book was full is the target, holds only this
    // page and is not being read into.
    book->start_flag = book == Get_Target_Book() && book->page_count == 1 && !book->loading;

    const QRect client = frame.ClientArea()->contentsRect();
    const Window_Rect stored = book->window_rect;
    int width = stored.right - stored.left;
    int height = stored.bottom - stored.top;
    // A stored rectangle this small counts as none: an empty one, or one 100 wide and 300 high,
    // gives a window of 150 by 80.
    if (width <= 100 || height <= 40)
    {
        width = MIN_WINDOW_WIDTH;
        height = MIN_WINDOW_HEIGHT;
    }
    else
    {
        // The upper bound is never below the lower one, which std::clamp requires, even when the
        // frame is smaller than the least window. A stored width of 110 becomes 150; one of 2000
        // in a frame 1200 wide becomes 1200.
        width = std::clamp(width, MIN_WINDOW_WIDTH, std::max(client.width(), MIN_WINDOW_WIDTH));
        height = std::clamp(height, MIN_WINDOW_HEIGHT, std::max(client.height(), MIN_WINDOW_HEIGHT));
    }

    auto* content = new Book_Content;
    auto* window = new toolkit::DocumentWindow(frame, sheet->title_text, content, Book_Window_Handler);
    window->SetData(book);
    // The Book does not name the window until two lines further on, so a size event caused here is
    // not taken as the Book's.
    window->SubWindow()->setGeometry(1, 1, width, height);
    book->window = window;
    book->native_window = content;

    const int32_t id = Take_Control_Id(book);
    auto* grid = new toolkit::GridInterface(
        id, content, [book](toolkit::GridEvent& event) { Handle_Grid_Event(book, event); });
    grid->SetData(book);
    // Only the low 24 bits of the colour are passed on.
    if (sheet->view_options)
        grid->SetBackground(sheet->view_options->colour_background & 0xffffffu);
    book->grid_interface = grid;
    content->resized = [book](bool width_changed) { Fit_Lists(book, width_changed); };
    // An id of 0 means the Book had none left to give. The check waits until the window and
    // interface are in place, so one call can take both back.
    if (!id)
    {
        Discard_Book_Window(book);
        return false;
    }
    return true;
}

// Puts the window where the sheet's rectangle says, shrunk and shifted to lie within the frame. In
// a client area 800 wide a stored left of 700 with a width of 300 becomes a left of 500.
void Place_Stored_Rect(Sheet* sheet, toolkit::DocumentWindow* window)
{
    QMdiArea* area = window->Frame()->ClientArea();
    const QRect client = area->contentsRect();
    const Window_Rect& stored = sheet->window_rect;
    int width = std::min(stored.right - stored.left, client.width());
    int height = std::min(stored.bottom - stored.top, client.height());
    // The inner max keeps the range valid for std::clamp when the window is as large as the client
    // area; the position is then 0.
    const int left = std::clamp<int>(stored.left, 0, std::max(client.width() - width, 0));
    const int top = std::clamp<int>(stored.top, 0, std::max(client.height() - height, 0));
    window->SubWindow()->setGeometry(left, top, width, height);
}

// Cascades a new Book window away from the corners of the other Book windows shown.
void Cascade_Window(Book* book, toolkit::DocumentWindow* window)
{
    // Corners are compared only with windows on screen; the new Book itself and Books without a
    // window are passed over.
    std::vector<QPoint> others;
    for (int n = 1; Book* other = Get_Open_Book(n); ++n)
    {
        toolkit::DocumentWindow* shown = other == book ? nullptr : Book_Document_Window(other);
        if (shown && shown->IsShown())
            others.push_back(shown->SubWindow()->pos());
    }
    const QPoint first = window->SubWindow()->pos();
    QPoint corner = first;
    const int step = Cascade_Step();
    // With a step of 29, another window at (1, 1) and the new one there too, the distance is 0, so
    // the corner moves to (30, 30). The squared distance is then 1682, not below 100, and the
    // search ends.
    for (int moves = 0;; ++moves)
    {
        const bool close = std::any_of(others.begin(), others.end(),
                                       [&](const QPoint& other)
                                       {
                                           const QPoint d = other - corner;
                                           return d.x() * d.x() + d.y() * d.y() < CLOSE_CORNER_SQUARED;
                                       });
        if (!close)
            break;
        // After four moves that all met a close corner the search gives up, which bounds the loop.
        // The offset then depends on the number of windows: with 7 others, 7 % 5 = 2 steps from
        // the first corner.
        if (moves == CASCADE_MOVES)
        {
            const int k = static_cast<int>(others.size() % 5);
            corner = first + QPoint(k * step, k * step);
            break;
        }
        corner += QPoint(step, step);
    }
    if (corner != first)
        window->SubWindow()->move(corner);
}

// Sheet and Book get the same rectangle, so either can supply the place later. Without a window
// both keep what they had.
void Store_Window_Rect(Sheet* sheet, Book* book)
{
    Window_Rect rect{};
    if (!Get_Book_Window_Rect(book, &rect))
        return;
    sheet->window_rect = rect;
    book->window_rect = rect;
}

// A page taken out of its Book before it is freed (a deleted page) no longer names the Book
// whose window holds its list: the list is found through the interface it was made in, while
// that interface still belongs to an open Book, so that it neither stays on screen nor draws
// from the freed sheet.
void Release_Page_List_Without_Book(Sheet* sheet, bool keep_grid)
{
    // The sheet's interface pointer may be stale, so it is only compared with the interfaces of
    // open Books; the matching Book's own pointer is the one used.
    toolkit::GridInterface* grid = nullptr;
    for (int n = 1; Book* book = Get_Open_Book(n); ++n)
        if (Book_Grid_Interface(book) && Book_Grid_Interface(book) == sheet->grid_interface)
            grid = Book_Grid_Interface(book);
    toolkit::GridList* list = grid ? grid->FindList(sheet->list_id) : nullptr;
    // The id found in the interface must lead to the very list the sheet names, otherwise it
    // belongs to something else and is left alone.
    if (!list || list != sheet->grid_list)
        return;
    // Links and sources go before the row count is set, so a redraw that follows has nothing left
    // to ask the sheet.
    list->SetData(nullptr);
    list->SetCellSource(nullptr);
    list->SetColourSource(nullptr);
    list->SetRowCount(0);
    if (!keep_grid)
    {
        grid->DeleteObject(sheet->list_id);
        sheet->grid_list_object = nullptr;
    }
}

// Moves the upper edge and keeps the lower one: a list at 0 with a height of 300, given a top of
// 24, gets a height of 276.
void Give_List_Top(toolkit::GridList* list, int top)
{
    toolkit::GridRect rect = list->Rect();
    const int bottom = rect.top + rect.height;
    rect.top = top;
    rect.height = std::max(bottom - top, 1);
    list->SetRect(rect);
}

// The grid's faults go to the spreadsheet's error report, and its lists start in the cell font
// of the options; taken back with the window layer.
void Hand_Over_Grid_Settings(bool installed)
{
    if (!installed)
    {
        toolkit::SetGridErrorHandler(nullptr);
        toolkit::SetGridDefaultFont({});
        return;
    }
    toolkit::SetGridErrorHandler([](long code, bool fatal)
                                 { return Report_Grid_Error(static_cast<int32_t>(code), fatal ? 1 : 0); });
    // The options are read without a null test, so they must exist by the time a frame is
    // installed.
    const Font_Option& cell = Get_Spreadsheet_Options()->cell_font;
    toolkit::SetGridDefaultFont({cell.family, cell.size, cell.style});
}

} // namespace

// A null frame undoes the installation: the model loses its window grid, and the grid's error
// handler and default font are reset. Release_Spreadsheet uses it that way.
void Install_Sheet_Windows(toolkit::TaskWindow* frame)
{
    Set_Spreadsheet_Frame(frame);
    Set_Sheet_Grid(frame ? &Get_Window_Sheet_Grid() : nullptr);
    Hand_Over_Grid_Settings(frame != nullptr);
}

int32_t Cascade_Step()
{
    // Worked out on the first call and kept. It asks the style of the application, so a
    // QApplication must exist by then. A title bar of 24 pixels gives 29, one of 5 gives the lower
    // limit of 15.
    static int32_t step = 0;
    if (step == 0)
    {
        const int title = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        step = std::clamp(title + 5, 15, 80);
    }
    return step;
}

bool Get_Book_Window_Rect(const Book* book, Window_Rect* rect)
{
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    if (!window || !rect)
        return false;
    // Right and bottom are built from position plus size because QRect::right() and bottom() are
    // one less. Left 10 and width 300 give right 310, so right minus left is again the width, as
    // Make_Book_Window and Place_Stored_Rect compute it.
    const QRect geometry = window->SubWindow()->geometry();
    rect->top = static_cast<int16_t>(geometry.top());
    rect->left = static_cast<int16_t>(geometry.left());
    rect->bottom = static_cast<int16_t>(geometry.top() + geometry.height());
    rect->right = static_cast<int16_t>(geometry.left() + geometry.width());
    return true;
}

// Gives a sheet its place on screen: the Book's window if there is none yet, then a hidden list
// within the Book's interface. It returns false with the sheet's window pointers null when a list
// can't be made. Activate_Interface later fills and shows the list.
bool Create_Book_Sheet_Window(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return false;
    Book* book = sheet->book;
    toolkit::TaskWindow* frame = Get_Spreadsheet_Frame();
    if (!frame)
        return false;
    const bool new_window = !Book_Document_Window(book);
    if (new_window && !Make_Book_Window(sheet, book, *frame))
        return false;
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    sheet->window = book->window;
    sheet->native_window = book->native_window;
    sheet->grid_interface = grid;
    sheet->grid_interface_object = grid;

    Spreadsheet_Limits& limits = Get_Spreadsheet_Limits();
    QFont cell_font;
    QFont head_font;
    if (sheet->view_options)
    {
        cell_font = Sheet_Font(sheet->view_options->cell_font);
        head_font = Sheet_Font(sheet->view_options->head_font);
    }
    // A limit of 91 is replaced by an eighth of the width of 90 letters W in the cell font; at 12
    // pixels a letter that is 1080 / 8 = 135. Any other limit is left alone, so a measured one
    // normally stays as the first sheet's font made it.
    if (limits.max_column_width == 91)
        limits.max_column_width = QFontMetrics(cell_font).horizontalAdvance(QString(90, QChar('W'))) / 8;

    const int32_t id = Take_Control_Id(book);
    // One more id stays reserved beside the list's.
    const int32_t reserved = id ? Take_Control_Id(book) : 0;
    // The first page needs no tab strip and starts at the top. Later pages leave 24 pixels free,
    // and Activate_Interface moves the first page's list down when the second arrives.
    const int top = new_window ? 0 : STRIP_HEIGHT;
    toolkit::GridList* list =
        id && reserved
            ? grid->CreateList(id, {top, 0, grid->ClientWidth(), std::max(grid->ClientHeight() - top, 1)})
            : nullptr;
    // A window made in this call goes again; one that already held pages stays, and only the
    // sheet's own pointers are taken back.
    if (!list)
    {
        if (new_window)
            Discard_Book_Window(book);
        sheet->window = nullptr;
        sheet->native_window = nullptr;
        sheet->grid_interface = nullptr;
        sheet->grid_interface_object = nullptr;
        return false;
    }
    list->View()->setFont(cell_font);
    list->View()->horizontalHeader()->setFont(head_font);
    // The row is the font's height plus 6 pixels: ascent 12, descent 3 and no leading give 21.
    list->SetRowHeight(Font_Height(cell_font) + 6);
    list->SetHeadingHeight(Font_Height(head_font) + 8);
    list->SetData(sheet);
    // The row-number column is the row labels: a click there selects the row.
    list->SetRowLabelColumn(true);
    // The list stays hidden until Show_Book_Page, so it does not cover the page in front while it
    // is being filled.
    list->Show(false);
    sheet->list_id = id;
    sheet->grid_list = list;
    sheet->grid_list_object = list;
    return true;
}

// Makes a sheet with its window and row index for a reader that knows the number of rows. The
// caller gets null after any failure, with the error already shown and the unfinished sheet taken
// back.
Sheet* Create_Sheet_For_Reader(int32_t rows)
{
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Cannot allocate spreadsheet data structure.");
        return nullptr;
    }
    // Create_Row_Index is handed nothing but the sheet, so the row count has to be in it
    // beforehand.
    sheet->row_count = rows;
    if (!Create_Row_Index(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Cannot allocate row attribute structure.");
        Book* book = sheet->book;
        // A Book made for this sheet alone is closed with its window; a Book with other pages
        // loses only this sheet.
        const bool only_page = Is_Live_Book(book) && book->page_count == 1;
        if (only_page)
        {
            // The window is fetched first because the Book can't be asked for it once it has been
            // closed.
            toolkit::DocumentWindow* window = Book_Document_Window(book);
            Close_Book(book, 0);
            if (window)
                toolkit::DestroyWindow(window);
        }
        else
            Deallocate_Sheet(sheet, 0, 0);
        return nullptr;
    }
    sheet->missing_value = DEFAULT_MISSING_VALUE;
    return sheet;
}

// Makes one page current by showing its list and hiding those of the others. An index out of range
// or a dead Book changes nothing, and pages without a list are skipped.
void Show_Book_Page(Book* book, int32_t page)
{
    if (!Is_Live_Book(book) || page < 0 || page >= book->page_count)
        return;
    book->current_page = page;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* sheet = book->pages[i];
        if (toolkit::GridList* list = Sheet_Grid_List(sheet))
            list->Show(i == page);
    }
}

// Brings a sheet's page to the front. A sheet already open is only reconnected and shown; a new
// one also has its window placed, its focus cell brought into range, its lists fitted and its
// registration done by Allocate_Sheet. The shared second half then handles title, marks, tabs,
// tooltips and waiting requests, so callers can use it for both cases. A null sheet or a
// windowless build is passed over silently.
void Activate_Interface(Sheet* sheet)
{
    if (Is_Windowless_Build() || !sheet)
        return;
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet pointer in Activate_Interface.");
        return;
    }
    Book* book = sheet->book;
    if (!sheet->window || !Is_Live_Book(book) || !Book_Document_Window(book))
        return;
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    // The sheet is marked busy during the whole activation; each way out from here puts the
    // earlier value back, so a caller that had already set it keeps it.
    const int16_t busy = sheet->busy;
    sheet->busy = 1;
    Set_Displayed_Row_Range(sheet);
    Set_Current_Book(book);
    sheet->window = book->window;
    sheet->native_window = book->native_window;

    // A freeze that came with the sheet (from its file) waits until the grid is live.
    int32_t pending_freeze = 0;
    // Read before Allocate_Sheet, which runs only in the branch for a sheet not yet open.
    const bool registered = Is_Open_Sheet(sheet) != 0;
    if (registered)
    {
        if (!list)
        {
            Show_Internal_Error(
                "Internal Spreadsheet Error: Attempting to add columns to uninitialized list.");
            sheet->busy = busy;
            return;
        }
        Connect_Sheet_List(sheet);
        Ask_Handler_For_Cell_Texts(sheet);
        book->current_page = sheet->page_index;
    }
    else
    {
        // A focus cell from a file may lie outside the sheet: row 50 of 20 rows becomes 19, and a
        // sheet without rows gets 0. The column may go up to the column count, as 0 is a valid
        // place too.
        sheet->focus_row = std::clamp(sheet->focus_row, 0, std::max(sheet->row_count - 1, 0));
        sheet->focus_column = std::clamp(sheet->focus_column, 0, std::max(sheet->column_count, 0));
        // Only the first page places the window. Later pages join it where the user has it.
        if (!book->interface_made)
        {
            const Window_Rect& stored = sheet->window_rect;
            if (stored.right - stored.left > 0 && stored.bottom - stored.top > 0)
                Place_Stored_Rect(sheet, window);
            else
                Cascade_Window(book, window);
            // Stored after the placing, so that sheet and Book hold the rectangle the window
            // really got.
            Store_Window_Rect(sheet, book);
            book->interface_made = true;
            book->current_page = sheet->page_index;
        }
        else if (book->page_count == 2)
        {
            // Room for the tab strip above the first page's grid.
            toolkit::GridList* first = Sheet_Grid_List(book->pages[0]);
            // A list that already leaves room, with its top at 24, is not moved again.
            if (first && first->Rect().top < 20)
                Give_List_Top(first, STRIP_HEIGHT);
        }
        Connect_Sheet_List(sheet);
        Ask_Handler_For_Cell_Texts(sheet);
        if (list)
        {
            // The list was created hidden, so it is shown before it is given the focus.
            Show_Book_Page(book, sheet->page_index);
            list->TakeFocus();
        }
        Fit_Lists(book);
        if (Allocate_Sheet(sheet))
            sheet->interface_active = 1;
        // The freeze is taken out of the sheet here and applied by Freeze_Columns further down, so
        // that call starts from an unfrozen sheet and does the whole work on the list.
        pending_freeze = sheet->frozen ? sheet->frozen_count : 0;
        sheet->frozen = 0;
        sheet->frozen_count = 0;
        Clear_Undo(sheet, 0);
    }
    if (window->SubWindow()->isMinimized() && book->page_count > 1 && !book->loading)
        window->SubWindow()->showNormal();

    Update_Sheet_Title(sheet);
    window->Activate();
    Set_Multi_Column_Mode(sheet);
    Clear_Current_Marks(sheet);
    if (pending_freeze > 0)
    {
        Freeze_Columns(sheet, 1, pending_freeze, 0);
        // Cleared a second time, so that the freeze restored from the sheet does not remain as a
        // step the user could undo.
        Clear_Undo(sheet, 0);
    }
    // For a sheet that was already open this is where its list comes to the front; for a new one
    // it confirms the page after the window's activation.
    Show_Book_Page(book, sheet->page_index);

    // Runs once in a Book's life: the number for a new Book is drawn and the window entered in the
    // list of windows only at its first showing.
    if (!book->shown)
    {
        book->shown = true;
        if (book->start_flag)
            std::snprintf(book->title, sizeof book->title, "Book;%li",
                          static_cast<long>(Next_New_Book_Number()));
        char name[PATH_SIZE];
        Get_Book_File_Name(book, name, sizeof name);
        Get_Sheet_Window_Shell().Add_Window_To_List(window, name);
    }

    Make_Unique_Sheet_Name(book, sheet);
    Set_Current_Book(book);
    // One page needs no tabs, and while a Book is loading the strip is not laid out for each page
    // that arrives.
    if (book->page_count > 1 && !book->loading)
        Layout_Book_Tabs(book);

    if (book->start_flag)
    {
        // Cleared before the message is shown, so an activation that happens meanwhile does not
        // give the warning a second time.
        book->start_flag = false;
        char text[200];
        std::snprintf(
            text, sizeof text,
            "The maximum number of pages (%li) has been reached in this book\nStarting a new book to add "
            "subsequent pages to.",
            static_cast<long>(Get_Spreadsheet_Limits().max_pages));
        Show_Sheet_Message(text, MESSAGE_WARNING);
    }

    if (!sheet->grid_not_ready)
    {
        Show_Focus_Cell(sheet);
        Get_Spreadsheet_Shell().Update_Sheet_Status_Text(sheet, 0);
        sheet->busy = busy;
        Set_Current_Sheet(sheet);
        // An empty set of tools marks an interface whose creation has not been announced yet; once
        // tools exist, later activations skip the event.
        if (Book_Tools(book).empty())
        {
            // The interface is live: its creation makes the window's tooltips.
            Q5S_Event_Record created;
            created.type = Q5S_INTERFACE_CREATED;
            Q5S_Event(Book_Grid_Interface(book), created);
        }
        ::Update_Sheet_Tooltips(sheet);
        Draw_Corner_Buttons(sheet);
        if (!book->loading && sheet->view_options && sheet->view_options->display_extra_column_text)
            Set_Heading_Lines(sheet, 1);
        if (sheet->page_move_pending)
        {
            // The request is taken back before it is carried out, so an activation caused by the
            // move does not start it again.
            sheet->page_move_pending = 0;
            Move_Sheet_Page(sheet, sheet->page_move_index);
        }
        // Hidden columns are given width 0 at the end, after the steps above that work on the
        // list. The list is looked up again because those steps include a page move.
        if (toolkit::GridList* shown = Sheet_Grid_List(sheet))
            for (Column* column = sheet->first_column; column; column = column->next)
                if (column->hidden)
                    shown->SetColumnWidth(column->property_id, 0);
    }
    else
        sheet->busy = busy;
}

// Parts a sheet from its list before the sheet is freed or closed. With keep_grid the list object
// stays, empty, for another owner; otherwise it is deleted. In both cases the sheet forgets its
// grid rows.
void Release_Sheet_Grid(Sheet* sheet, bool keep_grid)
{
    if (!sheet)
        return;
    // Without a Book the list can't be found the usual way, so this helper searches for it through
    // the interface.
    if (!sheet->book)
        Release_Page_List_Without_Book(sheet, keep_grid);
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
    {
        // A kept list shows nothing of the closed sheet until its next owner connects it.
        list->SetData(nullptr);
        list->SetCellSource(nullptr);
        list->SetColourSource(nullptr);
        list->SetRowCount(0);
    }
    Book* book = sheet->book;
    if (Is_Live_Book(book) && book->closing)
    {
        // The model closed the Book: its window goes once the close is over, and the Book with it.
        QPointer<toolkit::DocumentWindow> window = Book_Document_Window(book);
        // A zero timer runs once control is back in the event loop, when the closing code no
        // longer uses the window. The window may be destroyed before that by other means, so the
        // callback relies on the QPointer and the validity test, not on the captured address
        // alone.
        if (window)
            QTimer::singleShot(0, window,
                               [window]
                               {
                                   if (window && toolkit::IsValidWindow(window.data()))
                                       toolkit::DestroyWindow(window.data());
                               });
    }
    if (!keep_grid)
    {
        if (toolkit::GridInterface* grid = Book_Grid_Interface(sheet->book))
            grid->DeleteObject(sheet->list_id);
        // The columns point to objects of the deleted list, so these pointers are cleared along
        // with it.
        for (Column* column = sheet->first_column; column; column = column->next)
            column->grid_column = nullptr;
        sheet->grid_list_object = nullptr;
    }
    sheet->grid_rows = nullptr;
    sheet->grid_row_count = 0;
    Forget_Sheet_Grid_State(sheet);
}

// Closes every Book and gives back what the window layer holds. The first open Book is taken each
// time, since closing it moves the next one up; the loop depends on Close_Book removing the Book
// from the open ones.
void Release_Spreadsheet()
{
    for (Book* book = Get_Open_Book(1); book; book = Get_Open_Book(1))
    {
        // Fetched before the close, as the Book must not be used afterwards. If Release_Sheet_Grid
        // has queued a destruction of the same window, its callback tests the window first and
        // then does nothing.
        toolkit::DocumentWindow* window = Book_Document_Window(book);
        Close_Book(book, 0);
        if (window)
            toolkit::DestroyWindow(window);
    }
    // Cut columns outlive their Books until the spreadsheet ends.
    Clear_Column_Buffer();
    Free_Book_Tab_Resources();
    // Comes last, because closing the Books above still works through the installed frame and
    // grid.
    Install_Sheet_Windows(nullptr);
}

// Returns the size in bytes, 0 for an empty file, and -1 for a null or empty path, a file that
// can't be opened for reading, or anything but a regular file.
int64_t Get_File_Size(const char* path)
{
    if (!path || !path[0])
        return -1;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    struct stat status;
    // A folder opens for reading here but holds no bytes of a file.
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    const int64_t size = regular ? static_cast<int64_t>(status.st_size) : -1;
    std::fclose(file);
    return size;
}

// The pointer is cast to a widget without a check, so it must be one, as the native_window of a
// Sheet or Book is. The text is read as UTF-8 and measured in the widget's own font; nothing to
// measure gives 0.
int32_t Get_Text_Width(void* native_window, const char* text)
{
    const auto* widget = static_cast<const QWidget*>(native_window);
    if (!widget || !text || !text[0])
        return 0;
    return QFontMetrics(widget->font()).horizontalAdvance(QString::fromUtf8(text));
}

// Climbs from the widget with the focus to its parents until one belongs to a task window,
// document window or dialog. Toolkit windows of other kinds are passed over, and null means that
// no widget has the focus or none of its parents qualifies.
toolkit::Window* Get_Top_Window()
{
    for (const QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
    {
        toolkit::Window* window = toolkit::FindWindowOfWidget(widget);
        if (dynamic_cast<toolkit::TaskWindow*>(window) || dynamic_cast<toolkit::DocumentWindow*>(window) ||
            dynamic_cast<toolkit::Dialog*>(window))
            return window;
    }
    return nullptr;
}

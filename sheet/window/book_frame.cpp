/*
 * Looks after what surrounds the page grids of a Book window: tooltips, the two corner buttons,
 * the hit tests from points to columns, rows and pages, and the closing of the window. The tool
 * rectangles sit in one map keyed by Book, and an event filter on the content widget and its
 * descendants searches them when Qt asks for a tooltip. Create_Sheet_Tooltips has to make that
 * filter before Update_Sheet_Tooltips can rebuild the rectangles. Drawing, tools and hit tests
 * share the row-number width cached in the Book, which is measured on first need.
 */
#include "sheet/window/book_frame.h"

#include "sheet/files/engine_update/update_size_checks.h"
#include "sheet/model/marks/saved_calculations.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/focus_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <map>

namespace
{

constexpr int TIP_SHOWN_MS = 15000;
constexpr int BAND_HEIGHT = 16;
constexpr int BAND_WIDTH = 20;
constexpr int NAVIGATION_HEIGHT = 17;
constexpr const char* NAVIGATION_TEXTS[] = {"Goto First Sheet", "Goto Previous Sheet", "Goto Next Sheet",
                                            "Goto Last Sheet"};
// Left and right edge of each navigation tool, in the order of NAVIGATION_TEXTS. Build_Tools takes
// the difference as the width, so the tools are 20, 15, 15 and 15 pixels wide with one pixel
// between them.
constexpr int NAVIGATION_X[][2] = {{0, 20}, {21, 36}, {37, 52}, {53, 68}};

// Answers the tooltip requests of a Book window's widgets from its tools.
class Tool_Filter : public QObject
{
public:
    Tool_Filter(const Book* book, QWidget* content) : QObject(content), m_book(book), m_content(content) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Book* m_book;
    QPointer<QWidget> m_content;
};

struct Book_Tool_State
{
    // Turns null when the content widget deletes its child, the filter; this is how Tools_Of tells
    // that an entry is out of date.
    QPointer<Tool_Filter> filter;
    std::vector<Book_Tool> tools;
    int32_t row_tip_count = 0;
    int32_t heading_tip_count = 0;
    int32_t page_tip_count = 0;
};

std::map<const Book*, Book_Tool_State>& Tool_States()
{
    static std::map<const Book*, Book_Tool_State> states;
    return states;
}

// Gives null both for a Book without an entry and for one whose filter is gone;
// Create_Sheet_Tooltips then fills the old entry anew.
Book_Tool_State* Tools_Of(const Book* book)
{
    auto found = Tool_States().find(book);
    return found == Tool_States().end() || !found->second.filter ? nullptr : &found->second;
}

bool Tool_Filter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !m_content)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    Book_Tool_State* state = Tools_Of(m_book);
    if (!widget || !state)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    // The tools are kept in coordinates of the content widget, but the request carries those of
    // the watched widget, so the point is mapped up here and the rectangle mapped back for
    // showText.
    const QPoint point = widget->mapTo(m_content.data(), help->pos());
    for (const Book_Tool& tool : state->tools)
    {
        const QRect area(tool.left, tool.top, tool.width, tool.height);
        if (!area.contains(point))
            continue;
        // The first tool that contains the point decides. One without text ends the search, so no
        // later tool answers, and a tip still on show is hidden.
        if (tool.text.empty())
            break;
        QToolTip::showText(help->globalPos(), QString::fromStdString(tool.text), widget,
                           QRect(widget->mapFrom(m_content.data(), area.topLeft()), area.size()),
                           TIP_SHOWN_MS);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

int Metric_Vertical_Scroll()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int Metric_Horizontal_Scroll()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QWidget* Content_Of(const Book* book)
{
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    return window ? window->Content() : nullptr;
}

bool Is_Closing_Sheet(const Sheet* sheet)
{
    return !Is_Live_Sheet(sheet) || sheet->closing || sheet->released;
}

// Top of the grid area and the heading height of the current page.
void Grid_Top(const Sheet* sheet, int* top, int* heading)
{
    *top = 0;
    *heading = 0;
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
    {
        *top = list->Rect().top;
        *heading = list->HeadingHeight();
    }
}

void Put_Tool(std::vector<Book_Tool>& tools, int32_t id, int left, int top, int width, int height,
              const std::string& text = {})
{
    tools.push_back({id, left, top, std::max(width, 0), std::max(height, 0), text});
}

int Band_Count(int room, int band)
{
    if (room <= 0)
        return 0;
    // With bands of 20 pixels, a room of 105 leaves 5 over and gives 5 bands, while 106 leaves 6
    // over and gives 6. That last band keeps its full size and may reach past the room.
    return room / band + (room % band > 5 ? 1 : 0);
}

// The tools of the present situation, and the counts of the bands.
void Build_Tools(Sheet* sheet, Book_Tool_State& state)
{
    Book* book = sheet->book;
    QWidget* content = Content_Of(book);
    std::vector<Book_Tool> tools;
    if (!content)
    {
        state.tools.clear();
        return;
    }
    Measure_Row_Number_Width(sheet);
    const int rnw = std::max(book->row_number_width, 0);
    const int width = content->width();
    const int height = content->height();
    const int m15 = Metric_Vertical_Scroll();
    const int m16 = Metric_Horizontal_Scroll();
    int top = 0;
    int heading = 0;
    Grid_Top(sheet, &top, &heading);
    const int c = Corner_Button_Width(rnw);

    Put_Tool(tools, TOOL_HEADING_CORNER, 0, top, rnw, heading);
    Put_Tool(tools, TOOL_RESTRICTED_BUTTON, width - m15 - 2, top, m15 + 2, m16 + 5,
             "Toggle display of restricted rows or scroll to top if no restriction");
    Put_Tool(tools, TOOL_HELP_BUTTON, 0, height - m16 - 2, c, m16 + 2, "Help on spreadsheet");
    Put_Tool(tools, TOOL_AUTO_UPDATE_BUTTON, c + 1, height - m16 - 2, c + 1, m16 + 2,
             "Auto Update QuarNel status");

    state.row_tip_count = 0;
    // Row band ids start at 4 and heading band ids at 1024, which leaves numbers for 1020 row
    // bands, or 16320 pixels of height.
    if (sheet->has_cell_notes)
    {
        const int first = top + heading + 1;
        const int room = height - m16 - first;
        state.row_tip_count = Band_Count(room, BAND_HEIGHT);
        for (int32_t i = 0; i < state.row_tip_count; ++i)
            Put_Tool(tools, TOOL_FIRST_ROW_BAND + i, rnw + 1, first + BAND_HEIGHT * i,
                     width - m15 - 2 - rnw - 1, BAND_HEIGHT);
    }
    // For a width of 800, a row-number width of 50 and a scroll bar of 16, the room is 731: 36
    // full bands and 11 pixels over, so 37 bands.
    state.heading_tip_count = Band_Count(width - rnw - m15 - 3, BAND_WIDTH);
    for (int32_t i = 0; i < state.heading_tip_count; ++i)
        Put_Tool(tools, TOOL_FIRST_HEADING_BAND + i, rnw + 1 + BAND_WIDTH * i, top, BAND_WIDTH, heading);

    state.page_tip_count = 0;
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    if (book->page_count > 1 && grid)
    {
        // The order must match NAVIGATION_TEXTS, NAVIGATION_X and the ids from 4096 on, because k
        // indexes all of them. A button that has no id or is not in the grid gets no tool.
        const int32_t buttons[] = {book->first_button_id, book->previous_button_id, book->next_button_id,
                                   book->last_button_id};
        for (int k = 0; k < 4; ++k)
            if (buttons[k] && grid->HasObject(buttons[k]))
                Put_Tool(tools, TOOL_FIRST_PAGE_BUTTON + k, NAVIGATION_X[k][0], 0,
                         NAVIGATION_X[k][1] - NAVIGATION_X[k][0], NAVIGATION_HEIGHT, NAVIGATION_TEXTS[k]);
        const toolkit::GridRect strip =
            book->strip_id ? grid->ObjectRect(book->strip_id) : toolkit::GridRect{};
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            const Sheet* page = book->pages[i];
            if (!Is_Live_Sheet(page) || !page->tab_id || !grid->HasObject(page->tab_id))
                continue;
            const toolkit::GridRect tab = grid->ObjectRect(page->tab_id);
            // A tab's rectangle is relative to the strip, so the strip's corner is added. The id
            // counts the tabs placed and not the pages: when page 2 is the first with a tab, its
            // tool is still 4100.
            Put_Tool(tools, TOOL_FIRST_PAGE_TAB + state.page_tip_count, strip.left + tab.left,
                     strip.top + tab.top, tab.width, tab.height);
            ++state.page_tip_count;
        }
    }
    state.tools = std::move(tools);
}

void Watch_Widgets(QWidget* content, Tool_Filter* filter)
{
    content->installEventFilter(filter);
    for (QWidget* child : content->findChildren<QWidget*>())
    {
        child->removeEventFilter(filter);
        child->installEventFilter(filter);
    }
}

// The corner buttons of a Book window: a help button and the automatic-update check box.
struct Corner_Buttons
{
    QToolButton* help;
    QCheckBox* update;
};

Corner_Buttons Find_Or_Make_Corner_Buttons(QWidget* content)
{
    auto* help = content->findChild<QToolButton*>("corner_help", Qt::FindDirectChildrenOnly);
    auto* update = content->findChild<QCheckBox*>("corner_auto_update", Qt::FindDirectChildrenOnly);
    if (!help)
    {
        help = new QToolButton(content);
        help->setObjectName("corner_help");
        help->setText("?");
        help->setAutoRaise(true);
        // Presses on the corner buttons are the mouse handling's, which takes them.
        help->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (!update)
    {
        update = new QCheckBox(content);
        update->setObjectName("corner_auto_update");
        update->setAttribute(Qt::WA_TransparentForMouseEvents);
        update->setFocusPolicy(Qt::NoFocus);
    }
    return {help, update};
}

} // namespace

namespace
{

// The room the corner buttons take at the left of the page's horizontal scroll bar. The bar is
// always shown, so that its band at the bottom is never a row, and it starts right of the
// buttons, so that they cover neither a row nor its arrow.
void Keep_Corner_Room(Sheet* sheet, int width)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    auto* view = list ? qobject_cast<QAbstractScrollArea*>(list->View()) : nullptr;
    if (!view)
        return;
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* room = nullptr;
    // The spacer is looked up by name first, because adding another one at each call would push
    // the scroll bar further to the right every time.
    for (QWidget* widget : view->scrollBarWidgets(Qt::AlignLeft))
        if (widget->objectName() == "corner_room")
            room = widget;
    if (!room)
    {
        room = new QWidget;
        room->setObjectName("corner_room");
        view->addScrollBarWidget(room, Qt::AlignLeft);
    }
    room->setFixedWidth(std::max(width, 0));
}

} // namespace

int32_t Corner_Button_Width(int32_t row_number_width)
{
    // A row-number width of 50 gives 25. From 80 on the result stays 40, so that the pair fits the
    // 80 pixels Corner_Button_At accepts.
    return std::min<int32_t>(40, row_number_width / 2);
}

void Measure_Row_Number_Width(Sheet* sheet)
{
    // A width above 0 is kept, so a changed column is measured again only after the field was set
    // back to 0. If the measuring fails, the field stays as it is and the next call tries again.
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book) || sheet->book->row_number_width > 0)
        return;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    const Column* first = sheet->first_column;
    if (!list || !first)
        return;
    if (const toolkit::GridColumnDef* column = list->Column(first->property_id))
        sheet->book->row_number_width = column->width;
}

void Draw_Corner_Buttons(Sheet* sheet)
{
    if (Is_Closing_Sheet(sheet) || !Book_Grid_Interface(sheet->book))
        return;
    QWidget* content = Content_Of(sheet->book);
    if (!content)
        return;
    Measure_Row_Number_Width(sheet);
    const int c = Corner_Button_Width(sheet->book->row_number_width);
    const int m16 = Metric_Horizontal_Scroll();
    const int bottom = content->height();
    Corner_Buttons buttons = Find_Or_Make_Corner_Buttons(content);
    buttons.help->setGeometry(2, bottom - m16, c, m16);
    buttons.update->setGeometry(c + 2, bottom - m16 + 1, c + 1, std::max(m16 - 2, 1));
    // With c = 25 the help button covers x 2 to 26 and the check box 27 to 52, so the room kept
    // free is 2 * 25 + 3 = 53 pixels. Changing either geometry above means changing this sum.
    Keep_Corner_Room(sheet, c > 0 ? 2 * c + 3 : 0);
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    bool active = true;
    bool checked = true;
    // The order of the tests sets their precedence. The option being off overrides whatever the
    // page says. A page the user turned off stays enabled, and its size is not asked; a page that
    // is too large shows a checked but inactive box.
    if (!options->auto_update_server)
        active = checked = false;
    else if (sheet->auto_update_off)
        checked = false;
    else if (Exceeds_Auto_Update_Size(sheet, 0))
        active = false;
    buttons.update->setChecked(checked);
    buttons.update->setEnabled(active);
    buttons.help->setVisible(c > 0);
    buttons.update->setVisible(c > 0);
    buttons.help->raise();
    buttons.update->raise();
}

int32_t Column_At_X(Sheet* sheet, int32_t x)
{
    if (!Is_Live_Sheet(sheet) || !Book_Grid_Interface(sheet->book))
        return 1;
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    // The row-number column has number 0 and is passed over. Hidden columns are skipped but still
    // counted: with column 2 hidden, a point just right of column 1 gives 3.
    int32_t number = 0;
    for (Column* column = sheet->first_column; column; column = column->next, ++number)
    {
        if (column == sheet->first_column || column->hidden || !list)
            continue;
        const toolkit::GridColumnDef* grid_column = list->Column(column->property_id);
        int left = 0;
        if (grid_column && list->ColumnLeft(column->property_id, &left) && left + grid_column->width > x)
            return number;
    }
    return sheet->column_count + 1;
}

int32_t Row_At_Y(Sheet* sheet, int32_t y)
{
    toolkit::GridList* list = Is_Live_Sheet(sheet) ? Sheet_Grid_List(sheet) : nullptr;
    if (!list || y < list->HeadingHeight() || list->RowHeight() <= 0)
        return -1;
    // With a heading of 20 and rows of 16 pixels, y = 52 is position 2, which grid_rows turns into
    // a row of the sheet. A position at or past grid_row_count goes to the fallback below.
    const int32_t position = (y - list->HeadingHeight()) / list->RowHeight();
    if (position < sheet->grid_row_count && sheet->grid_rows)
        return sheet->grid_rows[position];
    return position > 0 ? sheet->row_count : -1;
}

int Corner_Button_At(Sheet* sheet, int32_t x, int32_t y, int* update)
{
    if (update)
        *update = 0;
    if (Is_Closing_Sheet(sheet) || !Book_Grid_Interface(sheet->book))
        return 0;
    QWidget* content = Content_Of(sheet->book);
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!content || !list)
        return 0;
    Measure_Row_Number_Width(sheet);
    const int32_t right = list->Rect().left + std::max(sheet->book->row_number_width, 0);
    const int band = content->height() - Metric_Horizontal_Scroll() - 2;
    if (x >= 80 || x >= right || y < band || y >= content->height())
        return 0;
    // With the right edge at 60 the dividing width is 30: x = 29 is the help button and x = 30 the
    // update button.
    if (update)
        *update = x >= Corner_Button_Width(right) ? 1 : 0;
    return 1;
}

int32_t Page_At_X(Book* book, int32_t x)
{
    if (!Is_Live_Book(book) || book->page_count <= 1)
        return 0;
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    const toolkit::GridRect strip =
        grid && book->strip_id ? grid->ObjectRect(book->strip_id) : toolkit::GridRect{};
    int32_t last_with_tab = 0;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        const Sheet* page = book->pages[i];
        if (!grid || !Is_Live_Sheet(page) || !page->tab_id || !grid->HasObject(page->tab_id))
            continue;
        const toolkit::GridRect tab = grid->ObjectRect(page->tab_id);
        // The right edge itself still belongs to the tab. With the strip at 66 and tabs of 72
        // pixels, x = 138 gives the first page with a tab and x = 139 the next. A point left of
        // the strip gives that first page too.
        if (strip.left + tab.left + tab.width >= x)
            return i;
        last_with_tab = i;
    }
    return last_with_tab;
}

int Is_Sheet_Dialog(Toolkit_Window window)
{
    auto* toolkit_window = static_cast<toolkit::Window*>(window);
    if (!toolkit::IsValidWindow(toolkit_window) || !toolkit_window->Data())
        return 0;
    return *static_cast<const uint32_t*>(toolkit_window->Data()) == SHEET_DIALOG_MARKER ? 1 : 0;
}

void Destroy_Sheet_Aux_Window(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // This method clears slot 1 and Destroy_Sheet_Aux_Window_1 clears slot 0. The slot may still
    // name a window that is already gone, hence the validity test, and it is emptied in either
    // case.
    if (auto* window = static_cast<toolkit::Window*>(sheet->aux_windows[1]); toolkit::IsValidWindow(window))
        toolkit::DestroyWindow(window);
    sheet->aux_windows[1] = nullptr;
}

void Destroy_Sheet_Aux_Window_1(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (auto* window = static_cast<toolkit::Window*>(sheet->aux_windows[0]); toolkit::IsValidWindow(window))
        toolkit::DestroyWindow(window);
    sheet->aux_windows[0] = nullptr;
}

void Close_Book_Window(Book* book, int flag)
{
    if (!Is_Live_Book(book) || book->closing)
        return;
    // Set before the focus moves or a window is destroyed, so that a call coming back here during
    // the closing returns at the test above.
    book->closing = 1;
    toolkit::DocumentWindow* window = Book_Document_Window(book);
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    if (window && grid && grid->Widget())
        grid->Widget()->setFocus(Qt::OtherFocusReason);
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        // The Book's closing mark keeps every event off the pages; the pages' own closing marks
        // are Deallocate_Sheet's, which refuses a page that already carries one.
        page->busy = 1;
        // With flag 0, a page that has no grid interface is marked busy, but its saved
        // calculations and auxiliary windows are not released here.
        if (!flag && !page->grid_interface)
            continue;
        Free_Saved_Calculations(page);
        Destroy_Sheet_Aux_Window_1(page);
        Destroy_Sheet_Aux_Window(page);
    }
    // The current sheet and Book are cleared before Close_Book lets the pages go, so that neither
    // keeps naming one of them.
    Set_Current_Sheet(nullptr);
    Set_Current_Book(nullptr);
    // Asked while the window is still shown and registered, and kept in a local for the steps
    // after its destruction.
    const bool had_focus = window && Get_Focus_Record().window == window;
    if (had_focus)
        Set_Focus_Record(nullptr, FOCUS_TASK_WINDOW);
    // The QPointer turns null if this widget is destroyed along with the window, so the last
    // branch gives the focus back only to a widget that is still there.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (window)
        window->Hide();
    // The pages go now; the Book itself goes with its window (the interface's destruction).
    Close_Book(book, flag);
    // The Book goes with its window, so the code from here on uses local values only. A step that
    // needs the Book or its pages belongs above this line.
    if (window)
        toolkit::DestroyWindow(window);

    if (had_focus)
    {
        auto* previous = static_cast<toolkit::Window*>(Get_Previous_Focus_Window());
        // Without a previous window the spreadsheet frame takes the focus record. A previous
        // window that is still valid takes the focus, a document window being activated first. One
        // that is no longer valid is left alone, and the focus record stays as set above.
        if (!previous)
            Set_Focus_Record(Get_Spreadsheet_Frame(), FOCUS_TASK_WINDOW);
        else if (toolkit::IsValidWindow(previous))
        {
            if (auto* document = dynamic_cast<toolkit::DocumentWindow*>(previous))
                document->Activate();
            previous->TakeFocus();
        }
    }
    else if (focused && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
}

void Close_Sheet_Window(Sheet* sheet, int flag)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book) || sheet->book->closing)
        return;
    Close_Book_Window(sheet->book, flag);
}

int Create_Sheet_Tooltips(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->window || !Is_Live_Book(sheet->book))
        return 0;
    Book* book = sheet->book;
    QWidget* content = Content_Of(book);
    if (!content || !Book_Grid_Interface(book))
        return 0;
    if (Tools_Of(book))
        return 1;
    Book_Tool_State& state = Tool_States()[book];
    state.filter = new Tool_Filter(book, content);
    Build_Tools(sheet, state);
    Watch_Widgets(content, state.filter);
    return 1;
}

int Update_Sheet_Tooltips(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book) || !sheet->book->shown)
        return 0;
    Book_Tool_State* state = Tools_Of(sheet->book);
    QWidget* content = Content_Of(sheet->book);
    if (!state || !content)
        return 0;
    Build_Tools(sheet, *state);
    Watch_Widgets(content, state->filter);
    return 1;
}

std::vector<Book_Tool> Book_Tools(const Book* book)
{
    const Book_Tool_State* state = Tools_Of(book);
    return state ? state->tools : std::vector<Book_Tool>{};
}

void Forget_Book_Tools(const Book* book)
{
    // Erases the entry only. The filter lives on until the content widget is deleted, and
    // meanwhile lets tooltip requests pass, because Tools_Of finds nothing for its Book.
    Tool_States().erase(book);
}

/*
 * Keeps the installed shell and the main frame for the window layer, and turns the untyped toolkit
 * pointers of Book and Sheet records into typed ones. The lookups build on one another: a grid
 * list needs a grid interface, which needs a live Book with a valid document window, so one null
 * check covers the chain for a caller.
 */
#include "sheet/window/book_window.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QPointer>

namespace
{

Sheet_Window_Shell g_silent_shell;
Sheet_Window_Shell* g_shell = &g_silent_shell;
// The QPointer turns null by itself when the frame is destroyed, so Get_Spreadsheet_Frame gives
// null and not a dangling pointer.
QPointer<toolkit::TaskWindow> g_frame;

} // namespace

void Set_Sheet_Window_Shell(Sheet_Window_Shell* shell)
{
    g_shell = shell ? shell : &g_silent_shell;
}

Sheet_Window_Shell& Get_Sheet_Window_Shell()
{
    return *g_shell;
}

void Set_Spreadsheet_Frame(toolkit::TaskWindow* frame)
{
    g_frame = frame;
}

toolkit::TaskWindow* Get_Spreadsheet_Frame()
{
    return g_frame.data();
}

void Clear_Book_Window_Fields(Book* book)
{
    if (!Is_Live_Book(book))
        return;
    book->interface_made = 0;
    book->shown = 0;
    book->start_flag = 0;
    book->tab_layout_busy = 0;
    book->strip_id = 0;
    book->first_button_id = 0;
    book->previous_button_id = 0;
    book->next_button_id = 0;
    book->last_button_id = 0;
    book->scroll_left_id = 0;
    book->scroll_right_id = 0;
    book->tab_count = 0;
    book->first_tab = 0;
    book->last_tab = 0;
    book->tab_width = 0;
}

toolkit::DocumentWindow* Book_Document_Window(const Book* book)
{
    if (!Is_Live_Book(book) || !book->window)
        return nullptr;
    auto* window = static_cast<toolkit::DocumentWindow*>(book->window);
    return toolkit::IsValidWindow(window) ? window : nullptr;
}

toolkit::GridInterface* Book_Grid_Interface(const Book* book)
{
    return Book_Document_Window(book) ? static_cast<toolkit::GridInterface*>(book->grid_interface) : nullptr;
}

toolkit::GridList* Sheet_Grid_List(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list || !Book_Grid_Interface(sheet->book))
        return nullptr;
    return static_cast<toolkit::GridList*>(sheet->grid_list);
}

int32_t Take_Control_Id(Book* book)
{
    if (!Is_Live_Book(book) || book->next_object_id > LAST_CONTROL_ID)
        return 0;
    // Id 32747 is still handed out; the call after it gets 0. Ids only count up here, so a rebuilt
    // control uses up a new one.
    return book->next_object_id++;
}

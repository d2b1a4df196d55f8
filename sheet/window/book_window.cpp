#include "sheet/window/book_window.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "toolkit/document_window.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QPointer>
#include <unordered_map>

namespace
{

Sheet_Window_Shell g_silent_shell;
Sheet_Window_Shell* g_shell = &g_silent_shell;
QPointer<toolkit::TaskWindow> g_frame;
std::unordered_map<const Book*, Book_Window_State> g_states;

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

Book_Window_State* Get_Book_Window_State(const Book* book)
{
    if (!Is_Live_Book(book))
        return nullptr;
    return &g_states[book];
}

void Forget_Book_Window_State(const Book* book)
{
    g_states.erase(book);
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
    return book->next_object_id++;
}

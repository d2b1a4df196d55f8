#pragma once

// The toolkit objects behind a Book window; the Book record itself keeps whether the window was
// shown, the page-limit notice still to give, and the ids and window of the tab strip.
// Book.window holds the toolkit::DocumentWindow, Book and
// Sheet grid_interface the toolkit::GridInterface, Sheet.grid_list its page's toolkit::GridList.
//
// The services of the program shell that the window layer needs (the window list) go through
// Sheet_Window_Shell, which app/ installs; without one they do nothing.

#include <cstdint>

struct Book;
struct Sheet;

namespace toolkit
{
class DocumentWindow;
class GridInterface;
class GridList;
class TaskWindow;
class Window;
} // namespace toolkit

class Sheet_Window_Shell
{
public:
    virtual ~Sheet_Window_Shell() = default;
    // Enters a Book window in the program's window list under the Book's name.
    virtual void Add_Window_To_List(toolkit::Window*, const char* /*name*/) {}
    // Takes a Book window out of the window list when it is destroyed.
    virtual void Remove_Window_From_List(toolkit::Window*) {}
    // The program's Output window (the window the focus goes back to when a Book window closes
    // and no other spreadsheet window had it); null when there is none.
    virtual toolkit::Window* Output_Window() { return nullptr; }
    // Runs a menu command of a Book window through the program's menu dispatcher.
    virtual void Dispatch_Menu_Command(toolkit::Window*, long /*tag*/, bool /*shift*/, bool /*control*/) {}
};

void Set_Sheet_Window_Shell(Sheet_Window_Shell* shell);
Sheet_Window_Shell& Get_Sheet_Window_Shell();

// The main frame whose client area holds the Book windows; null: no windows can be made.
void Set_Spreadsheet_Frame(toolkit::TaskWindow* frame);
toolkit::TaskWindow* Get_Spreadsheet_Frame();

// The state of a live Book (made on first use); null for a dead Book.
// Clears the Book's window-made marks and tab-strip ids once its window has gone.
void Clear_Book_Window_Fields(Book* book);

toolkit::DocumentWindow* Book_Document_Window(const Book* book);
toolkit::GridInterface* Book_Grid_Interface(const Book* book);
toolkit::GridList* Sheet_Grid_List(const Sheet* sheet);

// Takes the Book's next control id; 0 once the ids are exhausted (above 32747).
int32_t Take_Control_Id(Book* book);
constexpr int32_t LAST_CONTROL_ID = 32747;

#pragma once

// What the window layer keeps for a Book window beside the Book record: the toolkit window and
// grid interface, whether the window was shown, the page-limit notice still to give, and the
// ids and window of the tab strip. Book.window holds the toolkit::DocumentWindow, Book and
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

struct Book_Window_State
{
    bool interface_made = false; // the first page was activated and placed
    bool shown = false;          // the window was shown and entered in the window list
    bool start_flag = false;     // the Book was started because the last one was full
    bool names_checked = false;
    // The tab strip (0: the control does not exist).
    int32_t strip_id = 0;
    int32_t first_button_id = 0;
    int32_t previous_button_id = 0;
    int32_t next_button_id = 0;
    int32_t last_button_id = 0;
    int32_t scroll_left_id = 0;
    int32_t scroll_right_id = 0;
    int32_t tab_count = 0;
    int32_t first_tab = 0;
    int32_t last_tab = 0;
    int32_t tab_width = 0; // in characters
    bool tab_layout_busy = false;
};

class Sheet_Window_Shell
{
public:
    virtual ~Sheet_Window_Shell() = default;
    // Enters a Book window in the program's window list under the Book's name.
    virtual void Add_Window_To_List(toolkit::Window*, const char* /*name*/) {}
    // Takes a Book window out of the window list when it is destroyed.
    virtual void Remove_Window_From_List(toolkit::Window*) {}
};

void Set_Sheet_Window_Shell(Sheet_Window_Shell* shell);
Sheet_Window_Shell& Get_Sheet_Window_Shell();

// The main frame whose client area holds the Book windows; null: no windows can be made.
void Set_Spreadsheet_Frame(toolkit::TaskWindow* frame);
toolkit::TaskWindow* Get_Spreadsheet_Frame();

// The state of a live Book (made on first use); null for a dead Book.
Book_Window_State* Get_Book_Window_State(const Book* book);
void Forget_Book_Window_State(const Book* book);

toolkit::DocumentWindow* Book_Document_Window(const Book* book);
toolkit::GridInterface* Book_Grid_Interface(const Book* book);
toolkit::GridList* Sheet_Grid_List(const Sheet* sheet);

// Takes the Book's next control id; 0 once the ids are exhausted (above 32747).
int32_t Take_Control_Id(Book* book);
constexpr int32_t LAST_CONTROL_ID = 32747;

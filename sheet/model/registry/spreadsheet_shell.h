#pragma once

// The services of the application shell and the window layer that the spreadsheet model calls.
// The program installs its implementation at start-up; tests install a recording one. Without
// one, messages go to standard error, questions are answered Cancel (3) and there are no
// windows.

#include "sheet/model/records/sheet_types.h"

#include <string>
#include <vector>

struct Book;
struct Sheet;
struct Column;
struct Sheet_View_Options;

// Kinds of ShowMessage.
enum Message_Kind : int
{
    MESSAGE_INFORMATION = 0,
    MESSAGE_WARNING = 1,
    MESSAGE_ERROR = 2,
    MESSAGE_QUIET_INFORMATION = 3,
};

// Styles and answers of AskQuestion.
enum Question_Style : int
{
    QUESTION_OK_CANCEL = 1,
    QUESTION_YES_NO_CANCEL = 3,
    QUESTION_YES_NO = 4,
};
enum Question_Answer : int
{
    ANSWER_CANCEL = 3,
    ANSWER_OK = 6,
    ANSWER_YES = 7,
    ANSWER_NO = 8,
};

// The right-alignment bit of a grid column's attribute word (Apply_Justification).
constexpr uint32_t GRID_RIGHT_ALIGNED = 0x10;

class Spreadsheet_Shell
{
public:
    virtual ~Spreadsheet_Shell() = default;

    // A modal message box: kind 0 information, 1 warning, 2 error, 3 information without beep.
    virtual void ShowMessage(const char* text, int kind, Native_Window parent) = 0;

    // A question box titled "Mirelta"; returns 6 OK, 3 Cancel (also when closed), 7 Yes, 8 No.
    virtual int AskQuestion(const char* text, int style, int default_button, Native_Window parent) = 0;

    // The application's working folder with its trailing separator in `buffer` (size bytes);
    // false when there is none.
    virtual bool Get_Working_Folder(char* /*buffer*/, int /*size*/) { return false; }

    // The native window that owns the spreadsheet's question boxes, or null.
    virtual Native_Window Get_Message_Owner() { return nullptr; }

    // Makes the book window (when the sheet's Book has none yet) and the sheet's grid, and
    // stores them in the sheet and its Book; false when they cannot be made.
    virtual bool Create_Sheet_Window(Sheet*) { return false; }

    // Whether a toolkit window still exists.
    virtual bool Is_Valid_Window(Toolkit_Window) { return false; }

    virtual void Set_Window_Title(Toolkit_Window, const char*) {}
    virtual void Destroy_Window(Toolkit_Window) {}

    // The Book record whose grid a toolkit window shows, or null (also for the task window).
    virtual void* Get_Window_Book_Data(Toolkit_Window) { return nullptr; }

    // The window's rectangle in screen coordinates; false when there is none.
    virtual bool Get_Window_Screen_Rect(Toolkit_Window, Window_Rect*) { return false; }
    // Moves and sizes the window to a rectangle in screen coordinates (undo of a window size);
    // false when there is no such window.
    virtual bool Set_Window_Screen_Rect(Toolkit_Window, const Window_Rect&) { return false; }
    // Whether the window is maximised, and maximising it or giving it back its own size (a
    // window made normal keeps the rectangle it had before it was maximised).
    virtual bool Is_Window_Maximised(Toolkit_Window) { return false; }
    virtual bool Set_Window_Maximised(Toolkit_Window, bool) { return false; }

    // The active sheet of the spreadsheet windows, or null.
    virtual Sheet* Get_Active_Sheet_Window() { return nullptr; }

    // Rewrites the sheet's status-bar text.
    virtual void Update_Sheet_Status_Text(Sheet*, int) {}

    // Enables or disables the save item of the sheet's window when it is the current
    // spreadsheet window.
    virtual void Enable_Save_Item(Sheet*, bool) {}

    // Enables or disables a menu item of the sheet's window (the selection item while a
    // selection exists).
    virtual void Enable_Menu_Item(Sheet*, int32_t /*item*/, bool /*enabled*/) {}

    // Releases what the window layer made for a sheet that closes: its grid list (unless
    // keep_grid), its fonts and its auxiliary windows.
    virtual void Release_Sheet_Window_Objects(Sheet*, bool /*keep_grid*/) {}

    // Shows a column's heading again after its name changed.
    virtual void Show_Column_Heading(Column*) {}

    // Sets the sheet's heading mode (1: descriptions shown under the names) and shows one or two
    // heading lines accordingly.
    virtual void Set_Heading_Lines(Sheet*, int /*mode*/) {}

    // Redraws the sheet's grid list.
    virtual void Redraw_Grid_List(Sheet*) {}

    // The text being edited in place in the grid cell at a row place and column position, at
    // most `size` - 1 bytes into `buffer`; false when no edit of that cell is open.
    virtual bool Get_Cell_Edit_Text(Sheet*, int32_t /*place*/, int32_t /*position*/, char* /*buffer*/,
                                    int /*size*/)
    {
        return false;
    }

    // The attribute word of the column's grid column; false when it has none. In the word the
    // model reads and writes, GRID_RIGHT_ALIGNED says the column's cells are drawn right-aligned.
    virtual bool Get_Grid_Column_Attributes(Column*, uint32_t*) { return false; }
    virtual void Set_Grid_Column_Attributes(Column*, uint32_t) {}

    // Makes the grid column of a new column of a sheet with a grid: at its position, with its
    // property id, width, name and text limit + 2 characters; false when it cannot be made.
    // Without a window layer there is no grid to hold one.
    virtual bool Create_Grid_Column(Column*) { return true; }

    // Passes the column's text limit (Set_Column_Text_Size) to its grid column: a cell then takes
    // text_limit + 2 characters.
    virtual void Set_Grid_Text_Limit(Column*) {}

    // Gives the column's grid column the font of its kind: the sheet's factor font for a factor,
    // the list's own font for every other kind.
    virtual void Set_Grid_Column_Font(Column*) {}

    // Makes the display fonts of a sheet's view options (cell, heading, print, heading highlight
    // and factor fonts) from its font options, destroying fonts made earlier for it, and sets the
    // sheet's font_height to the text height of its cell font (rows are that plus 6 pixels high).
    // Sheets made without windows have none.
    virtual void Make_View_Fonts(Sheet*) {}

    // Makes a sheet a reader filled live in its Book window and shows it (the window layer's
    // Activate_Interface); nothing while sheets are made without windows.
    virtual void Activate_Sheet_Interface(Sheet*) {}

    // Yes to the save question before a page closes: saves the page (or its Book of several
    // pages) where it came from, or where the user chooses; true when it is saved.
    virtual bool Save_Before_Close(Sheet*) { return false; }

    // Shows an icon resource in the column's heading; 0 shows none.
    virtual void Show_Heading_Icon(Column*, int32_t /*icon*/) {}

    // Whether the window toolkit offers the font family (a name of `size` bytes); false lets the
    // caller fall back to "courier".
    virtual bool Check_Font_Family(const char* /*family*/, int /*size*/) { return true; }

    // The program's end routine; with ask it first asks "Are you sure you want to exit?" and
    // returns 0 when the user answers No. Without a program to end there is nothing to do.
    virtual int Terminate_Application(bool /*ask*/) { return 0; }

    // Book windows and their page tabs.
    // The rectangle of the Book's window in its parent's client coordinates; false when it has
    // none.
    virtual bool Get_Book_Window_Rect(Book*, Window_Rect*) { return false; }
    // Closes the Book's window and with it the Book, asking nothing (the questions of its close
    // box are the caller's).
    virtual void Close_Book_Window(Book*) {}
    // Takes the keyboard focus away from the Book's grid interface, so that no cell edit stays
    // pending.
    virtual void Release_Interface_Focus(Book*) {}
    // Lays out the Book's tab strip; it makes the tab controls that positions lack.
    virtual void Layout_Book_Tabs(Book*) {}
    // Deletes a tab control of the Book's strip.
    virtual void Delete_Tab_Control(Book*, int32_t /*tab_id*/) {}
    // Shows or hides a page's grid list inside its Book window.
    virtual void Show_Page_Grid(Sheet*, bool /*shown*/) {}
    // After a page became the Book's current page: its tab is the checked one, the page
    // buttons follow its place, the tooltips, window icon and status text follow the page, and
    // row_number_width is measured.
    virtual void Show_Page_Selected(Sheet*) {}
    // Gives the keyboard focus to a window and, for a Book window, brings it to the front.
    virtual void Focus_Window(Toolkit_Window) {}
    // The system beep of a code: 0 the default beep, 5 the error beep.
    virtual void Play_Message_Beep(int /*code*/) {}
    // Brings a page up to date in the engine before another page of its Book is shown.
    virtual void Update_Page_On_Leave(Sheet*) {}

    // The engine's input: a text of engine commands that the spreadsheet sends to the engine
    // (the command buffer's engine target). true when an engine took it; false when none is
    // there, and the text is then dropped (whoever wrote files for it to load removes them).
    virtual bool Send_Engine_Text(const char* /*text*/) { return false; }

    // Appends text to the engine's Output window (the text windows); `final` ends a report and
    // brings the window up to date. false when there is no Output window to take it.
    virtual bool Append_Output_Text(const char* /*text*/, bool /*final*/) { return false; }

    // The clipboard, held by the main window between Open_Clipboard and Close_Clipboard.
    // Without a window layer there is no clipboard: it cannot be opened.
    virtual bool Open_Clipboard() { return false; }
    virtual bool Close_Clipboard() { return true; }
    // The plain text there (UTF-8); false when it holds none.
    virtual bool Get_Clipboard_Text(std::string* /*text*/) { return false; }
    // Whether a format registered under `name` is there, and its bytes.
    virtual bool Has_Clipboard_Format(const char* /*name*/) { return false; }
    virtual bool Get_Clipboard_Data(const char* /*name*/, std::vector<unsigned char>* /*data*/)
    {
        return false;
    }
    // Puts a text on the clipboard in place of what it held (the copy and cut commands).
    virtual bool Put_Clipboard_Text(const std::string& /*text*/) { return false; }
};

// Installs the shell (null goes back to the built-in one) and returns the one in use.
void Set_Spreadsheet_Shell(Spreadsheet_Shell* shell);
Spreadsheet_Shell& Get_Spreadsheet_Shell();

// Shorthands for the model's messages, owned by the main window.
void Show_Sheet_Message(const char* text, int kind);
void Show_Internal_Error(const char* text);
int Ask_Sheet_Question(const char* text, int style, int default_button);
bool Append_Output_Window_Text(const char* text, bool final);

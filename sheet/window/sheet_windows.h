#pragma once

// The spreadsheet's windows: every Book is a document window of the main frame with one grid
// interface, and every page one grid list in it. Create_Spreadsheet_Window (the model) asks for
// the window through the shell's Create_Sheet_Window, which lands in Create_Book_Sheet_Window;
// Activate_Interface then makes the page's grid live, places and shows the window, registers
// the sheet and lays out the Book's tabs. While sheets are built without windows (the model's
// windowless build, the batch import) none of this happens.

#include <cstdint>

struct Book;
struct Sheet;
struct Window_Rect;

namespace toolkit
{
class TaskWindow;
class Window;
} // namespace toolkit

// Installs the window layer: the grid (Sheet_Grid) and the main frame that holds the windows.
// Null frame removes it again (the silent grid comes back).
void Install_Sheet_Windows(toolkit::TaskWindow* frame);

// Makes the Book's window and grid interface when it has none, and the sheet's grid list in
// it (hidden until Activate_Interface); false after undoing what was made.
bool Create_Book_Sheet_Window(Sheet* sheet);

// A new sheet with its row index for `rows` rows and the default missing value, or null after
// the message; a Book left without pages is closed.
Sheet* Create_Sheet_For_Reader(int32_t rows);

// Makes the sheet's grid live and shows it; nothing while sheets are built without windows,
// for a null sheet, or a sheet without window or Book. A dead sheet gives
// "Internal Spreadsheet Error: Null sheet pointer in Activate_Interface.".
void Activate_Interface(Sheet* sheet);

// Shows the page of the Book and hides the others; the page becomes the Book's current page.
void Show_Book_Page(Book* book, int32_t page);

// What the window layer keeps for a closing sheet: its grid list (unless keep_grid).
void Release_Sheet_Grid(Sheet* sheet, bool keep_grid);

// At program exit: closes every Book window, frees the tab strip's resources and takes the
// grid back out.
void Release_Spreadsheet();

// The size of a file in bytes; -1 for an empty path or a file that cannot be opened for reading.
int64_t Get_File_Size(const char* path);

// The window that holds the focus, climbed through its parents to the main frame or a document
// window or dialog; null when the focus is in no toolkit window.
toolkit::Window* Get_Top_Window();

// The width in pixels of the text in the font of a native window (a widget); 0 for a null
// window or text or an empty text.
int32_t Get_Text_Width(void* native_window, const char* text);

// The offset between cascaded Book windows: the frame's title height + 5, held to 15 .. 80.
int32_t Cascade_Step();

// The Book window's rectangle in the client area's coordinates; false without a window.
bool Get_Book_Window_Rect(const Book* book, Window_Rect* rect);

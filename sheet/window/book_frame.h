#pragma once

// What a Book window has around the grids of its pages: the two corner buttons at the bottom
// left (help, and a check box that shows whether the page is brought up to date in the engine
// automatically), the tooltips of the corner buttons, the page buttons and tabs and the bands
// over the headings and, with cell notes, over the rows; the hit tests from window points to
// columns, rows and pages; closing a Book window and a page's two auxiliary windows.
//
// Tools are rectangles of the Book window's client area (its content widget) with an id and a
// text, answered as Qt tooltips; tools whose text the window would be asked for carry none, and
// show nothing.

#include "sheet/model/records/sheet_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct Book;
struct Sheet;

// Tool ids.
enum Book_Tool_Id : int32_t
{
    TOOL_HEADING_CORNER = 0,
    TOOL_RESTRICTED_BUTTON = 1,
    TOOL_HELP_BUTTON = 2,
    TOOL_AUTO_UPDATE_BUTTON = 3,
    TOOL_FIRST_ROW_BAND = 4,
    TOOL_FIRST_HEADING_BAND = 1024,
    TOOL_FIRST_PAGE_BUTTON = 4096, // first, previous, next, last: 4096 .. 4099
    TOOL_FIRST_PAGE_TAB = 4100,
};

struct Book_Tool
{
    int32_t id = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string text;
};

// The width of each corner button: min(40, row-number width / 2).
int32_t Corner_Button_Width(int32_t row_number_width);

// Draws the help button and the automatic-update check box into the bottom band of the window;
// nothing for a closing or deleted sheet or one without an interface. The check box is inactive
// and unchecked with "AutoUpdateServer" off, unchecked when the user turned the update off for
// the page, else checked, and inactive too when the page is too large for an automatic update.
void Draw_Corner_Buttons(Sheet* sheet);

// Measures the current page's row-number column into Book.row_number_width when it is 0 or less.
void Measure_Row_Number_Width(Sheet* sheet);

// The number of the first visible column whose right edge lies beyond x (the list's
// coordinates); the column count + 1 when none; 1 without an interface.
int32_t Column_At_X(Sheet* sheet, int32_t x);

// The sheet row under y (the list's coordinates); -1 above the first shown row or without a
// grid; the row count below the last shown row when that is beyond the first.
int32_t Row_At_Y(Sheet* sheet, int32_t y);

// Whether the point (x, y) of the Book window lies on the corner buttons: left of x 80 and of
// the right edge of the row-number column, in the band at the bottom of the window where they
// are drawn. *update (may be null) tells whether it is on the automatic-update button (at or
// right of the button width); 0 without an interface.
int Corner_Button_At(Sheet* sheet, int32_t x, int32_t y, int* update);

// The index of the first page whose tab's right edge reaches x (the window's coordinates), else
// the last page with a tab; 0 for a Book of at most one page.
int32_t Page_At_X(Book* book, int32_t x);

// 1 when the window is a live toolkit window whose data record begins with 0xBEEFEEEE.
int Is_Sheet_Dialog(Toolkit_Window window);
constexpr uint32_t SHEET_DIALOG_MARKER = 0xBEEFEEEE;

// Closes the Book's window and the Book: flag 1 from the window's own close request, 0 when
// the window is destroyed from outside. The Book is marked closing and every page busy first; the focus
// goes back to the window that had it before (Get_Previous_Focus_Window), or the focus record
// takes the task window.
void Close_Book_Window(Book* book, int flag);
// Close_Book_Window for the sheet's Book, unless the sheet is being deleted or the Book closing.
void Close_Sheet_Window(Sheet* sheet, int flag);

// Makes the Book's tooltips once (1; also when they exist); 0 without a window or Book.
int Create_Sheet_Tooltips(Sheet* sheet);
// Moves, adds and removes tools after a change of size, page or layout; 0 when there is nothing
// to update (no tooltips, or the Book not shown yet).
int Update_Sheet_Tooltips(Sheet* sheet);
// The tools of a Book now defined, in id order (empty without tooltips).
std::vector<Book_Tool> Book_Tools(const Book* book);
// Forgets a Book's tools when its window goes.
void Forget_Book_Tools(const Book* book);

// Destroys the sheet's second (first) auxiliary window when it is still valid and clears it.
void Destroy_Sheet_Aux_Window(Sheet* sheet);
void Destroy_Sheet_Aux_Window_1(Sheet* sheet);

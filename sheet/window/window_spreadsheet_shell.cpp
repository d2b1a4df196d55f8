/*
 * Carries out the model's window requests through the toolkit: a handle or record comes in, is
 * checked, and a toolkit object or one of the window functions does the work. Handles pass through
 * Valid and columns through Column_List, which first brings the grid's columns in line with the
 * sheet. A request that finds no window, list or column does nothing, or gives false or null.
 * Where a method shares its name with a free function, the leading :: is needed, since the plain
 * name would find the method inside the class.
 */
#include "sheet/window/window_spreadsheet_shell.h"

#include "sheet/files/engine_update/update_on_leave.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_tabs.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/heading_icons.h"
#include "sheet/window/save_on_close.h"
#include "sheet/window/sheet_status_text.h"
#include "sheet/window/sheet_windows.h"
#include "sheet/window/view_fonts.h"
#include "sheet/window/window_sheet_grid.h"
#include "toolkit/clipboard.h"
#include "toolkit/document_window.h"
#include "toolkit/event.h"
#include "toolkit/grid.h"
#include "toolkit/task_window.h"

#include <QMdiSubWindow>
#include <cstdio>

namespace
{

// Turns the model's handle into a toolkit window, or null when the toolkit does not know it. The
// cast alone proves nothing, so callers work with the result and not with the handle.
toolkit::Window* Valid(Toolkit_Window window)
{
    auto* toolkit_window = static_cast<toolkit::Window*>(window);
    return toolkit::IsValidWindow(toolkit_window) ? toolkit_window : nullptr;
}

// Gives the list only when it really holds a grid column for this Column, so callers may use
// property_id on it at once. The sync comes first so that a Column the model has just added is
// found; even a mere read of attributes can therefore change the grid's columns.
toolkit::GridList* Column_List(Column* column)
{
    // The marker is tested before the sheet is read from the record.
    if (!column || column->marker != COLUMN_MARKER)
        return nullptr;
    Sync_Grid_Columns(column->sheet);
    toolkit::GridList* list = Sheet_Grid_List(column->sheet);
    return list && list->Column(column->property_id) ? list : nullptr;
}

} // namespace

bool Window_Spreadsheet_Shell::Create_Sheet_Window(Sheet* sheet)
{
    return Create_Book_Sheet_Window(sheet);
}

bool Window_Spreadsheet_Shell::Is_Valid_Window(Toolkit_Window window)
{
    return Valid(window) != nullptr;
}

void Window_Spreadsheet_Shell::Set_Window_Title(Toolkit_Window window, const char* title)
{
    // A null title becomes an empty one.
    if (toolkit::Window* valid = Valid(window))
        valid->SetTitle(title ? title : "");
}

void Window_Spreadsheet_Shell::Destroy_Window(Toolkit_Window window)
{
    if (toolkit::Window* valid = Valid(window))
        toolkit::DestroyWindow(valid);
}

void* Window_Spreadsheet_Shell::Get_Window_Book_Data(Toolkit_Window window)
{
    // The cast gives null for a refused handle as well as for a window that is not a document.
    auto* document = dynamic_cast<toolkit::DocumentWindow*>(Valid(window));
    if (!document)
        return nullptr;
    auto* book = static_cast<Book*>(document->Data());
    // The pointer kept in the document counts only if the book is live and names this same
    // document as its window.
    return Is_Live_Book(book) && book->window == document ? book : nullptr;
}

// Gives the widget's area in screen coordinates, with right and bottom just past the last pixel: a
// corner at (100, 50) and a size of 640 by 480 give left 100, top 50, right 740 and bottom 530. On
// false the rectangle is left as it was.
bool Window_Spreadsheet_Shell::Get_Window_Screen_Rect(Toolkit_Window window, Window_Rect* rect)
{
    toolkit::Window* valid = Valid(window);
    if (!valid || !rect || !valid->Widget())
        return false;
    const QWidget* widget = valid->Widget();
    const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
    rect->top = static_cast<int16_t>(corner.y());
    rect->left = static_cast<int16_t>(corner.x());
    rect->bottom = static_cast<int16_t>(corner.y() + widget->height());
    rect->right = static_cast<int16_t>(corner.x() + widget->width());
    return true;
}

bool Window_Spreadsheet_Shell::Set_Window_Screen_Rect(Toolkit_Window window, const Window_Rect& rect)
{
    toolkit::Window* valid = Valid(window);
    // Empty and reversed rectangles are refused before the window's state is touched.
    if (!valid || !valid->Widget() || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    QWidget* widget = valid->Widget();
    // A maximised or minimised window would keep its state under the new rectangle.
    if (widget->isMaximized() || widget->isMinimized())
        widget->showNormal();
    // setGeometry counts from the parent, while the rectangle is on the screen. With the parent's
    // corner at (200, 100), left 300 and top 150 become (100, 50). A window without a parent keeps
    // the screen values, and the size needs no mapping.
    QPoint corner(rect.left, rect.top);
    if (QWidget* parent = widget->parentWidget())
        corner = parent->mapFromGlobal(corner);
    widget->setGeometry(corner.x(), corner.y(), rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

bool Window_Spreadsheet_Shell::Is_Window_Maximised(Toolkit_Window window)
{
    toolkit::Window* valid = Valid(window);
    return valid && valid->Widget() && valid->Widget()->isMaximized();
}

bool Window_Spreadsheet_Shell::Set_Window_Maximised(Toolkit_Window window, bool maximised)
{
    toolkit::Window* valid = Valid(window);
    if (!valid || !valid->Widget())
        return false;
    // showNormal also brings back a minimised window, so false means restored and not just "no
    // longer maximised".
    if (maximised)
        valid->Widget()->showMaximized();
    else
        valid->Widget()->showNormal();
    return true;
}

void Window_Spreadsheet_Shell::Close_Book_Window(Book* book)
{
    ::Close_Book_Window(book, 1);
}

// Takes the keyboard focus from the control that holds it by giving it to the book's interface
// widget.
void Window_Spreadsheet_Shell::Release_Interface_Focus(Book* book)
{
    if (toolkit::GridInterface* grid = Book_Grid_Interface(book); grid && grid->Widget())
        grid->Widget()->setFocus(Qt::OtherFocusReason);
}

void Window_Spreadsheet_Shell::Update_Page_On_Leave(Sheet* sheet)
{
    Update_Sheet_On_Leave(sheet, 0, 0);
}

void Window_Spreadsheet_Shell::Layout_Book_Tabs(Book* book)
{
    ::Layout_Book_Tabs(book);
}

void Window_Spreadsheet_Shell::Delete_Tab_Control(Book* book, int32_t tab_id)
{
    if (toolkit::GridInterface* grid = Book_Grid_Interface(book))
        grid->DeleteObject(tab_id);
}

void Window_Spreadsheet_Shell::Show_Page_Grid(Sheet* sheet, bool shown)
{
    if (toolkit::GridList* list = Sheet_Grid_List(sheet))
        list->Show(shown);
}

// Brings what surrounds the grid in line with the page now chosen. The tabs are laid out before
// they are checked, because a page without a tab has no control to check.
void Window_Spreadsheet_Shell::Show_Page_Selected(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    Book* book = sheet->book;
    // A page reached past the window of tabs (a key, a page button) gets its tab first.
    if (book->page_count > 1 && sheet->tab_id == 0)
        ::Layout_Book_Tabs(book);
    // Every page with a tab is set, not only the chosen one, so that the tab of the page left
    // behind loses its check.
    if (toolkit::GridInterface* grid = Book_Grid_Interface(book))
        for (int32_t i = 0; i < book->page_count; ++i)
            if (book->pages[i] && book->pages[i]->tab_id)
                grid->SetControlChecked(book->pages[i]->tab_id, book->pages[i] == sheet);
    Update_Held_Rows(sheet);
    // The width is kept per book, so the value from the page shown before is cleared before this
    // sheet is measured.
    book->row_number_width = 0;
    Measure_Row_Number_Width(sheet);
    ::Update_Sheet_Tooltips(sheet);
    Draw_Corner_Buttons(sheet);
    Update_Sheet_Status_Text(sheet, 0);
}

Sheet* Window_Spreadsheet_Shell::Get_Active_Sheet_Window()
{
    toolkit::TaskWindow* frame = Get_Spreadsheet_Frame();
    // Without a frame or an active document this is null, which Get_Window_Book_Data answers with
    // null.
    toolkit::DocumentWindow* active = frame ? frame->ActiveDocument() : nullptr;
    auto* book = static_cast<Book*>(Get_Window_Book_Data(active));
    if (!book || book->current_page < 0 || book->current_page >= book->page_count)
        return nullptr;
    return book->pages[book->current_page];
}

void Window_Spreadsheet_Shell::Release_Sheet_Window_Objects(Sheet* sheet, bool keep_grid)
{
    // With keep_grid set the view's fonts are destroyed all the same.
    Release_Sheet_Grid(sheet, keep_grid);
    if (sheet)
        Destroy_View_Fonts(sheet->view_options);
}

void Window_Spreadsheet_Shell::Show_Column_Heading(Column* column)
{
    ::Show_Column_Heading(column);
}

void Window_Spreadsheet_Shell::Set_Heading_Lines(Sheet* sheet, int mode)
{
    ::Set_Heading_Lines(sheet, mode);
}

void Window_Spreadsheet_Shell::Redraw_Grid_List(Sheet* sheet)
{
    Get_Window_Sheet_Grid().Rebuild_Grid(sheet);
}

void Window_Spreadsheet_Shell::Update_Sheet_Status_Text(Sheet* sheet, int force)
{
    ::Update_Sheet_Status_Text(sheet, force);
}

// Gives the grid column's word with GRID_RIGHT_ALIGNED set exactly when the toolkit's own bit is.
// The toolkit's bit stays in the word, which does no harm when the word comes back through
// Set_Grid_Column_Attributes.
bool Window_Spreadsheet_Shell::Get_Grid_Column_Attributes(Column* column, uint32_t* attributes)
{
    toolkit::GridList* list = Column_List(column);
    if (!list || !attributes)
        return false;
    const toolkit::GridColumnDef* def = list->Column(column->property_id);
    if (!def)
        return false;
    // The model's alignment bit stands for the toolkit's.
    *attributes = def->attributes & ~GRID_RIGHT_ALIGNED;
    if (def->attributes & toolkit::kGridRightJustified)
        *attributes |= GRID_RIGHT_ALIGNED;
    return true;
}

void Window_Spreadsheet_Shell::Set_Grid_Column_Attributes(Column* column, uint32_t attributes)
{
    toolkit::GridList* list = Column_List(column);
    if (!list)
        return;
    // Both alignment bits are dropped first, and GRID_RIGHT_ALIGNED alone decides. A caller that
    // reads the word, clears that bit and writes it back gets a column that is not right
    // justified, although the word still carried the toolkit's bit.
    uint32_t word = attributes & ~(GRID_RIGHT_ALIGNED | toolkit::kGridRightJustified);
    if (attributes & GRID_RIGHT_ALIGNED)
        word |= toolkit::kGridRightJustified;
    list->SetColumnAttributes(column->property_id, word);
}

void Window_Spreadsheet_Shell::Set_Grid_Text_Limit(Column* column)
{
    if (toolkit::GridList* list = Column_List(column))
    {
        Clear_Current_Marks(column->sheet);
        // The grid's limit is two above the column's: a text_limit of 10 becomes 12.
        list->SetColumnTextLimit(column->property_id, column->text_limit + 2);
    }
}

void Window_Spreadsheet_Shell::Set_Grid_Column_Font(Column* column)
{
    if (toolkit::GridList* list = Column_List(column))
        list->SetColumnFont(column->property_id, Column_Font(column));
}

void Window_Spreadsheet_Shell::Make_View_Fonts(Sheet* sheet)
{
    // The font height can be measured only after the fonts are made, so a sheet without view
    // options keeps its old height.
    if (!Is_Live_Sheet(sheet) || !sheet->view_options)
        return;
    ::Make_View_Fonts(sheet->view_options);
    // The rows the model makes take this height, and the grid is scrolled to them with it.
    sheet->font_height = Font_Text_Height(sheet->view_options->cell_font);
}

bool Window_Spreadsheet_Shell::Get_Book_Window_Rect(Book* book, Window_Rect* rect)
{
    // A maximised or minimised window does not show the rectangle of its own that it goes back to.
    const toolkit::DocumentWindow* window = Book_Document_Window(book);
    // The frame's state counts too, as its documents are not seen while it is minimised. On false
    // the caller's rectangle is unchanged.
    if (!window || window->SubWindow()->isMaximized() || window->SubWindow()->isMinimized() ||
        (window->Frame() && window->Frame()->IsMinimized()))
        return false;
    return ::Get_Book_Window_Rect(book, rect);
}

void Window_Spreadsheet_Shell::Activate_Sheet_Interface(Sheet* sheet)
{
    // A sheet whose interface is already active is not activated a second time.
    if (Is_Live_Sheet(sheet) && !sheet->interface_active)
        Activate_Interface(sheet);
}

bool Window_Spreadsheet_Shell::Save_Before_Close(Sheet* sheet)
{
    return Save_Sheet_Before_Close(sheet);
}

void Window_Spreadsheet_Shell::Show_Heading_Icon(Column* column, int32_t icon)
{
    if (toolkit::GridList* list = Column_List(column))
    {
        // The pictures are put in place before a column refers to one by its number.
        Install_Heading_Icon_Pictures();
        list->SetColumnIcon(column->property_id, icon);
    }
}

bool Window_Spreadsheet_Shell::Open_Clipboard()
{
    // Opening only asks whether the clipboard can be used; this method keeps no state that a later
    // call would have to close.
    return toolkit::IsClipboardAvailable();
}

bool Window_Spreadsheet_Shell::Get_Clipboard_Text(std::string* text)
{
    return toolkit::ClipboardText(text);
}

bool Window_Spreadsheet_Shell::Has_Clipboard_Format(const char* name)
{
    return toolkit::HasClipboardFormat(name);
}

bool Window_Spreadsheet_Shell::Get_Clipboard_Data(const char* name, std::vector<unsigned char>* data)
{
    return toolkit::ClipboardFormatData(name, data);
}

bool Window_Spreadsheet_Shell::Put_Clipboard_Text(const std::string& text)
{
    if (!toolkit::IsClipboardAvailable())
        return false;
    toolkit::SetClipboardContents(text);
    return true;
}

// Gives the text being typed, and only while the editor is open on exactly this cell. The place
// counts from the first shown row: with FirstShownRow at 3, place 4 needs the focus on row 7.
// Longer text is cut to size - 1 characters and the end is always marked with a zero; on false the
// buffer is untouched.
bool Window_Spreadsheet_Shell::Get_Cell_Edit_Text(Sheet* sheet, int32_t place, int32_t position, char* buffer,
                                                  int size)
{
    toolkit::GridList* list = Sheet_Grid_List(sheet);
    if (!list || !buffer || size < 1 || !list->IsEditing() || list->FocusColumn() != position ||
        list->FocusRow() != list->FirstShownRow() + place)
        return false;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", list->EditText().c_str());
    return true;
}

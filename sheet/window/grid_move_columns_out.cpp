// A column heading dragged out of its grid: onto another Book's current page, onto a page tab of
// its own Book, or anywhere else, where the column goes into a new page. Without Control or
// Shift held the column moves (the source loses it); with either it is copied.

#include "sheet/files/read_only_guard.h"
#include "sheet/files/sheet_commands/copy_sheet.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/column_paste.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"
#include "sheet/window/book_frame.h"
#include "sheet/window/book_window.h"
#include "sheet/window/grid_display.h"
#include "sheet/window/grid_move_parts.h"
#include "sheet/window/sheet_events.h"
#include "toolkit/grid.h"

#include <QPoint>
#include <QWidget>
#include <vector>

namespace
{

constexpr int32_t GROUP_COLUMNS_DRAGGED = 45;
// The tab strip of a Book window lies in the top of the window; a drop up to this far down
// still counts as a drop on it.
constexpr int32_t STRIP_DROP_BOTTOM = 25;

void Warn(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_WARNING);
}

bool Is_Table(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_TABLE;
}

// A table page that takes columns of another page: one classifying factor, or tables in columns.
bool Takes_Table_Columns(const Sheet* sheet)
{
    return Is_Table(sheet) && (sheet->table_ways <= 1 || sheet->tables_in_columns);
}

// The columns that go: the selected data columns with a column selection, else the one column.
std::vector<Column*> Dragged_Columns(Sheet* sheet, Column* column)
{
    std::vector<Column*> columns;
    if (sheet->selection_mode == SELECT_COLUMNS)
    {
        for (Column* each = sheet->first_column; each; each = each->next)
            if (each->selected && each->position >= std::max(sheet->label_column_count, 1))
                columns.push_back(each);
    }
    if (columns.empty())
        columns.push_back(column);
    return columns;
}

// Moves (or copies) the columns into another sheet, both sheets in one undo group each; 1 when
// a column went.
int Columns_Into_Sheet(Sheet* sheet, Column* column, Sheet* target, bool move)
{
    const std::vector<Column*> columns = Dragged_Columns(sheet, column);
    Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Record_Undo(target, UNDO_GROUP_OPEN, nullptr);
    int moved = 0;
    for (Column* each : columns)
    {
        if (Is_Table(sheet) && each->column_type != COLUMN_TABLE_BODY)
        {
            if (columns.size() == 1)
                Warn("Unable to move Classifying Factor column.");
            continue;
        }
        moved += Move_Column_To_Sheet(each, target, move ? 1 : 0);
    }
    if (Is_Matrix_Sheet(target))
        Number_Column_Names(target);
    Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_COLUMNS_DRAGGED));
    Record_Undo(target, UNDO_GROUP_CLOSE, Undo_Code(GROUP_COLUMNS_DRAGGED));
    return moved > 0;
}

// The page of this Book whose tab spans x on the strip; null when no tab does.
Sheet* Page_Under_Tab_Strip(Book* book, int32_t x)
{
    toolkit::GridInterface* grid = Book_Grid_Interface(book);
    if (!grid || !book->strip_id)
        return nullptr;
    const int strip_left = grid->ObjectRect(book->strip_id).left;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page) || !page->tab_id || !grid->HasObject(page->tab_id))
            continue;
        const toolkit::GridRect tab = grid->ObjectRect(page->tab_id);
        const int left = strip_left + tab.left;
        if (x >= left && x < left + tab.width)
            return page;
    }
    return nullptr;
}

bool Has_Data_Left(Sheet* sheet)
{
    if (!Is_Table(sheet))
        return Data_Column_Count(sheet) > 0;
    for (Column* each = sheet->first_column; each; each = each->next)
        if (each->column_type == COLUMN_TABLE_BODY)
            return true;
    return false;
}

// The columns go into a new page of `target_book` (null: a new Book); the new page, or null.
Sheet* Columns_Into_New_Page(Sheet* sheet, Column* column, Book* target_book, bool move)
{
    const bool table = Is_Table(sheet);
    std::vector<Column*> picked;
    const bool own_selection = sheet->selection_mode == SELECT_COLUMNS;
    if (!own_selection)
    {
        if (table && column->column_type == COLUMN_FACTOR)
        {
            Warn("Unable to move Classifying Factor column on it's own.");
            return nullptr;
        }
        picked.push_back(column);
        if (table)
        {
            // A table's body needs the classifying factors that stand before it.
            for (Column* each = sheet->first_column; each && each->column_type != COLUMN_TABLE_BODY;
                 each = each->next)
                if (each->column_type == COLUMN_FACTOR)
                    picked.push_back(each);
        }
        for (Column* each : picked)
            each->selected = 1;
        sheet->selection_mode = SELECT_COLUMNS;
    }
    const std::vector<Column*> copied = Dragged_Columns(sheet, column);
    Set_Target_Book(target_book);
    Sheet* target = nullptr;
    if (Copy_Sheet(sheet, sheet->sheet_type, 1, move ? 0 : 1))
        target = Get_Current_Sheet();
    Set_Target_Book(nullptr);
    if (!own_selection)
    {
        for (Column* each : picked)
            if (Is_Live_Column(each))
                each->selected = 0;
        sheet->selection_mode = SELECT_NONE;
    }
    if (!target || !Is_Live_Sheet(sheet))
        return target;
    if (move)
    {
        const bool group = own_selection;
        if (group)
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
        for (Column* each : copied)
            if (Is_Live_Column(each) && (!table || each->column_type == COLUMN_TABLE_BODY))
                Delete_Column(each, 1, 0, 1);
        if (group)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_COLUMNS_DRAGGED));
    }
    if (Is_Live_Sheet(target))
        Clear_Undo(target, 0);
    return target;
}

// The drop point in the coordinates of the screen.
QPoint Screen_Point(const Sheet* sheet, int32_t x, int32_t y)
{
    const auto* content = static_cast<const QWidget*>(sheet->native_window);
    return content ? content->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
}

} // namespace

void Column_Dragged_Out(Sheet* sheet, Q5S_Event_Record& event)
{
    event.refused = 1;
    const bool move = !event.control && !event.shift;
    Clear_Current_Marks(sheet);
    const bool table = Is_Table(sheet);
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->sheet_type == SHEET_DIAGONAL_MATRIX ||
        event.column < 1 || (table && !Takes_Table_Columns(sheet)))
    {
        Warn("You can only able move columns\nfrom Scalar or Vector sheets.");
        return;
    }
    Column* column = Get_Column_Pointer(sheet, event.column);
    Book* book = sheet->book;
    if (!column || !Is_Live_Book(book))
        return;
    const QPoint screen = Screen_Point(sheet, event.x, event.y);
    Book* under = Find_Book_At_Point(screen.x(), screen.y());
    Sheet* target = nullptr;
    bool new_page = true;
    Book* new_page_book = under;
    if (under && under != book)
    {
        new_page = false;
        Sheet* other = Get_Current_Page(under);
        if (!other || other->row_count != sheet->row_count)
        {
            Warn("Unable to move columns as sheet lengths do not match");
            return;
        }
        if (Check_Read_Only(other, 0))
            return;
        if (Columns_Into_Sheet(sheet, column, other, move))
            target = other;
    }
    else
    {
        toolkit::GridInterface* grid = Book_Grid_Interface(book);
        const int width = grid ? grid->ClientWidth() : 0;
        const bool on_strip =
            book->page_count > 1 && event.y <= STRIP_DROP_BOTTOM && event.x >= 1 && event.x < width;
        if (on_strip)
        {
            new_page_book = book;
            Sheet* page = Page_Under_Tab_Strip(book, event.x);
            if (page && page != sheet)
            {
                new_page = false;
                const bool fits =
                    page->row_count == sheet->row_count && (!table || Takes_Table_Columns(page));
                if (!fits)
                {
                    Warn(table ? "Unable to move columns as tables do not match."
                               : "Unable to move columns as column and sheet lengths do not match.");
                    return;
                }
                if (Columns_Into_Sheet(sheet, column, page, move))
                {
                    target = page;
                    Activate_Book_Page(book, page->page_index);
                }
            }
            else if (page == sheet)
            {
                // Dropped on its own tab: the columns go to the end of the page.
                new_page = false;
                if (!(table && column->column_type == COLUMN_FACTOR))
                {
                    if (sheet->selection_mode == SELECT_COLUMNS)
                        Move_Selected_Columns(sheet, column->position, sheet->column_count);
                    else
                        move_column(sheet, column->position, sheet->column_count, nullptr);
                }
            }
        }
    }
    if (new_page)
        target = Columns_Into_New_Page(sheet, column, new_page_book, move);
    if (!Is_Live_Sheet(sheet))
        return;
    Clear_Column_Selection(sheet);
    if (!Is_Live_Sheet(target))
        return;
    if (!Has_Data_Left(sheet))
    {
        // The emptied source page goes.
        if (book->page_count < 2)
            Close_Sheet_Window(sheet, 1);
        else
        {
            Delete_Sheet(sheet, 0);
            if (Is_Live_Book(target->book) && target->book == book)
                book->current_page = target->page_index;
        }
    }
    if (!Is_Live_Sheet(target))
        return;
    target->refresh_focus = 1;
    Start_Focus_Mark_Timer(target, 1);
}

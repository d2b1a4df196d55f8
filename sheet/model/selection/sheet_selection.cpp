/*
 * Ends selections by resetting the mode, the marks on columns and rows, and the selected bits in
 * the grid. The mode is reset before Show_Selection runs, because that function draws whatever the
 * mode says. Clear_Selection runs the separate steps for every kind and then drops the cell set;
 * the single steps leave the cell set alone, which lets a conversion use them.
 */
#include "sheet/model/selection/sheet_selection.h"

#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"

namespace
{

bool Has_Window(const Sheet* sheet)
{
    return sheet->window && !sheet->windowless;
}

// Runs a grid call with the sheet's page as its Book's current page.
template <typename Call> void As_Current_Page(Sheet* sheet, Call call)
{
    // Without a Book the call runs directly. Otherwise the Book's own current page is put back
    // afterwards, so the switch lasts only for the call.
    Book* book = sheet->book;
    if (!book)
    {
        call();
        return;
    }
    const int32_t saved = book->current_page;
    book->current_page = sheet->page_index;
    call();
    book->current_page = saved;
}

} // namespace

void Clear_Column_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Remembered because the mode is reset right away. A mode of another kind is left standing,
    // and only stray column marks are then removed.
    const bool was_columns = sheet->selection_mode == SELECT_COLUMNS;
    if (was_columns)
        sheet->selection_mode = SELECT_NONE;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    int32_t position = 0;
    for (Column* column = sheet->first_column; column && position <= sheet->column_count;
         column = column->next, ++position)
    {
        // The grid is touched only for a marked, visible column whose selected bit is really set;
        // the other attribute bits are kept. The mark itself is cleared for hidden columns too.
        uint32_t bits = 0;
        if (column->selected && !column->hidden && column->grid_column &&
            shell.Get_Grid_Column_Attributes(column, &bits) && (bits & GRID_ROW_SELECTED))
            shell.Set_Grid_Column_Attributes(column, bits & ~GRID_ROW_SELECTED);
        column->selected = 0;
    }
    sheet->column_anchor = -1;
    if (Has_Window(sheet))
    {
        // With the mode now at none, Show_Selection takes the selected bit off the remaining cells
        // and columns.
        if (was_columns)
            Show_Selection(sheet);
        Get_Sheet_Grid().Set_Multi_Column_Mode(sheet);
    }
}

void Clear_Row_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    const bool was_rows = sheet->selection_mode == SELECT_ROWS;
    if (was_rows)
        sheet->selection_mode = SELECT_NONE;
    Sheet_Grid& grid = Get_Sheet_Grid();
    // The walk over the rows on screen only takes their bits away; the marks of every row are
    // cleared below whatever the grid shows, so that no row stays selected while the mode says
    // there is no selection.
    if (sheet->grid_list && sheet->grid_row_count > 0)
    {
        if (Get_Row_Handle(sheet, 0) < 0)
        {
            As_Current_Page(sheet, [&] { grid.Scroll_To_Top(sheet); });
            // Positions count from 0 with the label columns first, so the label count is the
            // position of the first data column: one label column gives position 1.
            sheet->focus_column = sheet->label_column_count;
            sheet->focus_row = 0;
            Show_Focus_Cell(sheet);
        }
        else
            for (int32_t place = 0; place < sheet->grid_row_count; ++place)
            {
                const int32_t row = sheet->grid_rows[place];
                const Row_Record* record = Get_Row_Record(sheet, row);
                // Relies on the marks still being set, so this walk has to come before the loop
                // that clears them.
                if (!record || !record->selected)
                    continue;
                const uint32_t bits = grid.Get_Row_Attributes(sheet, place);
                if (bits & GRID_ROW_SELECTED)
                    grid.Set_Row_Attributes(sheet, place, bits & ~GRID_ROW_SELECTED);
            }
    }
    int32_t row = 0;
    // Goes through the records rather than the grid places, and so also reaches selected rows that
    // are scrolled out of view.
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        record->selected = 0;
    sheet->row_anchor = -1;
    if (was_rows)
        Show_Selection(sheet);
    grid.Set_Multi_Row_Mode(sheet);
}

void Clear_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !Has_Window(sheet))
        return;
    // Has to come first: the calls below reset the mode, and this test would then no longer see
    // that a selection existed.
    if (sheet->selection_mode != SELECT_NONE)
        Get_Spreadsheet_Shell().Enable_Menu_Item(sheet, SELECTION_MENU_ITEM, false);
    // All kinds are cleared whatever the mode is, so marks left by a kind that is not the current
    // one go as well.
    Clear_Cell_Selection(sheet);
    Clear_Column_Selection(sheet);
    Clear_Row_Selection(sheet);
    Clear_Cell_Set(sheet);
    sheet->selection_mode = SELECT_NONE;
}

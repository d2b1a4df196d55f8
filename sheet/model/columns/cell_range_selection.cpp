/*
 * Starts and ends the selection of a block of cells by writing the sheet's range fields and
 * selection mode, and repaints the grid only when the sheet has one.
 */
#include "sheet/model/columns/cell_range_selection.h"

#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/selection/show_selection.h"
#include "sheet/model/storage/column_access.h"

void Start_Cell_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Asked before anything is cleared, so a refusal leaves the old selection as it was.
    if (sheet->grid_list && !Get_Sheet_Grid().Leave_Cell_Edit(sheet))
        return;
    Clear_Selection(sheet);
    for (int i = 0; i < 3; ++i)
    {
        sheet->range_rows[i] = sheet->focus_row;
        sheet->range_columns[i] = sheet->focus_column;
    }
    sheet->selection_mode = SELECT_CELL_RANGE;
    sheet->range_selecting = 1;
}

void Clear_Cell_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Read before the loop overwrites them with -1; the redraw at the end needs them.
    const int32_t anchor_row = sheet->range_rows[0];
    const int32_t anchor_column = sheet->range_columns[0];
    for (int i = 0; i < 3; ++i)
        sheet->range_rows[i] = sheet->range_columns[i] = -1;
    sheet->range_selecting = 0;
    // Another kind of selection keeps its mode.
    if (sheet->selection_mode != SELECT_CELL_RANGE)
        return;
    sheet->selection_mode = SELECT_NONE;
    if (!sheet->grid_list)
        return;
    Show_Selection(sheet);
    if (const int32_t place = Get_Row_Info(sheet, anchor_row); place >= 0 && anchor_column >= 0)
        Get_Sheet_Grid().Redraw_Cell(sheet, place, anchor_column);
}

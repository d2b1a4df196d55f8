#include "sheet/model/columns/cell_range_selection.h"

#include "sheet/model/rows/sheet_grid.h"

namespace
{

// The place of a row among the rows the grid list holds; -1 when it holds it not.
int32_t Grid_Place(const Sheet* sheet, int32_t row)
{
    for (int32_t place = 0; sheet->grid_rows && place < sheet->grid_row_count; ++place)
        if (sheet->grid_rows[place] == row)
            return place;
    return -1;
}

} // namespace

void Start_Cell_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    Get_Sheet_Grid().Clear_Selection(sheet);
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
    const int32_t anchor_row = sheet->range_rows[0];
    const int32_t anchor_column = sheet->range_columns[0];
    for (int i = 0; i < 3; ++i)
        sheet->range_rows[i] = sheet->range_columns[i] = -1;
    sheet->range_selecting = 0;
    if (sheet->selection_mode != SELECT_CELL_RANGE)
        return;
    sheet->selection_mode = SELECT_NONE;
    Sheet_Grid& grid = Get_Sheet_Grid();
    grid.Clear_Selection(sheet);
    if (const int32_t place = Grid_Place(sheet, anchor_row); place >= 0 && anchor_column >= 0)
        grid.Redraw_Cell(sheet, place, anchor_column);
}

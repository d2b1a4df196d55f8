/*
 * Brings the selected bits of the grid in line with the sheet's selection mode, range and marks,
 * without changing the sheet itself. Without a selection it takes the bits off cells and columns
 * and stops. Otherwise it first sets the bits that the mode calls for and then removes those of
 * cells outside the range. Callers must update the mode and marks beforehand, since these are its
 * only source.
 */
#include "sheet/model/selection/show_selection.h"

#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <vector>

namespace
{

std::vector<Grid_Cell> Selected_Cells(Sheet_Grid& grid, Sheet* sheet)
{
    std::vector<Grid_Cell> cells;
    // Asks for the number first and then fetches the cells. The second answer is a total that may
    // exceed the capacity, so it is capped at the first. The result is a copy, so callers can
    // clear bits while they go through it.
    const int32_t count = grid.Get_Selected_Cells(sheet, nullptr, 0);
    if (count <= 0)
        return cells;
    cells.resize(static_cast<size_t>(count));
    cells.resize(static_cast<size_t>(std::min(grid.Get_Selected_Cells(sheet, cells.data(), count), count)));
    return cells;
}

bool Has_Shown_Grid_Column(const Column* column)
{
    return column->grid_column && !column->hidden;
}

void Set_Column_Bit(Spreadsheet_Shell& shell, Column* column, bool on)
{
    uint32_t bits = 0;
    // A column whose attributes cannot be read is left alone. Attributes are written only when the
    // bit really changes, which spares needless calls to the grid.
    if (!shell.Get_Grid_Column_Attributes(column, &bits))
        return;
    const uint32_t wanted = on ? bits | GRID_ROW_SELECTED : bits & ~GRID_ROW_SELECTED;
    if (wanted != bits)
        shell.Set_Grid_Column_Attributes(column, wanted);
}

} // namespace

void Show_Selection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_list)
        return;
    Sheet_Grid& grid = Get_Sheet_Grid();
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    const int32_t mode = sheet->selection_mode;
    // The corners may be stored in either order: columns 4 and 2 give positions 2 to 4.
    const int32_t first_row = std::min(sheet->range_rows[1], sheet->range_rows[2]);
    const int32_t last_row = std::max(sheet->range_rows[1], sheet->range_rows[2]);
    const int32_t first_column = std::min(sheet->range_columns[1], sheet->range_columns[2]);
    const int32_t last_column = std::max(sheet->range_columns[1], sheet->range_columns[2]);

    if (mode == SELECT_NONE)
    {
        for (const Grid_Cell& cell : Selected_Cells(grid, sheet))
            grid.Set_Cell_Attributes(sheet, cell.row, cell.position,
                                     grid.Get_Cell_Attributes(sheet, cell.row, cell.position) &
                                         ~GRID_ROW_SELECTED);
        // Starts at the second column, passing over the row-label column. Row attributes are not
        // touched in this branch; Clear_Row_Selection removes them itself before it calls here.
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
             column = column->next)
            if (Has_Shown_Grid_Column(column))
                Set_Column_Bit(shell, column, false);
        return;
    }

    // A sheet without its list of grid rows counts as showing none.
    const int32_t shown = sheet->grid_rows ? sheet->grid_row_count : 0;
    if (shown <= 0)
        return;
    // When the first place holds no row there is nothing to match the selection against, so the
    // current marks are dropped and the list is redrawn instead.
    if (Get_Row_Handle(sheet, 0) < 0)
    {
        grid.Clear_Current_Marks(sheet);
        shell.Redraw_Grid_List(sheet);
        return;
    }

    if (mode == SELECT_CELL_RANGE)
    {
        for (int32_t place = 0; place < shown; ++place)
        {
            const int32_t row = sheet->grid_rows[place];
            // A place without a valid row ends the walk, while a row that is merely outside the
            // range is passed over, as later places may still fall inside it.
            if (row < 0 || row >= sheet->row_count)
                break;
            if (row < first_row || row > last_row)
                continue;
            // The bounds are clipped to the sheet's positions, and position 0 is allowed, so a
            // range that includes the label column marks it too.
            for (int32_t position = std::max(first_column, 0);
                 position <= last_column && position <= sheet->column_count; ++position)
            {
                const uint32_t bits = grid.Get_Cell_Attributes(sheet, row, position);
                if (!(bits & GRID_ROW_SELECTED))
                    grid.Set_Cell_Attributes(sheet, row, position, bits | GRID_ROW_SELECTED);
            }
        }
    }
    else if (mode == SELECT_COLUMNS)
    {
        grid.Set_Multi_Column_Mode(sheet);
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
             column = column->next)
            if (Has_Shown_Grid_Column(column))
                Set_Column_Bit(shell, column, column->selected != 0);
    }
    else if (mode == SELECT_ROWS)
    {
        for (int32_t place = 0; place < shown; ++place)
        {
            const Row_Record* record = Get_Row_Record(sheet, sheet->grid_rows[place]);
            if (!record)
                break;
            const uint32_t bits = grid.Get_Row_Attributes(sheet, place);
            // Like the columns, each row on screen gets or loses the bit according to its own
            // mark; the other bits stay as they are.
            const uint32_t wanted = record->selected ? bits | GRID_ROW_SELECTED : bits & ~GRID_ROW_SELECTED;
            if (wanted != bits)
                grid.Set_Row_Attributes(sheet, place, wanted);
        }
    }

    // Removes what an earlier, larger range left behind: if rows 2 to 5 shrink to 2 to 3, the
    // cells of rows 4 and 5 lose their bit here. Cells marked above lie within the bounds and
    // stay. The test uses the range bounds in every mode that gets this far, not the column or row
    // marks.
    for (const Grid_Cell& cell : Selected_Cells(grid, sheet))
        if (cell.position < first_column || cell.position > last_column || cell.row < first_row ||
            cell.row > last_row)
            grid.Set_Cell_Attributes(sheet, cell.row, cell.position,
                                     grid.Get_Cell_Attributes(sheet, cell.row, cell.position) &
                                         ~GRID_ROW_SELECTED);
}

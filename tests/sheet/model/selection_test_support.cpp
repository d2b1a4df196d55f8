/*
 * Builds the sheets used by the selection tests and turns the resulting state into lists of pairs
 * that can be compared in one step. Set_Cells reads the stored arrays of the cell set, while
 * Cells_In_Set goes through the public look-up, so together they cover both the order and the
 * membership of the cells. Select_Range only writes the sheet's fields; the grid does not change
 * until the code under test shows the selection.
 */
#include "selection_test_support.h"

#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/selection/cell_set.h"
#include "sheet/model/storage/column_access.h"

// The notes are kept in one list for all sheets, so it is emptied here to keep them from reaching
// the next test.
void Selection_Test::TearDown()
{
    Free_Cell_Note_List();
    Rows_Test::TearDown();
}

Sheet* Selection_Test::New_Selection_Sheet(int32_t rows, int32_t columns)
{
    Sheet* sheet = New_Rows_Sheet(rows);
    if (!sheet)
        return nullptr;
    // Any non-null address will do as a window; the token is a member of the fixture, so it stays
    // valid for the whole test.
    sheet->window = &m_window_token;
    sheet->windowless = 0;
    for (int32_t c = 1; c <= columns; ++c)
    {
        std::vector<double> values;
        for (int32_t r = 0; r < rows; ++r)
            values.push_back(r * 10.0 + c);
        // The value names its own cell: row 2 of column 3 holds 23.
        Column* column = Add_Column(sheet, COLUMN_VARIATE, ("c" + std::to_string(c)).c_str(), rows, values);
        column->grid_column = sheet; // stands for the grid column
        shell.grid_attributes[column] = 0;
    }
    return sheet;
}

// A sheet without a set gives an empty list, the same as a set with a count of 0.
std::vector<std::pair<int32_t, int32_t>> Selection_Test::Set_Cells(Sheet* sheet)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    const Cell_Set* set = sheet->cell_set;
    for (int32_t i = 0; set && i < set->count; ++i)
        cells.emplace_back(set->columns[i]->position, set->rows[i]);
    return cells;
}

std::vector<std::pair<int32_t, int32_t>> Selection_Test::Cells_In_Set(Sheet* sheet)
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    // The scan goes past the edges on each side, so a look-up that wrongly answers 1 outside the
    // sheet shows up as an extra pair.
    for (int32_t position = -1; position <= sheet->column_count + 1; ++position)
        for (int32_t row = -1; row <= sheet->row_count; ++row)
            if (Is_In_Cell_Set(sheet, position, row))
                cells.emplace_back(position, row);
    return cells;
}

std::vector<std::pair<int32_t, int32_t>> Selection_Test::Selected_Grid_Cells()
{
    std::vector<std::pair<int32_t, int32_t>> cells;
    // The map is ordered by row and then by position, so expected lists must be written in that
    // order.
    for (const auto& [cell, bits] : grid.cell_bits)
        if (bits & GRID_ROW_SELECTED)
            cells.push_back(cell);
    return cells;
}

void Selection_Test::Select_Range(Sheet* sheet, int32_t first_row, int32_t last_row, int32_t first_column,
                                  int32_t last_column)
{
    sheet->selection_mode = SELECT_CELL_RANGE;
    // Entries 0 and 1 both take the start and entry 2 the end. The ends are stored as given,
    // without sorting or checking them.
    sheet->range_rows[0] = sheet->range_rows[1] = first_row;
    sheet->range_rows[2] = last_row;
    sheet->range_columns[0] = sheet->range_columns[1] = first_column;
    sheet->range_columns[2] = last_column;
}

#pragma once

// A fixture for the selection and colouring tests: a vector sheet of rows and variates shown in a
// recorded window with a recording grid that holds its first rows, and grid columns for the
// data columns in the recording shell.

#include "rows_test_support.h"

#include <vector>

class Selection_Test : public Rows_Test
{
protected:
    void TearDown() override;

    // rows rows and `columns` variates "c1".. filled with row * 10 + column; the sheet has a
    // window and a grid list holding the first rows (grid.rows_held of them).
    Sheet* New_Selection_Sheet(int32_t rows, int32_t columns);

    // The cells of the sheet's cell set, in order, as (position, row).
    std::vector<std::pair<int32_t, int32_t>> Set_Cells(Sheet* sheet);
    // Every cell (position from 1, row) for which Is_In_Cell_Set answers 1.
    std::vector<std::pair<int32_t, int32_t>> Cells_In_Set(Sheet* sheet);
    // The cells of the recording grid that carry the selected bit, as (row, position).
    std::vector<std::pair<int32_t, int32_t>> Selected_Grid_Cells();

    void Select_Range(Sheet* sheet, int32_t first_row, int32_t last_row, int32_t first_column,
                      int32_t last_column);

private:
    int m_window_token = 0;
};

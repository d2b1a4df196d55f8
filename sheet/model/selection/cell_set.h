#pragma once

// The cell set of a sheet: single cells picked one by one (Control with the mouse or the
// keyboard) or converted from the ordinary selection, kept beside the selection and drawn in
// the "Cell Selection" colour. Entries stay in the order they were added; a cell occurs once.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Allocated under its Sheet, its two arrays under itself. Entry i is the cell (columns[i],
// rows[i]); both arrays have capacity + 1 entries. The capacity starts at 40 (or at the cells
// being added plus 40) and grows by as much whenever an addition would reach it.
struct Cell_Set
{
    int32_t capacity;
    int32_t count;
    Column** columns;
    int32_t* rows;
};

// 1 when the cell (column number from 0, row from 0) is in the sheet's cell set; 0 without a
// set, for a dead sheet, a column outside 1 .. column_count or a row outside 0 .. rows - 1.
int Is_In_Cell_Set(const Sheet* sheet, int32_t column_number, int32_t row);

// Adds the cell to its sheet's cell set, or takes it out when it is there (taking out the only
// cell frees the set). The first cell of a sheet with a selection asks whether the selection
// becomes the cell set: Yes converts it (the cell itself is not toggled), No clears the
// selection and adds the cell, Cancel changes nothing and gives 0. 0 also for a null or dead
// column, a column without a sheet, a negative row or one past the sheet's rows, and when memory
// runs out; 1 otherwise.
int Toggle_Cell_In_Set(Column* column, int32_t row);

// Adds the cells of the current selection (the focus cell when there is none) to the cell set
// and ends the selection. Restricted rows are left out while they are hidden. 0 when memory runs
// out or for a dead sheet; 1 otherwise.
int Selection_To_Cell_Set(Sheet* sheet);

// Frees the cell set and redraws the grid; 0 when there was none.
int Clear_Cell_Set(Sheet* sheet);

// The number of cells in the set; 0 without one.
int32_t Cell_Set_Count(const Sheet* sheet);

// Takes a column that leaves its sheet out of the sheet's cell set (a set left empty is freed).
void Remove_Column_From_Cell_Set(Column* column);

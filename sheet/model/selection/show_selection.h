#pragma once

// Makes the grid of a sheet's window show the sheet's selection: exactly the selected cells,
// columns or rows that are on screen carry the grid's selected bit (GRID_ROW_SELECTED).

#include "sheet/model/records/sheet_record.h"

// Nothing for a dead sheet or a sheet without a grid list. In mode 0 no cell and no shown data
// column keeps the bit; in mode 1 the cells of the range on screen get it; in mode 2 the shown
// data columns carry it as their mark says; in mode 3 the rows on screen. In every mode but 0
// a cell outside the range loses it. When the grid's first place holds no row the grid is
// redrawn instead.
void Show_Selection(Sheet* sheet);

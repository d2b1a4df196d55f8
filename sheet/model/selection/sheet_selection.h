#pragma once

// Ending the selection of a sheet: a column selection, a row selection, or every kind at once
// together with the cell set. The grid follows through Show_Selection.

#include "sheet/model/records/sheet_record.h"

// The menu item of a spreadsheet window that is enabled while a selection exists.
constexpr int32_t SELECTION_MENU_ITEM = 2221;

// Ends a column selection: the selected Columns lose their mark and their grid column its
// selected bit, column_anchor becomes -1 and a mode of 2 becomes 0 (the grid then shows it).
void Clear_Column_Selection(Sheet* sheet);

// Ends a row selection: the rows on screen lose their selected bit, every row its mark,
// row_anchor becomes -1 and a mode of 3 becomes 0. When the grid's first place holds no row the
// grid is scrolled to its top and the focus goes to the first data cell of row 0.
void Clear_Row_Selection(Sheet* sheet);

// Ends every kind of selection and the cell set; the mode becomes 0 and the window's selection
// menu item is disabled. Nothing at all for a sheet without a window.
void Clear_Selection(Sheet* sheet);

#pragma once

// What the cell and record events of a page's grid need beside their handler
// (grid_interaction.h): the sheet row a list row stands for, and the cell last double-clicked.

#include <cstdint>

struct Column;
struct Sheet;

// The sheet row shown at a row of the page's grid list (the list skips restricted rows while
// they are hidden); -1 when the list row holds none.
int32_t Sheet_Row_Of_List_Row(Sheet* sheet, int32_t list_row);

// The cell last double-clicked in a column with a type; the mouse-up that follows releases the
// capture of the double click. column is null when there is none.
struct Double_Click_Cell
{
    Column* column;
    int32_t row;
    int32_t row_handle;
    int32_t position;
};
const Double_Click_Cell& Pending_Double_Click_Cell();
// Forgets the pending double-clicked cell. Called wherever its Column may go: when the interface
// is destroyed, when a closing Book or Sheet receives an event and when a menu command has closed
// the Sheet, so that it never points into a freed Column.
void Free_Pending_Double_Click_Cell();

// Refused cell characters and steps against the edge of the data sound the shell's beep with
// these codes.
constexpr int ERROR_BEEP = 5;
constexpr int DEFAULT_BEEP = 0;

// The menu items that focus moves onto table rows and columns enable.
constexpr int32_t TABLE_ROW_ITEM = 2249;
constexpr int32_t TABLE_DATA_COLUMN_ITEM = 2252;
constexpr int32_t TABLE_COLUMN_ITEM = 2253;

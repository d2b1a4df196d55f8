#pragma once

// The model's side of the grid view of a sheet: which rows are displayed while restricted rows
// are hidden, the focus cell, scrolling the grid to a row or a column, the selection modes and
// the answer to the grid list's request for a row. The grid itself is reached through
// sheet_grid.h.

#include "sheet/model/records/sheet_record.h"

// Recomputes first_displayed_row, last_displayed_row and displayed_row_count: with restricted
// rows shown every row; hidden, from the first to the last unrestricted row (0 and -1 when
// every row is restricted) and row_count - restricted_count of them; -1, -1 and 0 without rows.
void Set_Displayed_Row_Range(Sheet* sheet);

// The shown rows from `first` on: row_count - first while restricted rows are shown or no
// restriction is active; otherwise the unrestricted ones, counting stops once it passes limit.
// 0 for a first row at or past the rows.
int32_t Count_Shown_Rows(Sheet* sheet, int32_t first, int32_t limit);

// Scrolls the grid to a row, which is first brought into the displayed rows (and back past
// restricted rows while they are hidden; -1 when there is none); focus_position becomes the
// row's place. Nothing when all displayed rows fit into the grid at once, unless forced.
void Go_To_Row(Sheet* sheet, int32_t* row, int force);

// Move the focus place one row down (up); at the last (first) row on screen the grid scrolls by
// one row and the place stays. focus_position becomes the place.
void Next_Grid_Position(Sheet* sheet, int32_t* place);
void Previous_Grid_Position(Sheet* sheet, int32_t* place);

// Shows or hides restricted rows (recording undo action -15) when the restriction is active or
// forced; otherwise the focus goes to the first data cell. The grid is scrolled to the top.
void Toggle_Restricted_Display(Sheet* sheet, int force);

// Selection mode 2 (3) while some column (row) is selected; a mode of 2 (3) ends otherwise.
void Update_Column_Selection_Mode(Sheet* sheet);
void Update_Row_Selection_Mode(Sheet* sheet);

// In column (row) selection mode the selected columns after the row-label column (the selected
// rows), counting stops at limit; 0 in other modes; -1 for a bad sheet.
int32_t Count_Selected_Columns(Sheet* sheet, int32_t limit);
int32_t Count_Selected_Rows(Sheet* sheet, int32_t limit);

// 0 when the column's grid column starts at or right of the list's left edge with at least 40
// pixels of it inside the client area; 1 otherwise, also for a bad position.
int Is_Column_Visible(Sheet* sheet, int32_t position);

// 0 when the first column after the label columns is not hidden and starts at or right of the
// list's left edge; 1 otherwise.
int Is_First_Data_Column_Visible(Sheet* sheet);

// Scrolls sideways by just enough columns to show the column.
void Scroll_To_Column(Sheet* sheet, int32_t position);

// Gives the grid focus to a cell (in_dialog set meanwhile, so the focus event is not taken for
// the user's). 0 done; 1 for a bad sheet, place or column, no grid list, a grid that is not
// ready, or a place that is not on screen.
int Focus_Cell(Sheet* sheet, int32_t place, int32_t position);

// Redraws a cell whose row place is on screen.
void Redraw_Cell(Sheet* sheet, int32_t place, int32_t position);

// Keeps the focus cell inside the displayed data, scrolls its row into view and gives it the
// grid focus.
void Show_Focus_Cell(Sheet* sheet);

// A grid list's request for a row, and the answer.
struct Grid_Row_Request
{
    int32_t type; // types 20 and 23 look backward past restricted rows, the others forward
    bool has_row;
    int32_t row;
    int32_t height;
    uint32_t attributes; // GRID_ROW_SELECTED set or cleared
    bool has_colour;     // a shown restricted row: colour is the restricted-row colour
    uint32_t colour;
};
constexpr uint32_t GRID_ROW_SELECTED = 0x1000;

void Grid_Row_Callback(Sheet* sheet, Grid_Row_Request* request, int32_t row);

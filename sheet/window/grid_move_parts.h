#pragma once

// The parts of the grid's move events (grid_moves.cpp routes them): page tabs dragged within,
// between and out of Book windows, and columns dragged out of their grid onto another page or
// Book. Each refuses its event: the model does the work and the grid is redrawn from it.

#include <cstdint>

struct Book;
struct Column;
struct Sheet;
struct Q5S_Event_Record;

// Event 44: the drop point is in screen coordinates.
void Page_Tab_Dragged(Sheet* sheet, Q5S_Event_Record& event);

// Event 45: the drop point is in the coordinates of the sheet's window.
void Column_Dragged_Out(Sheet* sheet, Q5S_Event_Record& event);

// The Book whose window lies under a point of the screen: the main frame's Book windows are
// walked from the front, after the frontmost (the window the drag started in), skipping
// minimised ones, to a maximised one or the first whose client area strictly holds the point.
// Null when none does, or when the frame holds no Book window.
Book* Find_Book_At_Point(int32_t x, int32_t y);

// The data columns of a sheet: the columns from the first position after the label columns.
int32_t Data_Column_Count(const Sheet* sheet);

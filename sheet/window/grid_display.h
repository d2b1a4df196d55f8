#pragma once

// Small operations that keep a sheet's grid in step with its model: one or two heading lines
// (the name, or the name over the column's extra text), the single and multiple selection modes
// of columns and rows, clearing the current-cell marks before the model changes, the busy
// cursor and the reset of the running sheet ids.

struct Column;
struct Sheet;

// Stores the heading mode (1: extra text may be shown as a second heading line) and switches the
// grid between one and two heading lines: two only in mode 1 while some data column has extra
// text. 0 for a bad sheet, else 1.
int Set_Heading_Lines(Sheet* sheet, int mode);

// Sets the heading of the column's grid column from its name and, in heading mode, its extra
// text; a first extra text switches the grid to two lines, the last one gone back to one.
void Show_Column_Heading(Column* column);

// After a change of the column (row) selection: more than one selected column (row) switches
// the list to multiple selection, otherwise to single.
void Set_Multi_Column_Mode(Sheet* sheet);
void Set_Multi_Row_Mode(Sheet* sheet);

// Takes the keyboard focus from the grid and removes the current-column and current-row marks
// before the model changes; nothing while sheets are built without windows, for a dead sheet or
// one without a live grid. The busy mark and the current sheet are as they were afterwards.
void Clear_Current_Marks(Sheet* sheet);

// The busy cursor until control returns to the event loop.
void Set_Busy_Cursor();

// The heading height of n lines in the sheet's heading font.
int Heading_Height(const Sheet* sheet, int lines);

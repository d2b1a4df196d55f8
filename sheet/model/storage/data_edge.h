#pragma once

// The jump to the edge of a block of data, as the arrow keys with the control key move.

#include "sheet/model/records/sheet_record.h"

enum Jump_Direction : int
{
    JUMP_RIGHT = 0,
    JUMP_LEFT = 1,
    JUMP_DOWN = 2,
    JUMP_UP = 3,
};

// Moves the cell (column position 1..column_count, row 0..row_count - 1) in the direction: from
// inside a filled block to its last filled cell, from an empty cell or the last cell of a block
// to the next filled cell (the last cell of the row or column when there is none). A cell is
// empty when it is missing, a factor level below 1 or an empty text. Hidden columns are passed
// over, and so are restricted rows while restricted rows are hidden; in a symmetric matrix the
// cell stays inside the lower triangle. 1 with the new cell; 0 for a bad sheet, cell or
// direction, leaving the cell alone.
int Jump_To_Data_Edge(Sheet* sheet, int direction, int32_t* column_position, int32_t* row);

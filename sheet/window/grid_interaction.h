#pragma once

// The grid interaction of a spreadsheet window, one handler per group of Q5S events:
//  - cells and records: typed characters (14), double clicks (18), the virtual list's record
//    requests (19 to 23) and cell texts (24), finished edits (26), focus moves onto cells, rows
//    and columns (27, 29, 31, 46), row heights (36) and heading activation (43);
//  - mouse selection: the grid's selection event (37) and the window's mouse events (6, 7, 8);
//  - moves: column deletes and moves, widths, row moves, page-tab drags and columns dragged out
//    (39 to 42, 44, 45);
//  - keys: the window's key events (11).
// A handler that does not act refuses the event, and the grid then leaves things as they were.

#include "sheet/model/records/sheet_record.h"

#include <algorithm>
#include <cstdint>

struct Q5S_Event_Record;

// The first data column of the grid (after the row labels).
inline int32_t First_Data_Column(const Sheet* sheet)
{
    return std::max(sheet->label_column_count, 1);
}

inline bool Is_Symmetric(const Sheet* sheet)
{
    return sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
}

void Grid_Cell_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Mouse_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Move_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Key_Event(Sheet* sheet, Q5S_Event_Record& event);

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

struct Sheet;
struct Q5S_Event_Record;

void Grid_Cell_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Mouse_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Move_Event(Sheet* sheet, Q5S_Event_Record& event);
void Grid_Key_Event(Sheet* sheet, Q5S_Event_Record& event);

#pragma once

// Cell_Note: a note attached to a cell of a book page (or to a whole row). The notes of all
// books live in one list that the cell-note code keeps.

#include "sheet/model/records/sheet_types.h"

enum Cell_Note_Kind : int32_t
{
    NOTE_EMPTY = 0,
    NOTE_CELL = 1,
    NOTE_ROW = 2, // covers the whole row: matches any column
};

struct Cell_Note
{
    Toolkit_Window book_window; // shared by all pages of a book
    Toolkit_Window note_window; // the note's pop-up, or null
    int32_t kind;
    int32_t page;   // page index in the book, from 0
    int32_t row;    // from 0
    int32_t column; // column position, 0 = row-label column
    int32_t text_kind;
    int32_t text_length;
    Window_Rect window_rect;
    char* text; // text_length + 2 bytes, a child block of the note list, or null
};

#pragma once

// Row_Record: one row of a sheet in the sheet's row chain. The restriction of a sheet is the
// set of its rows' restricted flags.

#include <cstdint>

struct Row_Record
{
    Row_Record* next;
    Row_Record* previous;
    int32_t position; // 0-based row index
    int32_t height;   // pixels; the sheet's font_height + 6 at creation
    int16_t restricted;
    int16_t selected;
    int16_t empty_mark; // 1 when the row is created
    uint32_t colour;    // the row's text colour
};

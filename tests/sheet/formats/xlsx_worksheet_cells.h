#pragma once

// The cells of an xlsx read's cell store as texts, one a cell ("row,column kind value"), so
// that two reads of one worksheet can be compared and a difference shown.

#include "sheet/formats/excel/excel_cell_store.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> Worksheet_Cells(const Excel_Cell_Store& store)
{
    std::vector<std::string> cells;
    const int64_t count =
        std::min<int64_t>(store.Capacity() + 1, static_cast<int64_t>(store.row_count) * store.column_count);
    for (int64_t index = 0; index < count; ++index)
    {
        const Excel_Cell cell = store.Cell(index);
        if (cell.kind == EXCEL_CELL_EMPTY)
            continue;
        std::string text = std::to_string(index / store.column_count) + "," +
                           std::to_string(index % store.column_count) + " kind " + std::to_string(cell.kind) +
                           " ";
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", cell.number); // every bit of the number
        text += cell.kind == EXCEL_CELL_TEXT ? "'" + std::string(cell.text) + "'" : std::string(number);
        cells.push_back(text);
    }
    return cells;
}

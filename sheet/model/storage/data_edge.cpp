/*
 * Finds where a control-arrow jump lands by reducing a row or a column to one line of places with
 * two tests: which places to pass over and which are empty. One walk then serves the four
 * directions through a step of 1 or -1. The tests look cells up through the sheet's cursors, so
 * neighbouring places are cheap to reach, and the result is held to the lower triangle of a
 * symmetric matrix before it is written back.
 */
#include "sheet/model/storage/data_edge.h"

#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <functional>

namespace
{

// Places start at 0 or 1, so -1 cannot be a real place.
constexpr int32_t NONE = -1;

// One line of cells (a row walked across its columns, or a column down its rows): which places
// may be stopped at and which are empty.
struct Cell_Line
{
    int32_t first;
    int32_t last;
    std::function<bool(int32_t)> is_passed_over;
    std::function<bool(int32_t)> is_empty;
};

int32_t Next_Place(const Cell_Line& line, int32_t place, int step)
{
    for (place += step; place >= line.first && place <= line.last; place += step)
        if (!line.is_passed_over(place))
            return place;
    return NONE;
}

int32_t Walk_To_Edge(const Cell_Line& line, int32_t start, int step)
{
    const int32_t next = Next_Place(line, start, step);
    if (next == NONE)
        return start;
    const bool start_empty = line.is_empty(start);
    // The walk looks for the first place whose emptiness differs from walk_empty. With 1 to 3
    // filled, 4 and 5 empty and 6 filled, a jump forward from 1 stops before 4 and gives 3; from 3
    // or 4 it gives 6.
    const bool walk_empty = start_empty || line.is_empty(next);
    const bool inside_block = !start_empty && !walk_empty;
    int32_t previous = start;
    for (int32_t place = next; place != NONE; place = Next_Place(line, place, step))
    {
        if (line.is_empty(place) != walk_empty)
            return inside_block ? previous : place;
        previous = place;
    }
    return previous;
}

bool Hides_Row(Sheet* sheet, int32_t row)
{
    if (sheet->show_restricted)
        return false;
    const Row_Record* record = Get_Row_Record(sheet, row);
    return record && record->restricted;
}

bool Is_Hidden_Column(Sheet* sheet, int32_t position)
{
    const Column* column = Get_Column_Pointer(sheet, position);
    return !column || column->hidden;
}

bool Is_Empty_At(Sheet* sheet, int32_t position, int32_t row)
{
    Column* column = Get_Column_Pointer(sheet, position);
    return !column || Is_Empty_Cell(column, row);
}

} // namespace

int Jump_To_Data_Edge(Sheet* sheet, int direction, int32_t* column_position, int32_t* row)
{
    if (!Is_Live_Sheet(sheet) || !column_position || !row)
        return 0;
    const int32_t column = *column_position;
    const int32_t start_row = *row;
    if (column < 1 || column > sheet->column_count || start_row < 0 || start_row >= sheet->row_count)
        return 0;
    const bool across = direction == JUMP_RIGHT || direction == JUMP_LEFT;
    if (!across && direction != JUMP_DOWN && direction != JUMP_UP)
        return 0;
    const int step = direction == JUMP_RIGHT || direction == JUMP_DOWN ? 1 : -1;
    const int32_t labels = sheet->label_column_count;
    const bool triangle = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    if (across)
    {
        const Cell_Line line{1, sheet->column_count,
                             [sheet](int32_t p) { return Is_Hidden_Column(sheet, p); },
                             [sheet, start_row](int32_t p) { return Is_Empty_At(sheet, p, start_row); }};
        int32_t found = Walk_To_Edge(line, column, step);
        // The diagonal of row 2 with one label column is position 3; cells beyond it are empty and
        // would let the walk run on to the last column.
        if (triangle)
            found = std::min(found, start_row + labels);
        *column_position = found;
        return 1;
    }
    const Cell_Line line{0, sheet->row_count - 1, [sheet](int32_t r) { return Hides_Row(sheet, r); },
                         [sheet, column](int32_t r) { return Is_Empty_At(sheet, column, r); }};
    int32_t found = Walk_To_Edge(line, start_row, step);
    // The same diagonal seen from the column: position 4 with one label column has no cells above
    // row 3.
    if (triangle)
        found = std::max(found, column - labels);
    *row = found;
    return 1;
}

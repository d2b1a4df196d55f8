/*
 * Maintains a sheet's set of individually picked cells as two parallel arrays, one of Column
 * pointers and one of row numbers. Single picks and whole converted selections both pass through
 * Toggle_Entry, which searches the set, removes a cell that is found and otherwise reserves room
 * and appends it. The set hangs on the sheet and is created by the first reservation, so pointers
 * to it must be read again after that step. Outside a conversion, a set that loses its last cell
 * is freed at once, because the mere existence of a set decides whether the user is asked about
 * the selection.
 */
#include "sheet/model/selection/cell_set.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/cell_range_selection.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

constexpr int32_t CELL_SET_STEP = 40;

// A row without a record counts as unrestricted.
bool Is_Restricted_Row(Sheet* sheet, int32_t row)
{
    const Row_Record* record = Get_Row_Record(sheet, row);
    return record && record->restricted;
}

// Makes room for `adding` more cells. One cell: a new set holds 40 and a full one grows by 40;
// several: a new set holds them plus 40 and one they would fill grows by as much.
bool Reserve_Cells(Sheet* sheet, int64_t adding)
{
    // Returns false when memory fails or the size limit is reached; the cells already in the set
    // then stay usable. A conversion reserves for all its cells at once, so the one-cell
    // reservations that follow find room.
    Cell_Set* set = sheet->cell_set;
    if (adding < 1)
        adding = 1;
    // The comparison is strict, so the set grows before it is completely full: with capacity 40
    // and 39 cells, adding one gives 40 < 40, which fails, and the capacity becomes 80.
    if (set && set->count + adding < set->capacity)
        return true;
    const int64_t step = adding == 1 ? CELL_SET_STEP : adding + CELL_SET_STEP;
    const int64_t wanted = (set ? set->capacity : 0) + step;
    // The sum is formed in 64 bits and stops one short of the 32-bit limit, because the arrays
    // take capacity + 1 entries.
    if (wanted > INT32_MAX - 1)
        return false;
    const int32_t capacity = static_cast<int32_t>(wanted);
    const std::size_t entries = static_cast<std::size_t>(capacity) + 1;
    if (!set)
    {
        set = static_cast<Cell_Set*>(platform::MemZalloc(sizeof(Cell_Set), sheet));
        if (!set)
            return false;
        // Both arrays are allocated under the set, so freeing the set is enough to release
        // whichever of them succeeded. The set is attached to the sheet only once it is complete.
        set->columns = static_cast<Column**>(platform::MemZalloc(entries * sizeof(Column*), set));
        set->rows = static_cast<int32_t*>(platform::MemZalloc(entries * sizeof(int32_t), set));
        if (!set->columns || !set->rows)
        {
            platform::MemFree(set);
            return false;
        }
        set->capacity = capacity;
        sheet->cell_set = set;
        return true;
    }
    const std::size_t old_entries = static_cast<std::size_t>(set->capacity) + 1;
    auto* columns = static_cast<Column**>(platform::MemRealloc(set->columns, entries * sizeof(Column*)));
    if (!columns)
        return false;
    // Each new pointer is stored as soon as its own reallocation succeeds, since the old block may
    // be gone. The capacity changes last: if the rows fail, it still describes a size that both
    // arrays cover.
    set->columns = columns;
    auto* rows = static_cast<int32_t*>(platform::MemRealloc(set->rows, entries * sizeof(int32_t)));
    if (!rows)
        return false;
    set->rows = rows;
    // Only the added tail is zeroed. Growing from 40 to 80 clears entries 41 to 80, as the old
    // arrays already had 41 entries.
    std::memset(set->columns + old_entries, 0, (entries - old_entries) * sizeof(Column*));
    std::memset(set->rows + old_entries, 0, (entries - old_entries) * sizeof(int32_t));
    set->capacity = capacity;
    return true;
}

// Gives the index of the cell, or -1 when it is not there or there is no set. Columns are compared
// by pointer, not by position.
int32_t Find_Entry(const Cell_Set* set, const Column* column, int32_t row)
{
    for (int32_t i = 0; set && i < set->count; ++i)
        if (set->columns[i] == column && set->rows[i] == row)
            return i;
    return -1;
}

void Redraw_Whole_Grid(Sheet* sheet)
{
    if (sheet->grid_list && !sheet->grid_not_ready)
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
}

// Asked only while a selection exists, so the default text stands for a cell range.
const char* Conversion_Question(int32_t mode)
{
    switch (mode)
    {
    case SELECT_ROWS:
        return "Make cells in selected rows the cell selection?";
    case SELECT_COLUMNS:
        return "Make cells in selection columns the cell selection?";
    default:
        return "Make cells in selected range the cell selection?";
    }
}

} // namespace

int Is_In_Cell_Set(const Sheet* sheet, int32_t column_number, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || !sheet->cell_set)
        return 0;
    if (column_number < 1 || column_number > sheet->column_count || row < 0 || row >= sheet->row_count)
        return 0;
    const Cell_Set* set = sheet->cell_set;
    // The position is read from the Column at the time of the call, so an entry goes with its
    // column if that column's position changes, while its row stays a plain number.
    for (int32_t i = 0; i < set->count; ++i)
        if (set->rows[i] == row && set->columns[i] && set->columns[i]->position == column_number)
            return 1;
    return 0;
}

int32_t Cell_Set_Count(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) && sheet->cell_set ? sheet->cell_set->count : 0;
}

int Clear_Cell_Set(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->cell_set)
        return 0;
    // The pointer is reset before the redraw, so that drawing code which asks about the set finds
    // none.
    platform::MemFree(sheet->cell_set);
    sheet->cell_set = nullptr;
    Redraw_Whole_Grid(sheet);
    return 1;
}

namespace
{

// Adds or takes out one cell. While a selection is converted the set stays even when it runs
// empty, so that no later cell of the selection asks the question again.
int Toggle_Entry(Sheet* sheet, Column* column, int32_t row, bool converting)
{
    Cell_Set* set = sheet->cell_set;
    if (const int32_t entry = Find_Entry(set, column, row); entry >= 0)
    {
        // Clear_Cell_Set redraws the whole grid, so this path needs no redraw of the single cell.
        if (set->count == 1 && !converting)
        {
            Clear_Cell_Set(sheet);
            return 1;
        }
        // Closes the gap and keeps the order of the rest. With 5 cells and entry 1 taken out, 5 -
        // 1 - 1 = 3 entries move from slots 2 to 4 down to 1 to 3, and slot 4 is cleared.
        std::memmove(set->columns + entry, set->columns + entry + 1,
                     static_cast<std::size_t>(set->count - entry - 1) * sizeof(Column*));
        std::memmove(set->rows + entry, set->rows + entry + 1,
                     static_cast<std::size_t>(set->count - entry - 1) * sizeof(int32_t));
        --set->count;
        set->columns[set->count] = nullptr;
        set->rows[set->count] = 0;
    }
    else
    {
        // The question comes up only when the set does not exist yet. A conversion skips it, which
        // also keeps Selection_To_Cell_Set from calling itself again through here.
        if (!set && sheet->selection_mode != SELECT_NONE && !converting)
        {
            const int answer =
                Ask_Sheet_Question(Conversion_Question(sheet->selection_mode), QUESTION_YES_NO_CANCEL, 1);
            if (answer == ANSWER_YES)
                return Selection_To_Cell_Set(sheet);
            if (answer != ANSWER_NO)
                return 0;
            // The selection must end before the cell is added: Clear_Selection also frees the cell
            // set, so calling it later would lose the new cell.
            Clear_Selection(sheet);
        }
        if (!Reserve_Cells(sheet, 1))
            return 0;
        // Read again, because the reservation may just have created the set.
        set = sheet->cell_set;
        set->columns[set->count] = column;
        set->rows[set->count] = row;
        ++set->count;
    }
    // A row that has no place in the grid gives a negative place and needs no redraw.
    if (!sheet->grid_not_ready && !converting)
        if (const int32_t place = Get_Row_Info(sheet, row); place >= 0)
            Get_Sheet_Grid().Redraw_Cell(sheet, place, column->position);
    return 1;
}

} // namespace

int Toggle_Cell_In_Set(Column* column, int32_t row)
{
    if (!Is_Live_Column(column) || row < 0)
        return 0;
    Sheet* sheet = column->sheet;
    if (!Is_Live_Sheet(sheet) || row >= sheet->row_count)
        return 0;
    return Toggle_Entry(sheet, column, row, false);
}

int Selection_To_Cell_Set(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // Mode and bounds are taken before anything is changed. The two corners of the range may be
    // stored in either order, hence the minimum and maximum.
    const bool hide = Hides_Restricted_Rows(sheet);
    const int32_t mode = sheet->selection_mode;
    const int32_t first_row = std::min(sheet->range_rows[1], sheet->range_rows[2]);
    const int32_t last_row = std::max(sheet->range_rows[1], sheet->range_rows[2]);
    const int32_t first_column = std::min(sheet->range_columns[1], sheet->range_columns[2]);
    const int32_t last_column = std::max(sheet->range_columns[1], sheet->range_columns[2]);

    // An estimate for one reservation up front. Rows 2 to 5 and columns 1 to 3 give 4 * 3 = 12
    // cells, so a new set gets capacity 52. Hidden restricted rows inside a range or a row
    // selection are counted although they are skipped later, which only leaves spare room.
    int64_t cells = 1;
    if (mode == SELECT_CELL_RANGE)
        cells = static_cast<int64_t>(last_row - first_row + 1) * (last_column - first_column + 1);
    else if (mode == SELECT_COLUMNS)
        cells = static_cast<int64_t>(Count_Selected_Columns(sheet, INT32_MAX)) *
                (sheet->row_count - (hide ? sheet->restricted_count : 0));
    else if (mode == SELECT_ROWS)
        cells = static_cast<int64_t>(Count_Selected_Rows(sheet, INT32_MAX)) * sheet->column_count;
    if (!Reserve_Cells(sheet, cells))
        return 0;

    // Every cell is redrawn with the grid at the end, not one by one.
    int result = 1;
    // Filters out missing columns, the row-label column at position 0 and rows outside the sheet;
    // skipping those is not a failure. A failed toggle sets the result to 0, which stops the row
    // loops.
    auto toggle = [&](Column* column, int32_t row)
    {
        if (Is_Live_Column(column) && column->position >= 1 && row >= 0 && row < sheet->row_count &&
            !Toggle_Entry(sheet, column, row, true))
            result = 0;
    };
    if (mode == SELECT_CELL_RANGE)
    {
        for (int32_t row = std::max(first_row, 0); row <= last_row && row < sheet->row_count && result; ++row)
        {
            if (hide && Is_Restricted_Row(sheet, row))
                continue;
            for (int32_t position = first_column; position <= last_column; ++position)
                toggle(Get_Column_Pointer(sheet, position), row);
        }
        Clear_Cell_Selection(sheet);
    }
    else if (mode == SELECT_COLUMNS)
    {
        for (int32_t row = 0; row < sheet->row_count && result; ++row)
        {
            if (hide && Is_Restricted_Row(sheet, row))
                continue;
            for (Column* column = sheet->first_column; column; column = column->next)
                if (column->selected)
                    toggle(column, row);
        }
        // Ended after the walk, which reads the marks this call erases. Clear_Selection would not
        // do here, as it would free the set just built.
        Clear_Column_Selection(sheet);
    }
    else if (mode == SELECT_ROWS)
    {
        int32_t row = 0;
        // The row number is counted along with the records, because the entries store numbers.
        for (Row_Record* record = sheet->first_row; record && row < sheet->row_count && result;
             record = record->next, ++row)
        {
            if (!record->selected || (hide && record->restricted))
                continue;
            for (Column* column = sheet->first_column; column; column = column->next)
                toggle(column, row);
        }
        Clear_Row_Selection(sheet);
    }
    else
        toggle(Get_Column_Pointer(sheet, sheet->focus_column), sheet->focus_row);
    if (!Is_Live_Sheet(sheet))
        return 0;
    // The reservation creates the set before any cell is added, so a selection whose rows are all
    // hidden leaves an empty one. It is freed, since a set that exists would keep the next single
    // pick from asking its question.
    if (sheet->cell_set && sheet->cell_set->count == 0)
    {
        platform::MemFree(sheet->cell_set);
        sheet->cell_set = nullptr;
    }
    Redraw_Whole_Grid(sheet);
    return result;
}

void Remove_Column_From_Cell_Set(Column* column)
{
    // The column must still point to its sheet here, so this has to run before that link is cut.
    if (!column || !Is_Live_Sheet(column->sheet) || !column->sheet->cell_set)
        return;
    Sheet* sheet = column->sheet;
    Cell_Set* set = sheet->cell_set;
    // Compacts in place, keeping the order: for columns A, B, A, C, taking out A leaves B, C with
    // kept = 2. The two slots behind them are cleared so that no pointer to the departing column
    // remains.
    int32_t kept = 0;
    for (int32_t i = 0; i < set->count; ++i)
        if (set->columns[i] != column)
        {
            set->columns[kept] = set->columns[i];
            set->rows[kept] = set->rows[i];
            ++kept;
        }
    for (int32_t i = kept; i < set->count; ++i)
    {
        set->columns[i] = nullptr;
        set->rows[i] = 0;
    }
    set->count = kept;
    if (kept == 0)
    {
        platform::MemFree(set);
        sheet->cell_set = nullptr;
    }
}

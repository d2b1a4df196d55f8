/*
 * Builds arrays of ones and zeros that tell a writer which columns and rows to put out, each array
 * followed by its total of ones. Every request ends in Make_Masks, which takes one test for
 * columns and one for rows. The tests come from flags copied off the column and row records, from
 * the bounds of a cell range, or from Keep_All. The caller owns what it gets and hands it back
 * through Free_Row_Column_Masks.
 */
#include "sheet/files/engine_text/row_column_masks.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/rows/empty_rows.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// A mask of count entries under the sheet, each set by keep(index), with the kept count after
// them and one spare entry more.
int32_t* Make_Mask(Sheet* sheet, int32_t count, const std::function<bool(int32_t)>& keep)
{
    // With three rows of which the middle one is dropped the block reads 1, 0, 1, 2. A count of 0
    // still gets a block, whose first entry is the total 0.
    auto* mask =
        static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * static_cast<std::size_t>(count + 2), sheet));
    if (!mask)
        return nullptr;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mask[i] = keep(i) ? 1 : 0;
        kept += mask[i];
    }
    mask[count] = kept;
    return mask;
}

// Flags of the rows in order, for masks that follow a row field.
std::function<bool(int32_t)> Row_Flags(Sheet* sheet, int16_t Row_Record::*field, bool keep_when_set)
{
    // The flags are copied now and shared by all copies of the returned function, so a later
    // change of the row field does not reach a test already made.
    auto rows = std::make_shared<std::vector<bool>>();
    for (const Row_Record* row = sheet->first_row; row; row = row->next)
        rows->push_back((row->*field != 0) == keep_when_set);
    // The row list may be shorter than row_count; an index past its end counts as a row to leave
    // out.
    return [rows](int32_t i)
    { return i < static_cast<int32_t>(rows->size()) && (*rows)[static_cast<std::size_t>(i)]; };
}

// Filled by column position, not by order in the list. A position that no column holds counts as a
// column whose field is 0: it is kept when set fields are dropped, and dropped when set fields are
// kept.
std::function<bool(int32_t)> Column_Flags(Sheet* sheet, int16_t Column::*field, bool keep_when_set)
{
    auto columns = std::make_shared<std::vector<bool>>(
        static_cast<std::size_t>(std::max(sheet->column_count, 0)), !keep_when_set);
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= 1 && column->position <= sheet->column_count)
            (*columns)[static_cast<std::size_t>(column->position - 1)] =
                (column->*field != 0) == keep_when_set;
    // No bounds test here: Make_Masks asks for indexes below the same clamped column_count that
    // sized the vector.
    return [columns](int32_t i) { return (*columns)[static_cast<std::size_t>(i)]; };
}

bool Keep_All(int32_t)
{
    return true;
}

// Makes both masks, or neither: a column mask is only made where one is asked for.
int Make_Masks(Sheet* sheet, int32_t** column_mask, int32_t** row_mask,
               const std::function<bool(int32_t)>& keep_column, const std::function<bool(int32_t)>& keep_row)
{
    int32_t* columns = nullptr;
    if (column_mask)
    {
        columns = Make_Mask(sheet, std::max(sheet->column_count, 0), keep_column);
        if (!columns)
            return 0;
    }
    // The caller's pointers are assigned only once both blocks exist, so a failure here leaves
    // them as they were.
    int32_t* rows = Make_Mask(sheet, std::max(sheet->row_count, 0), keep_row);
    if (!rows)
    {
        platform::MemFree(columns);
        return 0;
    }
    if (column_mask)
        *column_mask = columns;
    *row_mask = rows;
    return 1;
}

} // namespace

int Get_Row_Column_Masks(Sheet* sheet, int32_t** column_mask, int32_t** row_mask, int16_t drop_empty)
{
    if (!Is_Live_Sheet(sheet) || !row_mask)
        return 0;
    if (drop_empty)
    {
        // Both marking calls must come before the masks, which read the empty_mark fields.
        const int32_t empty_columns = Mark_Empty_Columns(sheet, 0);
        const int32_t empty_rows = Mark_Empty_Rows(sheet, 0);
        if (!column_mask || (empty_rows == 0 && (empty_columns == 0 || sheet->column_count == 0)))
            return 0;
        return Make_Masks(sheet, column_mask, row_mask, Column_Flags(sheet, &Column::empty_mark, false),
                          Row_Flags(sheet, &Row_Record::empty_mark, false));
    }
    switch (sheet->selection_mode)
    {
    case SELECT_CELL_RANGE:
    {
        // Range columns count from 1 but range rows from 0, while both masks are indexed from 0.
        // Columns 2 to 3 keep entries 1 and 2; rows 2 to 3 keep entries 2 and 3.
        const int32_t first_column = sheet->range_columns[1];
        const int32_t last_column = sheet->range_columns[2];
        const int32_t first_row = sheet->range_rows[1];
        const int32_t last_row = sheet->range_rows[2];
        return Make_Masks(
            sheet, column_mask, row_mask,
            [=](int32_t i) { return i + 1 >= first_column && i + 1 <= last_column; },
            [=](int32_t i) { return i >= first_row && i <= last_row; });
    }
    case SELECT_COLUMNS:
        return Make_Masks(sheet, column_mask, row_mask, Column_Flags(sheet, &Column::selected, true),
                          Keep_All);
    case SELECT_ROWS:
        return Make_Masks(sheet, column_mask, row_mask, Keep_All,
                          Row_Flags(sheet, &Row_Record::selected, true));
    default:
        if (!column_mask)
            return 0;
        return Make_Masks(sheet, column_mask, row_mask, Keep_All, Keep_All);
    }
}

int Get_Unrestricted_Row_Mask(Sheet* sheet, int32_t** column_mask, int32_t** row_mask)
{
    if (!Is_Live_Sheet(sheet) || !row_mask)
        return 0;
    return Make_Masks(sheet, column_mask, row_mask, Keep_All,
                      Row_Flags(sheet, &Row_Record::restricted, false));
}

void Free_Row_Column_Masks(int32_t** column_mask, int32_t** row_mask)
{
    if (column_mask)
    {
        platform::MemFree(*column_mask);
        *column_mask = nullptr;
    }
    if (row_mask)
    {
        platform::MemFree(*row_mask);
        *row_mask = nullptr;
    }
}

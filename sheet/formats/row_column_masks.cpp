/*
 * Builds the two keep-masks in stages: both vectors start as all ones, one of two helpers clears
 * entries by selection or by cell content, and a last step appends the number kept. The helpers
 * write by index and never resize, so the vectors must already have the sheet's column and row
 * counts.
 */
#include "sheet/formats/row_column_masks.h"

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>

namespace
{

void Finish_Mask(std::vector<int32_t>* mask)
{
    // Summed before the push, so the total does not count itself: 0 1 1 1 0 becomes 0 1 1 1 0 3.
    int32_t kept = 0;
    for (int32_t keep : *mask)
        kept += keep;
    mask->push_back(kept);
}

void Selection_Masks(Sheet* sheet, std::vector<int32_t>* columns, std::vector<int32_t>* rows)
{
    const int32_t column_count = sheet->column_count;
    const int32_t row_count = sheet->row_count;
    switch (sheet->selection_mode)
    {
    case SELECT_CELL_RANGE: {
        // The range's ends may come in either order, and the lower bound of 1 leaves out position
        // 0. Columns 4 and 2 give 2 to 4, which sets entries 1 to 3; rows count from 0 and need no
        // shift.
        const int32_t first_column = std::max(1, std::min(sheet->range_columns[1], sheet->range_columns[2]));
        const int32_t last_column = std::max(sheet->range_columns[1], sheet->range_columns[2]);
        const int32_t first_row = std::max(0, std::min(sheet->range_rows[1], sheet->range_rows[2]));
        const int32_t last_row = std::max(sheet->range_rows[1], sheet->range_rows[2]);
        for (int32_t k = 0; k < column_count; ++k)
            (*columns)[k] = k + 1 >= first_column && k + 1 <= last_column ? 1 : 0;
        for (int32_t r = 0; r < row_count; ++r)
            (*rows)[r] = r >= first_row && r <= last_row ? 1 : 0;
        break;
    }
    case SELECT_COLUMNS:
        for (Column* column = sheet->first_column; column; column = column->next)
            if (column->position >= 1 && column->position <= column_count)
                (*columns)[column->position - 1] = column->selected ? 1 : 0;
        break;
    case SELECT_ROWS: {
        int32_t r = 0;
        // Rows are matched to entries by their order in the list; entries past its end keep their
        // 1.
        for (Row_Record* row = sheet->first_row; row && r < row_count; row = row->next, ++r)
            (*rows)[r] = row->selected ? 1 : 0;
        break;
    }
    default:
        break;
    }
}

// Every data column and row that holds a value; false when nothing is empty.
bool Non_Empty_Masks(Sheet* sheet, std::vector<int32_t>* columns, std::vector<int32_t>* rows)
{
    // The ones from the caller must go first, since the loop below only ever sets entries.
    std::fill(columns->begin(), columns->end(), 0);
    std::fill(rows->begin(), rows->end(), 0);
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->position < 1 || column->position > sheet->column_count)
            continue;
        for (int32_t r = 0; r < sheet->row_count; ++r)
        {
            if (Is_Empty_Cell(column, r))
                continue;
            (*columns)[column->position - 1] = 1;
            (*rows)[r] = 1;
        }
    }
    // One zero in either mask is enough to make the masks worth keeping.
    return std::find(columns->begin(), columns->end(), 0) != columns->end() ||
           std::find(rows->begin(), rows->end(), 0) != rows->end();
}

} // namespace

void Get_Row_Column_Masks(Sheet* sheet, std::vector<int32_t>* column_mask, std::vector<int32_t>* row_mask,
                          int mode)
{
    column_mask->clear();
    row_mask->clear();
    // A negative count would turn into a huge size in the casts below.
    if (!Is_Live_Sheet(sheet) || sheet->column_count < 0 || sheet->row_count < 0)
        return;
    column_mask->assign(static_cast<std::size_t>(sheet->column_count), 1);
    row_mask->assign(static_cast<std::size_t>(sheet->row_count), 1);
    if (mode == MASKS_WITHOUT_EMPTY)
    {
        if (!Non_Empty_Masks(sheet, column_mask, row_mask))
        {
            // A finished mask has at least its count entry, so a vector of size 0 is distinct from
            // a mask that keeps nothing.
            column_mask->clear();
            row_mask->clear();
            return;
        }
    }
    else
        Selection_Masks(sheet, column_mask, row_mask);
    Finish_Mask(column_mask);
    Finish_Mask(row_mask);
}

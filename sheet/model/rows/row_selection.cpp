/*
 * Marks runs of rows as selected or not, and keeps the last focus positions in a ring of five
 * slots inside the sheet.
 */
#include "sheet/model/rows/row_selection.h"

#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>

int Set_Row_Selection(Sheet* sheet, int32_t first, int32_t last, int16_t value)
{
    if (!Is_Live_Sheet(sheet) || last < first)
        return 0;
    first = std::max(first, 0);
    last = std::min(last, sheet->row_count - 1);
    const bool skip_restricted = sheet->restriction_active && !sheet->show_restricted;
    // If the cut leaves no rows, as with 12 to 15 in a sheet of 10, the loop is skipped but the
    // mode is still set and 1 returned.
    Row_Record* record = first <= last ? Get_Row_Record(sheet, first) : nullptr;
    for (int32_t row = first; record && row <= last; ++row, record = record->next)
        if (!(skip_restricted && record->restricted))
            record->selected = value;
    Get_Sheet_Grid().Set_Multi_Row_Mode(sheet);
    return 1;
}

void Push_Position_History(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    int32_t& newest = sheet->history_newest;
    // Brought into 0..4 before it is used as an index; through the reference this corrects the
    // sheet's field too.
    newest = std::clamp(newest, 0, 4);
    if (sheet->history_columns[newest] == sheet->focus_column &&
        sheet->history_rows[newest] == sheet->focus_row)
        return;
    newest = newest == 4 ? 0 : newest + 1;
    sheet->history_columns[newest] = sheet->focus_column;
    sheet->history_rows[newest] = sheet->focus_row;
}

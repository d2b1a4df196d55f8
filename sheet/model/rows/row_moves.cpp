/*
 * Moves a row by inserting an empty one at the destination, copying the source into it and
 * deleting the source. Move_Row checks the request and works out the indices once, then
 * Move_In_Page carries them out on each linked page; they fit there because Pages_To_Move takes
 * only pages with the same row count. A table's level value and label are remembered first and put
 * back last, since insertion and deletion change the factor's lists. Move_Selected_Rows repeats
 * Move_Row and corrects the remaining indices after each move.
 */
#include "sheet/model/rows/row_moves.h"

#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/rows/row_change_support.h"
#include "sheet/model/rows/row_copy.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr uintptr_t GROUP_MOVE_ROWS = 42;

// The pages a row move applies to: the sheet, then the other pages of a book whose pages are
// linked that have as many rows.
std::vector<Sheet*> Pages_To_Move(Sheet* sheet)
{
    // The given sheet must stay first: the callers redraw that page themselves and rebuild only
    // the ones after it.
    std::vector<Sheet*> pages{sheet};
    Book* book = sheet->book;
    if (!book || !book->pages_linked || !book->pages)
        return pages;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        Sheet* page = book->pages[i];
        if (page != sheet && Is_Live_Sheet(page) && page->row_count == sheet->row_count)
            pages.push_back(page);
    }
    return pages;
}

// Holds copies instead of an index, because the lists are changed between remembering and putting
// back. A null factor means there is nothing to restore.
struct Remembered_Level
{
    Column* factor = nullptr;
    bool has_value = false;
    double value = 0;
    bool has_label = false;
    std::string label;
};

Remembered_Level Remember_Level(Sheet* page, int32_t row)
{
    Remembered_Level level;
    Column* factor = Get_Column_Pointer(page, 1);
    if (!factor || factor->column_type != COLUMN_FACTOR)
        return level;
    if (factor->nlevels > 0 && !(factor->levels && factor->nlevel_values > 0) &&
        !(factor->labels && factor->nlabels > 0))
        Set_Factor_Levels(factor, nullptr);
    level.factor = factor;
    const std::vector<double> values = Read_Level_Values(factor);
    const std::vector<std::string> labels = Read_Labels(factor);
    const auto index = static_cast<std::size_t>(row);
    // Value and label are tested separately, since a factor may have only one of the lists or
    // lists of different length.
    if (index < values.size())
    {
        level.has_value = true;
        level.value = values[index];
    }
    if (index < labels.size())
    {
        level.has_label = true;
        level.label = labels[index];
    }
    return level;
}

void Put_Level(Sheet* page, const Remembered_Level& level, int32_t row)
{
    Column* factor = level.factor;
    // The factor is checked again because a row was inserted and another deleted since it was
    // remembered.
    if (!factor || !Is_Live_Column(factor))
        return;
    const auto index = static_cast<std::size_t>(row);
    std::vector<double> values = Read_Level_Values(factor);
    std::vector<std::string> labels = Read_Labels(factor);
    const bool value_fits = level.has_value && index < values.size();
    const bool label_fits = level.has_label && index < labels.size();
    if (value_fits)
        values[index] = level.value;
    if (label_fits)
        labels[index] = level.label;
    // Only a list that was changed is handed over; null stands for the other.
    if (value_fits || label_fits)
        Install_Lists(factor, value_fits ? &values : nullptr, label_fits ? &labels : nullptr);
    // Cells of a table's row factor hold the row number counted from 1, so row 4 gets 5.
    if (Cell_Node* cell = Get_Row_Pointer(factor, row))
        cell->value.number = row + 1;
    (void)page;
}

bool Any_Row_Selected(const Sheet* sheet)
{
    for (const Row_Record* record = sheet->first_row; record; record = record->next)
        if (record->selected)
            return true;
    return false;
}

// The steps of one move in one page: insert at `insert_at`, copy the source there, delete it.
int Move_In_Page(Sheet* page, int32_t from, int32_t to, int32_t target, int32_t insert_at, int32_t source,
                 int16_t redraw, bool first_page)
{
    const bool undo = Sheet_Undo_On(page);
    if (undo)
        Record_Undo(page, UNDO_GROUP_OPEN, nullptr);
    const bool table = page->sheet_type == SHEET_TABLE;
    Remembered_Level level;
    // Read before the insertion, while the row is still at `from`; afterwards it may be one
    // further down.
    if (table)
        level = Remember_Level(page, from);

    int result = 1;
    // The copy is tried only after a successful insertion. A failure does not return at once,
    // because the undo group still has to be closed below.
    if (!Insert_Rows(page, insert_at, 1, 1, 0, 1) || !Copy_Row(page, source, insert_at))
        result = 0;
    else
    {
        Move_Cell_Note_Row(page, source, insert_at);
        Copy_Cell_Colour_Row(page, source, insert_at);
        // Both corrections apply when moving up and neither when moving down, so the focus comes
        // out at `to`: from 5 to 2 gives 2 - 1 + 1 = 2.
        page->focus_row = to - (target < from ? 1 : 0) + (insert_at < source ? 1 : 0);
        // The source goes last, after its cells, note and colours have been copied.
        if (!Delete_Row(page, source, 1, 0, 1, 1))
            result = 0;
    }
    // Moving row 2 to 5 inserts at 6, and deleting row 2 brings the new row up to 5, so the level
    // is put at target and not at insert_at.
    if (table)
        Put_Level(page, level, target);
    if (!first_page && redraw)
        Get_Sheet_Grid().Rebuild_Grid(page);
    if (page->restriction_active)
        Check_Restricted_Rows(page, 0);
    if (Any_Row_Selected(page))
        page->selection_mode = SELECT_ROWS;
    if (undo)
        Record_Undo(page, UNDO_GROUP_CLOSE, Undo_Code(GROUP_MOVE_ROWS));
    return result;
}

} // namespace

int Move_Row(Sheet* sheet, int32_t from, int32_t to, int16_t redraw)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->row_count < 1)
        return 0;
    if (from < sheet->first_displayed_row || from > sheet->last_displayed_row ||
        (from == sheet->last_displayed_row && to >= from))
        return 0;
    // Tested after the range checks, so a row outside the displayed range gives 0 even when both
    // indices are equal.
    if (from == to)
        return 1;
    const int32_t target = std::clamp(to, 0, sheet->row_count);
    // A target past the last row appends: the new row then takes index row_count.
    const int32_t insert_at = target < from ? target : std::min(target + 1, sheet->row_count);
    // An insertion above the source pushes it down by one. Moving 5 to 2 inserts at 2 and then
    // copies from 6; moving 2 to 5 inserts at 6 and still copies from 2.
    const int32_t source = target < from ? from + 1 : from;
    if (sheet->sheet_type == SHEET_TABLE)
    {
        const bool tabbed = sheet->first_column && Is_Tabbed(sheet->first_column);
        if (sheet->table_ways > 2 || (sheet->table_ways == 2 && !tabbed))
            return 0;
        if (sheet->has_margins && (from == sheet->row_count - 1 || target == sheet->row_count - 1))
        {
            Show_Sheet_Message("You cannot move a table margin!", MESSAGE_WARNING);
            return 0;
        }
    }
    if (redraw)
        Get_Sheet_Grid().Clear_Current_Marks(sheet);

    int result = 1;
    bool first_page = true;
    for (Sheet* page : Pages_To_Move(sheet))
    {
        // A failing page makes the result 0, but the remaining pages are still processed.
        if (!Move_In_Page(page, from, to, target, insert_at, source, redraw, first_page))
            result = 0;
        first_page = false;
    }
    if (redraw)
    {
        int32_t anchor = std::max(sheet->anchor_row, 0);
        Go_To_Row(sheet, &anchor, 1);
        Show_Focus_Cell(sheet);
    }
    return result;
}

int Move_Selected_Rows(Sheet* sheet, int32_t row, int32_t to)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (sheet->sheet_type == SHEET_TABLE && sheet->has_margins && to == sheet->row_count - 1)
    {
        Show_Sheet_Message("You cannot move rows after a table margin.", MESSAGE_WARNING);
        return 0;
    }
    Row_Record* marked = Get_Row_Record(sheet, row);
    if (!marked)
        return 0;
    // The row is added to the selection, so a row that was not selected before moves as well.
    marked->selected = 1;
    // The indices are collected before the first move, because each move renumbers the rows. They
    // come out in rising order, on which the corrections below rely.
    std::vector<int32_t> rows;
    int32_t index = 0;
    for (const Row_Record* record = sheet->first_row; record; record = record->next, ++index)
        if (record->selected)
            rows.push_back(index);

    Get_Sheet_Grid().Clear_Current_Marks(sheet);
    const std::vector<Sheet*> pages = Pages_To_Move(sheet);
    // These groups enclose the ones Move_In_Page opens for each row, so the whole selection forms
    // one outer group per page.
    for (Sheet* page : pages)
        if (Sheet_Undo_On(page))
            Record_Undo(page, UNDO_GROUP_OPEN, nullptr);

    int result = 1;
    int32_t target = to;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const int32_t moving = rows[i];
        // Moves without redraw; the display is brought up to date once, after the loop.
        if (!Move_Row(sheet, moving, target, 0))
        {
            result = 0;
            break;
        }
        // A row moved down closes the gap it leaves, so later sources above `to` shift up by one:
        // for rows 1 and 3 to 5, row 3 is then found at 2, and they end at 4 and 5. Moving up, the
        // target advances instead: rows 6 and 8 to 2 end at 2 and 3.
        if (moving < to)
        {
            for (std::size_t j = i + 1; j < rows.size(); ++j)
                if (rows[j] < to)
                    --rows[j];
        }
        else
            ++target;
    }

    // Reached after a failed move too, so the opened groups are closed in each case.
    for (std::size_t i = pages.size(); i-- > 0;)
    {
        if (Sheet_Undo_On(pages[i]))
            Record_Undo(pages[i], UNDO_GROUP_CLOSE, Undo_Code(GROUP_MOVE_ROWS));
        if (i > 0)
            Get_Sheet_Grid().Rebuild_Grid(pages[i]);
    }
    int32_t anchor = std::max(sheet->anchor_row, 0);
    Go_To_Row(sheet, &anchor, 1);
    sheet->focus_row = to;
    Show_Focus_Cell(sheet);
    if (Get_Spreadsheet_Options()->clear_selection)
        Clear_Selection(sheet);
    // Comes after the possible clearing, so the mode is set from the marks that remain.
    Get_Sheet_Grid().Set_Multi_Row_Mode(sheet);
    return result;
}

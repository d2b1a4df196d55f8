/*
 * Removes rows singly, as a block or wherever they are marked empty, and brings the sheet's
 * counts, undo entries and grid back in line. Delete_Row_Steps does the work for one row: cells
 * first, then the Row_Record, then what depends on the row, such as a symmetric matrix's column or
 * a table's level. Delete_Rows and Delete_Empty_Rows repeat it at an index that stays put after a
 * deletion, since the following row moves up into it. Both leave the renumbering to one
 * Refresh_Row_Layout at the end.
 */
#include "sheet/model/rows/row_deletion.h"

#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/empty_rows.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_change_support.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/row_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

constexpr uintptr_t GROUP_DELETE_ROW = 9;
constexpr uintptr_t GROUP_DELETE_EMPTY_ROWS = 13;

bool Is_Tabbed_Sheet(const Sheet* sheet)
{
    return sheet->first_column && Is_Tabbed(sheet->first_column);
}

// Decides whether a cell of a symmetric matrix is worth an undo entry: a text must be non-empty, a
// factor value must be a level from 1 up (0.5 splits it from 0), and any other number must lie
// above the missing value.
bool Holds_Value(const Column* column, const Cell_Node* node, double missing)
{
    if (Is_Text_Column_Type(column->column_type))
        return node->value.text && node->value.text[0];
    if (column->column_type == COLUMN_FACTOR)
        return node->value.number > 0.5;
    return node->value.number > missing;
}

// A table factor without level values or labels gets the values 1..n first, so that the level
// that goes with the row can be named afterwards.
void Give_Plain_Levels(Column* column, bool recording)
{
    if (column->column_type != COLUMN_FACTOR || column->nlevels < 1 ||
        (column->levels && column->nlevel_values > 0) || (column->labels && column->nlabels > 0))
        return;
    Sheet* sheet = column->sheet;
    const int32_t undo_size = sheet->undo_size;
    // A size of 0 makes Sheet_Undo_On false during the call, so that giving the levels is not
    // recorded when the deletion itself is not; the real size is put back straight after.
    if (!recording)
        sheet->undo_size = 0;
    Set_Factor_Levels(column, nullptr);
    sheet->undo_size = undo_size;
}

int Delete_From_Columns(Sheet* sheet, int32_t row, bool recording)
{
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    const bool table = sheet->sheet_type == SHEET_TABLE && !Is_Undo_Running();
    Column* column = sheet->first_column;
    while (column)
    {
        Column* next = column->next;
        int32_t at = row;
        if (symmetric && column->position >= sheet->label_column_count)
        {
            // The column on the diagonal (at 0) goes whole with the row, or was gone before.
            at = row + sheet->label_column_count - column->position;
            if (at <= 0)
                break;
        }
        if (at >= column->value_count)
        {
            column = next;
            continue;
        }
        // Row numbers need no undo because Renumber_Rows writes them again. In a symmetric matrix
        // the entry names the cell's place in its own column, and cells without a value are left
        // out.
        if (recording && column->column_type != COLUMN_ROW_LABEL)
        {
            const Cell_Node* node = symmetric ? Get_Row_Pointer(column, at) : nullptr;
            if (!symmetric || (node && Holds_Value(column, node, sheet->missing_value)))
                Record_Undo(sheet, at, column);
        }
        if (table)
            Give_Plain_Levels(column, recording);
        if (!Delete_Column_Row(column, at))
            return 0;
        Set_Column_Changed(column, 1);
        column = next;
    }
    return 1;
}

// The rebuild runs with the sheet's own page as the book's current page, and the page that was
// current comes back afterwards.
void Refresh_Grid_From_Top(Sheet* sheet)
{
    Book* book = sheet->book;
    const int32_t page = book ? book->current_page : 0;
    if (book)
        book->current_page = sheet->page_index;
    Get_Sheet_Grid().Rebuild_Grid(sheet);
    if (book)
        book->current_page = page;
}

// For text columns nlevels is the length of the longest text. Deleting rows cannot lengthen it, so
// the scan stops at the first text as long as the old maximum: with an old length of 12, a text of
// 12 ends it, while texts of 5 and 7 alone bring it down to 7.
void Remeasure_Text_Lengths(Sheet* sheet)
{
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (!Is_Text_Column_Type(column->column_type))
            continue;
        const std::size_t old_length = static_cast<std::size_t>(std::max(column->nlevels, 0));
        std::size_t longest = 0;
        for (const Cell_Node* node = column->value_first; node && longest < old_length; node = node->next)
            if (node->value.text)
                longest = std::max(longest, std::strlen(node->value.text));
        column->nlevels = static_cast<int32_t>(longest);
    }
}

} // namespace

int Delete_Row_Record(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || sheet->row_count < 1)
        return 0;
    Row_Record* record = Get_Row_Record(sheet, row);
    if (!record)
        return 0;
    if (record->previous)
        record->previous->next = record->next;
    else
        sheet->first_row = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        sheet->last_row = record->previous;
    // The cursor stays on the record that took the row, so that deleting rows one after another
    // walks no further than the rows it deletes.
    if (record->next)
    {
        sheet->row_cursor = record->next;
        sheet->row_cursor_index = row;
    }
    else
    {
        // Deleting row 9 of rows 0 to 9 leaves the cursor on row 8; with no row left it is null
        // and the index -1.
        sheet->row_cursor = record->previous;
        sheet->row_cursor_index = record->previous ? row - 1 : -1;
    }
    if (sheet->restriction_active && sheet->sheet_type == SHEET_VECTOR)
        sheet->restriction_changed = 1;
    if (record->restricted && sheet->restricted_count > 0 && --sheet->restricted_count == 0)
    {
        sheet->restriction_active = 0;
        Set_Column_Heading_Icon(sheet->first_column);
    }
    record->next = nullptr;
    record->previous = nullptr;
    --sheet->row_count;
    return 1;
}

namespace
{

// Delete_Row, with the cell colours of the row recorded for undo or not (a block of rows keeps
// them in its own entry).
int Delete_Row_Steps(Sheet* sheet, int32_t row, int16_t group, int16_t interactive, int16_t refresh,
                     int16_t record_undo, int16_t colour_undo)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type == SHEET_SCALARS || sheet->row_count <= 1)
        return 0;
    const bool table = sheet->sheet_type == SHEET_TABLE;
    const bool tabbed = Is_Tabbed_Sheet(sheet);
    if (interactive && table && !Is_Undo_Running())
    {
        if (sheet->table_ways > 2 || (sheet->table_ways == 2 && tabbed))
            return 0;
        if (sheet->has_margins && row >= sheet->row_count - 1)
            return 1;
    }
    if (sheet->dde_active || Check_Sheet_Protection(sheet) || row < 0 || row >= sheet->row_count)
        return 0;

    const bool recording = record_undo && Sheet_Undo_On(sheet);
    const bool grouped = recording && group;
    if (grouped)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // Every return after the group is opened goes through here, so a failed step still closes it.
    auto finish = [&](int result)
    {
        if (grouped)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_ROW));
        return result;
    };

    if (grouped)
    {
        // The notes first, so that undo gives them back after the row (and its column).
        Delete_Temp_Missing_Notes(sheet, row, 1, -1);
        if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX)
            Delete_Temp_Missing_Notes(sheet, 0, -1, row + sheet->label_column_count);
    }
    Delete_Cell_Colour_Row(sheet, row, colour_undo);
    if (!Delete_From_Columns(sheet, row, recording))
        return finish(0);
    if (grouped)
        Record_Undo(sheet, row, Undo_Code(UNDO_ROW_DELETED));
    if (!Delete_Row_Record(sheet, row))
        return finish(0);
    if (refresh)
        Refresh_Row_Layout(sheet);
    const bool symmetric = sheet->sheet_type == SHEET_SYMMETRIC_MATRIX;
    if (symmetric && group)
    {
        // The row's column goes too: the entry keeps it whole, so that undo links it in again
        // with the row.
        Column* diagonal = Get_Column_Pointer(sheet, row + sheet->label_column_count);
        // Row 2 of a matrix with one label column belongs to column 3. The undo entry must come
        // before Delete_Column takes that column out of the sheet.
        if (grouped && diagonal)
            Record_Undo(sheet, UNDO_COLUMN_DELETED, diagonal);
        if (!Delete_Column(diagonal, 0, 0, 0))
            return finish(0);
        Number_Column_Names(sheet);
    }

    // The row count is already one lower here: after a deletion from 10 rows, last is 8 and a
    // focus on row 9 moves to 8.
    const int32_t last = sheet->row_count - 1;
    sheet->focus_row = std::min(sheet->focus_row, last);
    sheet->anchor_row = std::min(sheet->anchor_row, last);
    sheet->focus_position = std::min(sheet->focus_position, last);
    Delete_Cell_Note_Row(sheet, row);
    if (sheet->saved_restriction_count > 0 && !Delete_Saved_Restriction_Row(sheet, row))
        Clear_Saved_Restrictions(sheet);
    if (table && sheet->table_ways <= 2 && !tabbed)
    {
        Column* factor = Get_Column_Pointer(sheet, 1);
        // Levels count from 1 and rows from 0, so row 0 takes level 1 with it.
        if (factor && factor->column_type == COLUMN_FACTOR)
            Delete_Factor_Level(factor, row + 1);
    }
    if (interactive && sheet->window)
    {
        // The grid is rebuilt when a column went as well, or when no row is left to show because
        // the remaining ones are all restricted and hidden; otherwise moving to the anchor row is
        // enough.
        if (sheet->row_count == 0 || symmetric ||
            (sheet->restricted_count >= sheet->row_count && !sheet->show_restricted))
            Refresh_Grid_From_Top(sheet);
        else
        {
            int32_t anchor = std::max(sheet->anchor_row, 0);
            Go_To_Row(sheet, &anchor, 1);
        }
    }
    return finish(1);
}

} // namespace

int Delete_Row(Sheet* sheet, int32_t row, int16_t group, int16_t interactive, int16_t refresh,
               int16_t record_undo)
{
    return Delete_Row_Steps(sheet, row, group, interactive, refresh, record_undo, 1);
}

int Delete_Rows(Sheet* sheet, int32_t first, int32_t count, int16_t record_undo)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type == SHEET_SCALARS || first < 0 ||
        first >= sheet->row_count || count < 1 || sheet->dde_active || Check_Sheet_Protection(sheet))
        return 0;
    // Subtracting from row_count avoids the overflow that first + count could give. With 10 rows,
    // first 8 and count 5 become a count of 2, and first 0 with count 10 becomes 9.
    count = std::min(count, sheet->row_count - first);
    count = std::min(count, sheet->row_count - 1); // the last row stays
    if (count < 1)
        return 0;
    const bool recording = record_undo && Sheet_Undo_On(sheet);
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX || sheet->sheet_type == SHEET_TABLE)
    {
        // Their rows carry columns and levels: row by row, as one group.
        if (recording)
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
        int done = 1;
        // Each deletion moves the next row into first: first 4 and count 3 remove the former rows
        // 4, 5 and 6.
        for (int32_t i = 0; i < count && done; ++i)
            done = Delete_Row(sheet, first, 1, 0, 0, record_undo);
        Refresh_Row_Layout(sheet);
        if (recording)
            Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_ROW));
        return done;
    }
    bool keep_undo = false;
    bool without_undo = false;
    if (recording)
    {
        // The block is built before the question, which needs its size, and before any row goes,
        // so that it holds the rows as they were.
        const std::vector<unsigned char> block = Save_Row_Block(sheet, first, count);
        char what[64];
        std::snprintf(what, sizeof what, "the deletion of %li rows", static_cast<long>(count));
        const int room = Ask_Undo_Room(sheet, block.size(), what, "delete the rows");
        if (room == 0)
            return 0;
        keep_undo = room == 1;
        without_undo = room == 2;
        if (keep_undo)
        {
            // One operation: the rows' temporary-missing notes (given back after the rows) and
            // the block.
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
            Delete_Temp_Missing_Notes(sheet, first, count, -1);
            Undo_Globals& globals = Get_Undo_Globals();
            globals.rows = {first, count, block.size()};
            // This points into the local block, so it is valid only for the one Record_Undo call
            // and is cleared before the block goes out of scope.
            globals.row_data = block.data();
            Record_Undo(sheet, UNDO_ROWS_DELETED, nullptr);
            globals.row_data = nullptr;
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (!Delete_Row_Steps(sheet, first, 0, 0, 0, 0, 0))
            break;
    if (keep_undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_ROW));
    if (without_undo)
        Clear_Undo(sheet, 0); // what the rows' notes recorded on the way names rows that moved
    Refresh_Row_Layout(sheet);
    return 1;
}

void Delete_Empty_Rows(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet in Delete_Empty_Rows.");
        return;
    }
    if (Check_Sheet_Protection(sheet) || Mark_Empty_Rows(sheet, 1) == 0)
        return;
    bool opened = false;
    int32_t row = 0;
    while (row < sheet->row_count && sheet->row_count > 1)
    {
        // The empty marks travel with the records, so one marking pass serves the whole loop even
        // though the row indexes shift.
        const Row_Record* record = Get_Row_Record(sheet, row);
        if (!record || !record->empty_mark)
        {
            ++row;
            continue;
        }
        if (!opened && Sheet_Undo_On(sheet))
        {
            Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
            opened = true;
        }
        // A row that cannot be deleted is stepped over; staying on it would loop for ever.
        if (!Delete_Row(sheet, row, 1, 0, 0, 1))
            ++row;
    }
    Refresh_Row_Layout(sheet);
    Refresh_Grid_From_Top(sheet);
    if (opened)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_DELETE_EMPTY_ROWS));
}

void Refresh_Row_Layout(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    Renumber_Rows(sheet);
    // This has to come before the clamps below, which use the displayed range it sets.
    Set_Displayed_Row_Range(sheet);
    Remeasure_Text_Lengths(sheet);
    // std::clamp needs a lower bound no higher than its upper one, so a sheet with nothing
    // displayed is handled apart, with 0.
    if (sheet->row_count < 1 || sheet->displayed_row_count < 1)
    {
        sheet->focus_row = 0;
        sheet->anchor_row = 0;
    }
    else
    {
        sheet->focus_row =
            std::clamp(sheet->focus_row, sheet->first_displayed_row, sheet->last_displayed_row);
        sheet->anchor_row =
            std::clamp(sheet->anchor_row, sheet->first_displayed_row, sheet->last_displayed_row);
    }
    // The focus position is a place in the grid, not a row of the sheet, so its limit is the
    // number of rows the grid holds: with 20 held it stays within 0 to 19.
    const int32_t held = sheet->grid_list ? Get_Sheet_Grid().Rows_Held(sheet) : 0;
    sheet->focus_position =
        sheet->row_count < 1 || held < 1 ? 0 : std::clamp(sheet->focus_position, 0, held - 1);
    if (sheet->grid_list && sheet->book && !sheet->grid_not_ready)
    {
        Refresh_Grid_From_Top(sheet);
        sheet->focus_row = 0;
    }
}

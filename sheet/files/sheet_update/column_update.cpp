/*
 * Matches a column read from a file with the column of an open sheet that it replaces, and
 * finishes the new column in that place. Find_Column_To_Update does the search, and the column it
 * finds is what Update_Loaded_Column expects as the old one. There the presentation is carried
 * over first, then the old column is deleted and the new one moved, because the first step still
 * reads the old record. The mark loaded_in_update links the two: once set on a finished column, it
 * makes a further search for that column return null. Undo entries are written between these
 * steps, so their order matters too.
 */
#include "sheet/files/sheet_update/column_update.h"

#include "sheet/files/sheet_update/column_value_bases.h"
#include "sheet/files/sheet_update/update_state.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_display.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointer.h"
#include "sheet/model/dates_numbers/time_columns.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/marks/saved_calculations.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_entry.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The presentation of the old column moves to the new one. False when the calculation cannot
// be copied.
bool Take_Presentation(Column* column, Column* old)
{
    uint32_t word = 0;
    // The attributes are written only after a successful read, so the initial zero word does not
    // overwrite those of the new column.
    if (column->grid_column && old->grid_column &&
        Get_Spreadsheet_Shell().Get_Grid_Column_Attributes(old, &word))
        Get_Spreadsheet_Shell().Set_Grid_Column_Attributes(column, word);
    if (column->column_type == COLUMN_FACTOR && old->column_type == COLUMN_FACTOR)
    {
        // The old display is kept only if the new column has the lists for it, falling from labels
        // to level values to ordinals. Example: the old column showed labels and the new one has
        // none; with 3 level values it shows values, with no level values either it shows
        // ordinals.
        int32_t display = old->level_display;
        if (display == LEVELS_LABELS && column->nlabels <= 0)
            display = LEVELS_VALUES;
        if (display == LEVELS_VALUES && column->nlevel_values <= 0)
            display = LEVELS_ORDINALS;
        column->level_display = display;
        if (display == LEVELS_LABELS)
            column->format = FORMAT_TEXT;
    }
    // A column the user never filled takes the width that fits what was read.
    if (old->empty_mark)
        Default_Column_width(column);
    else
        column->width = old->width;
    if (old->justification)
        column->justification = old->justification;
    // This must stay ahead of the plain assignment of date_base further down, which would make the
    // two bases equal and this condition false. It also stands before the type check, so two date
    // columns of different column types still get the old base.
    if (column->format == FORMAT_DATE && old->format == FORMAT_DATE && column->date_base != old->date_base &&
        !Is_Time_Column(column))
        Set_Column_Date_Base(column, old->date_base);
    // Columns of different types share only the settings above; the calculation, decimals and
    // formats below are carried over between equal types.
    if (column->column_type != old->column_type)
        return true;
    if (old->calculation && old->calculation[0])
    {
        const std::size_t size = std::strlen(old->calculation) + 1;
        // The text is copied, not shared, because the old column is deleted soon after this
        // function returns.
        auto* copy = static_cast<char*>(Sheet_Alloc(size, column));
        // At this point the old column is still in the sheet, and Update_Loaded_Column returns 0
        // before deleting it.
        if (!copy)
            return false;
        std::memcpy(copy, old->calculation, size);
        column->calculation = copy;
    }
    column->calculation_mode = old->calculation_mode;
    // Negative decimals count as not set. With -1 in the new column and 2 in the old the result is
    // 2; a new column that has 3 keeps 3.
    if (column->decimals < 0 && old->decimals >= 0)
        column->decimals = old->decimals;
    column->date_base = old->date_base;
    column->date_format = old->date_format;
    if (column->format != FORMAT_DATE)
        Set_Column_Format(column, old->format, 0);
    if (column->column_type == COLUMN_FACTOR && old->format != FORMAT_TEXT)
        column->level_format = old->format;
    Refresh_Column_Justification(column);
    return true;
}

// Puts the column at `target`; the move is part of the update, so its own undo entry goes.
bool Move_Without_Undo(Sheet* sheet, Column* column, int32_t target)
{
    // Comparing the newest index before and after the move shows whether the move recorded
    // anything. Without the comparison, a move that left no entry would cost the sheet an older,
    // unrelated one.
    const int32_t newest = sheet->undo_newest;
    if (!move_column(sheet, column->position, target, nullptr))
        return false;
    if (sheet->undo_newest != newest)
        Discard_Recent_Undo(sheet, 1);
    return true;
}

// The label columns a sheet keeps (the row-label column counted): one unit column in a vector
// or matrix sheet, the classifying factors in a table (one more with its tables in columns).
int32_t Label_Column_Room(const Sheet* sheet)
{
    // A table with 3 classifying factors has room for 1 + 3 = 4 label columns, or 5 with its
    // tables in columns.
    if (sheet->sheet_type == SHEET_TABLE)
        return 1 + sheet->table_ways + (sheet->tables_in_columns ? 1 : 0);
    return 2;
}

// A factor counts as a label column in a table only; in other sheets it is ordinary data.
bool Is_Label_Type(const Sheet* sheet, int32_t type)
{
    return type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER ||
           (type == COLUMN_FACTOR && sheet->sheet_type == SHEET_TABLE);
}

// A label column that an add brings into a sheet whose label columns are all there already
// (the file's own unit column or classifying factor) goes again. True when it went.
bool Drop_Surplus_Label_Column(Sheet* sheet, Column* column, int32_t* counter)
{
    // Label columns stand at the front, so with label_column_count 3 the positions 0 to 2 are
    // labels and a column at position 3 is left alone.
    if (!Is_Label_Type(sheet, column->column_type) || column->position >= sheet->label_column_count)
        return false;
    // A table with several factors and without tables in columns does not qualify, so an added
    // factor stays there.
    const bool kind =
        sheet->sheet_type == SHEET_VECTOR || Is_Matrix_Sheet(sheet) ||
        (sheet->sheet_type == SHEET_TABLE && (sheet->table_ways == 1 || sheet->tables_in_columns));
    if (!kind || sheet->label_column_count <= Label_Column_Room(sheet))
        return false;
    // The entry that recorded the column as added goes with it.
    if (sheet->undo_ring && sheet->undo_newest != sheet->undo_oldest &&
        sheet->undo_newest < sheet->undo_size &&
        sheet->undo_ring[sheet->undo_newest].action == UNDO_COLUMN_ADDED &&
        sheet->undo_ring[sheet->undo_newest].subject.column == column)
        Discard_Recent_Undo(sheet, 1);
    // Kept from before the deletion, so that the check below can tell whether Delete_Column has
    // already lowered the count and does not lower it twice.
    const int32_t labels = sheet->label_column_count;
    // The flag is off just for the deletion and is put back before the result is tested, so a
    // failed deletion restores it as well.
    const int16_t dde = sheet->dde_active;
    sheet->dde_active = 0;
    const int deleted = Delete_Column(column, 0, 0, 0);
    sheet->dde_active = dde;
    if (!deleted)
        return false;
    // Deleting counts a table's classifying factor out of the label columns only in a
    // multi-way table.
    if (sheet->label_column_count == labels && labels > 1)
        --sheet->label_column_count;
    if (counter)
        ++*counter;
    return true;
}

// The undo entry is recorded before the deletion, while the column still exists. Callers must not
// use `old` afterwards.
void Delete_Old_Column(Sheet* sheet, Column* old, int32_t* counter)
{
    const int16_t dde = sheet->dde_active;
    sheet->dde_active = 0;
    Record_Undo(sheet, UNDO_COLUMN_DELETED, old);
    Delete_Column(old, 0, 0, 0);
    sheet->dde_active = dde;
    if (counter)
        ++*counter;
}

} // namespace

int Is_Pointer_Name(Sheet* sheet, const char* name)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || !name || !name[0] || std::strchr(name, '['))
        return 0;
    // At most NAME_BASE_LENGTH characters take part, so longer names that agree that far count as
    // the same. A match over n characters also proves that the column's name is at least n long,
    // which keeps name + n inside it.
    const std::size_t n = std::min<std::size_t>(std::strlen(name), NAME_BASE_LENGTH);
    for (const Column* column = sheet->first_column->next; column; column = column->next)
        if (std::strncmp(column->name, name, n) == 0 && std::strchr(column->name + n, '['))
            return 1;
    for (int32_t i = 0; sheet->pointers && i < sheet->pointer_count; ++i)
        if (std::strncmp(sheet->pointers[i].name, name, n) == 0)
            return 1;
    return 0;
}

// Null has two meanings here: the column was requested twice, or the sheet has no such column.
// `name_changed` is set to 1 on a rename but not cleared otherwise, so the caller has to start it
// at 0.
Column* Find_Column_To_Update(Sheet* sheet, char* name, int32_t position, int16_t* name_changed,
                              int16_t show_warning)
{
    if (!Is_Live_Sheet(sheet) || !name)
        return nullptr;
    // In the two matrix types the position decides and the name is not looked at; in other sheets
    // the position is ignored.
    Column* column = sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX
                         ? Get_Column_Pointer(sheet, position)
                         : Find_Column_By_Name(sheet, name);
    if (column && (column->grid_column || column->loaded_in_update))
    {
        if (show_warning)
        {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Spreadsheet read warning: Column %.60s requested twice in Sheet Update", name);
            Show_Sheet_Message(text, MESSAGE_WARNING);
        }
        return nullptr;
    }
    if (!column && Is_Pointer_Name(sheet, name))
    {
        Make_Name_Unique(sheet, nullptr, name, nullptr);
        if (name_changed)
            *name_changed = 1;
    }
    return column;
}

// When both `add` and `update` are set, the update path does the undo and mark work, and `add`
// still leads to the check for a surplus label column at the end.
int Update_Loaded_Column(Column* column, Column* old_column, int16_t add, int16_t update, int16_t show,
                         int32_t* counter)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    const bool unit = column->column_type < 0;
    if (update && sheet->calc_cross)
        Insert_Calculation_Mark(sheet, column->position);
    if (update && Is_Live_Column(old_column) && old_column != column)
    {
        if (!Take_Presentation(column, old_column))
            return 0;
        // Read now because the old record is gone after the deletion; the target below needs it.
        const int32_t old_position = old_column->position;
        Delete_Old_Column(sheet, old_column, counter);
        const int32_t target = unit ? 1 : old_position;
        // A unit column goes to position 1, whatever place the old column had, and without a grid
        // column it is not moved. `show` stands last in the condition so that the move is tried
        // even when messages are off. A failed move does not stop the update.
        if (column->position != target && (!unit || column->grid_column) &&
            !Move_Without_Undo(sheet, column, target) && show)
        {
            char text[200];
            std::snprintf(
                text, sizeof text,
                "Internal Error in Updating column %.60s.\nCould not move column to correct position",
                column->name);
            Show_Sheet_Message(text, MESSAGE_ERROR);
        }
        // Undo now holds the deletion followed by this addition; the entry of the move between
        // them was discarded.
        Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
        Set_Column_Changed(column, 1);
        // Cleared after Set_Column_Changed, so the column leaves here without the whole-column
        // mark whatever that call did to it.
        column->whole_changed = 0;
    }
    else if (update)
    {
        if (unit && column->grid_column && column->position != 1)
            move_column(sheet, column->position, 1, nullptr);
        Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
        if (sheet->calc_cross)
            Insert_Calculation_Mark(sheet, unit ? 1 : column->position);
    }
    if (update)
    {
        // Set after the moves, when the position is final.
        sheet->focus_column = column->position;
        column->loaded_in_update = 1;
    }
    else if (add)
    {
        Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
        if (sheet->calc_cross)
            Insert_Calculation_Mark(sheet, column->position);
    }
    if (column->format == FORMAT_DATE)
        Set_Column_Text_Size(column);
    if (sheet->from_server && (add || update || Get_Update_Depth() > 0))
        Restore_Saved_Calculation(column);
    Set_Column_Heading_Icon(column);
    // This comes after the undo entry of the addition, which it looks for and discards together
    // with the column. The column may no longer exist afterwards, so nothing below may touch it.
    if (add)
        Drop_Surplus_Label_Column(sheet, column, counter);
    return 1;
}

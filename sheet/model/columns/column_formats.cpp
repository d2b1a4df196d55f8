/*
 * Keeps a column's display format, justification and heading icon in line with its type and, for a
 * factor, with what its cells show. Set_Column_Display_Mode changes the record and then calls
 * Refresh_Column_Justification, which reads the grid column's attribute word, lets
 * Apply_Justification alter one bit and writes the word back. Set_Column_Format and
 * Set_Column_Justification change the record without touching the grid, so their callers refresh
 * it. Where undo applies, it is recorded before the fields change.
 */
#include "sheet/model/columns/column_formats.h"

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/faults/math_errors.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/undo/undo_ring.h"

#include <cmath>

namespace
{

bool Is_Text_Column(const Column* column)
{
    return column->column_type == COLUMN_TEXT || column->column_type == COLUMN_LONG_TEXT ||
           column->column_type == COLUMN_UNIT_TEXT;
}

// Whether a value is too long for the fixed format with the column's decimals.
bool Has_Too_Long_Value(const Column* column, const Cell_Node* first, int32_t count)
{
    // The 40 characters are shared between whole digits and decimals, so each decimal lowers the
    // limit tenfold: 2 decimals give 1e40 / 100 = 1e38.
    const double limit = column->decimals > 0 ? 1e40 / Checked_Pow(10.0, column->decimals) : 1e40;
    // Numbers at or below the missing value stand for missing cells and are skipped, however large
    // their magnitude. A column without a live sheet falls back on the date code's missing value.
    const double missing = Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : DATE_MISSING_VALUE;
    const Cell_Node* node = first;
    for (int32_t i = 0; i < count && node != nullptr; ++i, node = node->next)
        if (node->value.number > missing && std::fabs(node->value.number) > limit)
            return true;
    return false;
}

bool Shows_Column_Icons(const Sheet* sheet)
{
    // The sheet's own view options win over the program-wide option, which counts only when the
    // sheet is not live or has none.
    if (Is_Live_Sheet(sheet) && sheet->view_options)
        return sheet->view_options->show_column_icons != 0;
    return Get_Spreadsheet_Options()->show_column_icons != 0;
}

} // namespace

void Set_Column_Format(Column* column, int32_t format, int warn)
{
    if (!Is_Live_Column(column))
        return;
    if (format < DISPLAY_GENERAL || format > DISPLAY_DATE)
        format = Is_Text_Column(column) ? DISPLAY_TEXT : DISPLAY_GENERAL;
    if (format == DISPLAY_FIXED)
    {
        if (Is_Text_Column(column))
        {
            format = DISPLAY_TEXT;
        }
        else if (column->column_type == COLUMN_FACTOR && column->level_display == 2)
        {
            // Labels are text, so the fixed format asked for is kept in level_format instead.
            // Set_Column_Display_Mode picks it up when the factor stops showing labels.
            format = DISPLAY_TEXT;
            if (column->nlevel_values > 0)
                column->level_format = DISPLAY_FIXED;
        }
        else
        {
            // A factor showing level values prints numbers from its levels list, so that list is
            // checked instead of the cells. One showing ordinals skips the length check
            // altogether.
            const bool level_values = column->column_type == COLUMN_FACTOR && column->level_display == 1;
            const Cell_Node* first = level_values ? column->levels : column->value_first;
            const int32_t count = level_values                   ? column->nlevel_values
                                  : Is_Live_Sheet(column->sheet) ? column->sheet->row_count
                                                                 : 0;
            if (column->column_type != COLUMN_FACTOR || level_values)
            {
                if (Has_Too_Long_Value(column, first, count))
                {
                    format = DISPLAY_GENERAL;
                    if (warn)
                        Show_Date_Message(
                            "It is not possible to set a fixed decimal place format\nwhen the column "
                            "contains values whose length is greater than 40 characters.",
                            1);
                }
            }
        }
    }
    column->format = format;
    // Only a zero date code is filled in; one the column already has is kept.
    if (format == DISPLAY_DATE && column->date_format == 0)
        column->date_format = Get_Spreadsheet_Options()->date_format;
}

void Apply_Justification(const Column* column, uint32_t* word)
{
    if (!Is_Live_Column(column) || word == nullptr)
        return;
    // Justification 0 follows what the cells show, so a factor changes sides when it switches
    // between labels and numbers. Only the alignment bit changes: 0x01 becomes 0x11 for right, and
    // the other attributes survive.
    bool right = false;
    switch (column->justification)
    {
    case 0:
        right =
            !Is_Text_Column(column) && !(column->column_type == COLUMN_FACTOR && column->level_display == 2);
        break;
    case 1:
        right = false;
        break;
    case 2:
        right = true;
        break;
    default:
        return;
    }
    *word = right ? (*word | GRID_RIGHT_ALIGNED) : (*word & ~GRID_RIGHT_ALIGNED);
}

int32_t Column_Heading_Icon(const Column* column)
{
    return column != nullptr ? 6001 : 0;
}

int Set_Column_Justification(Column* column, int32_t justification)
{
    if (!Is_Live_Column(column))
        return 0;
    // An unchanged value leaves before the undo record and the unsaved mark, so setting the same
    // justification twice adds no undo step.
    if (column->justification == justification)
        return 1;
    Sheet* sheet = Is_Live_Sheet(column->sheet) ? column->sheet : nullptr;
    if (sheet)
        Record_Undo(sheet, UNDO_ATTRIBUTES, column);
    column->justification = justification;
    if (sheet)
        Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

void Refresh_Column_Justification(Column* column)
{
    if (!Is_Live_Column(column))
        return;
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    uint32_t word = 0;
    // The word is written back only when the grid supplied one; otherwise the zero start value
    // would wipe the column's other attributes.
    if (shell.Get_Grid_Column_Attributes(column, &word))
    {
        Apply_Justification(column, &word);
        shell.Set_Grid_Column_Attributes(column, word);
    }
    shell.Set_Grid_Column_Font(column);
    shell.Show_Heading_Icon(column, Heading_Icon(column));
    Set_Column_Text_Size(column);
}

int Set_Column_Display_Mode(Column* column, int32_t mode)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || column->column_type != COLUMN_FACTOR)
        return 0;
    // A factor shows only what it has: level values or labels need their list.
    if (mode == LEVELS_VALUES   ? column->nlevel_values <= 0 || !column->levels
        : mode == LEVELS_LABELS ? column->nlabels <= 0 || !column->labels
                                : mode != LEVELS_ORDINALS)
        return 0;
    if (column->level_display == mode)
        return 1;
    Sheet* sheet = column->sheet;
    Record_Undo(sheet, UNDO_ATTRIBUTES, column);
    if (mode == LEVELS_LABELS)
        column->format = FORMAT_TEXT;
    else if (column->level_display == LEVELS_LABELS)
        column->format = column->level_format >= FORMAT_GENERAL && column->level_format <= FORMAT_FIXED
                             ? column->level_format
                             : FORMAT_GENERAL;
    // This must follow the choice of format above, which tests the old mode to see whether labels
    // are being left, and precede the refresh, which aligns by the new mode.
    column->level_display = mode;
    Refresh_Column_Justification(column);
    if (!column->hidden)
        Get_Sheet_Grid().Redraw_Column(sheet, column->position);
    Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

void Set_Column_Heading_Icon(Column* column)
{
    if (!Is_Live_Column(column))
        return;
    // The row-label column has its icon whatever the option says.
    const bool shown = column->column_type == COLUMN_ROW_LABEL || Shows_Column_Icons(column->sheet);
    Get_Spreadsheet_Shell().Show_Heading_Icon(column, shown ? Column_Heading_Icon(column) : 0);
}

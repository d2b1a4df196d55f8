/*
 * Computes a new restricted flag for each row from a restriction code, then brings the totals,
 * displayed range, selection and grid in line. Add_Restriction walks the rows and asks New_Flag
 * about each one, while Check_Restricted_Rows counts flags that were set elsewhere; both pass
 * their count to Finish_Restriction. A row's selected flag serves as its pending mark, so it has
 * to be read before the walk clears it.
 */
#include "sheet/model/rows/restrictions.h"

#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_ring.h"

#include <climits>

namespace
{

// One limit for all sheets. At INT_MAX no row index can reach it, so RESTRICT_BEYOND_ROW_LIMIT
// leaves every row unrestricted.
int32_t g_row_limit = INT_MAX;

// A row without a cell node reads as the missing value, so callers that test for "above missing"
// treat it as having no value.
double Cell_Number(Column* column, int32_t row)
{
    const Cell_Node* node = Get_Row_Pointer(column, row);
    return node ? node->value.number : column->sheet->missing_value;
}

// Label columns are ignored: a row with labels but no data is empty. A sheet without data columns
// makes every row empty.
bool All_Data_Cells_Empty(Sheet* sheet, int32_t row)
{
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->position >= sheet->label_column_count && !Is_Empty_Cell(column, row))
            return false;
    return true;
}

bool Has_Table_Value(Sheet* sheet, int32_t row)
{
    for (Column* column = sheet->first_column; column; column = column->next)
        if ((column->column_type == COLUMN_TABLE_BODY || column->column_type == COLUMN_MARGIN) &&
            Cell_Number(column, row) > sheet->missing_value)
            return true;
    return false;
}

// A margin row of a table (some factor holds its margin level) without a body value.
bool Is_Empty_Margin_Row(Sheet* sheet, int32_t row)
{
    bool margin = false;
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
    {
        // A factor with 3 levels marks a margin by a number above 3, such as 4. A body value ends
        // the search whether or not a margin was seen; without one, the margin alone decides.
        if (column->column_type == COLUMN_FACTOR && Cell_Number(column, row) > column->nlevels)
            margin = true;
        else if (column->column_type == COLUMN_TABLE_BODY && Cell_Number(column, row) > sheet->missing_value)
            return false;
    }
    return margin;
}

// Returns exactly 0 or 1, which lets Add_Restriction compare and add up the results. Codes named
// ADD never free a row and codes named FREE never restrict one. Most of the others set the flag
// regardless of its old value.
int16_t New_Flag(Sheet* sheet, int code, const Row_Record* record, int32_t row,
                 const unsigned char* row_flags)
{
    const int16_t pending = record->selected ? 1 : 0;
    const int16_t restricted = record->restricted ? 1 : 0;
    switch (code)
    {
    case RESTRICT_ADD_PENDING:
        return pending ? 1 : restricted;
    case RESTRICT_FREE_PENDING:
        return pending ? 0 : restricted;
    case RESTRICT_EXACTLY_PENDING:
        return pending;
    case RESTRICT_ALL_BUT_PENDING:
        return pending ? 0 : 1;
    case RESTRICT_ADD_NOT_PENDING:
        return pending ? restricted : 1;
    case RESTRICT_FREE_NOT_PENDING:
        return pending ? restricted : 0;
    case RESTRICT_COMPLETE_ROWS:
        return Row_Has_Missing(sheet, row) ? 0 : 1;
    case RESTRICT_INCOMPLETE_ROWS:
        return Row_Has_Missing(sheet, row) ? 1 : 0;
    case RESTRICT_ADD_EMPTY_ROWS:
        // The old flag is tested first, which saves scanning the cells of rows that are restricted
        // anyway.
        return restricted ? 1 : (All_Data_Cells_Empty(sheet, row) ? 1 : 0);
    case RESTRICT_INVERT:
        return restricted ? 0 : 1;
    case RESTRICT_CLEAR:
        return 0;
    case RESTRICT_BEYOND_ROW_LIMIT:
        // Row indexes start at 0, so a limit of 100 leaves rows 0 to 99 unrestricted.
        return row >= g_row_limit ? 1 : 0;
    case RESTRICT_BY_ROW_FLAGS:
        // Read without a check: Add_Restriction has refused a null array, and the caller must
        // supply a byte for each row of the sheet.
        return row_flags[row] == 0 ? 1 : 0;
    case RESTRICT_ADD_EMPTY_TABLE_ROWS:
        return restricted ? 1 : (Has_Table_Value(sheet, row) ? 0 : 1);
    case RESTRICT_ADD_EMPTY_MARGINS:
        return restricted ? 1 : (Is_Empty_Margin_Row(sheet, row) ? 1 : 0);
    default:
        return restricted;
    }
}

void Colour_Row(const Sheet* sheet, Row_Record* record)
{
    if (sheet->view_options)
        record->colour = record->restricted ? sheet->view_options->restricted_row_colour
                                            : sheet->view_options->default_row_colour;
}

// The count, the marks, the displayed rows and (with `redraw`) the grid after the flags changed.
void Finish_Restriction(Sheet* sheet, int32_t restricted, bool redraw)
{
    // Stored before Set_Displayed_Row_Range is called, which subtracts it from the row count.
    sheet->restricted_count = restricted;
    sheet->restriction_active = restricted > 0 ? 1 : 0;
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, 0, 0);
    sheet->restriction_changed = sheet->sheet_type == SHEET_VECTOR ? 1 : 0;
    Set_Displayed_Row_Range(sheet);
    Sheet_Grid& grid = Get_Sheet_Grid();
    if (sheet->selection_mode != SELECT_NONE)
    {
        Clear_Selection(sheet);
        sheet->selection_mode = SELECT_NONE;
    }
    if (sheet->first_column)
        Get_Spreadsheet_Shell().Show_Column_Heading(sheet->first_column);
    // The model is complete at this point; only the grid's view follows.
    if (!redraw || !sheet->grid_list)
        return;
    if (grid.Has_Saved_Scroll_State(sheet))
        grid.Rebuild_Grid(sheet);
    // While restricted rows are hidden, the focus must not stay on one, so it moves to the first
    // displayed row before the focus cell is shown.
    if (!sheet->show_restricted)
    {
        const Row_Record* focus = Get_Row_Record(sheet, sheet->focus_row);
        if (!focus || focus->restricted)
            sheet->focus_row = sheet->first_displayed_row;
    }
    Show_Focus_Cell(sheet);
}

} // namespace

void Set_Restriction_Row_Limit(int32_t limit)
{
    g_row_limit = limit;
}

int Add_Restriction(Sheet* sheet, int code, const unsigned char* row_flags)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet pointer in Select Restricted Rows.");
        return 0;
    }
    if ((code == RESTRICT_ADD_EMPTY_TABLE_ROWS || code == RESTRICT_ADD_EMPTY_MARGINS) &&
        sheet->sheet_type != SHEET_TABLE)
        return 0;
    if (code < RESTRICT_ADD_PENDING || code > RESTRICT_ADD_EMPTY_MARGINS)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: in Add_Restriction - unknown restriction type code.");
        return 0;
    }
    if (code == RESTRICT_BY_ROW_FLAGS && !row_flags)
        return 0;

    // The undo entry is made just before the first flag changes, while all flags still have their
    // old values. A code that changes no flag leaves no entry.
    bool recorded = false;
    int32_t restricted = 0;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        const int16_t flag = New_Flag(sheet, code, record, row, row_flags);
        if (flag != (record->restricted ? 1 : 0) && !recorded)
        {
            Record_Undo(sheet, UNDO_RESTRICTION, nullptr);
            recorded = true;
        }
        record->restricted = flag;
        Colour_Row(sheet, record);
        // The pending mark is used up by the operation; New_Flag has already read it for this row.
        record->selected = 0;
        restricted += flag;
    }
    Finish_Restriction(sheet, restricted, true);
    return 1;
}

void Check_Restricted_Rows(Sheet* sheet, int redraw)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: Null sheet pointer in Check Restricted Rows.");
        return;
    }
    // On this path the flags are not read at all. Whoever sets flags directly on a sheet other
    // than a vector must have restriction_active set for them to be counted.
    if (sheet->sheet_type != SHEET_VECTOR && !sheet->restriction_active)
    {
        sheet->restriction_changed = 0;
        Set_Displayed_Row_Range(sheet);
        return;
    }
    int32_t restricted = 0;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
    {
        Colour_Row(sheet, record);
        if (record->restricted)
            ++restricted;
    }
    Finish_Restriction(sheet, restricted, redraw != 0);
}

/*
 * Puts a buffered or foreign column into a sheet, either by taking the column itself or by copying
 * it, and keeps a small counter of CSV reads. Paste_Column_Buffer makes its checks of type, row
 * count and property id before it changes anything, then adapts the type, links the column and
 * updates what depends on its position. Move_Column_To_Sheet uses it in copy mode and deletes the
 * source only after the paste succeeded. The two report success differently: the paste returns 0,
 * the move returns 1.
 */
#include "sheet/model/columns/column_paste.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_clock.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <climits>

namespace
{

int32_t g_csv_read_count = -1; // counting starts off

bool Is_Unit(int32_t type)
{
    return type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER;
}

// Returns true so that Refuses can show the message and refuse in one statement.
bool Wrong_Type(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
    return true;
}

// Whether the sheet refuses the column (with its message, or silently); the position a unit
// column takes is set here.
bool Refuses(const Sheet* sheet, const Column* column, int32_t* position)
{
    const int32_t type = column->column_type;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        if (type == COLUMN_ROW_LABEL || type == COLUMN_SCALAR || type == COLUMN_SYMMETRIC)
            return Wrong_Type("The column attempting to be moved is the wrong type for this sheet.");
        if (Is_Unit(type))
        {
            // The label count includes the row-label column, so a count above 1 means a unit
            // column is already there. Position 0 makes the paste link the new one at 1, right
            // behind the row labels.
            if (sheet->label_column_count > 1)
                return Wrong_Type("This sheet already contains a unit/id column.");
            *position = 0;
        }
        return false;
    case SHEET_MATRIX:
    case SHEET_TABLE:
        if (type == COLUMN_ROW_LABEL || type == COLUMN_SCALAR || type == COLUMN_TEXT ||
            type == COLUMN_LONG_TEXT || type == COLUMN_SYMMETRIC || Is_Unit(type))
            return Wrong_Type("The column attempting to be moved is the wrong type for this sheet.");
        return false;
    case SHEET_SCALARS:
        // Other column types are turned away without a message here.
        return type != COLUMN_SCALAR;
    default:
        return true; // symmetric and diagonal matrices take no column
    }
}

bool Property_Ids_Run_Out(const Sheet* sheet)
{
    // Checked before the column is taken, because the paste later increments the id without a test
    // of its own. A sheet without a live Book gives id 0 and cannot run out.
    if (!Is_Live_Book(sheet->book) || sheet->book->next_property_id != INT_MAX)
        return false;
    Show_Internal_Error(
        "Internal Spreadsheet Error: Property ID overflow in Create Column.\nClose the sheet and "
        "reopen before continuing it to reinitialize the Property IDs");
    return true;
}

// The type the column takes in the sheet; a factor joining a matrix or a table becomes a variate
// of its levels first. false when that conversion failed.
bool Adapt_Type(Sheet* sheet, Column* column)
{
    const int32_t type = column->column_type;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        if (type == COLUMN_MATRIX || type == 6 || type == COLUMN_TABLE_BODY)
            column->column_type = COLUMN_VARIATE;
        return true;
    case SHEET_MATRIX:
    case SHEET_TABLE:
        // The conversion has to run while the column is still a factor; setting the matrix or
        // table type first would leave factor cells under a numeric type.
        if (type == COLUMN_FACTOR &&
            Change_Column_Type(column, COLUMN_FACTOR, COLUMN_VARIATE, 0, 0, 0, -1) != 1)
            return false;
        column->column_type = sheet->sheet_type == SHEET_MATRIX ? COLUMN_MATRIX : COLUMN_TABLE_BODY;
        return true;
    default:
        return true;
    }
}

// Values the source sheet took for missing are missing in this sheet too.
void Take_Missing_Value(Column* column, double source_missing, double missing)
{
    // Text cells hold no number to compare, and equal missing values need no work.
    if (source_missing == missing || Is_Text_Column_Type(column->column_type))
        return;
    int32_t row = 0;
    // Everything at or below the source's missing value counts as missing: with -99 in the source
    // and -500 here, both -99 and -120 become -500.
    for (Cell_Node* node = column->value_first; node && row < column->value_count; node = node->next, ++row)
        if (node->value.number <= source_missing)
            node->value.number = missing;
}

} // namespace

int Paste_Column_Buffer(Sheet* sheet, Column* column, int32_t* position, int16_t* move, double source_missing,
                        int16_t unique_name)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Column(column) || !position || !move)
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL pointer in Paste_Column_Buffer.");
        return 1;
    }
    if (sheet->row_count != column->value_count)
    {
        Show_Sheet_Message("Cannot Paste Columns - number of rows do not match.", MESSAGE_ERROR);
        return 1;
    }
    // The column goes behind the one at this position, never before the label columns. With a
    // label count of 2, a request for 0 becomes 1 and the column is linked at 2. The upper bound,
    // the column count, appends.
    int32_t at = std::min(std::max(*position, sheet->label_column_count - 1), sheet->column_count);
    if (Refuses(sheet, column, &at) || Property_Ids_Run_Out(sheet))
        return 1;

    // Take the column, or a copy of it; from here on nothing refuses.
    Column* pasted = column;
    Sheet* source = Is_Live_Sheet(column->sheet) ? column->sheet : nullptr;
    // Remembered before unlinking, so that a failed move can put the column back in its old place.
    const int32_t source_position = column->position;
    if (*move)
    {
        // A buffer column may name a sheet without being in its list, so only a linked one is
        // taken out. Link_Column would refuse a column that still has neighbours.
        if (source && (column->previous || source->first_column == column))
            Unlink_Column(column);
        if (!platform::MemMove(column, sheet))
        {
            if (source)
                Link_Column(source, column, source_position);
            return 1;
        }
        // Link_Column sets the sheet too, but only after Adapt_Type has run its conversion.
        // Clearing the move flag tells the caller that its column now belongs to this sheet.
        column->sheet = sheet;
        *move = 0;
        if (sheet->restriction_active)
            sheet->restriction_changed = 1;
    }
    else
    {
        pasted = Copy_Column(sheet, column, unique_name);
        if (!pasted)
            return 1;
    }
    // A selection carried over from the source would make Move_Selected_Columns take this column
    // along.
    pasted->selected = 0;
    if (!Adapt_Type(sheet, pasted))
    {
        // Only a failed allocation gets here: a copy goes, a moved column goes back.
        if (pasted != column)
            platform::MemFree(pasted);
        else if (source && platform::MemMove(column, source))
        {
            // Setting the move flag again tells the caller that the column was not taken after
            // all.
            column->sheet = source;
            Link_Column(source, column, source_position);
            *move = 1;
        }
        return 1;
    }
    Link_Column(sheet, pasted, at + 1);
    *position = at + 1;
    if (Has_Column_Structures(sheet))
        Make_Legal_Name(pasted->name);
    if (Is_Live_Book(sheet->book))
        pasted->property_id = sheet->book->next_property_id++;
    else
        pasted->property_id = 0;
    // Only vector sheets accept a unit column. Raising the label count keeps later pastes behind
    // it.
    if (Is_Unit(pasted->column_type))
        ++sheet->label_column_count;
    Set_Column_Text_Size(pasted);
    Set_Column_Heading_Icon(pasted);
    pasted->created = Sheet_Time_Now();
    sheet->sent = 0;
    Set_Column_Changed(pasted, 1);
    // Runs after Adapt_Type, so a former factor is treated by its new numeric type.
    Take_Missing_Value(pasted, source_missing, sheet->missing_value);
    if (sheet->undo_size > 0 && sheet->undo_ring)
        Record_Undo(sheet, UNDO_COLUMN_PASTED, pasted);
    // Notes and marks make room at the column's final position, which is known only once
    // Link_Column has renumbered the list.
    if (sheet->has_cell_notes)
        Insert_Cell_Note_Column(sheet, pasted->position);
    if (sheet->calc_has_formula)
        Insert_Calculation_Mark(sheet, pasted->position);
    Get_Spreadsheet_Shell().Show_Column_Heading(pasted);
    return 0;
}

int Move_Column_To_Sheet(Column* column, Sheet* target, int16_t delete_source)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || !Is_Live_Sheet(target))
        return 0;
    int32_t position = target->focus_column;
    // Copy mode leaves the source column in its sheet, so a refused paste costs nothing.
    int16_t move = 0;
    const int16_t unique = Is_Column_Name_Free(target, column->name) ? 0 : 1;
    if (Paste_Column_Buffer(target, column, &position, &move, column->sheet->missing_value, unique) != 0)
        return 0;
    if (delete_source)
        Delete_Column(column, 1, 0, 1);
    // The focus follows the pasted column, so repeated calls keep their order: with enough
    // columns, focus 2 links the first at 3 and the next at 4.
    target->focus_column = position;
    return 1;
}

int32_t Get_CSV_Read_Count()
{
    return g_csv_read_count;
}

void Note_CSV_File_Read()
{
    // A negative count means counting is off and stays as it is. After Set_CSV_Read_Count(0),
    // three reads give 3.
    if (g_csv_read_count >= 0)
        ++g_csv_read_count;
}

void Set_CSV_Read_Count(int32_t count)
{
    g_csv_read_count = count;
}

/*
 * Converts a live sheet in place between matrix, table and vector form by retyping and renaming
 * its columns; no new sheet is made. Each conversion checks the sheet type, passes over the head
 * of the column list, and walks the remaining columns before it marks the sheet modified.
 * Table_to_Vector and Table_to_Matrix first take out unwanted margins, which must happen while the
 * sheet still counts as a table. The order of the assignments to sheet_type, table_ways and
 * label_column_count matters, because the helpers and the margin code read these fields.
 */
#include "sheet/model/tables/table_conversions.h"

#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/factors/factor_levels.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/tables/table_margins.h"
#include "sheet/model/undo/column_copy.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Counts characters without the terminator, so callers that size a buffer pass one more.
constexpr std::size_t SHORT_NAME = 32;
constexpr int32_t NAME_TRIES = 100;
constexpr int64_t REBUILD_IN_PLACE = 9999999;
constexpr uintptr_t GROUP_TABLE_ROW_LABELS = 23;

// Shared by all sheets and only counted up, so a generated name's number is not used twice while
// the program runs.
int32_t g_column_factor_number = 0;

// The text is cut to 32 characters before it is made legal. The result is a separate string, so a
// caller can write it back over the field it came from.
std::string Legal_Short(const char* text)
{
    char name[NAME_BUFFER_SIZE];
    Copy_Bounded_String(name, SHORT_NAME + 1, text);
    Make_Legal_Name(name);
    return name;
}

// The column is built again where it stands (its grid column follows its new type).
void Rebuild_In_Place(Sheet* sheet, Column* column)
{
    // The move goes from the column's position to the same position, so the order of columns
    // stays. The mark is set for this one move and taken back to 0 right after it.
    column->refresh_mark = REBUILD_IN_PLACE;
    move_column(sheet, column->position, column->position, nullptr);
    column->refresh_mark = 0;
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
}

void Unfreeze(Sheet* sheet)
{
    sheet->frozen = 0;
    sheet->frozen_count = 0;
}

bool Is_Unit(const Column* column)
{
    return column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER;
}

// Makes the row labels at position 1 a factor, as a change of type does.
bool Labels_To_Factor(Column* column)
{
    // Unit columns go through their plain type first: text units become text, numeric units a
    // variate. If that step fails the change of type is not tried.
    if (column->column_type == COLUMN_UNIT_TEXT && !Text_Units_to_Text(column))
        return false;
    if (column->column_type == COLUMN_UNIT_NUMBER && !Numeric_Units_to_Variate(column))
        return false;
    if (column->column_type == COLUMN_FACTOR)
        return true;
    // The type is read again here because the steps above may have changed it. Only an answer of
    // exactly 1 counts as success.
    return Change_Column_Type(column, column->column_type, COLUMN_FACTOR, 0, 1,
                              Get_Spreadsheet_Options()->sort_levels, -1) == 1;
}

// The first classifying factor becomes the unit column that names the matrix rows.
void Factor_To_Row_Labels(Sheet* sheet, Column* column)
{
    if (Check_Sheet_Protection(sheet))
        return;
    const bool undo = sheet->undo_size > 0 && sheet->undo_ring;
    // The undo position and the frozen state are kept from before the group opens, so that a
    // failed column copy can put both back.
    const int32_t undo_before = sheet->undo_newest;
    const int16_t frozen = sheet->frozen;
    const int32_t frozen_count = sheet->frozen_count;
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    Unfreeze(sheet);
    if (undo && column->position != 1)
        Record_Undo(sheet, UNDO_POSITION, column);
    if (undo)
    {
        // Levels and labels are lost in the change to units, so a factor that has either needs a
        // full copy for undo. Without them a record of the type is enough.
        const bool loses = column->levels || column->labels;
        if (loses && Record_Column_Copy(column, "This operation cannot be undone due memory restrictions",
                                        "change to row labels of", "make the row labels") < 0)
        {
            // Without the copy the change could not be undone, so the column stays a factor and
            // the records made since the start are rolled back.
            Roll_Back_Undo(sheet, undo_before);
            sheet->frozen = frozen;
            sheet->frozen_count = frozen_count;
            return;
        }
        if (!loses)
            Record_Undo(sheet, UNDO_TYPE, column);
    }
    // Table_to_Matrix sets this count to 1 before it calls, which lets the conversion through.
    if (sheet->label_column_count <= 1)
    {
        // A factor shown by labels becomes text and then text units; any other display becomes a
        // variate and then numeric units. The second step runs only when the first succeeds.
        if (column->level_display == LEVELS_LABELS)
        {
            if (Factor_to_Text(column))
                Text_to_Text_Units(column);
        }
        else if (Factor_to_Variate(column, 0))
            Variate_to_Numeric_Units(column);
    }
    if (column->calculation)
    {
        if (undo)
            Record_Undo(sheet, UNDO_CALCULATION, column);
        Drop_Calculation(column);
    }
    if (undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_TABLE_ROW_LABELS));
    Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
}

} // namespace

void Name_Column_Factor(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Stands before the test of the name, so that a factor with a name also gets a valid format.
    if (sheet->row_factor_kind < FORMAT_GENERAL || sheet->row_factor_kind > FORMAT_DATE)
        sheet->row_factor_kind = FORMAT_GENERAL;
    if (sheet->row_factor_name[0])
    {
        Copy_Bounded_String(sheet->row_factor_name, sizeof sheet->row_factor_name,
                            Legal_Short(sheet->row_factor_name).c_str());
        return;
    }
    std::string name;
    // With the counter at 0 the first name tried is "%tf2_1"; if that is taken the next is
    // "%tf2_2". The counter moves on with each try.
    for (int32_t tries = 0; tries < NAME_TRIES; ++tries)
    {
        name = "%tf2_" + std::to_string(++g_column_factor_number);
        if (Is_Name_Unique(name.c_str(), sheet, nullptr, nullptr))
            break;
    }
    Copy_Bounded_String(sheet->row_factor_name, sizeof sheet->row_factor_name, name.c_str());
}

int Matrix_to_Table(Sheet* sheet, const char* name, int32_t ways)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_MATRIX || sheet->column_count < 1 ||
        (ways != 1 && ways != 2))
        return 0;
    if (ways == 1)
        sheet->table_kind = 2;
    sheet->has_margins = 0;
    sheet->margin_level = 0;
    // Read now because the end of the conversion unfreezes the sheet only if it was frozen at the
    // start.
    const bool was_frozen = sheet->frozen != 0;
    Column* first = sheet->first_column->next;
    if (first && first->column_type != COLUMN_MATRIX)
    {
        if (!Labels_To_Factor(first))
            return 0;
        if (first->position != 1)
            move_column(sheet, first->position, 1, nullptr);
        first->column_type = COLUMN_FACTOR;
        Copy_Bounded_String(first->name, sizeof first->name, Legal_Short(first->name).c_str());
        // The count includes the head of the list at position 0, so 2 means one label column, at
        // position 1.
        sheet->label_column_count = 2;
        Rebuild_In_Place(sheet, first);
        Set_Column_Text_Size(first);
    }
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        // This is the classifying factor, which must keep its type; the columns after it have to
        // be matrix columns.
        if (column->column_type == COLUMN_FACTOR && column->position == 1)
            continue;
        if (column->column_type != COLUMN_MATRIX)
            return 0;
        column->column_type = COLUMN_TABLE_BODY;
        if (ways == 2)
        {
            char* end = nullptr;
            const double number = std::strtod(column->name, &end);
            // With table kind 1, a column named "10 kg" gets the level value 10, while "Dose" at
            // position 3 has no leading number and gets 3. With another kind, "10 kg" at position
            // 3 gets 3 too.
            column->level_value = sheet->table_kind == 1 && end != column->name ? number : column->position;
        }
        Copy_Bounded_String(column->column_label, sizeof column->column_label, column->name);
        Set_Column_Changed(column, 1);
    }
    // Set only after the walk has accepted every column, so a refused column leaves the sheet
    // typed as a matrix.
    sheet->sheet_type = SHEET_TABLE;
    // Only a two-way table has a factor running across its columns that needs a name.
    if (ways == 2)
        Name_Column_Factor(sheet);
    sheet->table_ways = ways;
    sheet->use_column_labels = sheet->table_kind != 1 ? 1 : 0;
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name ? name : "");
    if (was_frozen)
    {
        Unfreeze(sheet);
        sheet->label_column_count = 2;
    }
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Table_to_Vector(Sheet* sheet, int16_t keep_margins)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || sheet->column_count < 1)
        return 0;
    // Must come before the sheet type changes, since Delete_Table_Margins refuses a sheet that is
    // not a table.
    if (!keep_margins && sheet->has_margins)
        Delete_Table_Margins(sheet, 0);
    // Read after the deletion above, so it tells whether margin rows are still there and need a
    // level of their own.
    const bool margins = sheet->has_margins != 0;
    const int32_t ways = sheet->table_ways;
    const bool in_columns = sheet->tables_in_columns != 0;
    const int32_t kind = sheet->table_kind;
    const bool labels = sheet->use_column_labels != 0;
    sheet->sheet_type = SHEET_VECTOR;
    sheet->label_column_count = 1;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        char name[NAME_BUFFER_SIZE] = {};
        if (column->column_type == COLUMN_TABLE_BODY || column->column_type == COLUMN_MARGIN)
        {
            column->column_type = COLUMN_VARIATE;
            // For a table of two ways, kind 3 with labels switched off takes the column label if
            // there is one, and kind 2 takes the column name. Numbered headings would make poor
            // names, so kinds 0 and 1 take default ones unless the tables are in columns.
            if (ways <= 1)
                Copy_Bounded_String(name, SHORT_NAME + 1, column->name);
            else if (!in_columns && kind <= 1)
                Default_Column_Name(name, 0);
            else
                Copy_Bounded_String(name, SHORT_NAME + 1,
                                    kind == 3 && !labels && column->column_label[0] ? column->column_label
                                                                                    : column->name);
            Copy_Bounded_String(name, sizeof name, Legal_Short(name).c_str());
        }
        else if (column->column_type == COLUMN_FACTOR)
        {
            Rebuild_In_Place(sheet, column);
            Copy_Bounded_String(name, sizeof name, column->name);
            if (!Is_Name_Unique(name, sheet, column, nullptr))
                Make_Name_Unique(sheet, column, name, nullptr);
            // Margin rows hold a value one above the last level. In a factor of 3 levels that is
            // 4, and the added level gives it a name.
            if (margins)
                Add_Factor_Level(column, sheet->margin_name, 0);
        }
        else
            Copy_Bounded_String(name, sizeof name, column->name);
        Rename_Column(column, name, 0);
        Set_Column_Changed(column, 1);
    }
    Unfreeze(sheet);
    sheet->table_ways = 0;
    sheet->has_margins = 0;
    sheet->focus_column = 0;
    sheet->focus_row = 0;
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

int Table_to_Matrix(Sheet* sheet, const char* name, int16_t keep_margins)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || !name || sheet->column_count < 1)
        return 0;
    if (sheet->table_ways <= 1 || sheet->tables_in_columns)
        sheet->table_kind = 2;
    if (!keep_margins && sheet->has_margins)
        Delete_Table_Margins(sheet, 0);
    const int32_t ways = sheet->table_ways;
    sheet->sheet_type = SHEET_MATRIX;
    // Factor_To_Row_Labels converts its column only while this count is at most 1, so it is set
    // before the walk.
    sheet->label_column_count = 1;
    // Columns change type and place as they go: walk by position.
    for (int32_t position = 1; position <= sheet->column_count; ++position)
    {
        Column* column = sheet->first_column;
        for (int32_t at = 0; column && at < position; ++at)
            column = column->next;
        if (!column)
            break;
        // With three ways, positions 1 and 2 qualify: the first becomes the row labels, the second
        // a variate and then a matrix column.
        if (position < ways && column->column_type == COLUMN_FACTOR)
        {
            if (position == 1)
                Factor_To_Row_Labels(sheet, column);
            else if (Change_Column_Type(column, COLUMN_FACTOR, COLUMN_VARIATE, 0, 0, 0, -1))
            {
                column->column_type = COLUMN_MATRIX;
                Rebuild_In_Place(sheet, column);
            }
            Copy_Bounded_String(column->name, sizeof column->name, Legal_Short(column->name).c_str());
            continue;
        }
        // Unit columns keep their type so that they can go on naming the rows.
        if (!Is_Unit(column))
            column->column_type = COLUMN_MATRIX;
        Set_Column_Changed(column, 1);
    }
    Unfreeze(sheet);
    if (sheet->table_kind == 3)
        sheet->table_kind = 2;
    sheet->table_ways = 0;
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name);
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, 0, 0);
    return 1;
}

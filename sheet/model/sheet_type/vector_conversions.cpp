/*
 * Retypes whole sheets in place. A conversion first checks the sheet's type and that it has data
 * columns, then retypes the columns and the sheet, and last marks the sheet modified. The head of
 * the column chain is the row-label column at position 0, so walks over the data start one column
 * later. Going to a matrix or to scalars also drops calculations and their marks. A step that
 * fails after the checks is not rolled back: the caller gets 0 and the columns already converted
 * stay converted.
 */
#include "sheet/model/sheet_type/vector_conversions.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/conversions/column_conversions.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/sheet_type/matrix_conversions.h"
#include "sheet/model/storage/value_storage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{

constexpr int64_t REBUILD_IN_PLACE = 9999999;
constexpr int RESTRICTION_REMOVE = 10;
// Used as an index for the terminator, so a name keeps at most 32 characters and its buffer needs
// room for 33.
constexpr std::size_t SHORT_NAME = 32;

// The tests run left to right, so a dead sheet or an empty chain is refused before its fields are
// read. The conversions rely on this when they follow first_column->next unchecked.
bool Has_Data_Columns(const Sheet* sheet, int32_t type)
{
    return Is_Live_Sheet(sheet) && sheet->sheet_type == type && sheet->first_column &&
           sheet->first_column->next && sheet->column_count >= 1;
}

bool Is_Unit(const Column* column)
{
    return column->column_type == COLUMN_UNIT_TEXT || column->column_type == COLUMN_UNIT_NUMBER;
}

// The grid column follows the column's new type.
void Rebuild_In_Place(Sheet* sheet, Column* column)
{
    // The mark holds only while move_column puts the column back at its own position, and has to
    // be gone before anything else reads it. The type must already be the new one here.
    column->refresh_mark = REBUILD_IN_PLACE;
    move_column(sheet, column->position, column->position, nullptr);
    column->refresh_mark = 0;
    Refresh_Column_Justification(column);
    Set_Column_Heading_Icon(column);
}

// A sheet type change keeps no undo, so the calculation goes without an entry.
void Free_Calculation(Column* column)
{
    if (!column->calculation)
        return;
    platform::MemFree(column->calculation);
    column->calculation = nullptr;
}

// Cuts the value chain after its first `keep` nodes. The nodes cut off of a numeric column
// become its spare chain, for rows added later; those of a text column (whose spare nodes
// carry text slots) stay in its blocks, which go with the column.
void Cut_Values(Column* column, int32_t keep)
{
    // Needs keep to be at least 1: the walk below starts on the first node and never drops it.
    // With 5 values and keep 1 the loop does not run, the first node becomes the last, and 4 nodes
    // are cut off.
    if (column->value_count <= keep || !column->value_first)
        return;
    Cell_Node* last = column->value_first;
    for (int32_t i = 1; i < keep && last->next; ++i)
        last = last->next;
    Cell_Node* rest = last->next;
    last->next = nullptr;
    column->value_last = last;
    if (rest && !Is_Text_Column_Type(column->column_type))
    {
        int32_t count = 0;
        Cell_Node* tail = rest;
        for (Cell_Node* node = rest; node; node = node->next)
        {
            tail = node;
            ++count;
        }
        // The cut nodes go in front of any spare nodes already there, so both links at the join
        // are mended; count takes in only the new ones.
        rest->previous = nullptr;
        tail->next = column->value_spare;
        if (column->value_spare)
            column->value_spare->previous = tail;
        column->value_spare = rest;
        column->value_spare_count += count;
    }
    column->value_count = keep;
    // The cursor may stand on a node that was just cut off, so the next access has to start again
    // from the chain's head.
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
}

// The sheet's own view options win over the program-wide ones; with neither, the prefix is empty.
const char* Column_Prefix(const Sheet* sheet)
{
    if (sheet->view_options)
        return sheet->view_options->def_col_prefix;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    return options ? options->def_col_prefix : "";
}

// A number label as part of a name: '.' becomes '_', trailing zeros after it go, and a '_'
// left with nothing after it goes too.
void Mend_Number_Name(char* name)
{
    // "X2.50" becomes "X2_50", then "X2_5"; "X3.00" becomes "X3_", then "X3". A name without a '.'
    // is left alone, so the zero of "X10" is kept.
    char* dot = std::strchr(name, '.');
    if (!dot)
        return;
    *dot = '_';
    // With an exponent the last zeros belong to it: stripping "1_5e+10" would leave "1_5e+1",
    // another number.
    if (std::strpbrk(dot + 1, "eE"))
        return;
    std::size_t length = std::strlen(name);
    while (length > static_cast<std::size_t>(dot - name) + 1 && name[length - 1] == '0')
        name[--length] = '\0';
    if (name[length - 1] == '_')
        name[length - 1] = '\0';
}

// Works out a name by the row label kind and falls back on the column's own name, then on a
// default one. It changes nothing in the column; Matrix_to_Vector gives the name later.
std::string Vector_Name(Sheet* sheet, Column* column)
{
    char name[NAME_BUFFER_SIZE] = {};
    switch (sheet->table_kind)
    {
    case 0:
        Default_Column_Name(name, 0);
        break;
    case 1:
        // A level value at or below the missing value counts as absent, and the column's name
        // takes its place after the prefix.
        if (column->level_value > sheet->missing_value)
            std::snprintf(name, sizeof name, "%s%.8g", Column_Prefix(sheet), column->level_value);
        else
            std::snprintf(name, sizeof name, "%s%.32s", Column_Prefix(sheet), column->name);
        Mend_Number_Name(name);
        break;
    default:
        if (sheet->use_column_labels)
            Copy_Bounded_String(name, sizeof name, column->column_label);
        break;
    }
    // Reached with an empty name when column labels are not in use or the label is empty.
    if (!name[0])
        Copy_Bounded_String(name, sizeof name, column->name);
    char ordinal[24];
    // The column's number among the data columns: position 4 with 2 label columns gives "3". A
    // name that says no more than this is replaced by a default one.
    std::snprintf(ordinal, sizeof ordinal, "%li",
                  static_cast<long>(column->position - sheet->label_column_count + 1));
    if (!name[0] || strcasecmp(name, ordinal) == 0)
        Default_Column_Name(name, 0);
    // Made legal once at full length and again after the cut, so that the shortened form is the
    // one checked last.
    Make_Legal_Name(name);
    name[SHORT_NAME] = '\0';
    Make_Legal_Name(name);
    return name;
}

} // namespace

// Every column can become part of a matrix: a text kind only as the first data column, which
// labels the rows. Checked before anything changes, so a refusal leaves the sheet whole.
bool Fits_A_Matrix(const Sheet* sheet)
{
    // Reads first_column->next without a test, so Has_Data_Columns must have passed first, as the
    // order of the tests in Vector_to_Matrix ensures.
    const Column* first = sheet->first_column->next;
    for (const Column* column = first; column; column = column->next)
    {
        const int32_t type = column->column_type;
        if (column == first && (type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT))
            continue;
        if (type != COLUMN_FACTOR && type != COLUMN_VARIATE && type != COLUMN_UNIT_NUMBER)
            return false;
    }
    return true;
}

// Settles the row labels first, since they decide table_kind, then converts column by column. The
// sheet's own type changes only after every column has been converted.
int Vector_to_Matrix(Sheet* sheet, const char* name)
{
    if (!Has_Data_Columns(sheet, SHEET_VECTOR) || !Has_No_Text_Columns(sheet, 1) || !Fits_A_Matrix(sheet))
        return 0;
    Column* first = sheet->first_column->next;
    if (first->column_type == COLUMN_TEXT || first->column_type == COLUMN_LONG_TEXT)
    {
        if (!Text_to_Text_Units(first))
            return 0;
        sheet->table_kind = 2;
    }
    else if (first->column_type == COLUMN_UNIT_TEXT)
        sheet->table_kind = 2;
    else if (first->column_type == COLUMN_UNIT_NUMBER)
        sheet->table_kind = 1;
    else
        sheet->table_kind = 0;

    // Text_to_Text_Units may have moved columns: walk by position.
    for (int32_t position = 1; position <= sheet->column_count; ++position)
    {
        // Found afresh from the head each time, so no pointer is carried over the conversion and
        // move calls of the column before.
        Column* column = sheet->first_column;
        for (int32_t at = 0; column && at < position; ++at)
            column = column->next;
        if (!column)
            break;
        if (Is_Unit(column))
            continue;
        if (column->column_type == COLUMN_FACTOR &&
            !Factor_to_Variate(column, column->level_display == LEVELS_VALUES ? 1 : 0))
            return 0;
        // Looks at the same column again after Factor_to_Variate, so a factor goes on only if it
        // is a variate by now.
        if (column->column_type != COLUMN_VARIATE)
            return 0;
        column->column_type = COLUMN_MATRIX;
        Free_Calculation(column);
        Set_Column_Changed(column, 1);
        Rebuild_In_Place(sheet, column);
    }
    Clear_Calculation_Marks(sheet);
    sheet->sheet_type = SHEET_MATRIX;
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name ? name : "");
    if (sheet->restriction_active)
        Add_Restriction(sheet, RESTRICTION_REMOVE);
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

// When the second step gives 0, the first is not taken back: the sheet has already become a plain
// matrix.
int Vector_to_Symmetric(Sheet* sheet, const char* name)
{
    if (!Vector_to_Matrix(sheet, name))
        return 0;
    return Matrix_to_Symmetric(sheet, name);
}

int Vector_to_Scalar(Sheet* sheet)
{
    if (!Has_Data_Columns(sheet, SHEET_VECTOR) || !Has_No_Text_Columns(sheet, 0))
        return 0;
    if (Row_Record* row = sheet->first_row)
    {
        // The rows after the first stay in the sheet's row blocks, which go with the sheet.
        row->next = nullptr;
        row->restricted = 0;
        row->selected = 0;
        sheet->last_row = row;
        sheet->row_cursor = nullptr;
        sheet->row_cursor_index = -1;
    }
    // Gathered before any is deleted, because deleting a column during the walk would take away
    // the link the walk follows.
    std::vector<Column*> units;
    for (Column* column = sheet->first_column->next; column; column = column->next)
        if (Is_Unit(column))
            units.push_back(column);
    for (Column* column : units)
        Delete_Column(column, 0, 0, 0);
    // The loop below starts after the row-label column, so that column is cut here to match the
    // single row.
    Cut_Values(sheet->first_column, 1);
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (column->column_type == COLUMN_FACTOR)
        {
            // The cells hold level numbers and are not translated: a factor with level values 10
            // and 20 whose first cell is level 2 becomes the scalar 2, not 20.
            Free_Column_Values(column, STORAGE_LEVEL_VALUES);
            Free_Column_Values(column, STORAGE_LABELS);
            column->nlevel_values = 0;
            column->nlabels = 0;
            column->level_display = LEVELS_ORDINALS;
            if (column->format == FORMAT_TEXT)
                column->format = FORMAT_GENERAL;
        }
        column->column_type = COLUMN_SCALAR;
        Cut_Values(column, 1);
        Free_Calculation(column);
        Set_Column_Changed(column, 1);
        Set_Column_Heading_Icon(column);
    }
    Clear_Calculation_Marks(sheet);
    sheet->row_count = 1;
    sheet->restricted_count = 0;
    sheet->sheet_type = SHEET_SCALARS;
    sheet->restriction_active = 0;
    // The old focus may lie in a row that has gone.
    sheet->focus_row = 0;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

// Only types change: the single row and the one value of each column already make a valid vector
// sheet.
int Scalar_to_Vector(Sheet* sheet)
{
    if (!Has_Data_Columns(sheet, SHEET_SCALARS))
        return 0;
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        column->column_type = COLUMN_VARIATE;
        Set_Column_Changed(column, 1);
        Set_Column_Heading_Icon(column);
    }
    sheet->sheet_type = SHEET_VECTOR;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Matrix_to_Vector(Sheet* sheet)
{
    if (!Has_Data_Columns(sheet, SHEET_MATRIX))
        return 0;
    // The names come from the matrix's row label kind, which a rename in a matrix may change:
    // all are worked out first, and given under the name rules of vectors.
    std::vector<std::pair<Column*, std::string>> names;
    for (Column* column = sheet->first_column->next; column; column = column->next)
        if (column->column_type == COLUMN_MATRIX)
            names.emplace_back(column, Vector_Name(sheet, column));
    sheet->sheet_type = SHEET_VECTOR;
    for (auto& [column, name] : names)
    {
        column->column_type = COLUMN_VARIATE;
        Rename_Column(column, name.c_str(), 0);
        Set_Column_Changed(column, 1);
        Rebuild_In_Place(sheet, column);
    }
    // Runs once all names are given, since different columns can arrive at one name: level values
    // 1.000000001 and 1.000000002 both print as "1" under "%.8g".
    Check_Repeat_Names_in_Sheet(sheet, 0);
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

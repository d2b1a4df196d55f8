/*
 * Builds a column in steps that depend on each other: the sheet type decides the column type,
 * Create_Column appends the column, which is then moved to its place, given its levels and filled
 * with cells. Notes, calculation marks and names follow only once the fill has succeeded; a
 * failure before that goes through Drop_New_Column. For symmetric columns and tables the undo
 * records are bracketed in a group, and each exit after its opening closes it.
 */
#include "sheet/model/columns/column_adding.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/columns/table_columns.h"
#include "sheet/model/factors/level_lists.h"
#include "sheet/model/faults/math_errors.h"
#include "sheet/model/marks/calculation_marks.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_bookkeeping.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int32_t NUMBER_LIMIT = 65;
constexpr int32_t TEXT_LIMIT = 90;
constexpr uintptr_t GROUP_ADD_TABLE_COLUMN = 24;
constexpr uintptr_t GROUP_ADD_SYMMETRIC_COLUMN = 27;

bool Is_Unit(int32_t type)
{
    return type == COLUMN_UNIT_TEXT || type == COLUMN_UNIT_NUMBER;
}

// Unit texts count both as units and as texts: they go to position 1, and they take the text limit
// and no decimals.
bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

// The column type a sheet makes of the requested one; 0 when it takes none.
int32_t Created_Type(const Sheet* sheet, int32_t requested, int32_t position)
{
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
        switch (requested)
        {
        case COLUMN_FACTOR:
        case COLUMN_VARIATE:
        case COLUMN_UNIT_NUMBER:
        case COLUMN_TEXT:
        case COLUMN_LONG_TEXT:
        case COLUMN_UNIT_TEXT:
            return requested;
        default:
            return 0;
        }
    case SHEET_MATRIX:
        return Is_Unit(requested) ? requested : COLUMN_MATRIX;
    case SHEET_SYMMETRIC_MATRIX:
        return Is_Unit(requested) ? requested : COLUMN_SYMMETRIC;
    case SHEET_DIAGONAL_MATRIX:
        // A diagonal matrix takes unit columns and nothing else.
        return Is_Unit(requested) ? requested : 0;
    case SHEET_TABLE:
        // A factor asked for at any position but 1 becomes a body column, as does every other
        // type.
        return requested == COLUMN_FACTOR && position == 1 ? COLUMN_FACTOR : COLUMN_TABLE_BODY;
    case SHEET_SCALARS:
        return COLUMN_SCALAR;
    default:
        return 0;
    }
}

// The characters the largest level value needs.
int32_t Level_Value_Width(const double* values, int32_t count)
{
    // Stays 0 without values, so the caller's max then leaves the column width alone.
    int32_t width = 0;
    for (int32_t i = 0; values && i < count; ++i)
    {
        const double v = std::fabs(values[i]);
        if (v == 0)
            continue;
        // Counts from the magnitude: 250 has a log10 of about 2.4, cut to 2, plus 1 gives 3.
        // Values outside 1e-10 .. 1e10 count as 12, and zeros are skipped above because they have
        // no logarithm.
        const int32_t digits =
            v >= 1e-10 && v <= 1e10 ? static_cast<int32_t>(std::fabs(Checked_Log10(v))) + 1 : 12;
        width = std::max(width, digits);
    }
    return width;
}

// Starts with ordinals and lets values, then labels, take over the display, so labels win when a
// factor brings both. The width only grows. False means a list or its memory could not be had, and
// the caller then drops the column.
bool Give_Factor_Part(Column* column, const New_Column_Request& wanted)
{
    column->level_display = LEVELS_ORDINALS;
    column->nlevels = wanted.nlevels;
    const Factor_Data* factor = wanted.factor;
    if (!factor)
        return true;
    if (factor->values && factor->nvalues > 0)
    {
        if (!Install_Level_Values(column,
                                  std::vector<double>(factor->values, factor->values + factor->nvalues)))
            return false;
        column->level_display = LEVELS_VALUES;
        column->width = std::max(column->width, Level_Value_Width(factor->values, factor->nvalues));
    }
    if (factor->labels && factor->nlabels > 0)
    {
        std::vector<std::string> labels;
        // A null label becomes an empty one, so the later labels keep their level numbers.
        for (int32_t i = 0; i < factor->nlabels; ++i)
            labels.emplace_back(factor->labels[i] ? factor->labels[i] : "");
        if (!Install_Labels(column, labels))
            return false;
        column->level_display = LEVELS_LABELS;
        column->format = FORMAT_TEXT;
        column->width = std::max(column->width, column->max_label_length);
    }
    if (factor->colours)
    {
        // One entry more than there are levels: 3 levels copy 4 colours, and the caller's array
        // must hold that many. The block is allocated under the column.
        const std::size_t size = sizeof(int32_t) * static_cast<std::size_t>(wanted.nlevels + 1);
        column->level_colours = static_cast<int32_t*>(Sheet_Alloc(size, column));
        if (!column->level_colours)
            return false;
        std::memcpy(column->level_colours, factor->colours, size);
    }
    return true;
}

// Takes a column that could not be finished out of the sheet again.
void Drop_New_Column(Column* column)
{
    Sheet* sheet = column->sheet;
    // Unlinking comes before the free, so that the sheet's list never leads to a freed block. A
    // unit column also gives back its place among the label columns, of which at least one stays.
    Unlink_Column(column);
    if (Is_Unit(column->column_type) && sheet->label_column_count > 1)
        --sheet->label_column_count;
    column->marker = 0;
    platform::MemFree(column);
}

} // namespace

int Add_Column(const New_Column_Request* wanted, int32_t position, int32_t rows, int16_t record_undo,
               int16_t redraw)
{
    if (!wanted || !Is_Live_Sheet(wanted->sheet))
        return 0;
    Sheet* sheet = wanted->sheet;
    if (sheet->is_protected || sheet->dde_active)
        return 0;
    // Symmetric matrices have this further check; a column added to one can bring a row with it.
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && Check_Sheet_Protection(sheet))
        return 0;
    const int32_t type = Created_Type(sheet, wanted->type, position);
    // Only vector sheets explain the refusal; the others return 0 silently.
    if (type == 0)
    {
        if (sheet->sheet_type == SHEET_VECTOR)
            Show_Sheet_Message("You cannot add row of that type to this spreadsheet.", MESSAGE_WARNING);
        return 0;
    }
    // Undo needs all three: a size limit, a ring and the caller's wish to record.
    const bool undo = sheet->undo_size > 0 && sheet->undo_ring && record_undo;
    // Adding a symmetric column also inserts a row, so both must be undone as one step. A unit
    // column of a symmetric matrix brings no row and gets no group.
    const bool group = undo && (type == COLUMN_SYMMETRIC || sheet->sheet_type == SHEET_TABLE);
    if (group)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // Does nothing when no group was opened, so each exit below can call it without a test.
    const auto close_group = [&]()
    {
        if (group)
            Record_Undo(
                sheet, UNDO_GROUP_CLOSE,
                Undo_Code(type == COLUMN_SYMMETRIC ? GROUP_ADD_SYMMETRIC_COLUMN : GROUP_ADD_TABLE_COLUMN));
    };

    char name[NAME_BUFFER_SIZE];
    // A local copy, because the request is const and Make_Legal_Name edits the name in place.
    Copy_Bounded_String(name, sizeof name, wanted->name);
    if (sheet->sheet_type == SHEET_VECTOR || sheet->sheet_type == SHEET_SCALARS)
        Make_Legal_Name(name);
    // A scalar column has one cell, whatever number of rows the caller gives.
    const int32_t cells = type == COLUMN_SCALAR ? 1 : rows;
    const int32_t limit = Is_Text_Kind(type) ? TEXT_LIMIT : NUMBER_LIMIT;
    Column* column = Create_Column(sheet, type, name, limit);
    if (!column)
    {
        close_group();
        return 0;
    }
    column->text_limit = limit;
    int32_t width = static_cast<int32_t>(std::strlen(column->name)) + 1;
    // Room for the longer of the name and the first cell's text, plus one: the name "yield" with
    // the fill "*" gives 5 + 1 = 6. Other sheets look at the name alone, and unit columns of a
    // matrix get two more.
    if (sheet->sheet_type == SHEET_VECTOR)
        width = static_cast<int32_t>(std::max(std::strlen(column->name), std::strlen(wanted->fill_text))) + 1;
    else if (Is_Unit(type) && sheet->sheet_type == SHEET_MATRIX)
        width += 2;
    column->width = width;
    // With -1, and for texts, the format stays as Create_Column left it.
    if (wanted->decimals != -1 && !Is_Text_Kind(type))
    {
        column->format = FORMAT_FIXED;
        column->decimals = wanted->decimals;
    }
    // The column was appended; it moves to its place.
    const int32_t target = Is_Unit(type) ? 1 : position;
    // With the new column appended at 6, a target of 3 relinks it at 3; a target below 1 or past
    // the end leaves it last. Unit columns go to 1 whatever position was asked for.
    if (target >= 1 && target < column->position)
    {
        Unlink_Column(column);
        Link_Column(sheet, column, target);
    }
    // A vector sheet shorter than the new column gets the rows it lacks; its other columns stay
    // shorter than the rows, as a vector sheet allows.
    if (sheet->sheet_type == SHEET_VECTOR && sheet->row_count < cells &&
        !Insert_Row_Records(sheet, sheet->row_count, cells - sheet->row_count))
    {
        Drop_New_Column(column);
        close_group();
        return 0;
    }
    // The levels go in before the cells are filled, and a failure of either drops the column.
    if ((type == COLUMN_FACTOR && !Give_Factor_Part(column, *wanted)) ||
        !Fill_Column_Values(column, type, cells, wanted->nlevels, wanted->fill_text))
    {
        Drop_New_Column(column);
        close_group();
        return 0;
    }
    // The requested level count stands, whatever the steps above left in the field.
    if (type == COLUMN_FACTOR)
        column->nlevels = wanted->nlevels;
    // Notes and marks are given the column's position, so they wait until it stands at its final
    // place.
    Insert_Cell_Note_Column(sheet, column->position);
    Insert_Calculation_Mark(sheet, column->position);
    // Columns are named by number only while table_kind is 0.
    if ((sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX) &&
        sheet->table_kind == 0)
        Number_Column_Names(sheet);
    Renumber_Columns(sheet);
    // A vector sheet got its missing rows above; for the others the count is raised here and never
    // lowered.
    if (sheet->row_count < cells)
        sheet->row_count = cells;
    // Recorded once the column is complete and before the row of a symmetric matrix is inserted.
    // That row's index is the column's position less the label columns: position 3 with one label
    // column gives row 2.
    if (undo)
        Record_Undo(sheet, UNDO_COLUMN_ADDED, column);
    // A symmetric matrix has a row for every column.
    if (type == COLUMN_SYMMETRIC && record_undo)
        Insert_Rows(sheet, column->position - sheet->label_column_count, 1, 0, 0, 0);
    Renew_Column_Factor(sheet);
    Set_Column_Changed(column, 1);
    // A caller that passes record_undo 0 gets no redraw, even with redraw set.
    if (record_undo && redraw)
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    close_group();
    return 1;
}

/*
 * Rewrites column names, positions and cell values after the layout or content of a sheet changes.
 * The renumbering functions walk the linked lists, assign positions from 0 and drop the cursors,
 * which pair a node with an index that may no longer match. Number_Column_Names takes names from
 * row labels or from a running count. Fill_Column_Values replaces a column's cells by new ones
 * that all hold the same value, using Factor_Value to turn a text into a level.
 */
#include "sheet/model/rows/row_bookkeeping.h"

#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/cell_text.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{

void Rename_To_Number(Column* column, long number)
{
    char name[NAME_LENGTH + 1];
    std::snprintf(name, sizeof name, "%li", number);
    Rename_Column(column, name, 0);
}

// The level of a factor that a text names.
double Factor_Value(const Column* column, const char* text, double number, double missing)
{
    if (column->nlevels < 1)
        return missing;
    if (column->level_display == LEVELS_LABELS && column->labels)
    {
        // An exact match anywhere wins over one that ignores case: with labels "a" and "A", the
        // text "A" gives level 2, although the second pass alone would give 1.
        const Cell_Node* node = column->labels;
        for (int32_t level = 1; node && level <= column->nlabels; ++level, node = node->next)
            if (node->value.text && std::strcmp(node->value.text, text) == 0)
                return level;
        node = column->labels;
        for (int32_t level = 1; node && level <= column->nlabels; ++level, node = node->next)
            if (node->value.text && strcasecmp(node->value.text, text) == 0)
                return level;
        // No label matched, so the number parsed from the text is used as it is, without being
        // limited to the levels.
        return number;
    }
    if (number <= missing)
        return missing;
    if (column->level_display == LEVELS_VALUES && column->levels)
    {
        double best = 1;
        // A negative distance means that no level has been compared yet. Ties go to the lower
        // level: for values 10, 20 and 40 and the number 30 the gaps are 20, 10 and 10, which
        // gives level 2.
        double distance = -1;
        const Cell_Node* node = column->levels;
        for (int32_t level = 1; node && level <= column->nlevel_values; ++level, node = node->next)
        {
            const double gap = std::fabs(node->value.number - number);
            if (distance < 0 || gap < distance)
            {
                distance = gap;
                best = level;
            }
        }
        return best;
    }
    // Rounds to the nearest level and keeps it in range: with 4 levels, 2.5 gives 3, 0.2 gives 1
    // and 9 gives 4.
    return std::clamp(std::floor(number + 0.5), 1.0, static_cast<double>(column->nlevels));
}

} // namespace

void Number_Column_Names(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || sheet->sheet_type == SHEET_VECTOR ||
        sheet->sheet_type == SHEET_SCALARS)
        return;
    const bool row_labels = sheet->table_kind != 0;
    Column* first_data = Get_Column_Pointer(sheet, sheet->label_column_count);
    if (sheet->sheet_type == SHEET_SYMMETRIC_MATRIX && row_labels && sheet->label_column_count > 1)
    {
        // Column n of a symmetric matrix belongs to row n, so it takes that row's text from the
        // last label column. An empty text falls back to the row's number from 1, and a long one
        // is cut to NAME_LENGTH.
        const int32_t label_position = sheet->label_column_count - 1;
        long row = 0;
        for (Column* column = first_data; column; column = column->next, ++row)
        {
            std::string text;
            Get_Cell_Text(sheet, label_position, static_cast<int32_t>(row), &text);
            if (text.empty())
                text = std::to_string(row + 1);
            if (text.size() > NAME_LENGTH)
                text.resize(NAME_LENGTH);
            Rename_Column(column, text.c_str(), 0);
        }
        return;
    }
    if (row_labels)
        return;
    long number = 0;
    for (Column* column = first_data; column; column = column->next)
    {
        // Counted before the type test, so a margin column keeps its name but uses up a number:
        // data, data, margin, data become 1, 2, unchanged, 4.
        ++number;
        if (column->column_type != COLUMN_MARGIN)
            Rename_To_Number(column, number);
    }
}

void Renumber_Columns(Sheet* sheet)
{
    if (!sheet)
        return;
    int32_t position = 0;
    for (Column* column = sheet->first_column; column; column = column->next)
        column->position = position++;
    sheet->column_cursor = nullptr;
    sheet->column_cursor_index = -1;
}

void Renumber_Rows(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (Column* row_label = sheet->first_column)
    {
        // The row-label cells count from 1, whereas the positions of the row records below count
        // from 0.
        double number = 1;
        for (Cell_Node* node = row_label->value_first; node; node = node->next)
            node->value.number = number++;
    }
    int32_t position = 0;
    for (Row_Record* record = sheet->first_row; record; record = record->next)
        record->position = position++;
    sheet->row_cursor = nullptr;
    sheet->row_cursor_index = -1;
}

int Fill_Column_Values(Column* column, int32_t column_type, int32_t rows, int32_t levels, const char* text)
{
    if (!column || rows < 1)
        return 0;
    if (column_type == COLUMN_SCALAR && rows != 1)
    {
        Show_Internal_Error("Internal Spreadsheet Error: Requested Scalar type with length <> 1.");
        return 0;
    }
    const bool long_text = column_type == COLUMN_LONG_TEXT;
    const bool text_kind = column_type == COLUMN_TEXT || column_type == COLUMN_UNIT_TEXT;
    // An unsuitable type is refused before anything is freed, so the column keeps its values in
    // that case.
    if (!long_text && !text_kind && !Is_Numeric_Column_Type(column_type))
        return 0;

    // From here on the old values are gone and the type is changed, so a later return of 0 does
    // not mean an untouched column.
    Free_Column_Values(column, 0);
    column->column_type = column_type;
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    const int32_t entries =
        Allocate_Column_Values(column, column_type, rows, text_kind ? 1 : 0, &first, &last, &table);
    if (entries == 0)
        return 0;
    column->value_first = static_cast<Cell_Node*>(first);
    column->value_last = static_cast<Cell_Node*>(last);
    column->value_blocks = table;
    column->value_block_count = entries;
    // The cursor may point into the freed cells, so it is reset together with its row.
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
    const char* value_text = text ? text : "";
    const auto length = static_cast<int32_t>(std::strlen(value_text));

    if (text_kind)
    {
        // Text beyond TEXT_CELL_LENGTH is cut off. With an empty text the cells stay as they were
        // allocated. For text columns nlevels holds the text length, not a number of levels.
        const int32_t kept = std::min(length, static_cast<int32_t>(TEXT_CELL_LENGTH));
        for (Cell_Node* node = column->value_first; node && kept > 0; node = node->next)
        {
            std::memcpy(node->value.text, value_text, static_cast<std::size_t>(kept));
            node->value.text[kept] = '\0';
        }
        column->nlevels = kept;
    }
    else if (long_text)
    {
        column->text_pool_count = 0;
        column->text_pool_current = 0;
        column->text_pool_fill = 0;
        for (Cell_Node* node = column->value_first; node; node = node->next)
        {
            // Reserves at least TEXT_CELL_LENGTH for each cell, and more when the text itself is
            // longer, so each cell has its own copy.
            char* cell =
                Allocate_Cell_Text(column, nullptr, std::max(length, static_cast<int32_t>(TEXT_CELL_LENGTH)));
            if (!cell)
                return 0;
            std::memcpy(cell, value_text, static_cast<std::size_t>(length));
            cell[length] = '\0';
            node->value.text = cell;
        }
        column->nlevels = length;
    }
    else
    {
        const double missing = column->sheet ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
        // No text, or one starting with an asterisk, fills the column with the missing value. So
        // does a text that is not cleanly a number, unless a factor finds it among its labels.
        const bool has_text = length > 0 && value_text[0] != '*';
        int16_t not_clean = 1;
        double number = has_text ? Text_To_Number(value_text, missing, 0, &not_clean, nullptr) : missing;
        if (not_clean)
            number = missing;
        double value = number;
        if (column_type == COLUMN_FACTOR)
        {
            // Set before Factor_Value is called, as that function gives up on a column without
            // levels and limits its result to them.
            column->nlevels = levels;
            if (has_text)
                value = Factor_Value(column, value_text, number, missing);
        }
        for (Cell_Node* node = column->value_first; node; node = node->next)
            node->value.number = value;
    }
    // Set only after all cells are filled; the failure returns above do not reach it.
    column->value_count = rows;
    return 1;
}

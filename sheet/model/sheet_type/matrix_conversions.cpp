/*
 * Converts a sheet between matrix, symmetric and diagonal form by reworking the linked lists of
 * cells in its data columns. A symmetric column stores its values from the diagonal down, so the
 * conversions shift, mirror or pick values between lists of unequal length. Each conversion tests
 * the sheet's type first, then changes cells and column types, and marks the sheet modified at the
 * end. They can run one after another on the same sheet, so sheet_type, column_type and
 * value_count must agree when one returns 1. Row labels and column names are exchanged on the way,
 * since row k and column k stand for the same item.
 */
#include "sheet/model/sheet_type/matrix_conversions.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_adding.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/names/column_rename.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Bounds the cursors of Symmetric_to_Matrix at 8 bytes each: 3,999,999 rows need 32,000,000 bytes
// and pass, one row more needs 32,000,008 and is refused.
constexpr int64_t CURSOR_BYTE_LIMIT = 32000000;
constexpr int32_t MATRIX_TEXT_LIMIT = 65;

int32_t Data_Columns(const Sheet* sheet)
{
    // label_column_count includes the sheet's first column, which column_count leaves out; the 1
    // makes up for it. With column_count 5 and label_column_count 2, positions 2 to 5 hold data: 5
    // - 2 + 1 = 4.
    return sheet->column_count - sheet->label_column_count + 1;
}

bool Has_Data_Columns(const Sheet* sheet, int32_t type)
{
    return Is_Live_Sheet(sheet) && sheet->sheet_type == type && sheet->first_column &&
           sheet->first_column->next && sheet->column_count >= 1;
}

// The data columns in position order (those after the label columns).
std::vector<Column*> Data_Column_List(const Sheet* sheet)
{
    // The list is a snapshot: index k stays data position k even after a label column is inserted
    // into the sheet.
    std::vector<Column*> columns;
    for (Column* column = sheet->first_column->next; column; column = column->next)
        if (column->position >= sheet->label_column_count)
            columns.push_back(column);
    return columns;
}

bool Is_Text_Kind(int32_t type)
{
    return type == COLUMN_TEXT || type == COLUMN_LONG_TEXT || type == COLUMN_UNIT_TEXT;
}

// The label column at position 1, when the sheet has one of its own.
Column* Label_Column(Sheet* sheet)
{
    // A count of 1 covers just the sheet's first column, so labels of its own begin at 2.
    if (sheet->label_column_count < 2)
        return nullptr;
    Column* column = Get_Column_Pointer(sheet, 1);
    if (!column || (column->column_type != COLUMN_UNIT_TEXT && column->column_type != COLUMN_UNIT_NUMBER))
        return nullptr;
    return column;
}

// The labels of the rows as names: the label column's texts (60 characters) or numbers in its
// format, or the row numbers.
std::vector<std::string> Row_Label_Names(Sheet* sheet, Column* labels)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(sheet->row_count));
    const Cell_Node* node = labels ? labels->value_first : nullptr;
    // Gives exactly row_count names, so a caller may index them by row. If the label list ends
    // early, the remaining names are empty, not row numbers.
    for (int32_t row = 0; row < sheet->row_count; ++row)
    {
        std::string name;
        if (!labels)
            name = std::to_string(row + 1);
        else if (node && labels->column_type == COLUMN_UNIT_TEXT)
            name = std::string(node->value.text ? node->value.text : "").substr(0, NAME_LENGTH);
        else if (node)
            Format_Number(&name, node->value.number, labels->format, labels->decimals, sheet->missing_value);
        names.push_back(name);
        if (node)
            node = node->next;
    }
    return names;
}

// The row labels of a matrix that has none of its own, taken from its column names.
bool Add_Row_Labels_From_Names(Sheet* sheet, const std::vector<Column*>& columns)
{
    const bool numbers = sheet->table_kind == 1;
    New_Column_Request wanted{};
    wanted.sheet = sheet;
    wanted.type = numbers ? COLUMN_UNIT_NUMBER : COLUMN_UNIT_TEXT;
    std::strcpy(wanted.name, numbers ? "_rows_" : "_trows_");
    std::strcpy(wanted.fill_text, "*");
    wanted.decimals = -1;
    if (!Add_Column(&wanted, 1, sheet->row_count, 0, 0))
        return false;
    Column* labels = Get_Column_Pointer(sheet, 1);
    if (!labels || labels->column_type != wanted.type)
        return false;
    // Row k takes the name of data column k; the loop stops at whichever runs out first.
    Cell_Node* node = labels->value_first;
    for (std::size_t row = 0; row < columns.size() && node; ++row, node = node->next)
    {
        const char* name = columns[row]->name;
        if (numbers)
        {
            // strtod reads a leading number: "12" and "12b" both give 12, and a name without one
            // gives 0.
            node->value.number = std::strtod(name, nullptr);
            continue;
        }
        const int32_t length = static_cast<int32_t>(strnlen(name, NAME_LENGTH));
        char* text = Allocate_Cell_Text(labels, node->value.text, length);
        if (!text)
            return false;
        std::memcpy(text, name, static_cast<std::size_t>(length));
        text[length] = '\0';
        node->value.text = text;
    }
    Set_Column_Changed(labels, 1);
    return true;
}

// The column's new value chain, built under a scratch block and handed over complete.
struct Built_Chain
{
    // Owns the new blocks and their table until Install_Chain moves them to the column.
    void* scratch = nullptr;
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    int32_t blocks = 0;
};

// The column keeps its old values while the new list is filled, because Symmetric_to_Matrix reads
// one while writing the other. After a failure the caller has nothing to release.
bool Build_Chain(Column* column, int32_t rows, Built_Chain* chain)
{
    chain->scratch = Sheet_Alloc(8, column);
    if (!chain->scratch)
        return false;
    chain->blocks = Allocate_Column_Values(chain->scratch, COLUMN_MATRIX, rows, 0, &chain->first,
                                           &chain->last, &chain->table);
    if (chain->blocks == 0)
    {
        platform::MemFree(chain->scratch);
        return false;
    }
    return true;
}

// Takes a chain that Build_Chain completed. The blocks and their table move to the column before
// the scratch block is freed, or they would go with it. The old values are freed under the type
// the column still has, and before the value fields are overwritten, since those lead to the old
// cells. The caller therefore sets the new column_type after this call.
void Install_Chain(Column* column, Built_Chain* chain, int32_t rows)
{
    for (int32_t i = 0; i < chain->blocks; ++i)
        platform::MemMove(chain->table[i], column);
    platform::MemMove(chain->table, column);
    platform::MemFree(chain->scratch);
    Free_Column_Values(column, column->column_type);
    column->value_first = static_cast<Cell_Node*>(chain->first);
    column->value_last = static_cast<Cell_Node*>(chain->last);
    column->value_blocks = chain->table;
    column->value_block_count = chain->blocks;
    column->value_count = rows;
    column->value_cursor = nullptr;
    column->value_cursor_row = -1;
}

} // namespace

int Can_Be_Symmetric(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return 0;
    if (sheet->sheet_type == SHEET_DIAGONAL_MATRIX)
        return 1;
    if (sheet->label_column_count <= 1)
    {
        // A text first column will supply the labels and is not data: 5 rows then need 6 columns,
        // but only 5 when the first column is numeric.
        const Column* first = sheet->first_column->next;
        if (first && Is_Text_Kind(first->column_type))
            return sheet->column_count == sheet->row_count + 1 ? 1 : 0;
        return sheet->column_count == sheet->row_count ? 1 : 0;
    }
    if (sheet->label_column_count == 2)
        return sheet->column_count == sheet->row_count + 1 ? 1 : 0;
    return 0;
}

int Matrix_to_Symmetric(Sheet* sheet, const char* name)
{
    if (!Has_Data_Columns(sheet, SHEET_MATRIX) || sheet->row_count != Data_Columns(sheet))
        return 0;
    const std::vector<Column*> columns = Data_Column_List(sheet);
    const int32_t rows = sheet->row_count;
    for (std::size_t k = 0; k < columns.size(); ++k)
    {
        Column* column = columns[k];
        if (column->column_type != COLUMN_MATRIX)
            return 0;
        // Column k keeps its diagonal value and those below it: with 4 rows, column 1 keeps 3.
        const int32_t keep = rows - static_cast<int32_t>(k);
        // Row k moves up to the head of the chain; the rows above the diagonal go.
        Cell_Node* from = column->value_first;
        for (std::size_t skip = 0; skip < k && from; ++skip)
            from = from->next;
        Cell_Node* to = column->value_first;
        // Shifting within one list works because the reader is never behind the writer. Column 1
        // holding 10, 20, 30, 40 becomes 20, 30, 40, 40, and the cut below drops the last cell.
        for (int32_t row = 0; row < keep && to; ++row, to = to->next)
        {
            to->value.number = from ? from->value.number : sheet->missing_value;
            if (from)
                from = from->next;
        }
        if (column->value_count > keep && keep > 0)
        {
            Cell_Node* last = Get_Row_Pointer(column, keep - 1);
            if (last)
            {
                // The cut nodes stay in the column's blocks, which go with the column.
                last->next = nullptr;
                column->value_last = last;
                column->value_count = keep;
            }
        }
        // A cached position could lie on a cell that was just cut off.
        column->value_cursor = nullptr;
        column->value_cursor_row = -1;
        column->column_type = COLUMN_SYMMETRIC;
        Set_Column_Changed(column, 1);
    }

    if (Column* labels = Label_Column(sheet))
    {
        const std::vector<std::string> names = Row_Label_Names(sheet, labels);
        for (std::size_t j = 0; j < columns.size() && j < names.size(); ++j)
            Rename_Column(columns[j], names[j].c_str(), 0);
        sheet->table_kind = labels->column_type == COLUMN_UNIT_TEXT ? 2 : 1;
    }
    else if (sheet->label_column_count < 2 && !sheet->windowless &&
             (sheet->table_kind == 1 || sheet->table_kind == 2))
    {
        // The column list was taken before this insertion, so it still names just the data
        // columns.
        if (!Add_Row_Labels_From_Names(sheet, columns))
            return 0;
    }
    // A null name empties the structure name here, whereas the two conversions from or to a
    // diagonal matrix then keep an existing name.
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name ? name : "");
    sheet->sheet_type = SHEET_SYMMETRIC_MATRIX;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Symmetric_to_Matrix(Sheet* sheet, const char* name)
{
    if (!Has_Data_Columns(sheet, SHEET_SYMMETRIC_MATRIX))
        return 0;
    const int32_t rows = sheet->row_count;
    // One cursor per column: refused before anything changes when that array passes the bound.
    if ((static_cast<int64_t>(rows) + 1) * 8 > CURSOR_BYTE_LIMIT)
    {
        Show_Sheet_Message("Symmetric Matrix too LARGE to convert to Matrix.", MESSAGE_ERROR);
        return 0;
    }
    if (rows != Data_Columns(sheet) || rows < 1)
        return 0;
    // Column types are checked before the first list is replaced, so a sheet with a column of
    // another type is refused unchanged.
    const std::vector<Column*> columns = Data_Column_List(sheet);
    for (const Column* column : columns)
        if (column->column_type != COLUMN_SYMMETRIC)
            return 0;
    std::vector<Cell_Node*> cursors(static_cast<std::size_t>(rows) + 1, nullptr);
    // The order must be left to right, since column k reads the finished columns before it;
    // cursors[j] then stands on row k of column j. The lists 1, 2, 3 and 4, 5 and 6 become 1, 2,
    // 3, then 2, 4, 5, then 3, 5, 6.
    for (std::size_t k = 0; k < columns.size(); ++k)
    {
        Column* column = columns[k];
        Built_Chain chain;
        if (!Build_Chain(column, rows, &chain))
            return 0;
        Cell_Node* node = static_cast<Cell_Node*>(chain.first);
        // Above the diagonal: row j mirrors row k of the earlier column j.
        for (std::size_t j = 0; j < k && node; ++j, node = node->next)
        {
            Cell_Node*& cursor = cursors[j];
            node->value.number = cursor ? cursor->value.number : sheet->missing_value;
            if (cursor)
                cursor = cursor->next;
        }
        // The old list begins at the diagonal, which is where node now stands.
        Cell_Node* own = column->value_first;
        Cell_Node* diagonal = node;
        for (; node; node = node->next)
        {
            node->value.number = own ? own->value.number : sheet->missing_value;
            if (own)
                own = own->next;
        }
        // Must point into the new list, because Install_Chain frees the old one next. Row k + 1 is
        // the first value a later column mirrors.
        cursors[k] = diagonal ? diagonal->next : nullptr;
        Install_Chain(column, &chain, rows);
        column->column_type = COLUMN_MATRIX;
        Set_Column_Changed(column, 1);
    }
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name ? name : "");
    sheet->sheet_type = SHEET_MATRIX;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Symmetric_to_Diagonal(Sheet* sheet, const char* name)
{
    if (!Has_Data_Columns(sheet, SHEET_SYMMETRIC_MATRIX))
        return 0;
    if (sheet->frozen)
    {
        sheet->frozen = 0;
        sheet->frozen_count = 0;
        Get_Sheet_Grid().Set_Fixed_Columns(sheet, sheet->label_column_count);
    }
    Clear_Cell_Colours(sheet);
    // Finding the first data column by its type steps over a label column.
    Column* diagonal = sheet->first_column->next;
    while (diagonal && diagonal->column_type != COLUMN_SYMMETRIC)
        diagonal = diagonal->next;
    if (!diagonal)
        return 0;
    // As a diagonal matrix, deleting the other columns keeps the rows and the names.
    sheet->sheet_type = SHEET_DIAGONAL_MATRIX;
    diagonal->column_type = COLUMN_DIAGONAL;
    Copy_Bounded_String(diagonal->name, sizeof diagonal->name, sheet->structure_name);
    // Row 0 already holds the first diagonal value, so filling starts at row 1.
    Cell_Node* node = diagonal->value_first ? diagonal->value_first->next : nullptr;
    for (int32_t row = 1; row < sheet->row_count && node; ++row, node = node->next)
    {
        // The right neighbour's first cell is its diagonal value. Once that is copied the
        // neighbour is deleted and the following column moves up: the lists 1, 2, 3 and 4, 5 and 6
        // leave 1, 4, 6.
        Column* next = diagonal->next;
        if (!next)
            break;
        node->value.number = next->value_first ? next->value_first->value.number : sheet->missing_value;
        if (!Delete_Column(next, 0, 0, 0))
            break;
    }
    if (name && name[0])
    {
        Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name);
        Copy_Bounded_String(diagonal->name, sizeof diagonal->name, name);
    }
    Set_Column_Changed(diagonal, 1);
    Get_Spreadsheet_Shell().Show_Column_Heading(diagonal);
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Diagonal_to_Matrix(Sheet* sheet, const char* name)
{
    if (!Has_Data_Columns(sheet, SHEET_DIAGONAL_MATRIX) || !sheet->last_column ||
        sheet->row_count > Get_Spreadsheet_Limits().max_columns)
        return 0;
    Column* diagonal = sheet->last_column;
    if (diagonal->column_type != COLUMN_DIAGONAL)
        return 0;
    Column* labels = Label_Column(sheet);
    const int32_t kind = !labels ? 0 : labels->column_type == COLUMN_UNIT_TEXT ? 2 : 1;
    // Read before the sheet changes, with one name per row, so names[row] below stays in range.
    const std::vector<std::string> names = Row_Label_Names(sheet, labels);

    // Saved before the rename below gives this column the first row's label.
    Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, diagonal->name);
    // A diagonal-matrix sheet takes no further columns: from here on it is a matrix.
    sheet->sheet_type = SHEET_MATRIX;
    diagonal->column_type = COLUMN_MATRIX;
    Set_Column_Changed(diagonal, 1);
    if (!names.empty())
        Rename_Column(diagonal, names[0].c_str(), 0);
    Get_Spreadsheet_Shell().Show_Column_Heading(diagonal);

    // Row 0 is in place already and the other values move right: from 7, 8, 9 the first column
    // keeps 7, the second gets 8 in row 1 and the third gets 9 in row 2.
    Cell_Node* source = diagonal->value_first ? diagonal->value_first->next : nullptr;
    for (int32_t row = 1; row < sheet->row_count && source; ++row, source = source->next)
    {
        Column* column = Create_Column_With_Values(
            sheet, COLUMN_MATRIX, names[static_cast<std::size_t>(row)].c_str(), sheet->row_count);
        if (!column)
            return 0;
        column->text_limit = MATRIX_TEXT_LIMIT;
        column->decimals = diagonal->decimals;
        column->width = diagonal->width;
        Cell_Node* cell = Get_Row_Pointer(column, row);
        if (!cell)
            return 0;
        // Copied before the old cell is blanked, so each value ends up in one column.
        cell->value.number = source->value.number;
        source->value.number = sheet->missing_value;
        Set_Column_Changed(column, 1);
    }
    sheet->table_kind = kind;
    if (name && name[0])
        Copy_Bounded_String(sheet->structure_name, sizeof sheet->structure_name, name);
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

/*
 * Finds columns, row records and cell nodes in doubly linked chains, and answers questions about
 * emptiness, restriction, factor levels and missing texts on top of those lookups. Column, row and
 * cell lookups share one walk and then store the found element as the cursor of the sheet or
 * column, so even a plain query changes that state. Code that inserts or removes nodes must reset
 * or move the cursor together with its index, because the walk relies on the pair. Cells of a
 * view-only column without a value chain are read as text through the unloaded-cell reader
 * instead.
 */
#include "sheet/model/storage/column_access.h"

#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/unloaded_cells.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

// Borrowed from the caller of Set_Missing_Text, so the text must stay alive until another pointer
// or null replaces it.
const char* g_missing_text = nullptr;

// The nearest-of-three walk over a chain of `count` elements: from the cursor when it is
// nearer than both ends, else from the tail (upper half) or the head.
template <typename Node>
Node* Nearest_Walk(Node* head, Node* tail, int32_t count, bool upper_half, Node* cursor, int32_t cursor_index,
                   int32_t target)
{
    if (target < 0 || target >= count || !head)
        return nullptr;
    Node* node = head;
    int32_t index = 0;
    const int32_t distance = std::abs(cursor_index - target);
    // With 100 elements, target 60 and the cursor at 55, the distance 5 beats both 60 and 40, and
    // the walk takes five steps from the cursor; with the cursor at 5 it starts at the tail, index
    // 99, and goes back 39. A negative index rules the cursor out.
    if (cursor && cursor_index >= 0 && distance < target && distance < count - target)
    {
        node = cursor;
        index = cursor_index;
    }
    else if (upper_half)
    {
        node = tail;
        index = count - 1;
    }
    while (node && index < target)
    {
        node = node->next;
        ++index;
    }
    while (node && index > target)
    {
        node = node->previous;
        --index;
    }
    return node;
}

// Strips spaces alone, not tabs or line ends, and returns a view into the caller's text, which
// must outlive it.
std::string_view Trimmed(const char* text)
{
    std::string_view view(text);
    const auto first = view.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = view.find_last_not_of(' ');
    return view.substr(first, last - first + 1);
}

bool Is_Restricted(Sheet* sheet, int32_t row)
{
    const Row_Record* record = Get_Row_Record(sheet, row);
    return record && record->restricted;
}

} // namespace

Column* Get_Column_Pointer(Sheet* sheet, int32_t position)
{
    if (!Is_Live_Sheet(sheet))
        return nullptr;
    // The count is one more than column_count because the row-label column at position 0 is in the
    // chain too.
    Column* column = Nearest_Walk(sheet->first_column, sheet->last_column, sheet->column_count + 1,
                                  position > sheet->column_count / 2, sheet->column_cursor,
                                  sheet->column_cursor_index, position);
    if (!column || column->position != position)
        return nullptr;
    sheet->column_cursor = column;
    sheet->column_cursor_index = position;
    return column;
}

Row_Record* Get_Row_Record(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet))
        return nullptr;
    Row_Record* record =
        Nearest_Walk(sheet->first_row, sheet->last_row, sheet->row_count, row >= sheet->row_count / 2,
                     sheet->row_cursor, sheet->row_cursor_index, row);
    if (!record)
        return nullptr;
    sheet->row_cursor = record;
    sheet->row_cursor_index = row;
    return record;
}

Cell_Node* Get_Row_Pointer(Column* column, int32_t row)
{
    if (!column)
    {
        Show_Internal_Error("Internal Spreadsheet Error: In Get_Row_Pointer - NULL column.");
        return nullptr;
    }
    if (row < 0 || row >= column->value_count)
        return nullptr;
    Cell_Node* node = nullptr;
    // The ends and the cursor's own row need no walk, and they are answered before the column type
    // is looked at.
    if (row == 0)
        node = column->value_first;
    else if (row == column->value_count - 1)
        node = column->value_last;
    else if (column->value_cursor && row == column->value_cursor_row)
        node = column->value_cursor;
    else
    {
        if (!Is_Numeric_Column_Type(column->column_type) && !Is_Text_Column_Type(column->column_type))
            return nullptr;
        if (!column->value_cursor)
        {
            column->value_cursor = column->value_first;
            column->value_cursor_row = 0;
        }
        node =
            Nearest_Walk(column->value_first, column->value_last, column->value_count,
                         row >= column->value_count / 2, column->value_cursor, column->value_cursor_row, row);
    }
    if (!node)
        return nullptr;
    column->value_cursor = node;
    column->value_cursor_row = row;
    return node;
}

int32_t Get_Row_Info(const Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || row < 0 || !sheet->grid_list || !sheet->grid_rows ||
        sheet->grid_row_count < 1)
        return -1;
    const int32_t* rows = sheet->grid_rows;
    // These two tests hold only for row handles in ascending order. With handles 2, 5 and 9, row 5
    // gives place 1, row 1 gives -1, row 10 gives -2 and row 6 gives -3.
    if (row < rows[0])
        return -1;
    if (row > rows[sheet->grid_row_count - 1])
        return -2;
    for (int32_t place = 0; place < sheet->grid_row_count; ++place)
        if (rows[place] == row)
            return place;
    // A gap in the handles is normal while a restriction is active, and an internal error
    // otherwise.
    if (!sheet->restriction_active)
        Show_Internal_Error("Internal Spreadsheet Error: In Get_Row_Info - rec not found in row handles.");
    return -3;
}

int32_t Get_Row_Handle(const Sheet* sheet, int32_t place)
{
    if (!Is_Live_Sheet(sheet) || !sheet->grid_rows || place < 0 || place >= sheet->grid_row_count)
        return -1;
    return sheet->grid_rows[place];
}

// Works on a copy, so the caller's row stays as it was when no row is left; a negative start
// counts as row 0.
int Next_Unrestricted_Row(Sheet* sheet, int32_t* row)
{
    if (!Is_Live_Sheet(sheet) || !row)
        return 0;
    int32_t current = *row < 0 ? 0 : *row;
    while (current < sheet->row_count && Is_Restricted(sheet, current))
        ++current;
    if (current >= sheet->row_count)
        return 0;
    *row = current;
    return 1;
}

int Previous_Unrestricted_Row(Sheet* sheet, int32_t* row)
{
    if (!Is_Live_Sheet(sheet) || !row)
        return 0;
    int32_t current = *row >= sheet->row_count ? sheet->row_count - 1 : *row;
    while (current >= 0 && Is_Restricted(sheet, current))
        --current;
    if (current < 0)
        return 0;
    *row = current;
    return 1;
}

int Is_Empty_Cell(Column* column, int32_t row)
{
    if (!column || !column->sheet)
        return 0;
    const Sheet* sheet = column->sheet;
    // A symmetric column stores its cells from the diagonal down. With one label column, position
    // 3 starts at row 2: row 1 is empty, and row 5 becomes stored row 3, the index that both reads
    // below expect.
    if (column->column_type == COLUMN_SYMMETRIC)
    {
        const int32_t start = column->position - sheet->label_column_count;
        if (row < start)
            return 1;
        row -= start;
    }
    if (Has_Unloaded_Values(column))
    {
        std::string text;
        Read_Unloaded_Cell_Text(column, row, &text);
        if (text.empty())
            return 1;
        // The asterisk is the display of a missing number, but in a text column it is ordinary
        // content.
        return text == "*" && !Is_Text_Column_Type(column->column_type) ? 1 : 0;
    }
    const Cell_Node* node = Get_Row_Pointer(column, row);
    if (!node)
        return 1;
    if (column->column_type == COLUMN_FACTOR)
        return node->value.number < 1 ? 1 : 0;
    if (Is_Text_Column_Type(column->column_type))
        return !node->value.text || !node->value.text[0] ? 1 : 0;
    // Missing is a floor, not one exact number: a value at or below it counts as empty.
    return node->value.number <= sheet->missing_value ? 1 : 0;
}

int Row_Has_Missing(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || row < 0 || row >= sheet->row_count)
        return 1;
    int32_t counted = 0;
    for (Column* column = sheet->first_column->next; column && counted < sheet->column_count;
         column = column->next, ++counted)
        if (Is_Empty_Cell(column, row))
            return 1;
    return 0;
}

double Get_Level_Value(Column* column, double x)
{
    if (!column || column->column_type != COLUMN_FACTOR)
        return DEFAULT_MISSING_VALUE;
    if (column->nlevel_values < 1 || !column->levels)
        return x;
    const double missing = column->sheet ? column->sheet->missing_value : DEFAULT_MISSING_VALUE;
    // Written as a negated comparison so that NaN is missing too. A fraction is cut off: 2.7 reads
    // the second level value, while with 3 levels 3.5 is already out of range.
    if (!(x >= 1) || x > column->nlevels)
        return missing;
    const Cell_Node* node = column->levels;
    for (int32_t level = 1; node && level < static_cast<int32_t>(x); ++level)
        node = node->next;
    return node ? node->value.number : missing;
}

int32_t Count_Columns_Of_Type(const Sheet* sheet, int32_t type, int selected_only)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return 0;
    int32_t count = 0;
    for (const Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (type != 99 && column->column_type != type)
            continue;
        if (selected_only && !column->selected)
            continue;
        ++count;
    }
    return count;
}

Column* Find_Column_Of_Type(Sheet* sheet, int32_t type, int32_t n)
{
    if (!Is_Live_Sheet(sheet))
        return nullptr;
    int32_t wanted = n < 1 ? 1 : n;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == type && --wanted == 0)
            return column;
    return nullptr;
}

Column* Find_Column_By_Property(Sheet* sheet, int32_t property_id)
{
    if (!Is_Live_Sheet(sheet) || property_id < 1)
        return nullptr;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->property_id == property_id)
            return column;
    return nullptr;
}

void Set_Missing_Text(const char* text)
{
    g_missing_text = text;
}

int Is_Missing_Text(const char* text)
{
    if (!text)
        return 1;
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed == "*")
        return 1;
    if (!g_missing_text)
        return 0;
    const std::string_view missing = Trimmed(g_missing_text);
    // Texts that differ within their first six characters are told apart here; the others must
    // still match in full, case included.
    if (missing.empty() || trimmed.substr(0, 6) != missing.substr(0, 6))
        return 0;
    return trimmed == missing ? 1 : 0;
}

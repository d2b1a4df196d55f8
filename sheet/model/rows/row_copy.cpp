/*
 * Overwrites one row of a live, unprotected sheet with the contents of another. Copy_Row walks the
 * columns after the first, copying numbers directly and passing texts to Copy_Text, which sees
 * that the target cell has storage for them. Once the cells are done it copies the marks of the
 * Row_Record, keeping restricted_count in step, and then the saved restrictions.
 */
#include "sheet/model/rows/row_copy.h"

#include "sheet/model/columns/sheet_pointers.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/rows/saved_restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <cstring>

namespace
{

bool Copy_Text(Column* column, const Cell_Node* from, Cell_Node* to)
{
    const char* text = from->value.text ? from->value.text : "";
    const auto length = static_cast<int32_t>(std::strlen(text));
    // A row copied onto itself must stop before Allocate_Cell_Text, which would be handed the very
    // text being read.
    if (from == to)
        return true;
    // The cell's own text when it has room (a slot, or a carved text at least as long).
    char* storage = Allocate_Cell_Text(column, to->value.text, length);
    if (!storage)
        return false;
    // The extra byte carries the terminating zero, so an empty text still copies one byte.
    std::memmove(storage, text, static_cast<std::size_t>(length) + 1);
    to->value.text = storage;
    return true;
}

} // namespace

int Copy_Row(Sheet* sheet, int32_t from, int32_t to)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || sheet->column_count < 1 ||
        Check_Sheet_Protection(sheet))
        return 0;
    if (from < 0 || to < 0 || from >= sheet->row_count || to >= sheet->row_count)
        return 0;
    // Starting after the first column leaves the target row its own number.
    for (Column* column = sheet->first_column->next; column; column = column->next)
    {
        Cell_Node* source = Get_Row_Pointer(column, from);
        Cell_Node* target = Get_Row_Pointer(column, to);
        if (!source || !target)
            continue;
        if (Is_Text_Column_Type(column->column_type))
        {
            // A failure ends the copy at once; columns already visited keep their new values.
            if (!Copy_Text(column, source, target))
                return 0;
        }
        else
            target->value.number = source->value.number;
        Set_Column_Changed(column, 1);
    }
    const Row_Record* source = Get_Row_Record(sheet, from);
    Row_Record* target = Get_Row_Record(sheet, to);
    if (source && target)
    {
        // The restricted count stays in step, so that deleting either row later counts right.
        if (target->restricted && !source->restricted && sheet->restricted_count > 0)
            --sheet->restricted_count;
        else if (!target->restricted && source->restricted)
            ++sheet->restricted_count;
        target->restricted = source->restricted;
        target->selected = source->selected;
        target->empty_mark = source->empty_mark;
        target->colour = source->colour;
    }
    if (sheet->saved_restriction_count > 0 && !Copy_Saved_Restriction_Row(sheet, from, to))
        Clear_Saved_Restrictions(sheet);
    return 1;
}

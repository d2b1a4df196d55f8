/*
 * Keeps a sheet's named column groups in one array of entries, and answers a few checks on names,
 * protection and margin rows. Set_Sheet_Pointer finds or appends an entry by name, drops its old
 * member list and fills it again for the new kind. Remove_Column_From_Pointers edits the explicit
 * lists by column name, so it needs the column to still carry the name the lists recorded. Entries
 * move when one is removed or the array is resized, so an entry's address must not be kept across
 * either.
 */
#include "sheet/model/columns/sheet_pointers.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Room for count entries, one zeroed entry after them and one byte more.
std::size_t Pointer_Array_Size(int32_t count)
{
    return sizeof(Sheet_Pointer) * (count + 1) + 1;
}

// A null array counts as no pointers whatever pointer_count holds, so loops bounded by this value
// do not touch a missing array.
int32_t Live_Pointer_Count(const Sheet* sheet)
{
    return sheet->pointers ? sheet->pointer_count : 0;
}

Sheet_Pointer* Find_Pointer(Sheet* sheet, const char* name)
{
    for (int32_t i = 0; i < Live_Pointer_Count(sheet); ++i)
        if (std::strcmp(sheet->pointers[i].name, name) == 0)
            return &sheet->pointers[i];
    return nullptr;
}

// The names lie end to end at a fixed stride, so name 2 begins 2 * POINTER_MEMBER_SIZE bytes into
// the list.
char* Member_Name(const Sheet_Pointer& pointer, int32_t index)
{
    return pointer.members + static_cast<std::size_t>(index) * POINTER_MEMBER_SIZE;
}

// Removes entry `index`; the entries after it move down and the end entry stays zeroed.
void Remove_Pointer_Entry(Sheet* sheet, int32_t index)
{
    // The member list goes first, because the move below overwrites the only link to it.
    platform::MemFree(sheet->pointers[index].members);
    const int32_t count = sheet->pointer_count;
    // With 4 entries and index 1, 4 - 1 - 1 = 2 entries move down; slot 3 is then cleared and
    // becomes the new end entry.
    std::memmove(&sheet->pointers[index], &sheet->pointers[index + 1],
                 sizeof(Sheet_Pointer) * (count - index - 1));
    std::memset(&sheet->pointers[count - 1], 0, sizeof(Sheet_Pointer));
    sheet->pointer_count = count - 1;
}

int Delete_Pointer(Sheet* sheet, Sheet_Pointer* pointer)
{
    if (!pointer)
        return 0;
    // The index is worked out from the address while the array is still at its old place, before
    // the shrink below may move it.
    Remove_Pointer_Entry(sheet, static_cast<int32_t>(pointer - sheet->pointers));
    if (sheet->pointer_count == 0)
    {
        // With the last pointer gone the array itself goes, and Append_Pointer starts a new one
        // under the sheet.
        platform::MemFree(sheet->pointers);
        sheet->pointers = nullptr;
        return 1;
    }
    auto* shrunk = static_cast<Sheet_Pointer*>(
        platform::MemRealloc(sheet->pointers, Pointer_Array_Size(sheet->pointer_count)));
    // A failed shrink does no harm: the larger block still holds the right entries, so the
    // deletion counts as done.
    if (shrunk)
        sheet->pointers = shrunk;
    return 1;
}

Sheet_Pointer* Append_Pointer(Sheet* sheet)
{
    const int32_t count = Live_Pointer_Count(sheet);
    const std::size_t size = Pointer_Array_Size(count + 1);
    auto* pointers = static_cast<Sheet_Pointer*>(sheet->pointers ? platform::MemRealloc(sheet->pointers, size)
                                                                 : Sheet_Alloc(size, sheet));
    // Nothing in the sheet has been changed yet, so a failure leaves the array and its count as
    // they were.
    if (!pointers)
        return nullptr;
    // Clears the new entry and the end entry after it: from 2 pointers, slots 2 and 3.
    // Set_Sheet_Pointer frees the new entry's member list at once, so that field must start as
    // null.
    std::memset(&pointers[count], 0, sizeof(Sheet_Pointer) * 2);
    sheet->pointers = pointers;
    sheet->pointer_count = count + 1;
    return &pointers[count];
}

// The names of the selected columns, in column order; the list exists even when empty.
bool Take_Selected_Members(Sheet* sheet, Sheet_Pointer& pointer)
{
    // The first pass only counts, to size the list; the second must select by the same test, or
    // the names would overrun it.
    int32_t count = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        count += column->selected ? 1 : 0;
    // An empty selection still gets room for one name, because Remove_Column_From_Pointers treats
    // a null list as an internal error.
    auto* members = static_cast<char*>(Sheet_Alloc(
        static_cast<std::size_t>(POINTER_MEMBER_SIZE) * (count > 0 ? count : 1), sheet->pointers));
    if (!members)
        return false;
    pointer.members = members;
    pointer.member_count = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->selected)
            Copy_Bounded_String(Member_Name(pointer, pointer.member_count++), POINTER_MEMBER_SIZE,
                                column->name);
    return true;
}

} // namespace

int Has_Suffix_Prefix(const Sheet* sheet, const char* name)
{
    if (!Is_Live_Sheet(sheet) || !name)
        return 0;
    const std::size_t length = std::strlen(name);
    // "Yield" matches "Yield[1]" but not "Yields[1]", as the bracket must follow directly. The
    // comparison comes first, so the index stays within the column's name.
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (std::strncmp(column->name, name, length) == 0 && column->name[length] == '[')
            return 1;
    return 0;
}

int Set_Sheet_Pointer(Sheet* sheet, const char* name, int32_t kind)
{
    if (!Is_Live_Sheet(sheet) || !name || kind < POINTER_MEMBERS || kind > POINTER_DELETE)
        return 0;
    // Deletion skips this check, so a pointer can still be removed after suffixed columns of its
    // name have appeared.
    if (kind != POINTER_DELETE && Has_Suffix_Prefix(sheet, name))
        return 0;
    Set_Sheet_Modified(sheet, 1);
    Set_Sheet_Saved(sheet, 0, 0);

    Sheet_Pointer* pointer = Find_Pointer(sheet, name);
    if (kind == POINTER_DELETE)
        return Delete_Pointer(sheet, pointer);
    if (!pointer)
    {
        // Only a new pointer is checked against the column names; changing an existing one goes
        // straight on.
        if (Find_Column_By_Name(sheet, name))
        {
            char message[200];
            std::snprintf(
                message, sizeof message,
                "A column '%.60s' with the same name as this\npointer already exists within the spreadsheet.",
                name);
            Show_Sheet_Message(message, MESSAGE_WARNING);
            return 0;
        }
        pointer = Append_Pointer(sheet);
        if (!pointer)
            return 0;
    }
    // The old list goes whatever the new kind is, so a pointer changed from members to a rule such
    // as all texts ends with no list.
    platform::MemFree(pointer->members);
    pointer->members = nullptr;
    pointer->member_count = 0;
    Copy_Bounded_String(pointer->name, NAME_LENGTH + 1, name);
    pointer->kind = kind;
    if (kind == POINTER_MEMBERS && !Take_Selected_Members(sheet, *pointer))
        return 0;
    return 1;
}

void Remove_Column_From_Pointers(Sheet* sheet, const Column* column)
{
    if (!Is_Live_Sheet(sheet) || !column)
        return;
    // The index advances only when the entry stays; after a removal the next entry already sits at
    // i.
    for (int32_t i = 0; i < Live_Pointer_Count(sheet);)
    {
        Sheet_Pointer& pointer = sheet->pointers[i];
        if (pointer.kind != POINTER_MEMBERS)
        {
            ++i;
            continue;
        }
        if (!pointer.members)
        {
            Show_Internal_Error("Internal Spreadsheet Error: NULL pointer in Sheet Pointer object.");
            return;
        }
        int32_t member = 0;
        while (member < pointer.member_count && std::strcmp(Member_Name(pointer, member), column->name) != 0)
            ++member;
        // The name is not in this list. An explicit pointer with an empty list also ends here and
        // is kept.
        if (member == pointer.member_count)
        {
            ++i;
            continue;
        }
        if (pointer.member_count == 1)
        {
            // Only the entry goes; the array keeps its size and place, even when no entry is left.
            Remove_Pointer_Entry(sheet, i);
            continue;
        }
        // With 5 members and the match at 1, 5 - 1 - 1 = 3 names move down to close the gap.
        std::memmove(Member_Name(pointer, member), Member_Name(pointer, member + 1),
                     static_cast<std::size_t>(POINTER_MEMBER_SIZE) * (pointer.member_count - member - 1));
        --pointer.member_count;
        ++i;
    }
}

int Check_Sheet_Protection(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 1;
    if (sheet->is_protected || sheet->has_protected_columns)
    {
        Show_Sheet_Message(
            "Requested operation not possible.\nThis spreadsheet contains protected (read-only) "
            "information that does not allow this operation.\nThe protection status may be changed "
            "using Spread | Column | Protection menu item.",
            MESSAGE_INFORMATION);
        return 1;
    }
    // A link that exists but is not active does not block the operation.
    if (sheet->dde_linked && sheet->dde_active)
    {
        Show_Sheet_Message(
            "Requested operation NOT possible:\nThis spreadsheet contains protected (read-only) "
            "information that does not allow this operation.\nThis spreadsheet contains an active "
            "DDE Link.",
            MESSAGE_INFORMATION);
        return 1;
    }
    return 0;
}

int Is_Margin_Row(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || !sheet->has_margins || !sheet->first_column)
        return 0;
    // Starts at the second column and stops at the first one that is not a factor, so later
    // factors are not looked at.
    for (Column* column = sheet->first_column->next; column && column->column_type == COLUMN_FACTOR;
         column = column->next)
    {
        const Cell_Node* node = Get_Row_Pointer(column, row);
        // Ordinary levels run up to nlevels, so in a factor of 3 levels a cell holding 4 marks a
        // margin.
        if (node && node->value.number > column->nlevels)
            return 1;
    }
    return 0;
}

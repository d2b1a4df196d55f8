/*
 * Keeps a sheet's saved restrictions as an array of named entries, each with one flag byte per
 * row, and adjusts the flags when rows are inserted, deleted, copied or reordered. These row
 * functions check all entries before changing the first, so an entry that does not fit gives 0
 * with nothing altered. A sheet without saved entries counts as done. Flag blocks are allocated
 * with two bytes more than the rows.
 */
#include "sheet/model/rows/saved_restrictions.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstring>

namespace
{

Saved_Restriction* Begin(Sheet* sheet)
{
    return sheet->saved_restrictions;
}

Saved_Restriction* End(Sheet* sheet)
{
    // Without an array both ends are null, so a loop from Begin to End does not run.
    return sheet->saved_restrictions ? sheet->saved_restrictions + sheet->saved_restriction_count : nullptr;
}

bool Has_Saved(const Sheet* sheet)
{
    return Is_Live_Sheet(sheet) && sheet->saved_restrictions && sheet->saved_restriction_count > 0;
}

} // namespace

int Add_Saved_Restriction(Sheet* sheet, const char* name, int32_t rows, const unsigned char* flags)
{
    if (!Is_Live_Sheet(sheet) || rows < 0)
        return 0;
    const std::size_t bytes =
        sizeof(Saved_Restriction) * static_cast<std::size_t>(sheet->saved_restriction_count + 1);
    Saved_Restriction* entries =
        sheet->saved_restrictions
            ? static_cast<Saved_Restriction*>(platform::MemRealloc(sheet->saved_restrictions, bytes))
            : static_cast<Saved_Restriction*>(Sheet_Alloc(bytes, sheet));
    if (!entries)
        return 0;
    // Stored at once because the reallocation may have moved the array. The count is raised only
    // at the end, so if the flag allocation fails the new slot stays outside it.
    sheet->saved_restrictions = entries;
    Saved_Restriction& entry = entries[sheet->saved_restriction_count];
    entry = Saved_Restriction{};
    auto* row_flags = static_cast<unsigned char*>(Sheet_Alloc(static_cast<std::size_t>(rows) + 2, entries));
    if (!row_flags)
        return 0;
    if (name)
    {
        std::strncpy(entry.name, name, SAVED_RESTRICTION_NAME_SIZE - 1);
        // strncpy writes no terminator when the name fills the space, so the last byte is set
        // here.
        entry.name[SAVED_RESTRICTION_NAME_SIZE - 1] = '\0';
    }
    for (int32_t row = 0; flags && row < rows; ++row)
        row_flags[row] = flags[row] ? 1 : 0;
    entry.row_count = rows;
    entry.flags = row_flags;
    ++sheet->saved_restriction_count;
    return 1;
}

int Insert_Saved_Restriction_Rows(Sheet* sheet, int32_t position, int32_t count)
{
    if (!Is_Live_Sheet(sheet) || position < 0 || count < 1)
        return 0;
    if (!Has_Saved(sheet))
        return 1;
    // A position equal to row_count is accepted and appends. The upper limit keeps rows + 2 from
    // overflowing 32 bits.
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
        if (!entry->flags || position > entry->row_count || entry->row_count > INT32_MAX - 2 - count)
            return 0;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
    {
        const int32_t rows = entry->row_count + count;
        auto* flags = static_cast<unsigned char*>(
            platform::MemRealloc(entry->flags, static_cast<std::size_t>(rows) + 2));
        // Entries before this one already have their new rows at this point; Follow_Inserted_Rows
        // reacts to the 0 by clearing all saved restrictions.
        if (!flags)
            return 0;
        // The ranges can overlap, hence memmove. Flags 1 0 1 with 2 rows inserted at 1 become 1 0
        // 0 0 1, so new rows start unrestricted.
        std::memmove(flags + position + count, flags + position,
                     static_cast<std::size_t>(entry->row_count - position));
        std::memset(flags + position, 0, static_cast<std::size_t>(count));
        flags[rows] = 0;
        flags[rows + 1] = 0;
        entry->flags = flags;
        entry->row_count = rows;
    }
    return 1;
}

int Delete_Saved_Restriction_Row(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet) || row < 0)
        return 0;
    if (!Has_Saved(sheet))
        return 1;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
        if (!entry->flags || row >= entry->row_count)
            return 0;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
    {
        // With 5 rows, deleting row 1 moves 5 - 1 - 1 = 3 bytes; deleting the last row moves none.
        // The byte freed at the end is then zeroed.
        std::memmove(entry->flags + row, entry->flags + row + 1,
                     static_cast<std::size_t>(entry->row_count - row - 1));
        --entry->row_count;
        entry->flags[entry->row_count] = 0;
    }
    return 1;
}

int Copy_Saved_Restriction_Row(Sheet* sheet, int32_t from, int32_t to)
{
    if (!Is_Live_Sheet(sheet) || from < 0 || to < 0)
        return 0;
    if (!Has_Saved(sheet))
        return 1;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
        if (!entry->flags || from >= entry->row_count || to >= entry->row_count)
            return 0;
    // Tested after the range check, so an equal pair outside the rows still gives 0.
    if (from == to)
        return 1;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
        entry->flags[to] = entry->flags[from];
    return 1;
}

int Clear_Saved_Restrictions(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    // Only the array is freed here by name; the flag blocks were allocated with it as their owner
    // argument.
    platform::MemFree(sheet->saved_restrictions);
    sheet->saved_restrictions = nullptr;
    sheet->saved_restriction_count = 0;
    Set_Sheet_Modified(sheet, 1);
    return 1;
}

int Reorder_Saved_Restrictions(Sheet* sheet, const int32_t* new_order)
{
    if (!Is_Live_Sheet(sheet) || !new_order)
        return 0;
    if (!Has_Saved(sheet))
        return 1;
    const int32_t rows = sheet->row_count;
    for (int32_t j = 0; j < rows; ++j)
        if (new_order[j] < 0 || new_order[j] >= rows)
            return 0;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
        if (!entry->flags || entry->row_count != rows)
            return 0;
    auto* work = static_cast<unsigned char*>(Sheet_Alloc(static_cast<std::size_t>(rows) + 2, nullptr));
    if (!work)
        return 0;
    for (Saved_Restriction* entry = Begin(sheet); entry != End(sheet); ++entry)
    {
        // new_order[j] names the old row that comes to j: the order 2, 0, 1 turns flags a b c into
        // c a b. A work buffer is needed because writing in place would overwrite flags still to
        // be read.
        for (int32_t j = 0; j < rows; ++j)
            work[j] = entry->flags[new_order[j]];
        std::memcpy(entry->flags, work, static_cast<std::size_t>(rows));
        entry->flags[rows] = 0;
    }
    platform::MemFree(work);
    return 1;
}

/*
 * Keeps a linked list of held columns. An entry first just points at a column that still belongs
 * to its sheet; when the column or sheet goes, Detach unlinks the column and moves its memory
 * under the first entry. That entry thus owns every detached column, and releasing it must hand
 * them on before it is freed.
 */
#include "sheet/model/columns/column_buffer.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_links.h"
#include "sheet/model/storage/spreadsheet_memory.h"

namespace
{

struct Buffer_Entry
{
    Buffer_Entry* next;
    Column* column;
    double source_missing; // the missing value of the column's sheet when it was taken
    // 0 while the column belongs to its sheet, 1 once the buffer has to free it.
    int16_t detached;
};

Buffer_Entry* g_first = nullptr;

void Detach(Buffer_Entry* entry)
{
    Column* column = entry->column;
    Sheet* sheet = column->sheet;
    // Delete_Column unlinks a column before it asks for the detachment, so one with no predecessor
    // that is not the sheet's first is already out of the list.
    if (Is_Live_Sheet(sheet) && (column->previous || sheet->first_column == column))
        Unlink_Column(column);
    // The first entry owns the detached columns; it is never freed while the buffer has entries.
    if (!platform::MemMove(column, g_first))
        return;
    column->sheet = nullptr;
    column->selected = 0;
    column->next = column->previous = nullptr;
    entry->detached = 1;
    column->whole_changed = 1;
    column->changed = 1;
}

} // namespace

int Buffer_Column(Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    if (Is_Column_Buffered(column))
        return 1;
    // Entries hang under the root: the first one carries the detached columns.
    auto* entry = static_cast<Buffer_Entry*>(Sheet_Alloc(sizeof(Buffer_Entry), nullptr));
    if (!entry)
        return 0;
    entry->column = column;
    // Kept in the entry because a detached column has no sheet left to ask.
    entry->source_missing = Is_Live_Sheet(column->sheet) ? column->sheet->missing_value : 0.0;
    if (!g_first)
    {
        g_first = entry;
        return 1;
    }
    // Appending at the end keeps the order that the indexes of Buffered_Column rely on.
    Buffer_Entry* last = g_first;
    while (last->next)
        last = last->next;
    last->next = entry;
    return 1;
}

int Release_Buffered_Column(Column* column)
{
    Buffer_Entry* previous = nullptr;
    for (Buffer_Entry* entry = g_first; entry; previous = entry, entry = entry->next)
    {
        if (entry->column != column)
            continue;
        // A column that is not detached still belongs to its sheet and must survive the release.
        if (entry->detached)
        {
            column->marker = 0;
            platform::MemFree(column);
        }
        // Entries after the first own no columns, so unlinking and freeing is enough.
        if (previous)
        {
            previous->next = entry->next;
            platform::MemFree(entry);
            return 1;
        }
        // The first entry owns the detached columns of the others: they move to the next one.
        Buffer_Entry* next = entry->next;
        // Must come before the free of the old first entry, which would take the columns under it
        // along. When no entry follows, nothing is moved and the buffer becomes empty.
        for (Buffer_Entry* other = next; other; other = other->next)
            if (other->detached)
                platform::MemMove(other->column, next);
        g_first = next;
        platform::MemFree(entry);
        return 1;
    }
    return 0;
}

Column* Buffered_Column(int32_t index, double* source_missing)
{
    Buffer_Entry* entry = g_first;
    for (int32_t n = 0; entry && n < index; ++n)
        entry = entry->next;
    // A negative index leaves the loop at the first entry, so it is refused here.
    if (!entry || index < 0)
        return nullptr;
    if (source_missing)
        *source_missing = entry->source_missing;
    return entry->column;
}

int Is_Column_Buffered(const Column* column)
{
    for (const Buffer_Entry* entry = g_first; entry; entry = entry->next)
        if (entry->column == column)
            return 1;
    return 0;
}

int Column_Buffer_Has_Columns()
{
    return g_first ? 1 : 0;
}

void Detach_Buffered_Columns(Sheet* sheet)
{
    // Detaching keeps the entry in the list, so the walk can go on.
    for (Buffer_Entry* entry = g_first; entry; entry = entry->next)
        if (!entry->detached && entry->column->sheet == sheet)
            Detach(entry);
}

void Detach_Buffered_Column(Column* column)
{
    for (Buffer_Entry* entry = g_first; entry; entry = entry->next)
        if (entry->column == column)
        {
            if (!entry->detached)
                Detach(entry);
            return;
        }
}

void Clear_Column_Buffer()
{
    // Each round releases the first entry, since a column is held only once.
    while (g_first)
        Release_Buffered_Column(g_first->column);
}

/*
 * Makes independent copies of a column, so that one can be kept in an undo ring and put back
 * later. Record_Column_Copy asks for room, has Copy_Column build the copy and offers it to the
 * ring, while Restore_Column_Copy writes a copy back into a column that stays in its sheet. Both
 * go through Copy_Storage, which rebuilds cells, levels and labels instead of sharing them. Blocks
 * are allocated under a parent, so freeing a copy also releases what was built under it.
 */
#include "sheet/model/undo/column_copy.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/storage/value_storage.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// The value, level and label storage of `from` rebuilt for `to` in blocks under `parent`; the
// storage fields of `to` are overwritten. false when memory fails.
bool Copy_Storage(Column* to, void* parent, const Column* from)
{
    // The target starts as a plain copy of the source column, so these pointers still lead to the
    // source's blocks. They are cleared before the first allocation, so that cleaning up after a
    // failure cannot free storage the source owns.
    to->value_blocks = nullptr;
    to->value_block_count = 0;
    to->value_first = to->value_last = to->value_cursor = to->value_spare = nullptr;
    to->value_spare_count = 0;
    to->value_cursor_row = -1;
    to->text_pools = nullptr;
    to->text_pool_count = to->text_pool_current = to->text_pool_fill = 0;
    to->levels = to->labels = nullptr;
    to->level_blocks = to->label_blocks = 0;
    to->level_block_table = to->label_block_table = nullptr;
    to->level_colours = nullptr;
    to->value_count = 0;

    const bool text = Is_Text_Column_Type(from->column_type) != 0;
    if (from->value_count > 0)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const int32_t kind = from->column_type == COLUMN_LONG_TEXT ? COLUMN_LONG_TEXT : from->column_type;
        const int32_t blocks =
            Allocate_Column_Values(parent, kind, from->value_count, text ? 1 : 0, &first, &last, &table);
        if (blocks == 0)
            return false;
        to->value_first = static_cast<Cell_Node*>(first);
        to->value_last = static_cast<Cell_Node*>(last);
        to->value_blocks = table;
        to->value_block_count = blocks;
        to->value_count = from->value_count;
        const Cell_Node* source = from->value_first;
        for (Cell_Node* node = to->value_first; node && source; node = node->next, source = source->next)
        {
            if (!text)
            {
                node->value.number = source->value.number;
                continue;
            }
            const char* old_text = source->value.text;
            // A long text without text stays null in the copy. Other text cells already have a
            // slot, so there an absent text becomes an empty one.
            if (!old_text)
            {
                if (from->column_type == COLUMN_LONG_TEXT)
                    node->value.text = nullptr;
                else
                    node->value.text[0] = '\0';
                continue;
            }
            const auto length = static_cast<int32_t>(std::strlen(old_text));
            // A text of up to TEXT_CELL_LENGTH characters goes into the cell's own slot. A longer
            // one, and a long text of any length, gets room of its own.
            if (from->column_type != COLUMN_LONG_TEXT && length <= TEXT_CELL_LENGTH)
            {
                std::memcpy(node->value.text, old_text, static_cast<std::size_t>(length) + 1);
                continue;
            }
            char* copy = Allocate_Cell_Text(to, nullptr, length);
            if (!copy)
                return false;
            std::memcpy(copy, old_text, static_cast<std::size_t>(length) + 1);
            node->value.text = copy;
        }
    }
    if (text)
        return true;
    // Level values and labels are separate lists with their own counts, so a column may have one
    // without the other.
    if (from->levels && from->nlevel_values > 0)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const int32_t blocks = Allocate_Column_Values(parent, STORAGE_LEVEL_VALUES, from->nlevel_values, 0,
                                                      &first, &last, &table);
        if (blocks == 0)
            return false;
        const Cell_Node* source = from->levels;
        for (auto* node = static_cast<Cell_Node*>(first); node && source;
             node = node->next, source = source->next)
            node->value.number = source->value.number;
        to->levels = static_cast<Cell_Node*>(first);
        to->level_blocks = blocks;
        to->level_block_table = table;
    }
    if (from->labels && from->nlabels > 0)
    {
        void* first = nullptr;
        void* last = nullptr;
        void** table = nullptr;
        const int32_t blocks =
            Allocate_Column_Values(parent, STORAGE_LABELS, from->nlabels, 1, &first, &last, &table);
        if (blocks == 0)
            return false;
        const Cell_Node* source = from->labels;
        for (auto* node = static_cast<Cell_Node*>(first); node && source;
             node = node->next, source = source->next)
            std::memcpy(node->value.text, source->value.text ? source->value.text : "",
                        source->value.text ? std::strlen(source->value.text) + 1 : 1);
        to->labels = static_cast<Cell_Node*>(first);
        to->label_blocks = blocks;
        to->label_block_table = table;
    }
    if (from->level_colours)
    {
        // The size comes from the memory block and not from nlevels, so the whole array is copied
        // whatever the count says.
        const std::size_t size = platform::MemSize(from->level_colours);
        to->level_colours = static_cast<int32_t*>(Sheet_Alloc(size, parent));
        if (!to->level_colours)
            return false;
        std::memcpy(to->level_colours, from->level_colours, size);
    }
    return true;
}

} // namespace

// The copy is allocated under the sheet but not linked into its column list, so the caller has to
// link it, hand it to a ring or free it. Null means a dead column or sheet, or failed memory.
Column* Copy_Column(Sheet* sheet, Column* column, int unique_name)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(sheet))
        return nullptr;
    auto* copy = static_cast<Column*>(Sheet_Alloc(sizeof(Column), sheet));
    if (!copy)
        return nullptr;
    *copy = *column;
    // The assignment also copied pointers to things of the original, such as its neighbours,
    // calculation and cell colours. They are cleared before anything can fail, and the colours and
    // calculation get copies of their own further down.
    copy->sheet = sheet;
    copy->next = copy->previous = nullptr;
    copy->calculation = nullptr;
    copy->modified_rows = nullptr;
    copy->modified_count = copy->modified_capacity = 0;
    copy->list_present = 0;
    copy->cell_colours = nullptr;
    copy->colour_count = 0;
    copy->grid_column = nullptr;
    copy->property_id = 0;
    copy->selected = 0;
    copy->whole_changed = 1;
    copy->changed = 1;
    // A column that is its own colour source must refer to itself in the copy too, not back to the
    // original.
    if (column->colour_source == column)
        copy->colour_source = copy;
    if (!Copy_Storage(copy, copy, column))
    {
        platform::MemFree(copy);
        return nullptr;
    }
    if (column->cell_colours && column->colour_count > 0)
    {
        // The cells keep their colours in the copy: the entries and their room for one more.
        const std::size_t size = platform::MemSize(column->cell_colours);
        copy->cell_colours = Sheet_Alloc(size, copy);
        if (!copy->cell_colours)
        {
            platform::MemFree(copy);
            return nullptr;
        }
        std::memcpy(copy->cell_colours, column->cell_colours, size);
        copy->colour_count = column->colour_count;
    }
    if (column->calculation)
    {
        const std::size_t size = std::strlen(column->calculation) + 1;
        copy->calculation = static_cast<char*>(Sheet_Alloc(size, copy));
        if (!copy->calculation)
        {
            platform::MemFree(copy);
            return nullptr;
        }
        std::memcpy(copy->calculation, column->calculation, size);
    }
    // Without this the copy keeps the original's name, which is what an undo entry needs to bring
    // the name back.
    if (unique_name)
        Make_Name_Unique(sheet, copy, copy->name, sheet->book);
    Set_Sheet_Modified(sheet, 1);
    return copy;
}

// An estimate made before anything is copied. Counts below 0 are taken as 0, since converting them
// to unsigned would give huge sizes. A variate of 100 rows without levels or labels comes to one
// Column and 100 Cell_Nodes.
uint64_t Column_Undo_Bytes(const Column* column)
{
    if (!Is_Live_Column(column))
        return 0;
    uint64_t bytes =
        sizeof(Column) + sizeof(Cell_Node) * static_cast<uint64_t>(std::max(column->value_count, 0));
    if (column->column_type == COLUMN_LONG_TEXT)
    {
        int32_t row = 0;
        // Long texts are measured one by one, a text of 3 characters adding 4 bytes, while other
        // texts count a full slot per row.
        for (const Cell_Node* node = column->value_first; node && row < column->value_count;
             node = node->next, ++row)
            bytes += node->value.text ? std::strlen(node->value.text) + 1 : 0;
    }
    else if (Is_Text_Column_Type(column->column_type))
        bytes +=
            static_cast<uint64_t>(TEXT_SLOT_SIZE) * static_cast<uint64_t>(std::max(column->value_count, 0));
    if (column->levels)
        bytes += sizeof(Cell_Node) * static_cast<uint64_t>(std::max(column->nlevel_values, 0));
    if (column->labels)
        bytes += (sizeof(Cell_Node) + LABEL_SLOT_SIZE) * static_cast<uint64_t>(std::max(column->nlabels, 0));
    if (column->level_colours)
        bytes += sizeof(int32_t) * (static_cast<uint64_t>(std::max(column->nlevels, 0)) + 1);
    return bytes;
}

// Gives 1 when the caller may go on, even if undo is off or the ring did not take the copy, 0 when
// the copy could not be made, and -1 when Ask_Undo_Room answered 0. It must run before the change,
// while the column still holds its old state.
int Record_Column_Copy(Column* column, const char* warning, const char* change, const char* action)
{
    Sheet* sheet = column->sheet;
    if (sheet->undo_size < 1 || !sheet->undo_ring)
        return 1;
    // While an undo or redo replays, the copy is the counter-entry of one already kept.
    const Undo_Globals& globals = Get_Undo_Globals();
    if (!globals.undoing && !globals.redoing)
    {
        const std::string what = std::string("the ") + change + " column " + column->name;
        const int room = Ask_Undo_Room(sheet, Column_Undo_Bytes(column), what.c_str(), action);
        // An answer other than 0 or 1 lets the change go on without an undo entry.
        if (room != 1)
            return room == 0 ? -1 : 1;
    }
    Column* copy = Copy_Column(sheet, column, 0);
    if (!copy)
    {
        Show_Sheet_Message(warning, MESSAGE_WARNING);
        return 0;
    }
    // While an undo runs the entry goes to the redo ring.
    const bool redo = Get_Undo_Globals().undoing != 0;
    // Whether the copy was taken is read from the ring itself: its address and newest index before
    // and after, then the newest entry. The ring owns the copy only if that entry names it.
    const Undo_Entry* before = redo ? sheet->redo_ring : sheet->undo_ring;
    const int32_t newest = redo ? sheet->redo_newest : sheet->undo_newest;
    Record_Undo(sheet, UNDO_COLUMN_COPY, copy);
    const Undo_Entry* ring = redo ? sheet->redo_ring : sheet->undo_ring;
    const int32_t now = redo ? sheet->redo_newest : sheet->undo_newest;
    if (!ring || (ring == before && now == newest) || ring[now].subject.column != copy)
        platform::MemFree(copy); // the ring did not take it
    return 1;
}

// The values are freed by column_type, which must still be the type they were allocated for, so a
// restore calls this on the target before overwriting it.
static void Free_Storage(Column* column)
{
    Free_Column_Values(column, STORAGE_LEVEL_VALUES);
    Free_Column_Values(column, STORAGE_LABELS);
    Free_Column_Values(column, column->column_type);
    platform::MemFree(column->level_colours);
    column->level_colours = nullptr;
}

// The copy stays with its owner and can be used again, because the target gets storage of its own.
int Restore_Column_Copy(Column* target, const Column* copy)
{
    if (!Is_Live_Column(target) || !Is_Live_Column(copy))
        return 0;
    // The copy's storage is built under the target first, so that a failure leaves the target
    // as it was.
    Column scratch = *copy;
    if (!Copy_Storage(&scratch, target, copy))
    {
        Free_Storage(&scratch);
        return 0;
    }
    // The target keeps its place in the sheet: the copy has no neighbours, and taking over its
    // null links would cut the column list. Type, name, values, levels and labels come from the
    // copy, while calculation, change records and cell colours stay the target's.
    const Column kept = *target;
    Free_Storage(target);
    *target = scratch;
    target->marker = kept.marker;
    target->next = kept.next;
    target->previous = kept.previous;
    target->sheet = kept.sheet;
    target->position = kept.position;
    target->grid_column = kept.grid_column;
    target->property_id = kept.property_id;
    target->calculation = kept.calculation;
    target->modified_rows = kept.modified_rows;
    target->modified_count = kept.modified_count;
    target->modified_capacity = kept.modified_capacity;
    target->list_present = kept.list_present;
    target->whole_changed = kept.whole_changed;
    target->cell_colours = kept.cell_colours;
    target->colour_count = kept.colour_count;
    return 1;
}

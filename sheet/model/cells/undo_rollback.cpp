/*
 * Frees undo entries from the newest backwards until a caller's stop test holds. The oldest entry
 * is never freed, even when the test has not yet held.
 */
#include "sheet/model/cells/undo_rollback.h"

#include "sheet/model/undo/undo_ring.h"

namespace
{

template <typename Stop> void Drop_Newest(Sheet* sheet, Stop stop)
{
    if (!Is_Live_Sheet(sheet) || !sheet->undo_ring || sheet->undo_size < 1)
        return;
    while (sheet->undo_newest != sheet->undo_oldest && !stop(sheet->undo_newest))
    {
        const int32_t index = sheet->undo_newest;
        Free_Undo_Entry(sheet, index, 0);
        // Steps back round the ring: before slot 0 comes slot undo_size - 1.
        sheet->undo_newest = index == 0 ? sheet->undo_size - 1 : index - 1;
    }
}

} // namespace

void Discard_Recent_Undo(Sheet* sheet, int32_t count)
{
    int32_t dropped = 0;
    Drop_Newest(sheet, [&](int32_t) { return dropped++ >= count; });
}

void Roll_Back_Undo(Sheet* sheet, int32_t saved)
{
    Drop_Newest(sheet, [&](int32_t index) { return index == saved; });
}

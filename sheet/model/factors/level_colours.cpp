/*
 * Keeps a factor's colour array in step with its levels and takes the colours and the links to
 * them away again. Insert, remove and reorder all work from the nlevels in force before the change
 * and do not alter it. Clearing the colours first clears the links of other columns, within one
 * undo group, and both clearing routines end by recomputing the sheet's has_level_colours.
 */
#include "sheet/model/factors/level_colours.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uintptr_t GROUP_CLEAR_COLOURS = 57;
}

int32_t Default_Level_Colour(const Sheet* sheet)
{
    // Without a sheet or view options, the colour equals the end mark, so the code here measures
    // the array by nlevels and does not search for the mark.
    return sheet && sheet->view_options ? static_cast<int32_t>(sheet->view_options->default_row_colour)
                                        : LEVEL_COLOUR_END;
}

int Insert_Level_Colour(Column* column, int32_t index)
{
    if (!Is_Live_Column(column) || !column->level_colours || index < 0 || index > column->nlevels)
        return 0;
    const int32_t n = column->nlevels;
    const std::size_t size = sizeof(int32_t) * (n + 2);
    // An array grown ahead (so that a later step cannot fail) is used as it is.
    auto* grown = platform::MemSize(column->level_colours) >= size
                      ? column->level_colours
                      : static_cast<int32_t*>(platform::MemRealloc(column->level_colours, size));
    if (!grown)
        return 0;
    // With 3 levels and index 1, a b c becomes a, default, b, c: two words move up and the end
    // mark is written anew at index 4. An index equal to nlevels moves nothing and appends.
    std::memmove(grown + index + 1, grown + index, sizeof(int32_t) * (n - index));
    grown[index] = Default_Level_Colour(column->sheet);
    grown[n + 1] = LEVEL_COLOUR_END;
    column->level_colours = grown;
    return 1;
}

int Remove_Level_Colour(Column* column, int32_t index)
{
    if (!Is_Live_Column(column) || !column->level_colours || index < 0 || index >= column->nlevels)
        return 0;
    const int32_t n = column->nlevels;
    // With 4 levels and index 1, a b c d becomes a c d and the end mark lands on index 3. The
    // block keeps its size.
    std::memmove(column->level_colours + index, column->level_colours + index + 1,
                 sizeof(int32_t) * (n - 1 - index));
    column->level_colours[n - 1] = LEVEL_COLOUR_END;
    return 1;
}

int Reorder_Level_Colours(Column* column, const int32_t* order)
{
    if (!Is_Live_Column(column) || !column->level_colours || !order)
        return 0;
    const int32_t n = column->nlevels;
    // The copy is needed because the array is overwritten in place: order 2, 0, 1 turns a b c into
    // c a b. An order entry out of range leaves the colour at that position as it was.
    std::vector<int32_t> old(column->level_colours, column->level_colours + n);
    for (int32_t k = 0; k < n; ++k)
        if (order[k] >= 0 && order[k] < n)
            column->level_colours[k] = old[static_cast<std::size_t>(order[k])];
    return 1;
}

int32_t* Copy_Level_Colours(const Column* source, Column* target)
{
    if (!Is_Live_Column(source) || !source->level_colours || source->nlevels < 1)
        return nullptr;
    const int32_t n = source->nlevels;
    // The copy is only returned; storing it in the target's level_colours is left to the caller.
    auto* copy = static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * (n + 1), target));
    if (!copy)
        return nullptr;
    std::memcpy(copy, source->level_colours, sizeof(int32_t) * n);
    copy[n] = LEVEL_COLOUR_END;
    return copy;
}

void Recount_Level_Colours(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    sheet->has_level_colours = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_FACTOR && column->level_colours)
            sheet->has_level_colours = 1;
}

int Clear_Colour_Links(Sheet* sheet, Column* factor, int16_t with_undo)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    int cleared = 0;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        // A null factor must match nothing, or it would equal the null colour_source of every
        // unlinked column.
        if (column->colour_source != factor || !factor)
            continue;
        if (with_undo)
        {
            // The group opens at the first link found, so a sheet without links gets no empty undo
            // group.
            if (!cleared)
                Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
            Record_Undo(sheet, UNDO_COLOUR_SOURCE, column);
        }
        column->colour_source = nullptr;
        cleared = 1;
    }
    if (cleared && with_undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_CLEAR_COLOURS));
    Recount_Level_Colours(sheet);
    return cleared;
}

int Clear_Level_Colours(Column* column, int16_t with_undo)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet))
        return 0;
    Sheet* sheet = column->sheet;
    if (!column->level_colours)
    {
        Recount_Level_Colours(sheet);
        return 1;
    }
    if (with_undo)
        Record_Undo(sheet, UNDO_GROUP_OPEN, nullptr);
    // Undo for the factor is recorded while its colours still exist, before the block is freed.
    // The pointer must be null before the recount, which tests it.
    Clear_Colour_Links(sheet, column, with_undo);
    if (with_undo)
        Record_Undo(sheet, UNDO_FACTOR, column);
    platform::MemFree(column->level_colours);
    column->level_colours = nullptr;
    Recount_Level_Colours(sheet);
    if (with_undo)
        Record_Undo(sheet, UNDO_GROUP_CLOSE, Undo_Code(GROUP_CLEAR_COLOURS));
    return 1;
}

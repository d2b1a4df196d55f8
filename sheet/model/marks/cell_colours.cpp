/*
 * Keeps the coloured cells of each column in one array sorted by row and finds them by binary
 * search. Lookups, inserts and row shifts go through Lower_Bound, so a change to row numbers must
 * leave the array sorted and without duplicates. An edit that records undo passes the entry
 * through the shared undo globals to Record_Undo. The sheet's has_cell_colours flag summarises the
 * columns: setting a new entry raises it, and the operations on whole rows or the whole sheet
 * recompute or clear it.
 */
#include "sheet/model/marks/cell_colours.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

Cell_Colour* Entries(Column* column)
{
    return static_cast<Cell_Colour*>(column->cell_colours);
}

// The first entry whose row is not below the wanted row (colour_count when none).
int32_t Lower_Bound(Column* column, int32_t row)
{
    // The answer lies in low..high throughout, and high starts one past the last entry. With rows
    // 2, 5, 7, looking for 5 gives index 1, looking for 6 gives 2 and looking for 9 gives 3, which
    // is also where a new entry would be inserted.
    int32_t low = 0;
    int32_t high = column->colour_count;
    const Cell_Colour* entries = Entries(column);
    while (low < high)
    {
        int32_t middle = low + (high - low) / 2;
        if (entries[middle].row < row)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Kind 1 carries an entry about to be overwritten or removed, kind 2 an entry just set. The
// globals are filled before Record_Undo is called because its arguments do not include the
// colours.
void Record_Colour_Undo(Column* column, int32_t kind, const Cell_Colour& entry)
{
    if (!Is_Live_Sheet(column->sheet))
        return;
    Get_Undo_Globals().cell_colour = {kind, entry.row, entry.text_colour, entry.background};
    Record_Undo(column->sheet, UNDO_CELL_COLOUR, column);
}

void Drop_Colours(Column* column)
{
    if (column->cell_colours != nullptr)
        platform::MemFree(column->cell_colours);
    column->cell_colours = nullptr;
    column->colour_count = 0;
}

// Room for count entries plus one.
bool Reserve(Column* column, int32_t count)
{
    // The extra element keeps one spare slot behind the entries. Adding a fourth entry calls this
    // with 4 and so asks for 5 entries, which at 12 bytes each is 60 bytes.
    const size_t size = sizeof(Cell_Colour) * static_cast<size_t>(count + 1);
    if (column->cell_colours == nullptr)
    {
        column->cell_colours = Sheet_Alloc(size, column);
        return column->cell_colours != nullptr;
    }
    // A block that is already large enough is reused, so the array does not shrink after entries
    // are erased.
    if (platform::MemSize(column->cell_colours) >= size)
        return true;
    void* grown = platform::MemRealloc(column->cell_colours, size);
    if (grown == nullptr)
        return false;
    column->cell_colours = grown;
    return true;
}

// The index must be below colour_count, otherwise the length of the move would go negative.
// Erasing index 1 of 3 moves one entry down.
void Erase_Entry(Column* column, int32_t index)
{
    Cell_Colour* entries = Entries(column);
    std::memmove(entries + index, entries + index + 1,
                 sizeof(Cell_Colour) * static_cast<size_t>(column->colour_count - index - 1));
    column->colour_count -= 1;
}

} // namespace

// The pointer leads into the column's own array, so it holds only until the next insert, erase or
// clear on that column.
Cell_Colour* Find_Cell_Colour(Column* column, int32_t row)
{
    if (!Is_Live_Column(column) || column->colour_count <= 0 || column->cell_colours == nullptr)
        return nullptr;
    int32_t index = Lower_Bound(column, row);
    if (index < column->colour_count && Entries(column)[index].row == row)
        return &Entries(column)[index];
    return nullptr;
}

int Set_Cell_Colour(Column* column, int32_t row, int32_t text_colour, int32_t background, int16_t record_undo)
{
    if (!Is_Live_Column(column) || !Is_Live_Sheet(column->sheet) || row < 0 ||
        row >= column->sheet->row_count)
        return 0;
    const Cell_Colour wanted{row, text_colour, background};
    int32_t index = column->cell_colours != nullptr ? Lower_Bound(column, row) : 0;
    if (column->cell_colours != nullptr && index < column->colour_count && Entries(column)[index].row == row)
    {
        // The old entry has to be recorded before it is overwritten. A replacement therefore
        // records kind 1 with the old colours and then kind 2 with the new ones.
        if (record_undo)
            Record_Colour_Undo(column, 1, Entries(column)[index]);
        Entries(column)[index] = wanted;
    }
    else
    {
        if (!Reserve(column, column->colour_count + 1))
        {
            Drop_Colours(column);
            return 0;
        }
        // The array is fetched again after Reserve, which may have moved it. The entries from the
        // index on then make way by one place, which keeps the row order without a sort.
        Cell_Colour* entries = Entries(column);
        std::memmove(entries + index + 1, entries + index,
                     sizeof(Cell_Colour) * static_cast<size_t>(column->colour_count - index));
        entries[index] = wanted;
        column->colour_count += 1;
        column->sheet->has_cell_colours = 1;
    }
    if (record_undo)
        Record_Colour_Undo(column, 2, wanted);
    return 1;
}

int Remove_Cell_Colour(Column* column, int32_t row)
{
    if (!Is_Live_Column(column))
        return 0;
    if (column->colour_count <= 0 || column->cell_colours == nullptr)
        return 1;
    if (!Is_Live_Sheet(column->sheet) || row < 0 || row >= column->sheet->row_count)
        return 0;
    Cell_Colour* entry = Find_Cell_Colour(column, row);
    if (entry == nullptr)
        return 0;
    // The undo record copies the entry, so it must be made before Erase_Entry moves the following
    // entries over it.
    Record_Colour_Undo(column, 1, *entry);
    Erase_Entry(column, static_cast<int32_t>(entry - Entries(column)));
    return 1;
}

void Shift_Cell_Colour_Rows(Sheet* sheet, int32_t from_row, int32_t count)
{
    if (!Is_Live_Sheet(sheet) || count <= 0)
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->cell_colours == nullptr)
            continue;
        // Everything from the first affected entry on moves by the same amount, so the order
        // holds. Inserting 2 rows at row 5 turns rows 2, 5, 7 into 2, 7, 9.
        for (int32_t i = Lower_Bound(column, from_row); i < column->colour_count; ++i)
            Entries(column)[i].row += count;
    }
}

void Delete_Cell_Colour_Row(Sheet* sheet, int32_t row, int16_t record_undo)
{
    if (!Is_Live_Sheet(sheet) || row < 0)
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->cell_colours == nullptr)
            continue;
        int32_t index = Lower_Bound(column, row);
        if (index < column->colour_count && Entries(column)[index].row == row)
        {
            if (record_undo)
                Record_Colour_Undo(column, 1, Entries(column)[index]);
            Erase_Entry(column, index);
        }
        // After an erase the index already points at the next entry, and without one it points at
        // the first entry below the deleted row. From rows 2, 5, 7, deleting row 5 leaves 2, 6,
        // while deleting row 4 leaves 2, 4, 6.
        for (int32_t i = index; i < column->colour_count; ++i)
            Entries(column)[i].row -= 1;
    }
    Update_Has_Cell_Colours(sheet);
}

// Each copy goes through Set_Cell_Colour with its default undo, so to_row must already lie within
// row_count; a column without an entry at from_row keeps whatever it has at to_row.
void Copy_Cell_Colour_Row(Sheet* sheet, int32_t from_row, int32_t to_row)
{
    if (!Is_Live_Sheet(sheet))
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        const Cell_Colour* entry = Find_Cell_Colour(column, from_row);
        if (entry != nullptr)
        {
            const Cell_Colour copy = *entry; // the array may move while it grows
            Set_Cell_Colour(column, to_row, copy.text_colour, copy.background);
        }
    }
}

void Update_Has_Cell_Colours(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    sheet->has_cell_colours = 0;
    for (const Column* column = sheet->first_column; column; column = column->next)
        if (column->colour_count > 0)
            sheet->has_cell_colours = 1;
}

int Clear_Cell_Colours(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    int result = 1;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->colour_count > 0 && !column->cell_colours)
            result = 0;
        // Undo is recorded for every entry while the array still exists; Drop_Colours frees it
        // right after.
        for (int32_t i = 0; column->cell_colours && i < column->colour_count; ++i)
            Record_Colour_Undo(column, 1, Entries(column)[i]);
        Drop_Colours(column);
        if (column->column_text_colour == 0 && column->column_background == 0)
            continue;
        // The column colours are recorded before they are zeroed, so that undo can see the old
        // values.
        Record_Undo(sheet, UNDO_COLUMN_COLOURS, column);
        column->column_text_colour = 0;
        column->column_background = 0;
    }
    sheet->has_cell_colours = 0;
    if (!sheet->grid_not_ready)
        Get_Spreadsheet_Shell().Redraw_Grid_List(sheet);
    return result;
}

void Reorder_Cell_Colour_Rows(Sheet* sheet, const int32_t* order, int32_t* work)
{
    if (!Is_Live_Sheet(sheet) || !order || sheet->row_count <= 0)
        return;
    const int32_t rows = sheet->row_count;
    std::vector<int32_t> own_work;
    if (!work)
    {
        own_work.resize(static_cast<std::size_t>(rows));
        work = own_work.data();
    }
    // A row that no place names (order is no permutation) loses its entries.
    std::fill(work, work + rows, -1);
    // Inverts the order so that each old row can look up its new place. Order 2, 0, 1 gives work
    // 1, 2, 0: old row 0 is now at place 1. When a row is named twice, the later place wins. The
    // loop finishes before any column is touched, which is why a bad value can return with the
    // entries unchanged.
    for (int32_t place = 0; place < rows; ++place)
    {
        if (order[place] < 0 || order[place] >= rows)
            return;
        work[order[place]] = place;
    }
    for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
         column = column->next)
    {
        if (!column->cell_colours)
            continue;
        Cell_Colour* entries = Entries(column);
        // Kept entries are packed towards the front in the same array. Since kept never passes i,
        // no entry is overwritten before it has been read.
        int32_t kept = 0;
        for (int32_t i = 0; i < column->colour_count; ++i)
        {
            const int32_t old_row = entries[i].row;
            if (old_row < 0 || old_row >= rows || work[old_row] < 0)
                continue;
            entries[kept] = entries[i];
            entries[kept].row = work[old_row];
            ++kept;
        }
        column->colour_count = kept;
        // The new row numbers follow the permutation and can be in any order, and the binary
        // search needs them ascending again.
        std::sort(entries, entries + kept,
                  [](const Cell_Colour& a, const Cell_Colour& b) { return a.row < b.row; });
    }
    Update_Has_Cell_Colours(sheet);
}

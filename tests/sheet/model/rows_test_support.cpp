/*
 * Provides a grid that draws nothing but records calls and keeps attribute bits in maps, and a
 * fixture that installs it and builds sheets with real row records. Scrolling is imitated by
 * Hold_Rows_From, which refills the list of held rows and points the sheet at it. That list
 * belongs to the grid object, so the sheet's pointer is good only until the next refill. The
 * fixture puts the grid in place after the base set-up and takes it out before the base teardown.
 */
#include "rows_test_support.h"

#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/restrictions.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/value_storage.h"

#include <algorithm>

// A cell without an entry has no bits set, which is why the setter can drop entries that become 0.
uint32_t Recording_Grid::Get_Cell_Attributes(Sheet*, int32_t row, int32_t position)
{
    const auto found = cell_bits.find({row, position});
    return found == cell_bits.end() ? 0 : found->second;
}

// Storing 0 erases the entry, so the map holds just the cells with some bit set. The counter rises
// on each call, even when the bits stay the same.
void Recording_Grid::Set_Cell_Attributes(Sheet*, int32_t row, int32_t position, uint32_t bits)
{
    ++attribute_changes;
    if (bits)
        cell_bits[{row, position}] = bits;
    else
        cell_bits.erase({row, position});
}

// Returns the full number of selected cells even if fewer fit: with five selected and room for
// three, three are written and 5 is returned. Passing null cells just counts them, so a caller can
// size its buffer first.
int32_t Recording_Grid::Get_Selected_Cells(Sheet*, Grid_Cell* cells, int32_t capacity)
{
    int32_t count = 0;
    for (const auto& [cell, bits] : cell_bits)
        if (bits & GRID_ROW_SELECTED)
        {
            if (cells && count < capacity)
                cells[count] = {cell.first, cell.second};
            ++count;
        }
    return count;
}

uint32_t Recording_Grid::Get_Row_Attributes(Sheet*, int32_t place)
{
    const auto found = row_bits.find(place);
    return found == row_bits.end() ? 0 : found->second;
}

void Recording_Grid::Set_Row_Attributes(Sheet*, int32_t place, uint32_t bits)
{
    ++attribute_changes;
    if (bits)
        row_bits[place] = bits;
    else
        row_bits.erase(place);
}

// Collects up to rows_held shown rows from the first one on, stepping over restricted rows while
// they are hidden. With room for three, starting at 1 and with row 2 hidden, it holds 1, 3 and 4.
// A negative start counts as 0.
void Recording_Grid::Hold_Rows_From(Sheet* sheet, int32_t first)
{
    m_rows.clear();
    const bool hide = sheet->restriction_active && !sheet->show_restricted;
    for (int32_t row = std::max(first, 0);
         row < sheet->row_count && static_cast<int32_t>(m_rows.size()) < rows_held; ++row)
    {
        const Row_Record* record = Get_Row_Record(sheet, row);
        if (!(hide && record && record->restricted))
            m_rows.push_back(row);
    }
    sheet->grid_rows = m_rows.data();
    sheet->grid_row_count = static_cast<int32_t>(m_rows.size());
}

void Recording_Grid::Scroll_To_Top(Sheet* sheet)
{
    calls.push_back("top");
    Hold_Rows_From(sheet, 0);
}

void Recording_Grid::Scroll_To_End(Sheet* sheet)
{
    calls.push_back("end");
    // The last rows_held shown rows.
    int32_t first = sheet->row_count;
    // Walks back from the end, counting shown rows only. With ten rows, room for three and row 8
    // hidden, it passes 9, 8, 7 and 6, and the grid then holds 6, 7 and 9.
    int32_t taken = 0;
    const bool hide = sheet->restriction_active && !sheet->show_restricted;
    while (first > 0 && taken < rows_held)
    {
        --first;
        const Row_Record* record = Get_Row_Record(sheet, first);
        if (!(hide && record && record->restricted))
            ++taken;
    }
    Hold_Rows_From(sheet, first);
}

void Recording_Grid::Scroll_Rows(Sheet* sheet, int32_t count)
{
    calls.push_back("rows " + std::to_string(count));
    // The count is added to a sheet row number, so hidden rows use up part of the distance.
    // Without a held row there is nothing to start from, and just the call is recorded.
    if (!m_rows.empty())
        Hold_Rows_From(sheet, m_rows.front() + count);
}

void Recording_Grid::Scroll_To_Row(Sheet* sheet, int32_t row, int32_t height, bool selected)
{
    calls.push_back("row " + std::to_string(row) + " height " + std::to_string(height) +
                    (selected ? " selected" : ""));
    Hold_Rows_From(sheet, row);
}

// A negative entry marks a column without a place in the grid. On false the caller's value is left
// untouched.
bool Recording_Grid::Get_Column_Left(Sheet*, int32_t position, int32_t* left)
{
    if (position < 0 || position >= static_cast<int32_t>(column_left.size()) || column_left[position] < 0)
        return false;
    *left = column_left[position];
    return true;
}

void Recording_Grid::Focus_Cell(Sheet* sheet, int32_t place, int32_t position)
{
    // Taken at the moment of the call, since the sheet's flag may have changed by the time a test
    // looks.
    in_dialog_at_focus = sheet->in_dialog;
    calls.push_back("focus " + std::to_string(place) + "," + std::to_string(position));
}

// The whole string must match, so the wording built by the methods above is part of what the tests
// rely on.
bool Recording_Grid::Called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The restriction limit is not tied to a sheet, so it is set for each test, to a value no row
// count here exceeds.
void Rows_Test::SetUp()
{
    Sheet_Test::SetUp();
    Set_Sheet_Grid(&grid);
    Set_Restriction_Row_Limit(INT32_MAX);
}

void Rows_Test::TearDown()
{
    Free_Cell_Note_List();
    Set_Sheet_Grid(nullptr);
    Sheet_Test::TearDown();
}

// Returns nothing because ASSERT_GT can be used only in a void function. Positions are numbered
// from 0 along the linked list.
void Rows_Test::Give_Rows(Sheet* sheet, int32_t rows)
{
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    ASSERT_GT(Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table), 0);
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);
    sheet->row_count = rows;
    int32_t position = 0;
    for (Row_Record* record = sheet->first_row; record; record = record->next)
    {
        record->position = position++;
        record->height = 20;
    }
}

// The rows come before the grid, because the grid picks its held rows from the row records and the
// row count. With 0 rows no records are made, and null is returned if the sheet itself cannot be
// created.
Sheet* Rows_Test::New_Rows_Sheet(int32_t rows, bool with_grid)
{
    Sheet* sheet = New_Sheet();
    if (!sheet)
        return nullptr;
    if (rows > 0)
        Give_Rows(sheet, rows);
    if (with_grid)
    {
        sheet->grid_list = sheet; // any non-null object stands for the list
        grid.Hold_Rows_From(sheet, 0);
    }
    Set_Displayed_Row_Range(sheet);
    return sheet;
}

// The rows named must exist, since the record is used without a check. Check_Restricted_Rows runs
// once, after the last flag is set.
void Rows_Test::Restrict(Sheet* sheet, const std::vector<int32_t>& rows)
{
    for (int32_t row : rows)
        Get_Row_Record(sheet, row)->restricted = 1;
    Check_Restricted_Rows(sheet, 0);
}

// Stops at the end of the list or at the row count, whichever comes first, so a list that is too
// short gives a shorter vector.
std::vector<int> Rows_Test::Restricted_Flags(Sheet* sheet)
{
    std::vector<int> flags;
    int32_t row = 0;
    for (Row_Record* record = sheet->first_row; record && row < sheet->row_count;
         record = record->next, ++row)
        flags.push_back(record->restricted);
    return flags;
}

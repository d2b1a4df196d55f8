/*
 * Builds sheets with known rows and cells for the row operation tests and flattens their linked
 * records into plain vectors for comparison. A test makes a sheet, runs an operation on it, then
 * reads back cells, row numbering, undo entries or note places. Zero stands for a missing cell
 * both when writing and when reading, so a real 0 cannot be tested here.
 */
#include "row_operations_support.h"

#include "sheet/model/marks/cell_colours.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/row_deletion.h"
#include "sheet/model/rows/row_index.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/undo/undo_restore.h"

Sheet* Row_Operations_Test::Make_Sheet(int32_t rows, const std::vector<std::vector<double>>& columns,
                                       bool window, bool redo)
{
    Sheet* sheet = window ? New_Window_Sheet(3000, redo) : New_Sheet();
    if (!sheet)
        return nullptr;
    // Create_Row_Index receives only the sheet, so the row count must be in place first.
    sheet->row_count = rows;
    EXPECT_EQ(Create_Row_Index(sheet), 1);
    int number = 0;
    for (const std::vector<double>& values : columns)
    {
        std::vector<double> cells;
        for (double value : values)
            cells.push_back(value == 0 ? sheet->missing_value : value);
        Add_Column(sheet, COLUMN_VARIATE, ("v" + std::to_string(++number)).c_str(), rows, cells);
    }
    Set_Displayed_Row_Range(sheet);
    return sheet;
}

std::vector<double> Row_Operations_Test::Cells(const Column* column)
{
    std::vector<double> cells;
    if (!column)
        return cells;
    for (const Cell_Node* node = column->value_first; node; node = node->next)
        cells.push_back(node->value.number <= column->sheet->missing_value ? 0 : node->value.number);
    return cells;
}

// The first walk checks positions and back links, the second the numbers in the row-label column.
// With 3 rows the counter must end at 4; an empty sheet passes with null ends and the counter
// still at 1.
bool Row_Operations_Test::Rows_Numbered(Sheet* sheet)
{
    int32_t position = 0;
    const Row_Record* previous = nullptr;
    for (const Row_Record* record = sheet->first_row; record; record = record->next, ++position)
    {
        if (record->position != position || record->previous != previous)
            return false;
        previous = record;
    }
    if (position != sheet->row_count || sheet->last_row != previous)
        return false;
    double number = 1;
    for (const Cell_Node* node = sheet->first_column->value_first; node; node = node->next)
        if (node->value.number != number++)
            return false;
    return number == sheet->row_count + 1;
}

std::vector<std::pair<int32_t, uintptr_t>> Row_Operations_Test::Undo_Entries(const Sheet* sheet)
{
    std::vector<std::pair<int32_t, uintptr_t>> entries;
    if (!sheet->undo_ring)
        return entries;
    for (int32_t index = sheet->undo_oldest; index != sheet->undo_newest;)
    {
        // The index moves before it is read, because undo_oldest itself is not live. With size 10,
        // oldest 8 and newest 1 this visits 9, 0 and 1; equal ends mean an empty ring.
        index = (index + 1) % sheet->undo_size;
        const Undo_Entry& entry = sheet->undo_ring[index];
        // Values from 64 up are taken for column addresses, which differ between runs, and shown
        // as 0.
        entries.emplace_back(entry.action, entry.subject.code < 64 ? entry.subject.code : 0);
    }
    return entries;
}

void Row_Operations_Test::Add_Note(Sheet* sheet, int32_t row, int32_t column)
{
    Cell_Note* note = Append_Cell_Note();
    ASSERT_NE(note, nullptr);
    note->book_window = Cell_Note_Window(sheet);
    note->kind = NOTE_CELL;
    note->page = sheet->page_index;
    note->row = row;
    note->column = column;
}

std::vector<std::pair<int32_t, int32_t>> Row_Operations_Test::Note_Places()
{
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
        places.emplace_back(Get_Cell_Notes()[i].row, Get_Cell_Notes()[i].column);
    return places;
}

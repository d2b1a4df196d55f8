/*
 * Gives a sheet that knows its row count its row list and row numbers. Create_Row_Index allocates
 * one Row_Record per row, gives the first column new cells if its count differs, and then fills
 * both chains in order. The row count must be set beforehand, since it sizes both allocations and
 * the label width.
 */
#include "sheet/model/rows/row_index.h"

#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/row_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/value_storage.h"

namespace
{

// Widths step up just past each power of ten from 1000 on: 1000 rows give 4, 1001 give 5, and
// anything above a million gives 8.
int32_t Label_Width(int32_t rows)
{
    if (rows > 1000000)
        return 8;
    if (rows > 100000)
        return 7;
    if (rows > 10000)
        return 6;
    if (rows > 1000)
        return 5;
    return 4;
}

} // namespace

int Create_Row_Index(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->row_count < 1)
        return 0;
    if (sheet->first_row)
        return 1;
    const int32_t rows = sheet->row_count;
    void* first = nullptr;
    void* last = nullptr;
    void** table = nullptr;
    if (Allocate_Column_Values(sheet, STORAGE_ROW_RECORDS, rows, 0, &first, &last, &table) == 0)
        return 0;

    Column* label = sheet->first_column;
    if (label && label->value_count != rows)
    {
        if (label->value_first)
            Free_Column_Values(label, COLUMN_ROW_LABEL);
        void* label_first = nullptr;
        void* label_last = nullptr;
        void** label_table = nullptr;
        const int32_t entries =
            Allocate_Column_Values(label, COLUMN_ROW_LABEL, rows, 0, &label_first, &label_last, &label_table);
        if (entries == 0)
            return 0;
        label->value_first = static_cast<Cell_Node*>(label_first);
        label->value_last = static_cast<Cell_Node*>(label_last);
        label->value_blocks = label_table;
        label->value_block_count = entries;
        label->value_count = rows;
    }
    // The chain is linked to the sheet only after the allocations have succeeded, so a failed call
    // leaves first_row null and the test at the top does not mistake it for a finished one.
    sheet->first_row = static_cast<Row_Record*>(first);
    sheet->last_row = static_cast<Row_Record*>(last);

    const uint32_t colour = sheet->view_options ? sheet->view_options->default_row_colour : 0;
    const int32_t height = sheet->font_height + 6;
    int32_t position = 0;
    // Each record is written whole, in one store that keeps its links: every read of a sheet
    // numbers all its rows, and the sanitizer builds the fuzzers run check each field written
    // on its own.
    for (Row_Record* row = sheet->first_row; row;)
    {
        // The initializers below follow the field order of Row_Record, so a field added or moved
        // there must be matched here.
        Row_Record* next = row->next;
        *row = Row_Record{next, row->previous, position++, height, 0, 0, 1, colour};
        row = next;
    }
    // The row-label column numbers the rows from 1.
    double number = 1;
    for (Cell_Node* value = label ? label->value_first : nullptr; value; value = value->next)
        value->value.number = number++;
    if (label)
    {
        label->position = 0;
        label->decimals = 0;
        label->width = Label_Width(rows);
    }
    return 1;
}

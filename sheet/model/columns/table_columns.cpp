/*
 * Renames a table's column factor and gives numbered body columns text labels the first time the
 * body columns change, with column_factor_renamed stopping repeats until it is cleared.
 */
#include "sheet/model/columns/table_columns.h"

#include "sheet/model/names/structure_names.h"
#include "sheet/model/registry/sheet_file_names.h"
#include "sheet/model/undo/undo_ring.h"

void Copy_Names_To_Labels(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return;
    for (Column* column = sheet->first_column; column; column = column->next)
        if (column->column_type == COLUMN_TABLE_BODY)
            Copy_Bounded_String(column->column_label, sizeof column->column_label, column->name);
}

void Renew_Column_Factor(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->sheet_type != SHEET_TABLE || sheet->table_ways <= 1)
        return;
    const Undo_Globals& globals = Get_Undo_Globals();
    // A replay must neither rename again nor add entries of its own to the ring.
    if (globals.undoing || globals.redoing || sheet->column_factor_renamed)
        return;
    // Recorded before the fields change, so that undo gets the old ones.
    if (sheet->undo_size > 0 && sheet->undo_ring)
        Record_Undo(sheet, UNDO_TABLE, sheet->first_column); // the sheet's entries name its first column
    sheet->column_factor_renamed = 1;
    if (sheet->row_factor_name[0])
    {
        char renamed[NAME_BUFFER_SIZE] = {};
        // When no copy name can be made, the factor keeps its present name.
        if (Make_Copy_Name(sheet->row_factor_name, renamed, 1, 0, sheet))
            Copy_Bounded_String(sheet->row_factor_name, sizeof sheet->row_factor_name, renamed);
    }
    if (sheet->table_kind == 0)
    {
        sheet->table_kind = 2;
        Copy_Names_To_Labels(sheet);
    }
}

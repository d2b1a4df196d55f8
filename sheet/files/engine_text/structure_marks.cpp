/*
 * Flags same-named structures in the other open sheets as out of date. The three public functions
 * differ only in where the name comes from and whether a factor goes with it; Mark_Others does the
 * walk.
 */
#include "sheet/files/engine_text/structure_marks.h"

#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <cstring>

namespace
{

void Mark_Others(Sheet* sheet, const char* name, const Column* factor)
{
    if (!Is_Live_Sheet(sheet) || !name || name[0] == '\0')
        return;
    // Open sheets are numbered from 1, and the first null ends the walk.
    for (int n = 1; Sheet* other = Get_Open_Sheet(n); ++n)
    {
        if (other == sheet || !Is_Live_Sheet(other) || !other->first_column)
            continue;
        if (!Has_Column_Structures(other))
        {
            // This comparison is case-sensitive.
            if (std::strcmp(other->structure_name, name) == 0)
                Set_Sheet_Modified(other, 1);
            continue;
        }
        Column* same = Find_Column_By_Name(other, name);
        if (!same)
            continue;
        // The exception needs a factor from the caller, so it applies only through
        // Mark_Column_Name_Changed. Between a table sheet and a vector sheet, 3 levels against 3
        // are left alone, while 3 against 4 are marked.
        if (factor && same->column_type == COLUMN_FACTOR && same->nlevels == factor->nlevels &&
            (sheet->sheet_type == SHEET_TABLE || other->sheet_type == SHEET_TABLE))
            continue;
        Set_Column_Changed(same, 0);
    }
}

} // namespace

void Mark_Structure_Name_Changed(Sheet* sheet, const char* name)
{
    Mark_Others(sheet, name, nullptr);
}

void Mark_Column_Name_Changed(Column* column)
{
    if (!Is_Live_Column(column))
        return;
    Mark_Others(column->sheet, column->name, column->column_type == COLUMN_FACTOR ? column : nullptr);
}

void Mark_Sheet_Name_Changed(Sheet* sheet)
{
    if (Is_Live_Sheet(sheet))
        Mark_Others(sheet, sheet->structure_name, nullptr);
}

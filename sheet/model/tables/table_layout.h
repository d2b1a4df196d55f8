#pragma once

// The shape of a table: one table, tables in columns (each body column a table over all the
// classifying factors), or a tabbed table whose pages are the slices along a tab factor. Some
// changes are made here; the others are asked of the engine, which is sent the sheet and the
// command "TABTABLE " or "FSPREADSHEET [TABLEFORMAT=column] " / "[TABLEFORMAT=page] " with the
// names of the structures to rebuild (through the Table_Engine_Link).

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

enum Table_Shape : int32_t
{
    TABLE_SHAPE_ONE = 0,
    TABLE_SHAPE_IN_COLUMNS = 1,
    TABLE_SHAPE_TABBED = 2,
};

// Gives the table of a Book page the shape with `ways` classifying factors, named `name`;
// tab_flag says that a tabbed table's pages go by their own names. Fewer ways for a tabbed
// table ask "Did you intend to delete a classifying factor from the current tables?" (Cancel:
// nothing changes, 1; No: all factors stay). 1 done or asked of the engine; 0 refused (not a
// table of a Book, a shape it already has, the engine not reached, a ways change refused).
int Change_Table_Layout(Sheet* sheet, const char* name, int32_t ways, int32_t shape, int16_t tab_flag);

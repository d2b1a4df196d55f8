#pragma once

// Taking the margins out of a table: the margin column and the margin rows (where a classifying
// factor holds the level after its last one), and in a tabbed table the margin page.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// With drop_tab in a tabbed-table Book, the Book stops being a tabbed table first. Otherwise,
// in a tabbed table with a margin page, the margins go from every other page as well and the
// margin page itself is closed, with the undo of every page cleared. The margins of this sheet
// go in one undo group (46). 1 done; 0 for a sheet that is not a table with margins, has no
// Book or no columns.
int Delete_Table_Margins(Sheet* sheet, int16_t drop_tab);

// A table read from a file with margins: its margin level is the level after the last one of
// its last classifying factor. 1 set; 0 when the sheet is no table with margins or its last
// label column is no factor.
int Set_Margin_Level_From_Labels(Sheet* sheet);

#pragma once

// Changing the number of classifying factors (ways) of a table sheet, and turning tables in
// columns into one table.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Only for table sheets. Equal ways change nothing (1). Tables in columns with in_columns clear
// and one way more become one table, whose column factor has the body columns as levels. One
// way to two: a table with margins gets a margin column of the row sums of its body columns;
// `name` (61 bytes) receives the column factor's name made legal and unique, and the column
// factor takes a new default name. Two ways to one: the body columns become one-way tables,
// named by default names (numbered headings) or by their labels. Fewer ways otherwise keep the
// slice at the first level of the first factor that goes (the other rows are deleted) and
// delete that factor and the factors after it. The undo rings are cleared after a change.
// 1 done; 0 for other requests.
int Change_Table_Ways(Sheet* sheet, char* name, int32_t ways, int16_t in_columns);

// The body and margin columns of the table take legal names, unique among the open sheets.
void Make_Body_Names_Unique(Sheet* sheet);

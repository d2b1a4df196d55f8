#pragma once

// Changing the type of a whole sheet: the sheet-type command's one entry. It refuses what the
// sheet cannot become, warns before rows are lost, chains the elementary conversions
// (vector_conversions.h, matrix_conversions.h) with the table conversions (tables/), and
// leaves the sheet refreshed, modified and with empty undo and redo rings: a type change
// cannot be undone.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Converts the sheet from type `from` to type `to` (Sheet_Type_Code). `ways` is the number of
// classifying factors of a table, `name` the new structure name, `keep_margins` keeps a
// table's margins, `shape` the table shape (Table_Shape: one table, tables in columns, tabbed
// pages), `tab_flag` that a tabbed table's pages go by their own names.
//
// Equal types change only the name (a diagonal matrix renames its column; matrices and
// multi-way tables take it as structure name; a table of other ways changes its ways), unless
// a table's shape changes. A sheet that is not square for a symmetric or diagonal matrix gets
// "Cannot convert this ... sheet to a ... matrix." (an error) and stays as it was, which counts
// as done. To scalars from more than one row asks first; any answer but Yes gives 0 with the
// sheet unchanged. A table page of a tabbed Book loses the tab factor and every other table
// page of the Book is converted in the same way.
//
// 1 done; 0 for a null sheet, a protected sheet, a from type outside 1..6, the declined
// question, or a conversion that failed, which shows "Error in converting sheet to new type:
// Sheet may be corrupt." (the sheet keeps the type of the last step that succeeded).
int Change_Sheet_Type(Sheet* sheet, int32_t from, int32_t to, int32_t ways, const char* name,
                      int16_t keep_margins, int32_t shape, int16_t tab_flag);

#pragma once

// The restriction of a sheet: the restricted flags of its rows, set by the restriction codes,
// and the recount, colours and redisplay that follow any change of them.

#include "sheet/model/records/sheet_record.h"

// Restriction operation codes of Add_Restriction. "Pending" rows are those whose selected flag
// marks them for the next restriction operation.
enum Restriction_Code : int
{
    RESTRICT_ADD_PENDING = 0,           // pending rows become restricted
    RESTRICT_FREE_PENDING = 1,          // pending rows become unrestricted
    RESTRICT_EXACTLY_PENDING = 2,       // exactly the pending rows
    RESTRICT_ALL_BUT_PENDING = 3,       // all rows but the pending ones
    RESTRICT_ADD_NOT_PENDING = 4,       // rows not pending become restricted
    RESTRICT_FREE_NOT_PENDING = 5,      // rows not pending become unrestricted
    RESTRICT_COMPLETE_ROWS = 6,         // rows without a missing or empty cell
    RESTRICT_INCOMPLETE_ROWS = 7,       // rows with a missing or empty cell
    RESTRICT_ADD_EMPTY_ROWS = 8,        // rows whose data cells are all empty, besides the restricted
    RESTRICT_INVERT = 9,                // every flag inverted
    RESTRICT_CLEAR = 10,                // no row restricted
    RESTRICT_BEYOND_ROW_LIMIT = 11,     // rows at or beyond the row limit
    RESTRICT_BY_ROW_FLAGS = 12,         // rows whose byte in a given flag array is 0
    RESTRICT_ADD_EMPTY_TABLE_ROWS = 13, // tables: rows without a body or margin value
    RESTRICT_ADD_EMPTY_MARGINS = 14,    // tables: margin rows without a body value
};

// Applies a restriction code to every row, recording one undo entry (-11) before the first
// change; rows take the restricted or the normal row colour and lose their pending mark. Then
// the count, the active and changed marks, the displayed rows and the grid are brought in line.
// Code 12 reads `row_flags` (one byte per row); without it the code is refused. 1 done; 0 for a
// bad sheet (with a message), an unknown code (with a message), codes 13 and 14 on a sheet that
// is not a table, and code 12 without flags.
int Add_Restriction(Sheet* sheet, int code, const unsigned char* row_flags = nullptr);

// Recounts and recolours after the restricted flags were changed directly; the grid is brought
// in line only with `redraw`.
void Check_Restricted_Rows(Sheet* sheet, int redraw);

// The row limit of code 11, initially 2147483647.
void Set_Restriction_Row_Limit(int32_t limit);

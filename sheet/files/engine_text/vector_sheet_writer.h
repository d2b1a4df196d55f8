#pragma once

// A vector sheet as engine statements: per column a VARIATE, FACTOR or TEXT declaration with a
// READ of its values, the unit column named in a UNITS statement, the restriction as a RESTRICT
// with the auxiliary variate _rest_, then the sheet's pointers.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

// Writes the sheet and ends with the final call. selection_only writes the selected part (the
// keep-masks of the selection); otherwise, with "AutoIgnoreEmpty", empty columns (other than
// factors) and empty rows are left out; an engine update of a sheet with subset-on-update and an
// active restriction sends only the unrestricted rows. 1 on success; 0 when a writer failed, or
// after the warning "All rows are restricted out:\nUnable to write columns with Subset on Update
// enabled" when a subset update leaves no row.
int16_t Write_Vector_Sheet(Sheet* sheet, Command_Target target, int16_t selection_only);

// Declaration and data of one column: with use_masks the rows of row_mask, else every row
// except the empty-marked ones when ignore_empty (dropped_rows of them). For the engine target an
// unchanged column writes nothing. 1 done (also when nothing was to be written), 0 for a bad
// column.
int Write_Column(Column* column, Command_Target target, int16_t use_masks, int16_t ignore_empty,
                 int32_t dropped_rows, const int32_t* row_mask);

// When the restriction changed, or for a file: the _rest_ variate of the restricted rows (when
// a restriction is active) and RESTRICT statements of at most 250 names each over the written
// columns, ending "; _rest_" while the restriction is active (a RESTRICT without it clears the
// restriction). The last newline goes with the caller's final flag.
int Write_Restriction(Sheet* sheet, Command_Target target, int16_t use_masks, int16_t ignore_empty,
                      const int32_t* row_mask, const int32_t* column_mask, int16_t final);

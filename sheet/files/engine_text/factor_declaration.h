#pragma once

// The FACTOR statement of a factor column, with the auxiliary structures _levels_ and _labels_
// that carry long lists of level values and labels; and a factor written for a subset of its
// rows with only the levels that occur there.

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

// Declares the factor for nvalues values (NVALUES=* for 0; no NVALUES in a table sheet): its
// levels (the level values, or their number), its labels (quoted for the engine; an empty label
// becomes "<n>", in the column too), IPRINT, the reference level (1 when outside the levels),
// DECIMALS, EXTRA, CHARACTERS and DREP. Lists longer than the inline limit (30 with values and
// labels, 57 with values, 61 with labels) go to _levels_ and _labels_ first. 1 done, 0 for a
// bad column.
int Write_Factor_Declaration(Column* column, int32_t nvalues, Command_Target target);

// The factor restricted to the rows of row_mask (count after the last row): its used levels
// numbered 1, 2, ... in level order, declared with their values (or old numbers) and labels,
// the reference level in the new numbering (1 when it does not occur), then the values of the
// mask's rows. For the engine target the same-named structures of other sheets are marked
// changed and the column's change marks are cleared. 1 done, 0 for a bad column or no mask.
int Write_Subset_Factor(Column* column, Command_Target target, int32_t dropped_rows, const int32_t* row_mask);

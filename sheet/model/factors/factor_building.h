#pragma once

// Building a factor from a column's data: one level per distinct text, or per distinct (or
// rounded) number. Distinct items are collected in order of first appearance. Both return 1
// done and 0 refused or failed, with the column then left as it was. On a sheet that keeps
// undo, the column is first kept whole (undo -10), so that undo gives it back exactly.

#include "sheet/model/records/column_record.h"

#include <cstdint>

// A text column (types 3, 33, -3) with values becomes a factor with one level per distinct text
// (the first 60 bytes, blanks squeezed with ignore_blanks, letters' case ignored with
// ignore_case), labelled as met first; sort_levels sorts the labels and applies the first
// standard label order that matches. Without any text, empty_levels of 1 or more gives a factor
// of that many levels with every cell missing.
int Text_to_Factor(Column* column, int16_t ignore_case, int16_t ignore_blanks, int16_t sort_levels,
                   int32_t empty_levels);

// A variate becomes a factor: with distinct, one level per distinct value (values closer than
// the tolerance share the level; a negative tolerance takes the "Factor Level Creation
// Tolerance" option), sorted with sort_levels; without, each value rounded to the level number
// it names (1 to 65535).
int Variate_to_Factor(Column* column, int16_t distinct, int16_t sort_levels, double tolerance,
                      int32_t empty_levels);

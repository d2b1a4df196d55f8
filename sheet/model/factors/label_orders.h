#pragma once

// The standard label orders of a factor's levels: 0 a built-in list (empty here, so it matches
// nothing), 1 the day names, 2 the month abbreviations, 3 the month names, 4 the seasons, 5 the
// user's "Factor Label Order" list, 6 the labels' byte order, 7 the labels as numbers, 8 and 9
// the labels with their trailing or leading digit runs aligned, 10 the level values and 11 the
// frequency of the levels.

#include "sheet/model/records/column_record.h"

#include <cstdint>

// 1 when every label of the factor is an entry of the order's list (orders 0 to 5; 11 always).
int Matches_Label_Order(Column* column, int32_t order);

// Orders the levels by an order, from list entry `start`, ascending or not. With `out` the new
// order (out[k] = old level index at new position k) is only written there; without, the
// levels are reordered. 1 done, 0 refused.
int Reorder_By_Label_Order(Column* column, int32_t order, int32_t start, int16_t ascending, int32_t* out);

#pragma once

// The colours a cell is drawn in, decided from a fixed order of sources: the restricted-rows
// mark of the row-number column, colour scales, cell notes and table margins, conditional-format
// rules, factor-level colours, column and cell colours and, last, the cell set. Colours are
// 0xRRGGBB; 0 means the grid's default.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Conditional-format rule kinds (Column.condition_kinds).
enum Condition_Kind : int16_t
{
    CONDITION_NONE = 0,
    CONDITION_EQUAL = 1,
    CONDITION_LESS = 2,
    CONDITION_GREATER = 3,
    CONDITION_AT_MOST = 4,
    CONDITION_AT_LEAST = 5,
    // This rule's value is the lower bound, the next rule's value the upper bound and the next
    // rule's colour the colour; the next rule is not tried on its own.
    CONDITION_BETWEEN = 6,
    CONDITION_NOT_EQUAL = 8,
};

// The tolerance by which every bound of a rule is widened.
constexpr double CONDITION_TOLERANCE = 1.110223024625157e-14;

// The colour-scale palettes 1 to 5 (Column.scale_palette).
constexpr int SCALE_PALETTES = 5;

struct Cell_Colours
{
    int32_t text;
    int32_t background;
};

// The colour of the first rule of the column that the cell matches, or 0. The value compared is
// the text's leading number when a text is given, else the cell's number; for a factor showing
// labels on a view-only sheet the text is looked up among the labels. 0 for text columns, an
// empty text and a text that starts with '*'.
int32_t Conditional_Cell_Colour(Column* column, int32_t row, const char* text);

// The colour of the cell on the column's colour scale, blended toward white by the scale's
// intensity, or 0: for a missing value, a palette outside 1 .. 5, palette 5 between its ends,
// and a scale whose ends coincide.
int32_t Scale_Cell_Colour(Column* column, int32_t row);

// Blends a colour toward white: each component c becomes c x intensity + (1 - intensity) x 255,
// truncated; an intensity of 1 or more leaves it as it is, one below 0 counts as 0.
int32_t Blend_Toward_White(int32_t colour, double intensity);

// The palette's colours in order into `colours` (room for 7) and their number; 0 for a palette
// outside 1 .. 5.
int Scale_Palette_Colours(int palette, int32_t* colours);

// The text and background colour of the cell at a column position and row of a sheet; the cell's
// display text (may be null) is what the rules compare. Both 0 for a dead sheet or a column
// position the sheet does not have.
Cell_Colours Cell_Display_Colours(Sheet* sheet, int32_t position, int32_t row, const char* text);

#pragma once

// The level colours of a factor: one colour word per level and the end mark 0xffffff, a child
// block of the column; other columns may take their cell colours from a factor through
// colour_source.

#include "sheet/model/records/sheet_record.h"

constexpr int32_t LEVEL_COLOUR_END = 0xffffff;

// The colour a new level gets: the sheet's default row colour.
int32_t Default_Level_Colour(const Sheet* sheet);

// Inserts the default colour at index 0..nlevels (the caller then raises nlevels); the array
// grows to nlevels + 2 words. 0 without colours, for a bad index or when memory fails.
int Insert_Level_Colour(Column* column, int32_t index);

// Removes the colour at index below nlevels (the caller then lowers nlevels).
int Remove_Level_Colour(Column* column, int32_t index);

// New colour k is old colour order[k] (order holds nlevels old indices).
int Reorder_Level_Colours(Column* column, const int32_t* order);

// A copy of the source's colours, nlevels of them and the end mark, as a child block of the
// target (of the spreadsheet root without one); null without colours or memory.
int32_t* Copy_Level_Colours(const Column* source, Column* target);

// Removes the column's level colours and every colour link to it, as one undo group with
// with_undo; without colours only the sheet's has_level_colours is recomputed.
int Clear_Level_Colours(Column* column, int16_t with_undo);

// Clears colour_source of every column of the sheet coloured by the factor; 1 when a link was
// cleared. has_level_colours is recomputed.
int Clear_Colour_Links(Sheet* sheet, Column* factor, int16_t with_undo);

// Sets has_level_colours from whether a factor column of the sheet has level colours.
void Recount_Level_Colours(Sheet* sheet);

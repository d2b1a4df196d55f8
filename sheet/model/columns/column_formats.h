#pragma once

// A column's display format and justification, with the rules that tie them to its type.

#include "sheet/model/records/column_record.h"

// Sets the display format. A code outside 1..5 becomes general (text for text columns); fixed
// decimals become text on text columns and factors showing labels, and general on a numeric
// column holding a value too long to write with the decimals (with warn set, the warning
// "It is not possible to set a fixed decimal place format\nwhen the column contains values
// whose length is greater than 40 characters."). A date format without a date code takes the
// "Date Format" option.
void Set_Column_Format(Column* column, int32_t format, int warn);

// Sets or clears the grid's right-alignment bit 0x10 in word by the column's justification:
// 0 right for numbers and factors not showing labels, 1 left, 2 right, others unchanged.
void Apply_Justification(const Column* column, uint32_t* word);

// Sets the justification (0 default, 1 left, 2 right, 3 as the grid has it) with undo and
// marks the sheet unsaved; nothing when it is unchanged. 1 done or unchanged, 0 for a bad column.
int Set_Column_Justification(Column* column, int32_t justification);

// Applies the column's justification to its grid column again, gives it the font of its kind
// (the factor font for a factor) and sets its entry length anew (Set_Column_Text_Size).
void Refresh_Column_Justification(Column* column);

// Sets what the cells of a factor show: level numbers (LEVELS_ORDINALS), level values or labels.
// Labels show as text; leaving them, the column takes the format kept for its level values
// (general when none). The change is recorded (-5), the grid column follows and the sheet is
// marked unsaved. 1 done or unchanged; 0 for a column that is not a factor, a mode the factor
// cannot show (values or labels it does not have) and any other mode.
int Set_Column_Display_Mode(Column* column, int32_t mode);

// Shows the heading icon on the row-label column and, while the sheet shows column icons (the
// "Show Column Icons" option), on every column; no icon otherwise.
void Set_Column_Heading_Icon(Column* column);

// The icon of a column heading: 6001 for a column, 0 for none.
int32_t Column_Heading_Icon(const Column* column);

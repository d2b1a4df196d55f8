#pragma once

// What a table keeps in step when its body columns change: the column factor, whose levels are
// the body columns of a table of two or more ways, must be sent to the engine under a new name
// once its levels no longer match the factor the engine holds.

#include "sheet/model/records/sheet_record.h"

// After a body column was added, deleted or moved in a table of more than one way (not while
// undo or redo replays): the first time since the mark was last cleared, records the table
// attributes (-17), gives the column factor (row_factor_name, when set) a new free name and
// sets column_factor_renamed; body columns still numbered (table_kind 0) switch to text labels
// (table_kind 2), each copying its name into its column_label. Other sheets: nothing.
void Renew_Column_Factor(Sheet* sheet);

// Every body column of the table copies its name into its column_label.
void Copy_Names_To_Labels(Sheet* sheet);

#pragma once

// The factor part of a column and the operations that change it: replacing levels and labels
// wholesale, adding, deleting and reordering levels, giving level values or labels, removing
// unused levels and finding repeated ones. Every operation keeps the cells consistent with the
// level list, records undo and, on a page of a tabbed table, repeats itself once on the column
// in the same position of every other page. Each returns 1 done and 0 refused (a null column,
// one that is not a factor or has no sheet) unless said otherwise.

#include "sheet/model/factors/factor_data.h"
#include "sheet/model/records/sheet_record.h"

// Replaces the levels, labels and cell numbering of data->column as the record says.
int Setup_Factor_Data(Factor_Data* data);

// Appends a level named by `text` (a label, and with text_is_level the level value it reads
// as); the new number of levels, 0 when refused or the label exists already.
int32_t Add_Factor_Level(Column* column, const char* text, int16_t text_is_level);

// Removes level k; the cells of level k become missing and the levels above move down one.
int Delete_Factor_Level(Column* column, int32_t level);

// Removes the level whose label (or shown level value) is `text`, if no cell holds it.
int Delete_Level_By_Text(Column* column, const char* text);

// Old level order[k] (0-based) becomes level k + 1.
int Reorder_Factor_Levels(Column* column, const int32_t* order);

// Gives every level a level value (values[i], or i + 1 without an array); the column then shows
// level values.
int Set_Factor_Levels(Column* column, const double* values);

// Labels every level with its shown value; the column then shows labels.
int Make_Default_Labels(Column* column);

// Removes the levels that no cell holds. check_once: skip a column already answered; group_pending
// (set): open an undo group and clear the flag, the caller closes it; check_only: only mark the
// column checked. 1 when levels were removed. The pointers may be null.
int Remove_Unused_Levels(Column* column, int16_t* check_once, int16_t* group_pending, int16_t* check_only);

// Removes the unused levels of every factor column of a vector sheet; the changed columns'
// names go into names (81 bytes, may be null). 1 when a column changed.
int Check_Unused_Levels(Sheet* sheet, int16_t only_if_option, int16_t return_focus, char* names);

// 1 when two level values (labels) are equal; with report the repeats are shown as a warning.
int Check_Repeated_Levels(Column* column, int16_t report);
int Check_Repeated_Labels(Column* column, int16_t report, int16_t ignore_case);

// 1 when "Suggest Factor Fill" is on and a factor column has more than a quarter of its cells
// missing.
int Has_Sparse_Factor(Sheet* sheet);

// The missing cells of a column of any type.
int32_t Count_Missing_Values(Column* column);

// The level-value node of level x (1-based); a shared empty node without level values or for x
// outside 1..nlevels.
Cell_Node* Get_Level_Node(Column* column, double x);

// An empty level-value (label) list of nlevels nodes in place of the old one.
int Allocate_Factor_Levels(Column* column);
int Allocate_Factor_Labels(Column* column);

#pragma once

// Lookups of columns, rows and values. The chains are only walked: a walk starts at the
// sheet's (or column's) cursor, at the head or at the tail, whichever is nearest, and the
// element found becomes the new cursor, so that row after row, or one row across the columns,
// costs one step each.

#include "sheet/model/records/sheet_record.h"

// The column at a position (0 = row-label column), or null; also when the found column's
// position field disagrees.
Column* Get_Column_Pointer(Sheet* sheet, int32_t position);

// The Row_Record of a 0-based row, or null.
Row_Record* Get_Row_Record(Sheet* sheet, int32_t row);

// The Cell_Node of a row, or null. A null column shows an internal error.
Cell_Node* Get_Row_Pointer(Column* column, int32_t row);

// The row's place among the rows the grid list holds: -1 before the first (also for a bad
// sheet, a negative row, no grid list or an empty list), -2 after the last, -3 not found.
int32_t Get_Row_Info(const Sheet* sheet, int32_t row);

// The row index the grid list holds at a place, or -1.
int32_t Get_Row_Handle(const Sheet* sheet, int32_t place);

// Move the row past restricted rows, forward or backward; 1 when it stops on an unrestricted
// row, 0 when the rows run out.
int Next_Unrestricted_Row(Sheet* sheet, int32_t* row);
int Previous_Unrestricted_Row(Sheet* sheet, int32_t* row);

// 1 when the cell is empty or missing; 0 for a column without sheet.
int Is_Empty_Cell(Column* column, int32_t row);

// 1 when a column after the row-label column is missing or empty in the row (also for a bad
// sheet or a row out of range); 0 when the row is complete.
int Row_Has_Missing(Sheet* sheet, int32_t row);

// The value of level (int) x of a factor: x itself without level values, the sheet's missing
// value outside 1..nlevels, -1e307 for a column that is no factor.
double Get_Level_Value(Column* column, double x);

// Number of columns after the row-label column of a type (99 = any), selected ones only when
// asked; 0 for a bad sheet.
int32_t Count_Columns_Of_Type(const Sheet* sheet, int32_t type, int selected_only);

// The n-th column of a type, counting from the row-label column (0 and 1 give the first).
Column* Find_Column_Of_Type(Sheet* sheet, int32_t type, int32_t n);

// The column with a grid property id, or null (also for an id below 1).
Column* Find_Column_By_Property(Sheet* sheet, int32_t property_id);

// The text that stands for a missing value in one import (not copied), or null.
void Set_Missing_Text(const char* text);

// 1 when an imported cell text stands for a missing value: null, empty or blank, "*", or the
// missing-value text, blanks around either ignored.
int Is_Missing_Text(const char* text);

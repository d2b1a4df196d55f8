#pragma once

// Calculation marks of a vector sheet: which columns carry a calculation (an engine-language
// text that computes the column from other columns) and which columns some calculation names,
// kept in step while columns are inserted, moved and deleted.
//
// The three mark arrays are child blocks of the sheet, made when tracking is first turned on
// by Set_Calculation_Mark, with one element per column after the row-label column (element k
// for the column at position k + 1).

#include "sheet/model/records/sheet_record.h"

// 1 when the calculation text names the column: the name's comparison form (or, failing that,
// the name itself) stands at the start of the text or after one of ( ) [ ] * + - / , ; . ! # &
// = : ' " < > @ ~ $ ^ or a blank, and is followed by the end of the text or one of those
// characters other than '('. 0 for a null or empty text or name.
int Mentions_Name(const char* text, const char* name);

// Turns tracking on for a vector sheet (position 1 or more) and marks the column at the
// position when it has a calculation, with every column that calculation names.
void Set_Calculation_Mark(Sheet* sheet, int32_t position);

// Clears the column's has-calculation mark; when no column keeps one, all marks go.
void Clear_Calculation_Mark(Sheet* sheet, int32_t position);

// Frees the mark arrays; the count, tracking and the cross mark become 0.
void Clear_Calculation_Marks(Sheet* sheet);

// After a column was inserted at the position (1..column_count): opens its slot and marks it,
// and the columns its calculation names, and itself when another calculation names it.
void Insert_Calculation_Mark(Sheet* sheet, int32_t position);

// After a column moved from one position to another: its marks move along.
void Move_Calculation_Mark(Sheet* sheet, int32_t from, int32_t to);

// After the column at the position (1..column_count + 1) was deleted: its slot goes.
void Delete_Calculation_Mark(Sheet* sheet, int32_t position);

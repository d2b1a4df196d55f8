#pragma once

// Deleting columns with the rules of tables and label columns, and finding and deleting the
// columns that hold nothing.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Deletes the column: its cell notes and calculation marks go, later ones move left, and with
// record_undo the sheet pointers forget it. With the sheet's undo on and record_undo set the
// undo entry (-1) keeps the column; with undo on and record_undo clear it stays a child block
// of the sheet; with undo off it is freed. Refused (0) for a protected sheet or column, an active
// DDE link, the row-label column and, unless undo is being replayed, a table's classifying
// factor (with table_rules) and the last body column of a table with margins. The table messages
// are warnings. A symmetric matrix's column with record_undo takes its row along, deleted first
// (the row's marks and cells recorded before the column), so that undo gives back both.
int Delete_Column(Column* column, int16_t record_undo, int16_t interactive, int16_t table_rules);

// Marks (empty_mark) every data column that holds only empty texts or missing values, clearing
// the mark of the others; the number of marked columns.
int32_t Mark_Empty_Columns(Sheet* sheet, int16_t with_rows);

// Deletes the empty columns that are not protected in one undo group. Nothing for a protected
// sheet or a table of more than one classifying factor that is not laid out in columns.
void Delete_Empty_Cols(Sheet* sheet);

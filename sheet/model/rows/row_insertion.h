#pragma once

// Inserting rows into a sheet: the Row_Records, a cell in every column, and the follow-ups
// (row numbers, cell notes, cell colours, saved restrictions, the levels of a table's row
// factor, the columns of a symmetric matrix) with undo.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

// Links `count` new Row_Records before row `position` (a negative position is 0; at or past
// row_count they are appended): unrestricted, unselected, marked empty, of the sheet's row
// colour and its font height + 6, carved in blocks below 32,000,000 bytes. Every record is
// renumbered, the row cursor reset, an active restriction marked changed and the displayed rows
// recomputed. Columns are not touched. 1 done; 0 for a bad sheet, a count below 1 or failed
// memory (the sheet is then unchanged).
int Insert_Row_Records(Sheet* sheet, int32_t position, int32_t count);

// Inserts `count` empty rows before row `position` (clamped to 0..row_count) into every column
// and the row list, renumbers the rows, widens the row-number column when its digits grow, and
// moves cell notes, cell colours and saved restrictions down (saved restrictions that cannot
// follow are all cleared). With table_levels on a table, the row factor gets a new level for
// each new row (new level values, "New<n>" labels or a larger count) and its cells are set to
// their row numbers. A symmetric matrix (with record_undo) also gets a column per new row, at
// most up to the "Maximum Columns" option. With record_undo and the sheet's undo on, one
// row-inserted entry per new row; with redraw too the grid is brought in line.
// 1 done; 0 for a bad sheet, a count below 1, a scalar sheet, an active DDE link, a protected
// sheet (with its message), more than 33,554,432 rows at once ("Too many rows to insert.\nAt
// most 33 million rows can be added at one time.") or failed memory (columns already given
// their rows keep them).
int Insert_Rows(Sheet* sheet, int32_t position, int32_t count, int16_t record_undo, int16_t redraw,
                int16_t table_levels);

// The generator behind the level values of rows inserted into a table: a new value that meets
// an existing one is raised by a fraction in (0, 1]. It is seeded from the clock at start;
// tests seed it to repeat a run.
void Seed_Row_Level_Generator(uint64_t seed);
double Next_Row_Level_Fraction();

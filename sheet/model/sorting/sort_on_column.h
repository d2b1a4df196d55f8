#pragma once

// Sorting the rows of a sheet by up to nine key columns. Keys are applied from the last to the
// first, each pass a stable sort of one record per row, so the rows end ordered by the first
// key, then the second, and so on, and rows equal on every key keep their order. The rows'
// values are then moved once per column; the row flags and colours, cell notes, cell colours
// and saved restrictions follow their rows.

#include "sheet/model/records/sheet_record.h"

#include <cstdint>

constexpr int SORT_KEY_LIMIT = 9;

// Sort_Request.factor_mode: how factor keys compare.
enum Sort_Factor_Mode : int32_t
{
    SORT_FACTOR_LEVEL_NUMBERS = 0,
    SORT_FACTOR_LEVEL_VALUES = 1, // when the factor has level values
    SORT_FACTOR_LABELS = 2,       // when the factor has labels
};

struct Sort_Request
{
    Sheet* sheet;
    int16_t ascending;   // 1 ascending, 0 descending (all keys)
    int16_t ignore_case; // texts compared without regard to case
    int16_t trim;        // texts without leading blanks, control characters as blanks
    // In whole-row selection mode only the rows whose selected flag equals selected_value are
    // ordered; the others go before (unselected_first 1) or after them.
    int16_t selected_only;
    int16_t selected_value;
    int16_t unselected_first;
    int32_t key_count;                   // 0 to 9; more are not looked at
    int32_t key_columns[SORT_KEY_LIMIT]; // column positions, most significant first
    int32_t factor_mode;                 // Sort_Factor_Mode
};

// Sorts the request's sheet. Unless no_undo is set (or with "Enable Redo" on) a sheet that keeps
// undo gets an entry -9 whose kept column holds, for each new row, the row it came from; tables
// of fewer than three ways bracket it in a group (20). A table with margins of fewer than three
// ways keeps its last row last. Pages of a book whose pages share their rows, with as many rows,
// are reordered alike. A sort that moves no row changes nothing. 1 sorted or nothing to do; 0
// refused or failed, with the sheet as it was.
int Sort_on_Column(const Sort_Request* request, int16_t no_undo);

// Puts the rows back in the order an entry -9 kept (`order` is the entry's column: the old row
// of each row), recording the counter-entry as a sort does (it goes to the redo ring while the
// window's undo command runs). 1 done; 0, changing nothing, when the column is not a row order
// of the sheet.
int Undo_Sort(Sheet* sheet, const Column* order);

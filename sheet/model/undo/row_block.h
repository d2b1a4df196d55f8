#pragma once

// The data of a block of rows that an undo entry -30 keeps, however many rows: their marks, the
// cells of every column in column order and their cell colours, in one byte block. Made before
// the rows go, put back by inserting the rows again and filling them.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/undo/undo_entry.h"

#include <cstdint>
#include <vector>

// The bytes of rows first .. first + count - 1 (all within the sheet).
std::vector<unsigned char> Save_Row_Block(Sheet* sheet, int32_t first, int32_t count);

// Inserts the rows of the block again where they were, with their marks, cells and cell
// colours; no undo of its own. 1 done; 0 when the rows cannot be inserted or the block does not
// fit the sheet's columns (the rows inserted then stay, empty).
int Restore_Row_Block(Sheet* sheet, const Undo_Row_Block& rows, const unsigned char* block);

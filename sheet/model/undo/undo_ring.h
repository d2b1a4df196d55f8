#pragma once

// The undo and redo rings of a sheet. Every changing operation records the old state through
// Record_Undo first; operations that change many things bracket their entries in a group
// (action 1 with no subject opens it, action 2 with a group code closes it).
//
// A ring of n slots holds at most n - 1 live entries: those after the oldest index up to and
// including the newest one. The rings start at min(limit, 5000) slots and grow on demand, never
// past the limit; when memory runs out undo (or redo) is turned off for the sheet.

#include "sheet/model/records/sheet_record.h"
#include "sheet/model/undo/undo_entry.h"

// The spreadsheet-wide undo state. The undo and redo commands of the window set the flags:
// while undoing, entries go to the redo ring; while redoing, new entries leave it alone.
struct Undo_Globals
{
    int16_t undoing;
    int16_t redoing;
    int32_t group_depth;
    Undo_Cell_Colour cell_colour; // what an action -25 entry records
    // What an action -30 or -31 entry records: the rows, and a deleted block's data to copy.
    Undo_Row_Block rows;
    const unsigned char* row_data;
};
Undo_Globals& Get_Undo_Globals();

// Gives a new sheet its rings: the limit (0 to UNDO_LIMIT_MAX) as undo_size, rings of
// min(limit, 5000) + 1 entries, a redo ring too with `redo`. A redo ring that cannot be had
// turns redo off for the sheet. 0 when the undo ring cannot be had (undo then stays off).
int Allocate_Undo_Rings(Sheet* sheet, int32_t limit, int redo);

// Records one entry of `action` about `subject` (a Column, a small code or a packed value).
// Bad arguments show an internal error and record nothing.
void Record_Undo(Sheet* sheet, int32_t action, const void* subject);

// 1 when undo information of `bytes` fits the sheet's undo limit, which counts entries: a block
// of data counts as the entries its bytes would fill. 0 when it does not (or undo is off).
int Undo_Has_Room(const Sheet* sheet, uint64_t bytes);

// Before an operation records undo data of `bytes` (a block of rows, a column kept whole, the
// old order of a sort): 1 when the sheet keeps no undo or the data fit its undo limit
// (Undo_Has_Room). Otherwise the question "There is not enough room to undo <what>.\nThe undo
// limit can be increased in the Spreadsheet options.\nDo you want to <action> without undo?"
// (Yes, No), whose middle line is left out when no allowed limit would hold the data: No gives
// 0, and the operation changes nothing; Yes clears the undo history, whose entries the
// operation would leave behind, and gives 2: the operation goes on without undo.
int Ask_Undo_Room(Sheet* sheet, uint64_t bytes, const char* what, const char* action);

// Releases the live entries of the undo ring (unless redo_only) and of the redo ring and resets
// their indices.
void Clear_Undo(Sheet* sheet, int redo_only);

// Releases up to `count` of the newest live entries of the undo ring, newest first, so that a
// step an operation took on its own behalf (a column put back in its place) leaves no entry.
void Discard_Recent_Undo(Sheet* sheet, int32_t count);

// Releases the entries recorded after `saved` (a value of undo_newest taken before), so that an
// attempt refused half way, or one that changed nothing, leaves the ring as it found it.
void Roll_Back_Undo(Sheet* sheet, int32_t saved);

// Releases what one entry owns (blocks, kept columns) and empties it.
void Free_Undo_Entry(Sheet* sheet, int32_t index, int redo);

// The entries of `sheet` that name a column of `closing` lose that column (subject -1), so
// that nothing points into the closed sheet.
void Forget_Undo_Columns(Sheet* sheet, const Sheet* closing);

// The subject value of an entry whose column went with its sheet.
constexpr uintptr_t UNDO_FORGOTTEN_COLUMN = static_cast<uintptr_t>(-1);

#pragma once

// Saved restrictions: named copies of a restriction that a sheet keeps beside its current one,
// one flag byte per row, and how they follow inserted, deleted, copied and reordered rows.
// Every operation checks all of them first and changes none when it refuses.

#include "sheet/model/records/sheet_record.h"

constexpr int SAVED_RESTRICTION_NAME_SIZE = 65;

struct Saved_Restriction
{
    char name[SAVED_RESTRICTION_NAME_SIZE]; // empty: the writers give it a default name
    int32_t row_count;
    unsigned char* flags; // row_count + 2 bytes, a zero byte at row_count; a child of the array
};

// Appends a saved restriction of `rows` flags (nonzero: restricted; null: none restricted).
// 1 done; 0 for a bad sheet, a negative row count or failed memory.
int Add_Saved_Restriction(Sheet* sheet, const char* name, int32_t rows, const unsigned char* flags);

// Every saved restriction gets `count` unrestricted rows at `position`, which may be anything
// from 0 to its row count (so appended rows are taken too). 0 for a bad sheet, a count below 1,
// a position outside every restriction's rows, or failed memory.
int Insert_Saved_Restriction_Rows(Sheet* sheet, int32_t position, int32_t count);

// Every saved restriction loses a row. 0 for a bad sheet, a row outside a restriction's rows or
// a restriction without flags.
int Delete_Saved_Restriction_Row(Sheet* sheet, int32_t row);

// The flag of row `from` is copied to row `to` in every saved restriction. 0 for rows outside a
// restriction's rows.
int Copy_Saved_Restriction_Row(Sheet* sheet, int32_t from, int32_t to);

// Frees them all and marks the sheet modified. 0 only for a null sheet.
int Clear_Saved_Restrictions(Sheet* sheet);

// After a sort: new row j of every saved restriction takes the flag of old row new_order[j], for
// the sheet's row_count rows. 0 for a bad sheet, an index outside the rows or a restriction of
// another length.
int Reorder_Saved_Restrictions(Sheet* sheet, const int32_t* new_order);

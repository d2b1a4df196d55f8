#pragma once

// The column buffer: columns held outside every sheet, so that a held column outlives the
// deletion of its column or the closing of its sheet. A held column is detached when that
// happens: its block moves under the buffer and it belongs to no sheet any more.

#include "sheet/model/records/sheet_record.h"

// Holds the column (once), with the missing value of its sheet at that time. 1 held; 0 for a
// dead column or failed memory.
int Buffer_Column(Column* column);

// The held columns in the order they were taken: the column at index (null past the last) and
// the missing value of the sheet it was taken from.
Column* Buffered_Column(int32_t index, double* source_missing);

// Lets the column go: the buffer no longer holds it (a detached column is freed). 1 when it held it.
int Release_Buffered_Column(Column* column);

// 1 when an entry of the buffer holds the column.
int Is_Column_Buffered(const Column* column);

// 1 when the buffer has an entry.
int Column_Buffer_Has_Columns();

// Sheet closing: every held column of the sheet is detached.
void Detach_Buffered_Columns(Sheet* sheet);

// Column deletion: the column is detached when the buffer holds it.
void Detach_Buffered_Column(Column* column);

// Frees the buffer with every detached column (the end of the spreadsheet).
void Clear_Column_Buffer();

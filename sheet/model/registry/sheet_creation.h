#pragma once

// Making sheets and columns. While sheets are built without windows (Set_Windowless_Build) a
// sheet gets no window, grid or undo ring; otherwise the window layer makes its window through
// the shell.

#include "sheet/model/records/sheet_record.h"

// A new page of the Book that receives new sheets (a new Book when there is none, it is full,
// or sheets are built without windows and it is not loading), with its view options, its undo
// rings, the row-label column "Row" and the defaults of a new sheet. It becomes the current
// sheet. Null after the message when the window cannot be made, or when memory fails.
Sheet* Create_Spreadsheet_Window();

// Appends a column of a type to the sheet and returns it, or null: for a bad sheet (with a
// message), at the column limit, when the Book's grid property ids are exhausted (with a
// message), for a type a diagonal-matrix sheet cannot hold, or when memory fails. The name (at
// most 60 characters) is made legal except for matrix, symmetric-matrix, table-body and margin
// columns.
Column* Create_Column(Sheet* sheet, int32_t column_type, const char* name, int32_t text_limit);

// Create_Column with value storage for `rows` values: empty texts, or missing values (a factor
// starts with 2 levels). A unit column joins the label columns at the left. Null on failure,
// for a null name and for types other than 1 to 8, 22, 33, -3 and -4.
Column* Create_Column_With_Values(Sheet* sheet, int32_t column_type, const char* name, int32_t rows);

#pragma once

// Making sheets and columns. While sheets are built without windows (Set_Windowless_Build) a
// sheet gets no window, grid or undo ring; otherwise the window layer makes its window through
// the shell.

#include "sheet/model/records/sheet_record.h"

// Heading icons of new grid columns: the row labels of a view-only sheet, a text column, a
// factor while icons are shown.
inline constexpr int32_t ICON_READ_ONLY = 6003;
inline constexpr int32_t ICON_TEXT = 6012;
inline constexpr int32_t ICON_FACTOR = 6017;

struct Column;
// The heading icon the column shows for its kind (0 for none), as it is given at creation.
int32_t Heading_Icon(const Column* column);

// A new page of the Book that receives new sheets (a new Book when there is none, it is full,
// or sheets are built without windows and it is not loading), with its view options, its undo
// rings, the row-label column "Row" and the defaults of a new sheet. It becomes the current
// sheet. Null after the message when the window cannot be made, or when memory fails.
Sheet* Create_Spreadsheet_Window();

// Appends a column of a type to the sheet and returns it, or null: for a bad sheet (with a
// message), at the column limit, when the Book's grid property ids are exhausted (with a
// message), for a type a diagonal-matrix sheet cannot hold, when its grid column cannot be made
// or when memory fails. The name (at most 60 characters) is made legal except for matrix,
// symmetric-matrix, table-body and margin columns. With "Allow Text Suffixes" off, a vector or
// scalar sheet's name x['text'] becomes x[n] with the text as description: n is 3 for 'Trace',
// else one more than the columns named x[..., raised until the name is free (in the Book when
// names are unique across it). A table's factor named vclass['classification'][... or
// *['classification'][... takes a default name and the classification mark. In a sheet with a
// grid the column takes the Book's next property id and a grid column 80 characters wide; text
// and factor columns show their icon while column icons are shown, the row-label column of a
// view-only sheet its read-only icon.
Column* Create_Column(Sheet* sheet, int32_t column_type, const char* name, int32_t text_limit);

// Create_Column with value storage for `rows` values: empty texts, or missing values (a factor
// starts with 2 levels). A unit column joins the label columns at the left. Null on failure,
// for a null name and for types other than 1 to 8, 22, 33, -3 and -4.
// Text columns take 90 characters a cell, no decimals and the name's length + 2 as width;
// others 65 characters, automatic decimals and width 6. The grid column is width x 8 pixels.
Column* Create_Column_With_Values(Sheet* sheet, int32_t column_type, const char* name, int32_t rows);

// 1 for the unit columns (-3 text and -4 numeric row labels).
bool Is_Unit_Column(const Column* column);

// Sets the column's text limit by its type and display format: 60 for a factor, 90 for a text
// column shown as text and for dates in the formats 15, 16, 28, 35 and 40 (date and time), 65
// for any other; the grid column then takes it.
void Set_Column_Text_Size(Column* column);

#pragma once

// Table sheets as engine statements: one-way tables in columns, two-way and multi-way tables,
// and multi-way tables in columns, with their classifying factors and the column factor whose
// levels are a table's body columns.
//
// The column factor's settings are the sheet's table attributes: its name row_factor_name, the
// display format of its headings row_factor_kind (3 fixed decimals, 5 dates), their date code
// row_factor_number (negated for the engine's date base) and decimals row_factor_decimals;
// table_kind says whether its levels carry values (1), labels (2) or both (3).

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/model/records/sheet_record.h"

struct Book;

// Dispatches by the table's shape and ends with the final call; for the engine target a sheet
// that is not modified writes nothing. 1 done, 0 when a writer failed.
int Write_Table_Sheet(Sheet* sheet, Command_Target target, int16_t selection_only);

// One column of a sheet of one-way tables in columns; with first set the classifying factor is
// declared first (the first column, or a factor "%tfc_n" of one level per row).
int Write_Table_Column(Sheet* sheet, Column* column, int16_t first, Command_Target target,
                       int16_t selection_only);

// A two-way table: the row factor (the first column, or a factor "%tf1_n" of one level per row
// when the first column is a body column), the column factor and the TABLE.
int Write_Two_Way_Table(Sheet* sheet, Command_Target target, int16_t selection_only);

// A table of three or more ways; it must start with a factor column, otherwise the error
// "Internal Spreadsheet Error: This Multi-way Table is missing its classifying margins." and 0.
int Write_Table(Sheet* sheet, Command_Target target, int16_t selection_only);

// Multi-way tables in columns: every body column is a TABLE over the factors before it; a sheet
// that does not start with a factor gives "Internal Spreadsheet Error: This table is missing its
// classifying margins." and 0.
int Write_Table_Columns(Sheet* sheet, Command_Target target, int16_t selection_only);

// The pages of a tabbed-table Book as one TABLE over the tab factor, the first page's
// classifying factors and its column factor, named by the Book's table name: the values follow
// page by page, row by row; a margin page the Book lacks is sent as missing values. The first
// page must start with a factor ("Internal Spreadsheet Error: This Multi-way Table is missing its
// classifying margins." and 0). Ends with the final call. 1 done.
int Write_Tabbed_Table(Book* book, Command_Target target);

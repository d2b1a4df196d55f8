#pragma once

// New empty sheets: Blank_Sheet makes a sheet of any sheet type from a New_Sheet_Request, with
// its columns, its rows (Create_Row_Index of sheet/model/rows/row_index.h), an optional
// row-label column and, for tables, named levels and columns.

#include "sheet/model/records/sheet_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct New_Sheet_Request
{
    int32_t sheet_type = SHEET_VECTOR;     // Sheet_Type_Code; 0 means none (a vector)
    int32_t rows = 0;                      // at least 1
    int32_t columns = 0;                   // at least 1
    const int32_t* column_types = nullptr; // one per column, the sign ignored; null: the caller's type
    int16_t row_labels = 0;                // add a row-label column (matrices, diagonal matrices, tables)
    int16_t text_row_labels = 0;           // the row labels are texts, else numbers
    int16_t from_dde = 0;                  // the sheet is made for DDE data
    char structure_name[NAME_LENGTH + 1] = {};
    // Row and column names of a table: blocks of the spreadsheet's memory (Sheet_Alloc), items
    // separated by blanks or commas, each optionally in single or double quotation marks.
    // Blank_Sheet frees both and clears the pointers, whatever happens.
    char* row_names = nullptr;
    char* column_names = nullptr;
};

// Makes the sheet the request describes in the Book that receives new sheets and makes it
// current: `columns` columns (at most the column limit; one for a diagonal matrix) of
// `column_type` or of the request's types (88 and 89 become text) for a vector; any other sheet
// type but a diagonal matrix is made as a vector of variates and converted by Change_Sheet_Type
// (one way for one column, two for more; a symmetric matrix must be square, scalars of more
// than one row ask first), running default names for vectors, scalars, one-column tables
// and diagonal matrices and numbered ones otherwise, `rows` rows numbered from 1, the file name
// "New Data" in the working folder, marked saved. With row_labels, a unit column (matrices) or a
// row factor of one level per row (tables; its levels from `row_names`: the numbers when every
// item is one, else labels, "%li" for a missing item); a table's `column_names` name its body
// columns and set the table kind (1 all numbers, 2 otherwise). 1 when the sheet was made; 0 for
// rows or columns below 1, when the sheet cannot be made (the previous current Book and Sheet are
// current again), when the conversion failed or was declined (the vector stays open), and
// "Internal Spreadsheet Error: NULL size pointer in Blank_Sheet." for a null request. Memory running out
// later gives 0 and leaves the sheet open with what it has.
int16_t Blank_Sheet(New_Sheet_Request* request, int32_t column_type);

// The items of a table's name list: blanks and commas separate them; single or double quotation
// marks enclose an item that holds blanks or commas. At most `wanted` items.
std::vector<std::string> Split_Name_Items(const char* text, int wanted);

/*
 * Sorts sheet and column type codes into the engine's structure kinds and answers yes/no questions
 * about them as 1 or 0. The code predicates are pure switches or comparisons; those taking a sheet
 * first test it with Is_Live_Sheet and answer 0 for one that fails. The table of limits is the
 * only state kept here, shared by reference with its callers.
 */
#include "sheet/model/records/sheet_types.h"

#include "sheet/model/records/sheet_record.h"

Spreadsheet_Limits& Get_Spreadsheet_Limits()
{
    // Built on the first call, so it holds its member defaults until somebody writes through the
    // returned reference.
    static Spreadsheet_Limits limits;
    return limits;
}

int Base_Column_Type(int32_t column_type)
{
    switch (column_type)
    {
    case COLUMN_TEXT:
    case COLUMN_LONG_TEXT:
    case COLUMN_UNIT_TEXT:
        return KIND_TEXT;
    case COLUMN_VARIATE:
    case COLUMN_UNIT_NUMBER:
        return KIND_VARIATE;
    case COLUMN_SCALAR:
    case COLUMN_FACTOR:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
        // These codes have the same numbers as their kinds, for example COLUMN_SYMMETRIC and
        // KIND_SYMMETRIC_MATRIX are both 7, so renumbering either enum breaks this return.
        return column_type;
    default:
        return -1;
    }
}

int Sheet_Structure_Kind(int32_t sheet_type)
{
    switch (sheet_type)
    {
    case SHEET_VECTOR:
        return KIND_VARIATE;
    // Sheet codes are numbered differently from kinds, so each needs its own case: a symmetric
    // sheet is 3 but its kind is 7, a diagonal one is 4 but its kind is 6.
    case SHEET_MATRIX:
        return KIND_MATRIX;
    case SHEET_SYMMETRIC_MATRIX:
        return KIND_SYMMETRIC_MATRIX;
    case SHEET_DIAGONAL_MATRIX:
        return KIND_DIAGONAL_MATRIX;
    case SHEET_TABLE:
        return KIND_TABLE;
    case SHEET_SCALARS:
        return KIND_SCALAR;
    default:
        return -1;
    }
}

int Is_Other_Kind(int32_t column_type, int32_t kind)
{
    const int base = Base_Column_Type(column_type);
    // The -1 test keeps a column without a base type from matching a kind of -1, which
    // Sheet_Structure_Kind returns for unknown codes.
    return base == -1 || base != kind ? 1 : 0;
}

int Is_Matrix_Kind(int32_t kind)
{
    return kind == KIND_MATRIX || kind == KIND_DIAGONAL_MATRIX || kind == KIND_SYMMETRIC_MATRIX ? 1 : 0;
}

int Is_Text_Column_Type(int32_t column_type)
{
    return column_type == COLUMN_TEXT || column_type == COLUMN_LONG_TEXT || column_type == COLUMN_UNIT_TEXT
               ? 1
               : 0;
}

int Is_Numeric_Column_Type(int32_t column_type)
{
    switch (column_type)
    {
    // Row labels and margins count as numeric here although Base_Column_Type gives them -1, so the
    // two functions can't replace each other.
    case COLUMN_ROW_LABEL:
    case COLUMN_SCALAR:
    case COLUMN_FACTOR:
    case COLUMN_VARIATE:
    case COLUMN_UNIT_NUMBER:
    case COLUMN_MATRIX:
    case COLUMN_DIAGONAL:
    case COLUMN_SYMMETRIC:
    case COLUMN_TABLE_BODY:
    case COLUMN_MARGIN:
        return 1;
    default:
        return 0;
    }
}

int Has_Column_Structures(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    switch (sheet->sheet_type)
    {
    case SHEET_VECTOR:
    case SHEET_SCALARS:
        return 1;
    case SHEET_TABLE:
        return sheet->table_ways == 1 || sheet->tables_in_columns ? 1 : 0;
    default:
        return 0;
    }
}

int Is_Matrix_Sheet(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    return sheet->sheet_type == SHEET_MATRIX || sheet->sheet_type == SHEET_SYMMETRIC_MATRIX ||
                   sheet->sheet_type == SHEET_DIAGONAL_MATRIX
               ? 1
               : 0;
}

int Has_No_Text_Columns(const Sheet* sheet, int skip_first)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (!sheet->first_column)
        return 1;
    bool skipped = false;
    // The walk starts at the second column, so the type of the first is never looked at.
    for (const Column* column = sheet->first_column->next; column; column = column->next)
    {
        if (!Is_Text_Column_Type(column->column_type))
            continue;
        // skip_first forgives the first text column met, wherever it stands: following types 4, 3,
        // 4 give 1, but 3, 4, 33 give 0 at the 33.
        if (skip_first && !skipped)
        {
            skipped = true;
            continue;
        }
        return 0;
    }
    return 1;
}

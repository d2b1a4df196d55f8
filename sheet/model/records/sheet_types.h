#pragma once

// The codes every spreadsheet routine shares: record markers, sheet and column type codes,
// storage kinds, the default missing value, the table of limits and the pure type predicates.

#include <cstdint>

// Objects of the window toolkit, opaque to the model: the window layer makes and reads them.
using Toolkit_Window = void*;
using Native_Window = void*;
using Grid_Object = void*;
using Toolkit_Font = void*;

// A window rectangle in the toolkit's record form.
struct Window_Rect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// The first word of a live record. Closing sets it to 0; a record with any other value is gone.
constexpr uint32_t BOOK_MARKER = 0xbeefffffu;
constexpr uint32_t SHEET_MARKER = 0xbeefaaaau;
constexpr uint32_t COLUMN_MARKER = 0xc001c001u;

// Sheet.sheet_type
enum Sheet_Type_Code : int32_t
{
    SHEET_VECTOR = 1,
    SHEET_MATRIX = 2,
    SHEET_SYMMETRIC_MATRIX = 3,
    SHEET_DIAGONAL_MATRIX = 4,
    SHEET_TABLE = 5,
    SHEET_SCALARS = 6,
};

// Column.column_type
enum Column_Type_Code : int32_t
{
    COLUMN_ROW_LABEL = 0,
    COLUMN_SCALAR = 1,
    COLUMN_FACTOR = 2,
    COLUMN_TEXT = 3,
    COLUMN_LONG_TEXT = 33,
    COLUMN_UNIT_TEXT = -3,
    COLUMN_VARIATE = 4,
    COLUMN_UNIT_NUMBER = -4,
    COLUMN_MATRIX = 5,
    COLUMN_DIAGONAL = 6,
    COLUMN_SYMMETRIC = 7,
    COLUMN_TABLE_BODY = 8,
    COLUMN_RESTRICTION = 21,
    COLUMN_MARGIN = 22,
};

// Storage kinds of Allocate_Column_Values that are not column types.
enum Storage_Kind : int32_t
{
    STORAGE_LEVEL_VALUES = 90,
    STORAGE_LABELS = 91,
    STORAGE_ROW_RECORDS = 92,
};

// Structure kinds of the engine.
enum Structure_Kind : int32_t
{
    KIND_SCALAR = 1,
    KIND_FACTOR = 2,
    KIND_TEXT = 3,
    KIND_VARIATE = 4,
    KIND_MATRIX = 5,
    KIND_DIAGONAL_MATRIX = 6,
    KIND_SYMMETRIC_MATRIX = 7,
    KIND_TABLE = 8,
};

// Missing_Value: a new sheet's missing value. A numeric cell at or below its sheet's missing
// value is missing; a factor cell below level 1 is missing; a text cell is empty when its text is.
using Missing_Value = double;
constexpr Missing_Value DEFAULT_MISSING_VALUE = -1e307;

constexpr int TEXT_CELL_LENGTH = 90; // characters of a cell of types 3 and -3
constexpr int LABEL_LENGTH = 60;     // characters of a factor label
constexpr int NAME_LENGTH = 60;      // characters of a structure name
constexpr int NAME_BASE_LENGTH = 32; // significant characters of a name's base
constexpr int DESCRIPTION_SIZE = 80; // bytes of a column description
constexpr int PATH_SIZE = 4097;      // bytes of a path field (PATH_MAX and its end)

// The process-wide limits; the spreadsheet options fill them at start-up and every check
// reads them from here.
struct Spreadsheet_Limits
{
    int32_t max_columns = 1600;
    int32_t max_pages = 100;
    int32_t max_text_length = 10000;
    int32_t max_column_width = 91;
};
Spreadsheet_Limits& Get_Spreadsheet_Limits();

// 1..8 for the codes with a base type (3 for 3, 33 and -3; 4 for 4 and -4); -1 otherwise.
int Base_Column_Type(int32_t column_type);

// The structure kind of a sheet type; -1 for other codes.
int Sheet_Structure_Kind(int32_t sheet_type);

// 0 when the column type's base type equals the kind, 1 otherwise.
int Is_Other_Kind(int32_t column_type, int32_t kind);

// 1 for the matrix kinds 5, 6 and 7.
int Is_Matrix_Kind(int32_t kind);

// 1 for the column types whose cells hold texts in slots or blocks: 3, 33 and -3.
int Is_Text_Column_Type(int32_t column_type);

// 1 for the numeric column types of the column table: every listed code except 21 and the
// text types.
int Is_Numeric_Column_Type(int32_t column_type);

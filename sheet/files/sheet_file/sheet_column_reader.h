#pragma once

// The column records of a single-sheet file read back (layout in sheet_column_records.h and
// sheet_file_format.h): each record is checked against the sheet type, its heading fields of
// the file's own version are read, the Column is made and its values read. The restriction
// column (type 21) restricts rows and makes no Column. Every count is held against the bytes
// left before anything is allocated.

#include "sheet/files/sheet_file/sheet_read_state.h"

#include <cstdint>
#include <string>
#include <vector>

struct Column;
struct Sheet;

// Reads record `number` (from 1) into the sheet. 1 read, or passed over at the column limit
// (with its warning); 0 after the message of the fault (what was made stays in the sheet).
int Read_Column_Record(Sheet_File_Read& read, Sheet* sheet, int32_t number);

// The values of a record, `count` of them, into the new Column of a type. 1 or 0.
int Read_Column_Values(Sheet_File_Read& read, Column* column, int32_t column_type, int32_t count);

// The values of a restriction column for the sheet's rows: 1 restricts a row, 0 frees it. A
// sheet that keeps its own restriction (the mark is then cleared) or has one pending has the
// values checked and read past. 1 or 0.
int Read_Restriction_Column(Sheet_File_Read& read, Sheet* sheet, int32_t count);

// What a skipped record held, for the sheet list: its type, value count and name, and, when
// `factor_details` is asked, a factor's level count, level values and labels.
struct Skipped_Column
{
    bool factor_details = false;
    int32_t type = 0;
    int32_t length = 0;
    std::string name;
    int32_t level_count = 0;
    std::vector<double> level_values;
    std::vector<std::string> labels;
};

// Moves past one column record of a file of `version` (0 to 3), as the table settings of its
// sheet block say, filling `seen` when given. 1 or 0 (cut short or a bad count).
int Skip_Column_Record(Book_Source& source, int version, int32_t table_kind, int32_t table_ways,
                       bool tables_in_columns, Skipped_Column* seen = nullptr);

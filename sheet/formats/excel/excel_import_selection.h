#pragma once

// What is read from a workbook: its worksheets and named ranges, the entry chosen and the cell
// range to read. Both Excel readers fill one for each read; the import dialogs edit it.

#include <cstdint>

// One column of the range in the column dialog: its heading and whether it is read. The
// dialog allocates the list with new[]; Cells_To_Columns deletes it at its end.
struct Import_Column_Choice
{
    char heading[62];
    int16_t include;
};

// The style categories of the XLSX reader: 0-9 fixed decimals, 10 date, 11 time, 12 date and time.
constexpr int STYLE_CATEGORY_COUNT = 13;

struct Style_Category_Count
{
    int32_t count;
    int32_t first_row; // worksheet rows, zero-based
    int32_t last_row;
};

// Per worksheet column from first_column on, the cells of each style category.
struct Column_Format_Statistics
{
    int32_t first_column;
    int32_t column_count;
    const Style_Category_Count* counts; // column_count x STYLE_CATEGORY_COUNT, column by column
};

struct Worksheet_Entry
{
    char name[64];
    int32_t stream_position; // XLS: offset of the sheet's BOF record; XLSX: part number less 1
    int32_t ordinal;         // place among all sheets of the workbook, charts included
};

struct Named_Range_Entry
{
    char name[64];
    int32_t sheet_ordinal;
    int32_t first_column;
    int32_t first_row;
    int32_t last_column;
    int32_t last_row;
};

struct Excel_Import_Selection
{
    Worksheet_Entry* worksheets = nullptr;
    Named_Range_Entry* named_ranges = nullptr;
    int32_t worksheet_count = 0;
    int32_t named_range_count = 0;
    // 0 .. worksheet_count - 1 a worksheet; worksheet_count + n the n-th named range.
    int32_t chosen = 0;
    int32_t* chosen_list = nullptr;
    int32_t chosen_list_size = 0;
    int32_t chosen_list_position = 0;
    // The cell range to read, zero-based and inclusive.
    int32_t first_column = 0;
    int32_t first_row = 0;
    int32_t last_column = 0;
    int32_t last_row = 0;
    int16_t use_column_choice = 0;
    int16_t sort_levels = 0;
    int16_t suggest_factor_conversion = 0;
    int16_t keep_empty_columns = 0;
    int32_t text_conversion = 0;
    Import_Column_Choice* column_choice = nullptr;
    int32_t column_choice_count = 0;
    Column_Format_Statistics* format_statistics = nullptr;
};

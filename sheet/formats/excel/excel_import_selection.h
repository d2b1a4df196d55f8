#pragma once

// What is read from a workbook: its worksheets and named ranges, the entry chosen and the cell
// range to read. Both Excel readers fill one for each read; the import dialogs edit it.

#include <cstdint>

struct Import_Column_Choice;
struct Column_Format_Statistics;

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

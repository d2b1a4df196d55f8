#pragma once

// Comma-separated and other delimited text files into Sheets, and a CSV file into a book file
// for the data-selection dialogs. The file is read whole and its lines are kept by the
// caller's options; the kept text becomes UTF-8 (valid UTF-8 stays, any other text is read as
// Windows-1252) and goes to Text_To_Sheet.

#include "sheet/model/columns/column_paste.h"
#include "sheet/model/records/sheet_record.h"

#include <cstddef>
#include <cstdint>

// The caller's wishes; a caller without any passes a zero-filled record with Separators set.
struct CSV_Import_Options
{
    int16_t Use_Markers;      // the start and end texts, header and first line, limit honoured
    int16_t Record_Path;      // the path is stored in Last_Path
    int16_t Skip_Start_Line;  // the line holding Start_String is not data
    uint16_t Check_Only;      // the text is checked, no Sheet is made
    int16_t Keep_Names;       // the column names are not checked or made unique
    int16_t Path_Only;        // with Record_Path: store the path and read nothing (result 0)
    int16_t Concatenating;    // a series of files is read into one Sheet
    int16_t Append_Columns;   // the new columns join the target Sheet when the rows agree
    int16_t Size_Columns;     // the columns are sized by their contents
    int32_t Header_Line;      // 1-based line of the column names
    int32_t First_Line;       // 1-based first line taken; below 2 the first line
    int32_t Max_Data_Lines;   // the most data lines taken; 0 or less no limit
    int32_t Lines_Per_Record; // physical lines joined into one record; below 2 one
    char Start_String[91];    // lines before the first beginning with it are skipped
    char End_String[91];      // reading stops at the first data line beginning with it
    char Separators[26];      // separator characters; empty automatic; a tab first: tab-separated
    const char* Last_Path;    // the caller's path, stored under Record_Path
};

// The count of CSV files read successfully (Get_CSV_Read_Count, Set_CSV_Read_Count of
// column_paste.h); negative (the start, -1) means counting is off.

// Reads the file into a new Sheet (or, with Append_Columns, into the target's columns); 1 done,
// 0 failed. On success with a Sheet it is the current Sheet; otherwise the current Sheet is as
// it was.
int16_t Read_CSV_File(Sheet* target, const char* path, CSV_Import_Options* options);

// Read_CSV_File of text held in memory (`size` bytes, which need no NUL after them): `name`
// stands for the path in the options, the messages and the Sheet made.
int16_t Read_CSV_Memory(Sheet* target, const char* name, const char* bytes, std::size_t size,
                        CSV_Import_Options* options);

// Reads the CSV file without a window and saves it as a book file; 1 written (or checked with
// Check_Only), 0 not. The current Book and Sheet are as they were.
int16_t Convert_CSV_To_Book(const char* csv_path, const char* book_path, CSV_Import_Options* options);

// Read_CSV_File with the open dispatcher's record (kinds 6 and 38): no markers, the separators
// chosen from the text, the columns sized by their contents.
int16_t Open_CSV_File(Sheet* target, const char* path);

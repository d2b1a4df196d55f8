#pragma once

// The conversions the data-selection dialogs use: a data file is read into a temporary sheet
// (without a window and without sending it to the engine), chosen columns are made factors, the
// sheet is saved in another file kind and closed. Each keeps the caller's current Book and Sheet.

#include <cstdint>

struct CSV_Import_Options;

// Reads the delimited text file `source_path` (Read_CSV_File with the caller's options) and
// saves it as `target_path` in the File_Type_Code `file_type`. With a name list (`factor_names`
// not null) the columns whose names equal one of the `count` names exactly become factors; with
// no list every column does. The factor conversion takes "IgnoreTextCase", "IgnoreBlanks" and
// "Sort Levels" of the spreadsheet options. The save's result; 0 when the file could not be read
// (nothing is saved then).
int16_t ConvertDataFileWithFactors(const char* source_path, const char* target_path,
                                   CSV_Import_Options* options, int32_t file_type,
                                   const char* const* factor_names, int32_t count);

// The same for a MapQTL quantitative data file (ReadMapQtlQuantitative); only the columns named
// in the list become factors, none without one.
int16_t ConvertQuantitativeFileWithFactors(const char* source_path, const char* target_path,
                                           int32_t file_type, const char* const* factor_names, int32_t count);

// A MapQTL quantitative data file saved unchanged as `target_path` in `file_type`.
int16_t ConvertQuantitativeFile(const char* source_path, const char* target_path, int32_t file_type);

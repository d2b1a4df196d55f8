#pragma once

// Writing a sheet as an R data file: one data.frame named after the file, in R's serialization
// format version 2, binary (File_Type_Code 57) or ASCII (58). Numeric columns become numeric
// vectors, date columns class "Date", factors factors with their labels as levels, text columns
// factors of their distinct texts (an empty text is NA), and a row-label column the row names.

class R_Item_Sink;
struct Sheet;

// Writes the sheet (or, with selection_only, the current selection) to `path` through a
// scratch file beside it, so that a failed write leaves the file as it was. With ascii 0 the
// binary form, 1 the ASCII form. Without selection_only the sheet takes the path and the file
// type and is marked saved. 1 on success, 0 otherwise (after a message, except for a sheet
// without rows or columns).
int Write_R_Data_File(Sheet* sheet, const char* path, int selection_only, int ascii);

// The items of that file into the sink (its form chosen by the sink), the object named after
// `path`; what Write_R_Data_File saves. 1 when the sheet was written, 0 after the messages.
int Encode_R_Data_Frame(Sheet* sheet, const char* path, int selection_only, R_Item_Sink& sink);

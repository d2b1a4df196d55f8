#pragma once

// The trailing sections of a version-3 single-sheet file read back (layout and order in
// sheet_sections.h). Each reader returns 1 read, 0 for a section that does not add up (after
// its message); every count is held against the bytes left and the sheet's size before
// anything is allocated, and every column a section names must exist. A column number c names
// the sheet column at c + the existing column count (an add) - the replaced count (an update).

#include "sheet/files/sheet_file/sheet_read_state.h"

struct Sheet;

// The analysis setup lines, dummy name and command lines into the sheet (what it had goes).
int Read_Analysis_Commands(Sheet_File_Read& read, Sheet* sheet);
int Read_Description_Section(Sheet_File_Read& read, Sheet* sheet, bool append);
int Read_Focus_Cell(Sheet_File_Read& read, Sheet* sheet);
int Read_Pointer_Section(Sheet_File_Read& read, Sheet* sheet);
int Read_Window_Rect(Sheet_File_Read& read, Sheet* sheet);
int Read_Conditional_Formats(Sheet_File_Read& read, Sheet* sheet);
int Read_Conditional_Background(Sheet_File_Read& read, Sheet* sheet);
int Read_Cell_Colours(Sheet_File_Read& read, Sheet* sheet);
int Read_Factor_Colours(Sheet_File_Read& read, Sheet* sheet);
int Read_Bounds_Section(Sheet_File_Read& read, Sheet* sheet);
int Read_Creation_Dates(Sheet_File_Read& read, Sheet* sheet);
int Read_Saved_Restrictions(Sheet_File_Read& read, Sheet* sheet);
int Read_IPRINT_Settings(Sheet_File_Read& read, Sheet* sheet);
int Read_Hidden_Columns(Sheet_File_Read& read, Sheet* sheet);
int Read_Column_Colours(Sheet_File_Read& read, Sheet* sheet);

// Reads the sections the flags word announces, in their order, after the column records. 1
// when the read goes on to its finish, 0 when it fails; `finish` is cleared when the read ends
// at once without finishing the sheet.
int Read_Trailing_Sections(Sheet_File_Read& read, Sheet* sheet, bool* finish);

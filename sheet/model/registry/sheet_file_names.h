#pragma once

// Small helpers about the files and default names of sheets.

#include <cstddef>

struct Sheet;

// 1 when the sheet has no file of its own: an empty file name, "Book;" followed by a digit, or
// one of the default source names ("Loaded Data", "New Data", "ODBC Data", "DDE Link"), unless
// then the sheet's Book has a path for its title.
int Has_No_File_Name(const Sheet* sheet);

// 1 for null, an empty text and texts beginning "Loaded Data", "New Data", "ODBC Data" or
// "DDE Link".
int Is_Default_Page_Name(const char* text);

// 1 when the path is not empty and the file system has it.
int File_Exists(const char* path);

// Joins the sheet's folder and file name and tests the result as File_Exists; 0 without a folder.
int Folder_File_Exists(const Sheet* sheet);

// Copies at most size - 1 characters and always ends the copy; a null text gives "".
void Copy_Bounded_String(char* buffer, std::size_t size, const char* text);

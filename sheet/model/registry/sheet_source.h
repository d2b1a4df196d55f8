#pragma once

// Where a sheet's data came from: its file name and folder, the running number of a default
// source name ("New Data;2"), and the description lines that notes of data sources and files
// add to.

#include <cstdint>

struct Book;
struct Sheet;

// Characters of a page name set from a path.
constexpr int PATH_PAGE_NAME_LENGTH = 32;

// Records a path as the sheet's file: the part after the last '/' or '\' becomes file_name, the
// part before it the folder (without the separator); a bare name gets the current folder. A
// default source name followed by its number ("Loaded Data;2") keeps only the name. A Book with
// this one page takes the path as its file path. The title is rebuilt. Null sheet or path: nothing.
void Set_Sheet_File_Path(Sheet* sheet, const char* path);

// Sets the folder to the current folder (working 0) or to the application's working folder
// (nonzero; the current folder when there is none).
void Set_Sheet_Folder(Sheet* sheet, int working);

// The sheet's full file name, or its default source name followed by ";" and its running number
// (given from Next_Page_Number the first time), cut to `size` characters; the buffer holds size + 1
// bytes. A null sheet gives "Unknown Spreadsheet".
void Get_Sheet_File_Name(Sheet* sheet, char* buffer, int size);

// Appends the lines of the text to the description of a live sheet. The text is edited in place:
// control characters other than the newline go; characters beyond ASCII (UTF-8) stay. A newline
// at the very end ends the last line; two in a row give an empty line. Nothing happens when
// nothing is left, and when memory runs out the description stays as it was.
void Append_Sheet_Description(Sheet* sheet, char* text);

// Empties the description and marks it cleared.
void Clear_Sheet_Description(Sheet* sheet);

// The page name from the file name of the path without its folder and from its first '.' on (a
// name beginning with '.' is kept whole), at most 32 characters, made unique in its Book.
void Set_Sheet_Name_From_Path(Sheet* sheet, const char* path);

// Makes the page's name unique among the pages of the Book. An empty name becomes "Sheet%li"
// with the Book's page count. While another page has the name, numbers are written after
// "Sheet" (from 1 for a name made here, from the page's index + 1 for "Sheet" with one or two
// digits), or after the first 30 characters of any other name (from 1); at most the page limit
// of numbers are tried.
void Make_Unique_Sheet_Name(Book* book, Sheet* sheet);

// 1 when no other page of the Book has the page's name; 0 for an empty name. A page named "<"
// or ">" is renamed "< " or "> " first.
int Is_Unique_Page_Name(Book* book, Sheet* sheet);

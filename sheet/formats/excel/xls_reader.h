#pragma once

// Reading Excel 2 to Excel 97 workbooks (file kind 12) into a new Sheet: the workbook globals
// list the worksheets and named ranges, the import wizard (import_wizard.h) lets the user
// choose a worksheet, a cell range and columns, or the first worksheet is read whole; the
// worksheet's cells then become columns (cells_to_columns.h).

#include <cstddef>
#include <cstdint>

struct Sheet;

// Reads the workbook at `path` (null: the user chooses the file) into a new Sheet, or into
// `target`. The wizard runs unless a path is given, `interactive` is 0 and the option "Always
// Use Excel Wizard" is off; in it an xlsx package is handed to the XLSX reader. `names_out`
// and `preset` are unused (null). 0 when the file cannot be opened, memory runs out, the
// workbook has no worksheet, an Excel 97 record turns up in an older file, or the cells cannot
// become columns; 1 otherwise, also when the user cancels or a message ends the read before a
// Sheet was made. The Sheet made is the current sheet.
int Read_Xls_File(Sheet* target, const char* path, void* names_out, void* preset, int interactive);

// The open dispatcher's entry for kind 12: Read_Xls_File without the wizard unless the option
// asks for it.
int16_t Open_Xls_File(Sheet* target, const char* path);

// Reads the first worksheet of a workbook held in memory (`name` names it in the messages),
// without the wizard or the open-range check: the clipboard's and the fuzzer's road.
int Read_Xls_Memory(Sheet* target, const char* name, const unsigned char* data, std::size_t size);

// Reads the first worksheet of an Excel 2-97 file (with the wizard only under "Always Use Excel
// Wizard") and stores it as the book file `book_path`; the current Sheet is as before the call
// afterwards. With `convert`, text and variate columns become factors first. The result of
// the save, or the read's result when nothing was saved.
int16_t Convert_XLS_To_Book(const char* excel_path, const char* book_path, int16_t convert);

// The XLSX reader's entry for a package that reaches this reader while its wizard runs
// (target, path, interactive). Until the XLSX reader installs it such a file is refused with
// "Opening ... is not available yet.".
using Xlsx_Hand_Over = int (*)(Sheet* target, const char* path, int interactive);
void Set_Xlsx_Hand_Over(Xlsx_Hand_Over reader);

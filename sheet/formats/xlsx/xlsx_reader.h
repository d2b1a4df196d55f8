#pragma once

// Reading one worksheet, or one named range, of an xlsx workbook into a Sheet, and an xlsx data
// file into a book file for the data-selection dialogs.
//
// The package is read in this order: its directory, the workbook, the workbook's relationships,
// the shared strings, the styles; then the chosen worksheet's relationships, the worksheet into
// an Excel_Cell_Store and its comments. Cells_To_Columns makes the Sheet from the store.
//
// The import wizard is the Excel readers' shared one (import_wizard.h): a worksheet page, a
// cell-range page and a column page, shown through Show_Import_Dialog. A direct read (the open
// dispatcher, batch conversions) takes the first worksheet, the whole of it. In the wizard an
// Excel 2-97 file goes to Read_Xls_File.

#include <cstdint>

struct Sheet;

// The size of the path buffer a caller gives.
constexpr int XLSX_PATH_SIZE = 256;

// Reads the workbook at `path` (a buffer of XLSX_PATH_SIZE bytes, or null: the file is chosen
// first, and the choice is copied back into a given buffer) into `sheet` (null: a new Sheet).
// `names_out` and `preset` are passed on unchanged when a file goes to the Excel 2-97 reader.
// `interactive` asks for the wizard. 0 when the file cannot be read (after the message), 1
// when the user cancelled or the worksheet was blank, otherwise the result of Cells_To_Columns.
int16_t q5s_read_xlsx(Sheet* sheet, char* path, void* names_out, void* preset, int16_t interactive);

// The open dispatcher's entry (kind 73): a direct read of `path` into `target` or a new Sheet.
int16_t Open_Xlsx_File(Sheet* target, const char* path);

// Reads the workbook without windows and saves the Sheet as a book file at `book_path`; with
// `convert_text`, text and variate columns become factors first. The result of the save, or of
// the read when nothing was saved. The current Book and Sheet are as they were.
int16_t Convert_XLSX_To_Book(const char* xlsx_path, const char* book_path, int16_t convert_text);

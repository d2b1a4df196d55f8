#pragma once

// The structure of a sheet as a whole: repairing a broken column chain, comparing the pages of
// a book, and the sheet or book a window shows.

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"

// Relinks the column chain from first_column forward (or, without it, from last_column
// backward), gives every column its sheet, recounts columns and rows and marks the columns
// changed. Shows "Internal Spreadsheet Error: Sheet structure is inconsistent, attempting to
// rebuild data." first.
void Rebuild_Sheet_Structure(Sheet* sheet);

// 1 for a page of a tabbed-table book, or when every page of the sheet's book has the sheet's
// row_count, column_count and number of factor columns; 0 for a single page, a mismatch or an
// empty page slot.
int Pages_Match(const Sheet* sheet);

// The current page of the live Book shown in a window, or null.
Sheet* Get_Window_Sheet(Toolkit_Window window);

// The live Book shown in a window, or null.
Book* Get_Window_Book(Toolkit_Window window);

#pragma once

// Write_Xlsx_File: the save-as of file kind 73. It writes one page of a Book (or its
// selection), or every page, as an xlsx workbook: the parts of xlsx_package_parts.h and
// xlsx_worksheet_part.h, zipped beside the target and renamed over it only when complete.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Book;
struct Sheet;

// The pages a save chooses: one flag per page of the Book (1 = chosen), Cancel, all pages, and
// whether the chosen pages are added to the workbook already at the path.
struct Xlsx_Page_Choice
{
    std::vector<int16_t> pages;
    int16_t cancelled = 0;
    int16_t all_pages = 0;
    int16_t add_to_file = 0;
};

// The extension rule: ".xls" (any case) gets the letter after its dot once more, keeping its
// case; any other name that does not end in ".xlsx" asks "The filename extension is not that of
// a Excel 2007-2010 Spreadsheet (.XLSX)..." (Yes, No, Cancel). Yes replaces the extension (the
// first '.' among the last five characters of the file name) with ".xlsx". `path` has room for
// `size` bytes. 1 to go on with `path`; 0 for Cancel or a name that would not fit ("Filename
// too long to add correct extension").
int Fix_Xlsx_Extension(char* path, std::size_t size);

// Writes the Book's current page (its selection with `selection_only`, without its empty rows
// and columns with "AutoIgnoreEmpty"), or every page with `all_pages` or, for a Book of two
// pages or more, `choose_pages` with the pages of `choice`: Cancel writes nothing, one chosen
// page is written as the current page would be, several as whole pages; nothing in the program
// asks which pages yet, and a choice that is missing or has nothing chosen means all of them.
// With add_to_file and a file at the path, the pages go into that workbook (Add_Sheets_To_Xlsx)
// instead. `path` (room for `size` bytes) may get its extension changed.
// Asks about dates before 1900 and sheets beyond 16384 columns or 1048576 rows (Cancel writes
// nothing). On success the written pages record the file, its kind 73 and their cell range;
// a selection written as a copy leaves the page's file and saved state alone. 1 when the
// package was written; 0 otherwise, with the target as it was.
int16_t Write_Xlsx_File(Book* book, char* path, std::size_t size, int16_t selection_only, int16_t all_pages,
                        int16_t choose_pages, const Xlsx_Page_Choice* choice = nullptr);

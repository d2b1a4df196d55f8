#pragma once

// Write_XLS_File: saves a Sheet, or pages of its Book, as an Excel workbook (file kind 12): a
// bare BIFF stream for Excel 2 and Excel 3/4, a BIFF5 or BIFF8 workbook in a compound document
// for Excel 95 and Excel 97. Each page becomes a worksheet: a heading row of column names with
// their type markers ("!" factor, ":E", ":2", ":D", ":T"), optionally a row of column
// descriptions, one row per data row, factor levels and labels in the notes of the headings
// (Excel 95), and an optional "$Analysis$" column holding the sheet's stored analysis.

#include <cstdint>
#include <string>
#include <vector>

struct Sheet;

// The pages a save chooses, one flag per page of the Book. A choice with nothing set (or none
// at all) means every page; `cancel` means no save.
struct Xls_Page_Choice
{
    std::vector<int16_t> pages;
    int16_t cancel = 0;
    int16_t all_pages = 0;
};

// Writes `sheet` to `path`, which may be changed to end in ".xls" after the user's Yes.
// selected: only the selected cells, without changing the sheet's saved state; add: the sheet
// becomes one more worksheet of the existing Excel 95 or 97 file; book: every page of a Book of
// two or more pages (not with selected or add); choice: the pages of `pages` (a Book of two or
// more pages). 1 on success; 0 after the message that says why, the file at `path` as it was.
int Write_XLS_File(Sheet* sheet, std::string& path, int16_t selected, int16_t add, int16_t book,
                   int16_t choice, const Xls_Page_Choice* pages = nullptr);

// Kind 12 of the save-as command (its Sheet_Writers entry): a copy writes the selected cells and
// append adds them as one more worksheet; an ordinary save of a Book of several pages writes its
// pages, none being chosen (so all of them). Nonzero on success.
int16_t Write_Xls_For_Save_As(Sheet* sheet, const char* path, int16_t copy, int16_t append);

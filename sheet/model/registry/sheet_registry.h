#pragma once

// The list of open sheets, the current sheet, the running numbers of sheets, books and default
// page names, the windowless-build flag, and the closing of sheets.

#include "sheet/model/records/sheet_record.h"

// Kinds of default page names for Next_Page_Number.
enum Page_Name_Kind : int
{
    PAGE_LOADED_DATA = 1,
    PAGE_NEW_DATA = 2,
    PAGE_ODBC_DATA = 3,
    PAGE_DDE_LINK = 4,
};

// Appends the sheet to the open-sheet list unless it is there already; 1 done. A null or dead
// sheet shows "Internal Spreadsheet Error: NULL sheet pointer in Allocate_Sheet." and gives 0.
int Allocate_Sheet(Sheet* sheet);

// Closes and frees a sheet with everything under it. With close_book, a page of a live Book
// that is not closing closes the whole Book instead. A second close is refused with a message.
void Deallocate_Sheet(Sheet* sheet, int close_book, int keep_grid);

// interface_active of a sheet that is open, live, not closing and shown in a valid window with
// a grid interface; 0 otherwise.
int Is_Valid_Sheet(const Sheet* sheet);

// 1 when the sheet is in the open-sheet list.
int Is_Open_Sheet(const Sheet* sheet);

// The n-th sheet (1-based) of the open-sheet list; null when n < 1 or past the end.
Sheet* Get_Open_Sheet(int n);

// The kind's current page-name number, then counts it on; 1 for any other kind.
int Next_Page_Number(int kind);

// The current sheet: each new sheet becomes current; closing moves it to the first open sheet.
Sheet* Get_Current_Sheet();
void Set_Current_Sheet(Sheet* sheet);

// The active sheet of the spreadsheet windows while it is valid; otherwise null.
Sheet* Get_Active_Sheet();

// While set, sheets and columns are built without windows or grid objects, titles are not
// drawn, no undo is recorded and no questions are asked.
int Is_Windowless_Build();
void Set_Windowless_Build(int on);

// Running numbers handed to new records; they start again once every sheet has closed.
uint32_t Next_Sheet_Id();
// The running sheet id starts again at 100001 (done when the last open sheet closes).
void Reset_Sheet_Ids();
uint32_t Next_Book_Id();
int32_t Next_New_Book_Number();

// Sets the book-id counter back to its first value, 100001.
void Reset_Book_Ids();

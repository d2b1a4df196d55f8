#pragma once

// The trailing sections of a version-3 single-sheet file (sheet_file_format.h): the flags word
// that announces them and their writers. Column numbers in a section are the 1-based places of
// the columns among the column records of the file and rows are counted among the rows
// written; `layout` says which rows and columns those are (the whole sheet unless empty rows
// and columns are left out). The writers return 1 when written and 0 at the first failed
// write.

#include "sheet/files/book/book_page_layout.h"
#include "sheet/files/book/book_sink.h"

#include <cstdint>
#include <vector>

struct Column;
struct Sheet;

// What a version-3 save writes: the columns in record order and the rows they keep.
struct Sheet_File_Plan
{
    Book_Page_Layout layout;
    std::vector<Column*> columns;
    bool restriction = false; // the restriction column follows the records
    bool drop_empty = false;  // the keep-masks of the caller's drop-empty save
};

// The flags word of the sheet; with the drop-empty save only the page name and column-factor
// bits are set.
int32_t Sheet_File_Flags(Sheet* sheet, const Sheet_File_Plan& plan);

// Every section of the bits set in `flags`, in the order of the bits.
int Write_Trailing_Sections(Book_Sink& sink, Sheet* sheet, int32_t flags, const Sheet_File_Plan& plan);

int Write_Description_Section(Sheet* sheet, Book_Sink& sink);
// The analysis setup lines, dummy name and command lines kept with the sheet.
int Write_Analysis_Section(Sheet* sheet, Book_Sink& sink);
int Write_Pointer_Section(Sheet* sheet, Book_Sink& sink);
int Write_Conditional_Formats(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);
// The number of columns with a minimum or maximum bound among those written.
int32_t Count_Bounded_Columns(Sheet* sheet, const Sheet_File_Plan& plan);
int Write_Bounds_Section(Sheet* sheet, Book_Sink& sink, int32_t count, const Sheet_File_Plan& plan);
int Write_Conditional_Background(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);
int Write_Creation_Dates(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);
int Write_Saved_Restrictions(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);
int Write_Cell_Colours(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);
int Write_IPRINT_Settings(Sheet* sheet, Book_Sink& sink, const Sheet_File_Plan& plan);

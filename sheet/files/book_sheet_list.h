#pragma once

// Book_Sheet_List: the pages and column headings of a book file or a single-sheet file, read
// without building Sheets. The data-selection dialogs list what a file holds from it and mark the
// columns to import; sending a Book's pages takes its page and column choices in the same shape.
//
// The list is a block of the spreadsheet's hierarchical memory under the spreadsheet root; its
// page array and every page's column array (with any labels and level values) are blocks below
// it, so freeing the list (platform::MemFree) frees everything.

#include "sheet/files/file_type_codes.h"
#include "sheet/model/records/sheet_types.h"

#include <cstdint>
#include <memory>

// Characters of a page name in the list.
constexpr int LISTED_PAGE_NAME_LENGTH = 32;

// Book_Sheet_List.kind: the File_Type_Code of what the file holds.
enum Book_Sheet_List_Kind : int32_t
{
    LISTED_SHEET_FILE = FILE_SHEET,
    LISTED_BOOK_FILE = FILE_BOOK,
};

struct Book_Sheet_Column
{
    int32_t column_type; // Column_Type_Code: 2 factor, 3 text, 4 numeric, 33 long text, ...
    int32_t value_count;
    int32_t level_count; // factors read with factor details
    char name[NAME_LENGTH + 1];
    // Factors with labels, read with factor details: one pointer per level into a block of
    // LABEL_LENGTH + 1 character slots.
    char** labels;
    double* level_values; // factors with level values, read with factor details: one per level
    int16_t chosen;       // set by a caller that chooses the columns to import or send
};

struct Book_Sheet_Page
{
    int32_t sheet_type;   // Sheet_Type_Code
    int32_t column_count; // data columns listed in `columns`
    int32_t row_count;
    char name[LISTED_PAGE_NAME_LENGTH + 1]; // a single-sheet file's one page is "Sheet1"
    // The structure name of the page (a diagonal matrix in a single-sheet file: the name of its
    // last column).
    char structure_name[NAME_LENGTH + 1];
    Book_Sheet_Column* columns;
    int16_t whole_page_chosen; // set by a caller that chooses whole pages
};

struct Book_Sheet_List
{
    int32_t kind;       // Book_Sheet_List_Kind
    int32_t compressed; // 1 when the file was read through a temporary uncompressed copy
    int32_t page_count;
    Book_Sheet_Page* pages;
};

// A zero-filled list with `page_count` zero-filled pages, under the spreadsheet root. Null for a
// negative count, and when memory cannot be had (after the memory failure callback; nothing is
// left allocated then).
Book_Sheet_List* Allocate_Book_Sheet_List(int32_t page_count);

// Gives the page `page` of the list `column_count` zero-filled column entries, below the list,
// and sets its column count. Returns 1; 0, changing nothing, for a null list, a page outside the
// list, a page that already has its columns or a negative count, and when memory cannot be had
// (after the memory failure callback).
int16_t Allocate_Page_Columns(Book_Sheet_List* list, int32_t page, int32_t column_count);

class Byte_Source;

// Reads the pages and column headings of the book file or single-sheet file (any version, either
// byte order; its one page "Sheet1", the restriction column not listed) at `path` into a new list in *result
// (freed by the caller), without building Sheets: per page its type, counts, name and structure
// name; per column its type, value count and name, and with `factor_details` a factor's level
// count, level values and labels. 1 with the list; 0 with null in *result for a null or empty
// path or result, a file that cannot be opened ("Quarnel Book file %s not found."), one that is
// not a book file ("%s is not a valid QuarNel Book." when it starts like one but its byte
// order mark is wrong; "Spreadsheet Read Error: This file is not a QuarNel spreadsheet." for a
// file that is neither), and
// a file that ends, or holds a record out of its place, before its book end. Every count is
// held against the bytes left before anything is allocated.
int32_t Read_Book_Sheet_List(const char* path, Book_Sheet_List** result, int16_t factor_details);

// The same over bytes at hand (tests, fuzzing); `path` names them in messages.
int32_t Read_Book_Sheet_List_Bytes(Byte_Source& source, const char* path, Book_Sheet_List** result,
                                   int16_t factor_details);

// Frees a list of Read_Book_Sheet_List (platform::MemFree); null is allowed.
struct BookSheetListFree
{
    void operator()(Book_Sheet_List* list) const;
};
using BookSheetListPtr = std::unique_ptr<Book_Sheet_List, BookSheetListFree>;

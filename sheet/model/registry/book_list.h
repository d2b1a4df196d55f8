#pragma once

// Books: making them, the list of open Books, the current Book and the Book that receives new
// sheets, closing, and the names a Book shows.

#include "sheet/model/records/book_record.h"

#include <cstddef>

// A new Book under the spreadsheet root: a fresh id, a page array with room for the page limit
// + 1 entries, next object id 1, next property id 0x7fff, the title "Book;%li". It becomes the
// current Book and is entered in the list of open Books. Null when memory fails.
Book* Allocate_Book();

// 1 when the Book is in the list of open Books, carries its marker and is not closing.
int Is_Open_Book(const Book* book);

// Nonzero for a live Book.
int Is_Valid_Book(const Book* book);

// Closes every page (Deallocate_Sheet), deletes a view-only Book's temporary file ("Cannot
// remove temporary uncompressed file." when it cannot), marks the Book closing and takes it out
// of the list of open Books. A Book without a window of its own is freed as well; the window
// layer frees the others when it destroys their windows.
void Close_Book(Book* book, int keep_grid);

// The Book's file name: its path; a single page's file name; else "Book%li.QWB" by its place in
// the list of open Books. Copies at most size - 1 characters.
void Get_Book_File_Name(const Book* book, char* buffer, std::size_t size);

// The n-th open Book (1-based), or null.
Book* Get_Open_Book(int n);

Book* Get_Current_Book();
void Set_Current_Book(Book* book);

// The Book that receives the next new sheet, or null.
Book* Get_Target_Book();
void Set_Target_Book(Book* book);

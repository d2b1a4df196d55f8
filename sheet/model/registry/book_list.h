#pragma once

// Books: making them, the list of open Books, the current Book and the Book that receives new
// sheets, file names, the window rectangle, and closing. The pages of a Book are
// sheet/model/books/book_pages.h.

#include "sheet/model/records/book_record.h"

#include <cstddef>

// A new Book under the spreadsheet root: a fresh id, a page array with room for the page limit
// + 1 entries, next object id 1, next property id 0x7fff, the title "Book;%li" with the next
// running number (the first Book is Book;1). It becomes the current Book and is appended to the
// list of open Books. Null when memory fails (nothing is left behind).
Book* Allocate_Book();

// Appends the Book at the end of the list of open Books (once).
void Add_Open_Book(Book* book);

// 1 when the Book is in the list of open Books, carries its marker and is not closing.
int Is_Open_Book(const Book* book);

// Nonzero for a live Book.
int Is_Valid_Book(const Book* book);

// The page at an index, or null outside 0 .. page_count-1 or for a Book that is not open.
Sheet* Get_Book_Page(const Book* book, int32_t index);

// The page at current_page of an open Book, or null. A Book without a window of its own
// (sheets built without windows) has a current page too.
Sheet* Get_Current_Page(const Book* book);

// Closes a Book: it stops being the target and the current Book; a view-only Book's temporary
// uncompressed copy is closed and removed ("Cannot remove temporary uncompressed file." when it
// exists and cannot be removed); it leaves the list of open Books; it is marked closing, loses
// its marker, and every page is deallocated (Deallocate_Sheet with keep_grid). A Book without a
// window of its own is freed as well; the window layer frees the others when it destroys their
// windows. Nothing when no Book is open or the Book is not live.
void Close_Book(Book* book, int keep_grid);

// Closes, through the window layer, the window of every open Book that has a valid window and
// fewer than two pages, whose page holds no data column (or only a factor on a table page).
void Close_Empty_Books();

// The Book's file name, at most size - 1 characters: its path (0); for a Book of one page, that
// page's file name (0); otherwise "Book%li.QWB" by the Book's 1-based place among the open Books
// (1, the name is made up). A null, dead or unknown Book gives "Unknown Book" and 1.
int Get_Book_File_Name(const Book* book, char* buffer, std::size_t size);

// Stores the Book's file path. A Book of fewer than two pages gives the path to its page and
// takes the page's file name. Otherwise a path with '/', '\' or ':' is taken as it is (256
// characters at most) and a bare file name goes behind the current folder; every page gets the
// book file type (72) and, with set_pages, the path as its own file name and folder. The current
// page's title is rebuilt.
void Set_Book_File_Name(Book* book, const char* path, int set_pages);

// Stores a window rectangle in the Book and in every page. Without one, the window layer's
// rectangle of the Book window in its parent is taken. An empty rectangle (top not above bottom
// or left not left of right) is ignored.
void Set_Book_Window_Rect(Book* book, const Window_Rect* rect);

// The n-th open Book (1-based), or null.
Book* Get_Open_Book(int n);

Book* Get_Current_Book();
void Set_Current_Book(Book* book);

// The Book that receives the next new sheet, or null.
Book* Get_Target_Book();
void Set_Target_Book(Book* book);

// Sets the target Book from the selected entry of a drop-down list of the open Books (-1 when
// none is selected, read as 0). With new_entry the list starts with an entry for a new Book, so
// entry s names the s-th open Book; without it the (s + 1)-th. The Book becomes the target only
// when it is open; otherwise (and for the new-Book entry) the target is none.
void Set_Target_Book_From_List(int selected, int new_entry);

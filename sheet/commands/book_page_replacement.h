#pragma once

// Putting a page at another position of its Book by taking it out and inserting it again: a
// page whose values are still in the Book's temporary uncompressed copy is loaded first, since
// it must stand on its own once it has moved.

#include <cstdint>

struct Book;
struct Sheet;

// Loads a view-only page's column data when needed, removes the page and inserts it at the
// position, then lays out the tabs. 1 done; 0 for a null or dead Book or Sheet, a Sheet that is
// not a page of the Book, or data that could not be loaded (the page stays where it was).
int Replace_Book_Page(Book* book, Sheet* sheet, int32_t position);

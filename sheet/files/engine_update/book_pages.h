#pragma once

// Send_Book_Pages: the pages of a Book as engine commands, to the engine or into one command
// file, in the order scalars, vectors, matrices, symmetric and diagonal matrices, tables.

#include <cstdint>

struct Book;
struct Book_Sheet_List;

// destination "To Server" or a command file path; verb names the action ("Save"); choices (may be
// null) marks whole pages or chosen columns in the order of the Book's pages and columns. A Book
// of several pages without choices sends nothing. A page without a chosen column and without
// its whole-page mark is left out. Only the last page sent ends the file with the RETURN line;
// the file replaces the path only when every page was written. 1 when every page sent
// succeeded (or nothing was to be sent); 0 otherwise, and at once for a null Book, a null or
// empty destination or a null verb.
int16_t Send_Book_Pages(Book* book, const char* destination, const char* verb, Book_Sheet_List* choices);

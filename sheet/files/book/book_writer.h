#pragma once

// Save_Book: writes the book file (book_format.h) of one Book, of a list of Sheets (possibly
// from several Books) or of every open Book, through a scratch file beside the target that
// replaces the target only when everything was written; and the engine form of a page.

#include "sheet/files/book/book_sink.h"

#include <cstdint>
#include <string>
#include <vector>

struct Book;
struct Sheet;

// Writes `book` (its pages in order), or with `sheets` (a null-terminated array, read up to
// the page limit) those Sheets as one book, or with `all_books` the pages of every open Book as
// one book, or with `engine_form` only the current page of `book` in the engine form (the rows
// and columns of its selection, no window layout), to `path`. With `compress` (or, when neither
// it, all_books nor sheets is given, the Book's own `compressed` flag) the file is gzip-
// compressed. Unless the save is internal (internal_save.h), a path that does not end in ".QWB"
// or ".QSH" (any case) brings the question whether to change the extension: Yes rewrites
// `path`, Cancel ends the save. 1 when the file was written and committed; 0 otherwise, and the
// target is then as it was and no scratch file is left.
//
// The values of a view-only page are loaded first, which ends its view-only state; a page
// whose values cannot be loaded is not saved (0).
//
// After a save that is neither internal nor in the engine form, each page written records the
// path, file type 72 and its saved mark; a single Book also takes the path as its title.
int16_t Save_Book(Book* book, std::string& path, int16_t all_books, Sheet** sheets, int16_t engine_form,
                  int16_t compress);

// The book file of the pages to a sink, as Save_Book writes it: `book_records_of` is the Book
// whose own book records are written (null for a collection, whose book records are today's
// date, the window of `standing` and page 0). Steps that change the pages in memory (unique
// names, default page names, normalised column settings) are taken as in Save_Book. 0 written;
// 1 at the first failed write.
int Write_Book_File(Book_Sink& sink, const std::vector<Sheet*>& pages, Book* book_records_of, Book* standing,
                    bool engine_form);

#pragma once

// The book-level and page-level section writers of the book file (book_format.h): each writes
// one record (or one group of records) for a Book or a Sheet, returns 0 when written and 1 on a
// failed write, and writes nothing (returning 0) when its data is absent.

#include "sheet/files/book/book_page_layout.h"
#include "sheet/files/book/book_sink.h"

#include <cstdint>

struct Book;
struct Sheet;

// REC_BOOK_WINDOW_RECT: when the Book has a window.
int Write_Book_Window_Rect(Book_Sink& sink, const Book* book);

// REC_TAB_FACTOR: for a tabbed-table Book; 1 when its tab factor is missing or not a factor.
// Empty labels of the tab factor are filled with "<n>" before they are written.
int Write_Tab_Factor(Book_Sink& sink, Book* book);

// REC_PAGE_CREATED: always.
int Write_Sheet_Created(Book_Sink& sink, const Sheet* sheet);

// REC_TITLE_BLOCK: when either title list exists. The title is stored with a leading '-' when
// it is not plain; afterwards the title in memory is made a legal structure name.
int Write_Title_Block(Book_Sink& sink, Sheet* sheet);

// REC_DESCRIPTION: when the description was cleared or has lines.
int Write_Description(Book_Sink& sink, const Sheet* sheet);

// REC_COLOURS_OFF when conditional colouring is off, then REC_COLOUR_TEXT when it also applies
// to the text.
int Write_Colour_Flags(Book_Sink& sink, const Sheet* sheet);

// One REC_POINTER per Sheet_Pointer.
int Write_Sheet_Pointers(Book_Sink& sink, const Sheet* sheet);

// One REC_RESTRICTION per saved restriction (a nameless one is first given a legal name), then
// one for the current restriction when it is active. Each covers the rows the layout writes:
// the rows of a saved restriction beyond its own row count are unrestricted.
int Write_Restrictions(Book_Sink& sink, Sheet* sheet, const Book_Page_Layout& layout);

// REC_NOTES_START, a REC_CELL_NOTE per note of the sheet's page (carrying `page`, the page's
// index in the file) and REC_NOTES_END, when the sheet has a window and its page has notes. A
// note outside the page's rows or columns is deleted instead.
int Write_Book_Cell_Notes(Book_Sink& sink, const Sheet* sheet, int32_t page);

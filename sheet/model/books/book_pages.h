#pragma once

// The pages of a Book: inserting and removing them within the page limit, deleting, reordering
// and activating them, and closing a Book's only page. Tab controls of the Book's tab strip stay
// with positions, not with pages: after a change every position keeps the tab id it had
// (Sheet.tab_id of the page now there), and the window layer makes the controls that positions
// lack when it lays out the tabs.
//
// Operations that report a result return 1 on success and 0 otherwise; a null or dead Book or
// Sheet makes every one of them return at once.

#include <cstdint>

struct Book;
struct Sheet;

// Inserts the Sheet as the page at a position (clamped to 0 .. page_count), moving the pages
// from there one place up, shifting their cell notes, and makes it the current page; the Sheet
// takes the Book's interface and window. The last position has no tab control afterwards. A
// full Book shows "Maximum number of pages (%li) reached in Book" (error) and gives 0,
// unchanged.
int Insert_Book_Page(Book* book, Sheet* sheet, int32_t position);

// Takes the page out of the Book without freeing it: the pages after it move down, positions
// keep their tab ids, the tab control of the position that falls away is deleted (tab_count and
// last_tab go down by one), the current page stays within the pages, and a tabbed table loses
// the page's level. The Sheet is left with page index -1, no Book and no tab id. 0 when the
// Sheet is not a page of the Book.
int Remove_Book_Page(Book* book, Sheet* sheet);

// Deletes a page with its data. The only page of a Book is closed instead (Close_Sheet_Page)
// and 1 returned. With ask, "Do you want to delete the sheet: %s?\n(This cannot be undone)"
// must be answered Yes (else 0). The page's cell notes go, the later pages' move down, the
// page is removed and deallocated, the tabs are laid out again and the current page is shown.
int Delete_Sheet(Sheet* sheet, int ask);

// Closes the page of a single-page Book as the window's Close command does: with ask, a page
// with unsaved changes stays open when the user cancels (or saving is still due) and 0 is
// returned; otherwise the Book's window is asked to close, and a Book without a window of its
// own is closed at once. 1 when the page was closed.
int Close_Sheet_Page(Sheet* sheet, int ask);

// Puts the pages into a new order: new position k receives the page that was at order[k], one
// entry per page. A value outside the pages shows "Internal Spreadsheet Error: Order value out
// of limits in Reorder Sheets.", a position named twice (or not at all) "Internal Spreadsheet
// Error: Order values invalid in Reorder Sheets." (errors, 0). The identity changes nothing. A
// tabbed table's levels follow (a refusal gives 0, unchanged); cell notes follow; tab ids stay
// with positions; the page that was current stays current and is shown; the tabs are laid out.
int Reorder_Book_Pages(Book* book, const int32_t* order);

// Moves one page to another position of its Book (0 .. page_count-1) and shows it; the pages in
// between move by one. The same position gives 1 at once.
int Move_Sheet_Page(Sheet* sheet, int32_t index);

// Shows a page (the index clamped to 0 .. page_count-1): the busy mark of the page shown so far
// moves to it; unless the Book is loading or "Update all pages to Server" is on, the page that
// is left is first brought up to date in the engine; every other page's grid is hidden and
// marked for a refresh; a page due for one is scrolled to its top row again. The page becomes
// the current page, Current_Sheet and, unless the Book is loading, Current_Book, and the window
// layer shows it selected. 0 for a Book without pages.
int Activate_Book_Page(Book* book, int32_t index);

// Activate_Book_Page of the Sheet's place in its Book; 0 when it is not one of its pages.
int Activate_Sheet_Page(Sheet* sheet);

// Hides the grids of all pages but the last and marks them for a refresh when they are shown.
void Hide_Book_Pages(Book* book);

// Shows the page names on the tabs of the sheet's Book (its strip is laid out again, which sets
// every tab's text and makes room for a longer name); nothing for a Book without a strip.
void Update_Sheet_Tab(Sheet* sheet);

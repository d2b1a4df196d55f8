#pragma once

// The tab strip of a Book of more than one page: four navigation buttons (first, previous,
// next, last page) at the left and a container of page tabs, one per page, labelled with the
// page name. When not all tabs fit, a window of tabs around the current page is shown between a
// "<" and a ">" scroll tab. The controls are objects of the Book's grid interface with ids from
// the Book's next control id; the grids of the pages sit 24 pixels down while the strip exists.

#include <cstdint>

struct Book;

// Builds or rebuilds the strip from the Book's pages (removes it for fewer than two pages).
// 1, also when nothing is done or a control cannot be made; 0 for a Book without a window.
// With the control ids exhausted: "Control IDs are exhausted for book %s" and the strip stays.
int Layout_Book_Tabs(Book* book);

// A press on a control of the strip: goes to the page it names and lays the strip out again
// where the window of tabs must move. 1 when a page was activated, 0 otherwise.
int Select_Book_Tab(Book* book, int32_t control_id);

// Frees the strip's font and button pictures (program exit).
void Free_Book_Tab_Resources();

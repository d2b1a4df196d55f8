#pragma once

// Book: one book window with its pages (Sheets) in tab order. A Book hangs under the
// spreadsheet's root block and owns its page array and its Sheets.

#include "sheet/model/records/sheet_types.h"

#include <cstdio>

struct Column;
struct Sheet;

struct Book
{
    uint32_t marker; // BOOK_MARKER while live, 0 while being closed
    uint32_t book_id;
    Native_Window native_window;
    Sheet** pages; // room for the page limit + 1 entries
    Toolkit_Window window;
    Grid_Object grid_interface;
    Grid_Object grid_interface_object;
    int32_t page_count;
    int32_t current_page;
    int32_t next_object_id;
    int32_t next_property_id; // INT_MAX when exhausted
    double created;
    int16_t no_redraw;
    int16_t closing;
    int16_t saved;
    int16_t modified;
    char title[PATH_SIZE]; // the book file path, or "Book;%li" for a new book
    int16_t view_only;
    FILE* view_file;
    int16_t byte_swapped; // the view file holds its numbers in the other byte order
    char view_file_name[PATH_SIZE];
    int16_t single_structure; // the pages are the slices of one tabbed table
    int16_t margins_tab;      // the last page of the tabbed table holds its margins
    char* table_name;
    Column* tab_factor;
    // Engine update of a tabbed table: an update runs, the last one succeeded, and each page is
    // sent as a table of its own instead of one table of the whole book.
    int16_t update_in_progress;
    int16_t updated;
    int16_t separate_tables;
    int16_t tab_title_plain;
    int16_t windowless;
    int16_t genotype_score_book;
    int16_t loading;         // a reader is filling the book: new sheets join it
    Window_Rect window_rect; // top, left, bottom, right in the parent's client area; copied into every page
    Book* next_open;         // the list of open Books

    // The tab strip of the book window: how many page tabs exist, the pages whose tabs are
    // shown and each tab's width in characters; the control ids of the interface, the strip,
    // its four page buttons and its two scroll tabs (0 when absent). Tab ids stay with
    // positions, not with pages (Sheet.tab_id).
    int32_t tab_count;
    int32_t first_tab;
    int32_t last_tab;
    int32_t tab_width;
    int32_t interface_id;
    int32_t strip_id;
    int32_t next_button_id;
    int32_t previous_button_id;
    int32_t first_button_id;
    int32_t last_button_id;
    int32_t scroll_left_id;
    int32_t scroll_right_id;
    int16_t interface_made;  // the grid interface exists
    int16_t shown;           // the window has been shown and titled
    int16_t tab_layout_busy; // the tabs are being laid out (re-entry guard)
    // Width in pixels of the current page's row-number column; 0 or less: measure again.
    int32_t row_number_width;
    // The Book was started because the previous one had reached the page limit.
    int16_t start_flag;
    // Result of the last duplicate-name check of the pages' structures (1: some names could
    // not be made unique).
    int16_t names_checked;
    int16_t book_sent; // the Book was sent to the engine as a whole

    // Flags the book file keeps: duplicate column names are left alone, the pages share their
    // rows, the book is saved gzip-compressed, and the byte a reader found in an import record.
    int16_t keep_duplicate_names;
    int16_t pages_linked;
    int16_t compressed;
    int16_t import_kind;
};

inline bool Is_Live_Book(const Book* book)
{
    return book && book->marker == BOOK_MARKER;
}

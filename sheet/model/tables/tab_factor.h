#pragma once

// The tab factor of a tabbed-table Book: the pages of the Book are the slices of one table
// along a further classifying factor, "Tab_Factor", a factor Column that belongs to the Book and
// to no Sheet, with one level per page labelled by the page names. It follows the pages when
// they are deleted, renamed or reordered; each change gives it the next numbered form of its
// name, since the engine's factor of the old name no longer fits.

#include <cstdint>

struct Book;

// Makes the Book one tabbed table named `name` (null: an empty name made legal): a new tab
// factor of one level per page, labelled by its page name (its structure name when the page
// name is empty; made legal with legal_labels), and each page takes its label as page name (32
// characters) and structure name. tab_title_plain = legal_labels. 1 done; 0 for a dead Book or
// failed memory (the Book stays as it was).
int Make_Tab_Factor(Book* book, int16_t legal_labels, const char* name);

// The Book stops being a tabbed table: the tab factor's lists are freed and it is forgotten,
// the table name freed.
void Remove_Tab_Factor(Book* book);

// The page (1-based) was deleted: its level goes. The last level stays (0), as does a page
// outside the levels (0). Deleting the margin page takes the margins out of every other page
// (their undo cleared) and leaves the levels.
int Remove_Tab_Level(Book* book, int32_t page);

// The page at `index` (0-based) was renamed: a factor that shows level numbers or values takes
// a page name that reads wholly as a number as the level's value (values 1..n are made first);
// otherwise the page name becomes the level's label (default labels made first when the factor
// has none). The margin page changes nothing. 1 done; 0 for a Book without a tab factor or an
// index outside the pages.
int Rename_Tab_Level(Book* book, int32_t index);

// The pages were reordered (order[k] is the old page now at place k, one entry per page): the
// levels follow. A margin page must stay last ("The margin tab of tabbed-table cannot be
// moved", 0); a value outside the levels or a missing level is an internal error (0). A factor
// without values or labels first gets the values 1..n and shows them. No undo.
int Reorder_Tab_Levels(Book* book, const int32_t* order);

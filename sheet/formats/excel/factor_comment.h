#pragma once

// The factor part of a note on a worksheet column's heading: "!T(" with the labels and ")",
// and/or "!(" with the level values and ")", in either order with an optional newline between.
// The program's own XLS writer puts it there, so that a factor written out and read back keeps
// its level order, labels and level values.

struct Column;

// Applies the factor part (the text from its '!'; cut into items in place) to a factor column:
// labels missing from the column are added, the levels reordered into the list's order, listed
// level values given. 1 when applied; 0 when the column is no factor of at least 2 levels, the
// text is empty after the '!', malformed (with a message), the lists' lengths differ (with a
// message) or memory runs out; the column is then left as it was. Repeated entries are dropped
// with a warning.
int Apply_Factor_Comment(Column* column, char* text);

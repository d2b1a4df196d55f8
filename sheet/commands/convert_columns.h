#pragma once

// The menu commands "Convert to Variate" and "Convert to Factor": the current column, or in
// column-selection mode (with the current column selected) every selected column that is not
// protected, as one undo group.

struct Sheet;

// Converts the columns of a vector sheet that is not view-only (or of a sheet fed by a live DDE
// link). To variate: factors, and texts, which are first tested for dates: when they look like
// dates the user is asked "The text in %s look like dates\nDo you want to read them as
// dates?" (Yes/No; in column-selection mode Yes/No/Cancel, Cancel converting no further
// column). To factor: variates and texts. Uses the "Sort Levels", "IgnoreBlanks" and
// "IgnoreTextCase" options.
void Convert_Columns(Sheet* sheet, bool to_factor);

#pragma once

// View-only Books: a Book read in the mode "View Only" keeps its column values in its open
// file (Book.view_file, in the byte order of Book.byte_swapped); each Column records the
// offset of its first value (data_offset). Cells are formatted from the file when shown, and
// values are loaded when something needs them in memory. Loading every page of the Book ends
// its view-only state: the file is closed and a temporary uncompressed copy
// (Book.view_file_name) deleted. Every routine does nothing and succeeds for a Sheet or Book
// that is not view-only.

#include <cstdint>
#include <string>

struct Book;
struct Column;
struct Sheet;

// Loads the values of every data Column of the page that has none yet, from the file.
// Unless keep_view_only is set, the page then gets its undo rings and stops being view-only,
// and when no page of its Book is view-only any more the file is closed and the temporary
// copy deleted ("Cannot remove temporary uncompressed file" when it cannot be). 0 for a null
// sheet, a Book without its file, or a failed read or allocation (the values read so far stay
// and the page stays view-only); 1 otherwise. `show_progress` is accepted for callers; no
// progress is shown.
int16_t Load_Column_Data(Sheet* sheet, int16_t keep_view_only, int16_t show_progress);

// Load_Column_Data for each page in order, stopping at the first failure.
int16_t Load_Book_Data(Book* book, int16_t keep_view_only);

// Drops the loaded values of a view-only page again (of every view-only page of the Book).
int16_t Unload_Column_Data(Sheet* sheet);
int16_t Unload_Book_Data(Book* book);

// The display text (at most 90 characters) of row `row` (0-based) of a Column of a view-only
// page, read from the file: numbers formatted as the Column shows them, factor codes as their
// level's text, texts read forward from the Column's text cursor when the row is not before
// it. The row-label column gives the row number. 1 when written; 0 for a row outside the
// values, a page that is not view-only, a Column without a data offset or a failed read.
int16_t Get_Unloaded_Cell_Text(Column* column, int32_t row, std::string* text);

// Installs Get_Unloaded_Cell_Text as the model's reader of unloaded cells.
void Install_Book_Cell_Reader();

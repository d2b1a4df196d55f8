#pragma once

// The program-wide list of cell notes: lookups by book window, page, row and column, the
// temporary-missing notes (texts beginning "*M"), removing notes, and how notes follow inserted,
// deleted, moved and reordered rows, columns and pages.
//
// The list is one block under the spreadsheet's memory root with room for one entry more than
// its capacity, growing by 16 entries; the texts are child blocks of it.

#include "sheet/model/notes/cell_note.h"

struct Book;
struct Sheet;

constexpr int32_t NOTE_LIST_STEP = 16;

// The note array and its count (for the book writer), and the index of the current note.
Cell_Note* Get_Cell_Notes();
int32_t Get_Cell_Note_Count();
int32_t Get_Current_Cell_Note();

// A new zeroed entry at the end of the list, or null when the list cannot grow. Texts of notes
// are blocks of Allocate_Cell_Note_Text.
Cell_Note* Append_Cell_Note();
char* Allocate_Cell_Note_Text(int32_t length);

// Frees the whole list with its texts (when the spreadsheet shuts down).
void Free_Cell_Note_List();

// The window that the notes of a sheet's page carry: its book's window.
Toolkit_Window Cell_Note_Window(const Sheet* sheet);

// 1 when the sheet's flag says it has notes or a note of the list belongs to its page (the flag
// alone may lag behind the list).
int Sheet_Has_Cell_Notes(const Sheet* sheet);

// 1 and the note made current: the first with the window, page and row whose column matches or
// that covers the whole row; 0 when there is none.
int Find_Cell_Note(Toolkit_Window book_window, int32_t page, int32_t row, int32_t column);

// 1 when the cell has a note (Is_Temp_Missing: one whose text begins "*M").
int Has_Cell_Note(const Sheet* sheet, int32_t row, int32_t column);
int Is_Temp_Missing(const Sheet* sheet, int32_t row, int32_t column);
// The index in the list of the cell's temporary-missing note; -1 when it has none.
int32_t Find_Temp_Missing_Note(const Sheet* sheet, int32_t row, int32_t column);

// Removes (with Delete_Cell_Note, so each records its undo) the temporary-missing notes of the
// sheet's page in rows first .. first + count - 1 (every row when count is negative) and, when
// column is 0 or more, only those of that column. A deletion of rows or columns calls it before
// it records its own entries, so that undo gives back the rows and columns before the notes.
void Delete_Temp_Missing_Notes(Sheet* sheet, int32_t first, int32_t count, int32_t column);

// Puts a temporary-missing note (a text beginning "*M", of `length` bytes, with its text kind
// and window rectangle) back on a cell of the sheet's page, as undo does after the note was
// removed: the sheet becomes unsaved, the row is marked changed and the page's note mark and
// tooltips are brought up to date. 0 when the sheet has no window for notes, the text is no
// such text or memory fails.
int Put_Back_Temp_Missing_Note(Sheet* sheet, int32_t row, int32_t column, const char* text, int32_t length,
                               int32_t text_kind, const Window_Rect& rect);

// The rows of the temporary-missing notes of one column of one page: an array from the memory
// root (count first, then the rows ascending) that the caller frees. 1 with it; 0 and null when
// there are none.
int Get_Temp_Missing_Rows(Toolkit_Window book_window, int32_t page, int32_t column, int32_t** rows);

// Removes a note: its window goes, the sheet becomes unsaved, a temporary-missing note records
// undo action -18 and marks its row changed; the page's note mark, tooltips and (with redraw)
// the cell are brought up to date. 0 for an index outside the list.
int Delete_Cell_Note(int32_t index, int redraw);

// Removes a later note of the same window, page and row that has the same column, or whose
// earlier twin is empty or covers the whole row.
void Remove_Duplicate_Cell_Notes();

// Notes follow their sheet's columns, rows and pages.
void Insert_Cell_Note_Column(Sheet* sheet, int32_t position);
void Delete_Cell_Note_Column(Sheet* sheet, int32_t position);
void Move_Cell_Note_Column(Sheet* sheet, int32_t from, int32_t to);
void Insert_Cell_Note_Rows(Sheet* sheet, int32_t row, int32_t count);
void Delete_Cell_Note_Row(Sheet* sheet, int32_t row);
void Move_Cell_Note_Row(Sheet* sheet, int32_t from, int32_t to);
// After a sort: new_order[j] is the old row of new row j; work has room for row_count entries.
// An index outside the rows leaves every note as it was.
void Reorder_Cell_Note_Rows(Sheet* sheet, const int32_t* new_order, int32_t* work);
void Shift_Cell_Note_Pages(Book* book, int32_t page);
void Delete_Cell_Note_Page(Book* book, int32_t page);
// Deletes every note of the Book's window: a closed Book's notes would otherwise stay in the list
// for good, and show on a later Book given the same window.
void Delete_Book_Cell_Notes(Book* book);
// new_order[j] is the old page of new page j, for the book's page_count pages.
void Reorder_Cell_Note_Pages(Book* book, const int32_t* new_order);

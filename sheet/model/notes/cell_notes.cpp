/*
 * Keeps the notes of all books in one array and holds their page, row and column in step while
 * pages, rows and columns are inserted, deleted, moved or reordered. The editing functions hand a
 * small change function to For_Notes_Of or For_Notes_Of_Book, which walk the array and pass
 * unwanted notes to Delete_Cell_Note. That releases the note, closes the gap and drops the array
 * with its last note, so an index or pointer into the list is good until the next append or
 * delete. Notes whose text begins with "*M" are temporary-missing notes, whose removal is also
 * recorded for undo.
 */
#include "sheet/model/notes/cell_notes.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/grid_position.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/storage/column_access.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// The entries below `count` are in use. The block holds one entry more than `capacity`, which
// matters wherever it is allocated or grown. `current` is the index of the note found last, and 0
// for an empty list.
struct Note_List
{
    Cell_Note* notes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t current = 0;
};
Note_List g_list;

constexpr int32_t TEMP_MISSING_STEP = 20;
// Undo packs a row into the low 24 bits, with the column above them. Rows must stay below this
// limit, so 16777214 is the highest that can be packed.
constexpr int32_t PACKED_ROW_LIMIT = 16777215;

bool Is_Temp_Missing_Text(const Cell_Note& note)
{
    return note.text && note.text[0] == '*' && note.text[1] == 'M';
}

bool Of_Page(const Cell_Note& note, Toolkit_Window window, int32_t page)
{
    return note.book_window == window && note.page == page;
}

// A note does not point to its sheet. The window and the page index together identify it, so both
// must be kept up to date when pages move.
bool Of_Sheet(const Cell_Note& note, const Sheet* sheet)
{
    return Of_Page(note, Cell_Note_Window(sheet), sheet->page_index);
}

Book* Book_Of(Toolkit_Window window)
{
    if (!window)
        return nullptr;
    auto* book = static_cast<Book*>(Get_Spreadsheet_Shell().Get_Window_Book_Data(window));
    return Is_Live_Book(book) ? book : nullptr;
}

Sheet* Page_Of(Book* book, int32_t page)
{
    if (!book || page < 0 || page >= book->page_count)
        return nullptr;
    Sheet* sheet = book->pages[page];
    return Is_Live_Sheet(sheet) ? sheet : nullptr;
}

// Works the flag out afresh from the list, so it has to run after a note has been added or
// removed.
void Update_Note_Mark(Sheet* sheet)
{
    const Toolkit_Window window = Cell_Note_Window(sheet);
    sheet->has_cell_notes = 0;
    for (int32_t i = 0; i < g_list.count; ++i)
        if (Of_Page(g_list.notes[i], window, sheet->page_index))
        {
            sheet->has_cell_notes = 1;
            return;
        }
}

// Releases what the note holds and records what its removal changes in its sheet.
void Release_Note(Cell_Note& note)
{
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    // The window may already be gone, so the shell is asked before it is destroyed.
    if (note.note_window && shell.Is_Valid_Window(note.note_window))
        shell.Destroy_Window(note.note_window);
    Book* book = Book_Of(note.book_window);
    Sheet* sheet = Page_Of(book, note.page);
    // While a book is closing, its pages are neither marked as unsaved nor given undo records.
    if (note.kind == NOTE_CELL && sheet && !book->closing)
    {
        Set_Sheet_Saved(sheet, 0, 0);
        if (Is_Temp_Missing_Text(note))
        {
            // Column 2 and row 5 give 2 * 16777216 + 5 = 33554437. The number itself travels as
            // the pointer argument, so column 0 with row 0 would be a null pointer and is not
            // recorded.
            const auto packed = static_cast<uint32_t>(note.column) << 24 | static_cast<uint32_t>(note.row);
            if (note.row >= 0 && note.row < PACKED_ROW_LIMIT && packed != 0)
                Record_Undo(sheet, UNDO_TEMP_MISSING,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(packed)));
            if (Column* column = Get_Column_Pointer(sheet, note.column))
                Mark_Row_Modified(column, note.row);
        }
    }
    // The text is freed after the test for "*M" above, which reads it. Kind, page, row and column
    // stay in the entry.
    platform::MemFree(note.text);
    note.text = nullptr;
    note.text_kind = 0;
    note.text_length = 0;
    note.window_rect = Window_Rect{};
    note.note_window = nullptr;
}

// Closes the gap without releasing anything: the text and window of the entry must have been dealt
// with before.
void Remove_Entry(int32_t index)
{
    std::memmove(g_list.notes + index, g_list.notes + index + 1,
                 sizeof(Cell_Note) * static_cast<std::size_t>(g_list.count - index - 1));
    --g_list.count;
    // The last entry is now a second copy of a moved one, so it is cleared to leave a single
    // holder of that text pointer.
    g_list.notes[g_list.count] = Cell_Note{};
    if (g_list.current >= g_list.count)
        g_list.current = std::max(g_list.count - 1, 0);
}

// Runs `change` on every note of the page and deletes those for which it answers true.
template <typename Change> void For_Notes_Of(Toolkit_Window window, int32_t page, int redraw, Change change)
{
    // The index moves on when the note stays. After a deletion the next note has moved into the
    // same place and would be missed otherwise. When the last note goes, the count is 0 and the
    // loop ends.
    for (int32_t i = 0; i < g_list.count;)
    {
        if (Of_Page(g_list.notes[i], window, page) && change(g_list.notes[i]))
            Delete_Cell_Note(i, redraw);
        else
            ++i;
    }
}

// The same over every page of a book's window.
template <typename Change> void For_Notes_Of_Book(Toolkit_Window window, Change change)
{
    // Matching the window alone lets `change` alter the page number without disturbing the walk.
    for (int32_t i = 0; i < g_list.count;)
    {
        if (g_list.notes[i].book_window == window && change(g_list.notes[i]))
            Delete_Cell_Note(i, 0);
        else
            ++i;
    }
}

bool Ensure_List()
{
    if (g_list.notes)
        return true;
    // Room for one more entry than the capacity says, as Append_Cell_Note assumes when it grows
    // the block.
    g_list.notes = static_cast<Cell_Note*>(Sheet_Alloc(sizeof(Cell_Note) * (NOTE_LIST_STEP + 1), nullptr));
    if (!g_list.notes)
        return false;
    g_list.count = 0;
    g_list.capacity = NOTE_LIST_STEP;
    g_list.current = 0;
    return true;
}

} // namespace

Cell_Note* Get_Cell_Notes()
{
    return g_list.notes;
}

int32_t Get_Cell_Note_Count()
{
    return g_list.notes ? g_list.count : 0;
}

int32_t Get_Current_Cell_Note()
{
    return g_list.current;
}

// Returns a cleared entry that is already counted, so the caller has to fill it in or take it out
// again. Growing can move the array, and pointers from earlier calls must not be used afterwards.
// Null means that there was no memory.
Cell_Note* Append_Cell_Note()
{
    if (!Ensure_List())
        return nullptr;
    if (g_list.count >= g_list.capacity)
    {
        const int32_t capacity = g_list.capacity + NOTE_LIST_STEP;
        auto* notes = static_cast<Cell_Note*>(
            platform::MemRealloc(g_list.notes, sizeof(Cell_Note) * static_cast<std::size_t>(capacity + 1)));
        // g_list still describes the old block at this point, so a failure leaves the list as it
        // was.
        if (!notes)
            return nullptr;
        // The old block had capacity + 1 entries, so the new part begins one past the old
        // capacity.
        std::fill(notes + g_list.capacity + 1, notes + capacity + 1, Cell_Note{});
        g_list.notes = notes;
        g_list.capacity = capacity;
    }
    Cell_Note* note = &g_list.notes[g_list.count++];
    *note = Cell_Note{};
    return note;
}

// The list is passed along as the parent of the text block, so it must exist first and is made
// here if needed. The two extra bytes leave room for an end mark.
char* Allocate_Cell_Note_Text(int32_t length)
{
    if (length < 0 || !Ensure_List())
        return nullptr;
    return static_cast<char*>(Sheet_Alloc(static_cast<std::size_t>(length) + 2, g_list.notes));
}

void Free_Cell_Note_List()
{
    platform::MemFree(g_list.notes);
    // Resetting the fields lets the next append start a new list in place of using the freed
    // block.
    g_list = Note_List{};
}

// Pages of a book share the book's window; a sheet without one falls back on its own. Code that
// files or looks up notes has to use this same choice, or the notes will not be found.
Toolkit_Window Cell_Note_Window(const Sheet* sheet)
{
    if (!sheet)
        return nullptr;
    return sheet->book && sheet->book->window ? sheet->book->window : sheet->window;
}

int Sheet_Has_Cell_Notes(const Sheet* sheet)
{
    if (!sheet)
        return 0;
    // A set flag is taken at its word, but an unset one is checked against the list.
    if (sheet->has_cell_notes)
        return 1;
    const Toolkit_Window window = Cell_Note_Window(sheet);
    if (!window)
        return 0;
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
        if (Of_Page(g_list.notes[i], window, sheet->page_index))
            return 1;
    return 0;
}

// Makes the note it finds the current one; a miss leaves the current note unchanged. A NOTE_ROW
// note matches every column of its row, and the first match in list order wins.
int Find_Cell_Note(Toolkit_Window book_window, int32_t page, int32_t row, int32_t column)
{
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
    {
        const Cell_Note& note = g_list.notes[i];
        if (Of_Page(note, book_window, page) && note.row == row &&
            (note.column == column || note.kind == NOTE_ROW))
        {
            g_list.current = i;
            return 1;
        }
    }
    return 0;
}

// Unlike Find_Cell_Note, this wants the exact column even for a row note and leaves the current
// note alone.
int Has_Cell_Note(const Sheet* sheet, int32_t row, int32_t column)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
        if (Of_Sheet(g_list.notes[i], sheet) && g_list.notes[i].row == row &&
            g_list.notes[i].column == column)
            return 1;
    return 0;
}

int Is_Temp_Missing(const Sheet* sheet, int32_t row, int32_t column)
{
    return Find_Temp_Missing_Note(sheet, row, column) >= 0 ? 1 : 0;
}

// The index returned is good until the list changes; -1 means that no such note exists.
int32_t Find_Temp_Missing_Note(const Sheet* sheet, int32_t row, int32_t column)
{
    if (!Is_Live_Sheet(sheet))
        return -1;
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
    {
        const Cell_Note& note = g_list.notes[i];
        if (Of_Sheet(note, sheet) && note.row == row && note.column == column && Is_Temp_Missing_Text(note))
            return i;
    }
    return -1;
}

// A negative count takes in all rows and a negative column all columns. First row 10 with a count
// of 3 covers rows 10 to 12.
void Delete_Temp_Missing_Notes(Sheet* sheet, int32_t first, int32_t count, int32_t column)
{
    if (!Is_Live_Sheet(sheet))
        return;
    for (int32_t i = 0; i < Get_Cell_Note_Count();)
    {
        const Cell_Note& note = g_list.notes[i];
        // Subtracting the first row avoids the sum first + count, which could overflow for a large
        // count.
        const bool in_rows = count < 0 || (note.row >= first && note.row - first < count);
        if (Of_Sheet(note, sheet) && Is_Temp_Missing_Text(note) && in_rows &&
            (column < 0 || note.column == column))
            Delete_Cell_Note(i, 1);
        else
            ++i;
    }
}

// Rebuilds a temporary-missing note from saved parts and copies the text, so the caller keeps its
// own. Other texts are refused. It records no undo step itself; a caller that wants one has to do
// so, as Move_Cell_Note_Row does.
int Put_Back_Temp_Missing_Note(Sheet* sheet, int32_t row, int32_t column, const char* text, int32_t length,
                               int32_t text_kind, const Window_Rect& rect)
{
    const Toolkit_Window window = Is_Live_Sheet(sheet) ? Cell_Note_Window(sheet) : nullptr;
    if (!window || !text || length < 2 || text[0] != '*' || text[1] != 'M')
        return 0;
    Cell_Note* note = Append_Cell_Note();
    if (!note)
        return 0;
    // The list exists by now, so this call cannot replace the array, and `note` still points to
    // the new entry.
    char* copy = Allocate_Cell_Note_Text(length);
    if (!copy)
    {
        // The new entry is still blank and holds nothing to release, so taking it out of the array
        // is enough.
        Remove_Entry(g_list.count - 1);
        return 0;
    }
    std::memcpy(copy, text, static_cast<std::size_t>(length));
    note->book_window = window;
    note->kind = NOTE_CELL;
    note->page = sheet->page_index;
    note->row = row;
    note->column = column;
    // The kind is raised to 1 at least, because a kind of 0 stands for no text when notes are
    // written to a file.
    note->text_kind = std::max(text_kind, 1);
    note->text_length = length;
    note->window_rect = rect;
    note->text = copy;
    Set_Sheet_Saved(sheet, 0, 0);
    if (Column* marked = Get_Column_Pointer(sheet, column))
        Mark_Row_Modified(marked, row);
    Update_Note_Mark(sheet);
    // Tooltips are refreshed for the page on display; other pages of the book are left alone.
    if (Is_Live_Book(sheet->book) && sheet->page_index == sheet->book->current_page)
        Get_Sheet_Grid().Update_Sheet_Tooltips(sheet);
    return 1;
}

// Hands the caller a block with the count first and then the rows in rising order: notes on rows 7
// and 2 give 2, 2, 7. The caller has to free it. With no such notes, or no memory, the answer is 0
// and `rows` is null.
int Get_Temp_Missing_Rows(Toolkit_Window book_window, int32_t page, int32_t column, int32_t** rows)
{
    if (!rows)
        return 0;
    *rows = nullptr;
    int32_t* found = nullptr;
    int32_t count = 0;
    int32_t room = 0;
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
    {
        const Cell_Note& note = g_list.notes[i];
        if (!Of_Page(note, book_window, page) || note.column != column || !Is_Temp_Missing_Text(note))
            continue;
        if (count >= room)
        {
            room += TEMP_MISSING_STEP;
            // One more entry than `room`, because the first holds the count.
            const std::size_t bytes = sizeof(int32_t) * static_cast<std::size_t>(room + 1);
            auto* grown = static_cast<int32_t*>(found ? platform::MemRealloc(found, bytes)
                                                      : Sheet_Alloc(bytes, nullptr));
            if (!grown)
            {
                // The rows gathered so far are given up, so a caller does not get part of a list.
                platform::MemFree(found);
                return 0;
            }
            found = grown;
        }
        found[1 + count++] = note.row;
    }
    if (count == 0)
        return 0;
    found[0] = count;
    std::sort(found + 1, found + 1 + count);
    *rows = found;
    return 1;
}

int Delete_Cell_Note(int32_t index, int redraw)
{
    if (!g_list.notes)
    {
        g_list.count = 0;
        return 0;
    }
    if (index < 0 || index >= g_list.count)
        return 0;
    // The entry is about to be overwritten by the one after it, so its place is kept in a copy.
    // The copy's text pointer must not be used: the release frees that block.
    Cell_Note note = g_list.notes[index];
    Release_Note(g_list.notes[index]);
    Remove_Entry(index);
    // The list goes with its last note, so that the spreadsheet keeps no memory for notes it
    // does not have; every walk of the list stops at a count of 0.
    if (g_list.count == 0)
        Free_Cell_Note_List();

    Book* book = Book_Of(note.book_window);
    Sheet* sheet = Page_Of(book, note.page);
    if (note.kind != NOTE_CELL || !sheet)
        return 1;
    // Release_Note has already marked the sheet as unsaved unless its book is closing; with
    // `redraw` it is marked in either case.
    if (redraw)
        Set_Sheet_Saved(sheet, 0, 0);
    // Runs after the entry has gone, so the deleted note no longer counts.
    Update_Note_Mark(sheet);
    // The screen is brought up to date when the page is on display and the book is staying open.
    if (!book->closing && note.page == book->current_page)
    {
        Get_Sheet_Grid().Update_Sheet_Tooltips(sheet);
        if (redraw)
        {
            Redraw_Cell(sheet, Get_Row_Info(sheet, note.row), note.column);
            Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
            if (shell.Get_Active_Sheet_Window() == sheet)
                shell.Update_Sheet_Status_Text(sheet, 0);
        }
    }
    return 1;
}

// Of two notes on the same page and row the earlier one stays. An earlier NOTE_ROW or NOTE_EMPTY
// note covers the whole row and removes later ones in any column; otherwise the columns must be
// equal. A later row note does not remove earlier cell notes.
void Remove_Duplicate_Cell_Notes()
{
    for (int32_t i = 0; i < Get_Cell_Note_Count(); ++i)
    {
        for (int32_t j = i + 1; j < g_list.count;)
        {
            // Both references are taken again on each turn, since a deletion shifts the entries
            // behind them.
            const Cell_Note& first = g_list.notes[i];
            const Cell_Note& later = g_list.notes[j];
            const bool covered =
                first.column == later.column || first.kind == NOTE_EMPTY || first.kind == NOTE_ROW;
            if (Of_Page(later, first.book_window, first.page) && first.row == later.row && covered)
                Delete_Cell_Note(j, 0);
            else
                ++j;
        }
    }
}

void Insert_Cell_Note_Column(Sheet* sheet, int32_t position)
{
    if (!Is_Live_Sheet(sheet))
        return;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 0,
                 [&](Cell_Note& note)
                 {
                     // A note on the position itself moves too: inserting at 2 takes columns 2 and
                     // 3 to 3 and 4.
                     if (note.column >= position)
                         ++note.column;
                     return false;
                 });
}

void Delete_Cell_Note_Column(Sheet* sheet, int32_t position)
{
    if (!Is_Live_Sheet(sheet))
        return;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 1,
                 [&](Cell_Note& note)
                 {
                     // Deleting column 2 removes its notes and takes those of column 3 to 2. The
                     // test for equality comes first because the deleted note needs no new number.
                     if (note.column == position)
                         return true;
                     if (note.column > position)
                         --note.column;
                     return false;
                 });
}

void Move_Cell_Note_Column(Sheet* sheet, int32_t from, int32_t to)
{
    if (!Is_Live_Sheet(sheet) || from == to)
        return;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 0,
                 [&](Cell_Note& note)
                 {
                     // Moving column 2 to 5 takes 2 to 5, and 3, 4 and 5 each one to the left.
                     // Moving 5 to 2 takes 5 to 2, and 2, 3 and 4 each one to the right. One
                     // branch at most applies to a note, so none is shifted twice.
                     if (note.column == from)
                         note.column = to;
                     else if (from < to && note.column > from && note.column <= to)
                         --note.column;
                     else if (to < from && note.column >= to && note.column < from)
                         ++note.column;
                     return false;
                 });
}

// Notes on `row` and below move down by `count`: two rows inserted at 4 take a note from row 4 to
// 6. A count below 1 changes nothing.
void Insert_Cell_Note_Rows(Sheet* sheet, int32_t row, int32_t count)
{
    if (!Is_Live_Sheet(sheet) || count < 1)
        return;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 0,
                 [&](Cell_Note& note)
                 {
                     if (note.row >= row)
                         note.row += count;
                     return false;
                 });
}

void Delete_Cell_Note_Row(Sheet* sheet, int32_t row)
{
    if (!Is_Live_Sheet(sheet))
        return;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 1,
                 [&](Cell_Note& note)
                 {
                     // Removes the notes of the row and moves those below it up by one.
                     if (note.row == row)
                         return true;
                     if (note.row > row)
                         --note.row;
                     return false;
                 });
}

// Changes the notes on `from` alone; rows between the two places are not renumbered here.
void Move_Cell_Note_Row(Sheet* sheet, int32_t from, int32_t to)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // With undo a temporary-missing note moves as its removal and its putting back, both
    // recorded, so that undoing the move puts it back on its old row.
    const bool undo = sheet->undo_size > 0 && sheet->undo_ring && to >= 0 && to < PACKED_ROW_LIMIT;
    for (int32_t i = 0; undo && i < Get_Cell_Note_Count();)
    {
        const Cell_Note& note = g_list.notes[i];
        if (!Of_Sheet(note, sheet) || note.row != from || !Is_Temp_Missing_Text(note))
        {
            ++i;
            continue;
        }
        // Everything needed is copied first, because the deletion frees the text and `note` then
        // refers to another entry or to a freed list.
        const std::string text(note.text, static_cast<std::size_t>(std::max(note.text_length, 0)));
        const int32_t column = note.column;
        const int32_t kind = note.text_kind;
        const Window_Rect rect = note.window_rect;
        Delete_Cell_Note(i, 0);
        // The new place is recorded before the note is put back, as Put_Back_Temp_Missing_Note
        // keeps no undo record of its own.
        const auto packed = static_cast<uint32_t>(column) << 24 | static_cast<uint32_t>(to);
        if (packed != 0)
            Record_Undo(sheet, UNDO_TEMP_MISSING,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(packed)));
        Put_Back_Temp_Missing_Note(sheet, to, column, text.c_str(), static_cast<int32_t>(text.size()), kind,
                                   rect);
    }
    // Moves what is left on the old row: ordinary notes, and without undo the temporary-missing
    // ones too.
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 0,
                 [&](Cell_Note& note)
                 {
                     if (note.row == from)
                         note.row = to;
                     return false;
                 });
}

// new_order[j] is the old row that now stands at j, and `work`, which needs room for row_count
// numbers, receives the reverse. An order of 2, 0, 1 puts the note of old row 2 on row 0, that of
// 0 on 1 and that of 1 on 2.
void Reorder_Cell_Note_Rows(Sheet* sheet, const int32_t* new_order, int32_t* work)
{
    if (!Is_Live_Sheet(sheet) || !new_order || !work)
        return;
    const int32_t rows = sheet->row_count;
    // The whole order is checked before anything is written, so a bad entry leaves all notes as
    // they were.
    for (int32_t j = 0; j < rows; ++j)
        if (new_order[j] < 0 || new_order[j] >= rows)
            return;
    // An old row that the order does not mention keeps -1, and its notes are deleted below.
    std::fill(work, work + rows, -1);
    for (int32_t j = 0; j < rows; ++j)
        work[new_order[j]] = j;
    For_Notes_Of(Cell_Note_Window(sheet), sheet->page_index, 1,
                 [&](Cell_Note& note)
                 {
                     if (note.row < 0 || note.row >= rows || work[note.row] < 0)
                         return true;
                     note.row = work[note.row];
                     return false;
                 });
}

// Makes room for a page inserted at `page`: the notes of that page and of later ones go up by one.
// A book without a window is left alone here and in the other page functions.
void Shift_Cell_Note_Pages(Book* book, int32_t page)
{
    if (!Is_Live_Book(book) || !book->window)
        return;
    For_Notes_Of_Book(book->window,
                      [&](Cell_Note& note)
                      {
                          if (note.page >= page)
                              ++note.page;
                          return false;
                      });
}

void Delete_Cell_Note_Page(Book* book, int32_t page)
{
    if (!Is_Live_Book(book) || !book->window)
        return;
    For_Notes_Of_Book(book->window,
                      [&](Cell_Note& note)
                      {
                          // Deleting page 1 removes its notes and takes those of page 2 to 1.
                          if (note.page == page)
                              return true;
                          if (note.page > page)
                              --note.page;
                          return false;
                      });
}

void Delete_Book_Cell_Notes(Book* book)
{
    if (!Is_Live_Book(book) || !book->window)
        return;
    For_Notes_Of_Book(book->window, [](Cell_Note&) { return true; });
}

// Works as Reorder_Cell_Note_Rows does, with new_order[j] as the old page now at j, but allocates
// the reverse table itself. A number out of range or a lack of memory leaves the notes unchanged.
void Reorder_Cell_Note_Pages(Book* book, const int32_t* new_order)
{
    if (!Is_Live_Book(book) || !book->window || !new_order)
        return;
    const int32_t pages = book->page_count;
    for (int32_t j = 0; j < pages; ++j)
        if (new_order[j] < 0 || new_order[j] >= pages)
            return;
    auto* work =
        static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * static_cast<std::size_t>(pages + 2), nullptr));
    if (!work)
        return;
    std::fill(work, work + pages, -1);
    for (int32_t j = 0; j < pages; ++j)
        work[new_order[j]] = j;
    For_Notes_Of_Book(book->window,
                      [&](Cell_Note& note)
                      {
                          // Notes on a page outside the book, or on one that the order leaves out,
                          // are deleted.
                          if (note.page < 0 || note.page >= pages || work[note.page] < 0)
                              return true;
                          note.page = work[note.page];
                          return false;
                      });
    platform::MemFree(work);
}

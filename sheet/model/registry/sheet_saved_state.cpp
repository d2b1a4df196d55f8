/*
 * Carries edits from a single row up to the sheet and its Book, and asks about saving before a
 * sheet closes. Mark_Row_Modified either lists the row in its column or has the whole column
 * marked; both ways also reach the sheet's marks. The modified and saved marks are separate:
 * clearing one leaves the other as it was. Clearing a sheet's modified mark drops the row lists of
 * its columns, so they have to be read before that.
 */
#include "sheet/model/registry/sheet_saved_state.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int32_t LIST_GROWTH = 32;

// Leaves whole_changed and changed alone, so each caller decides what losing the row list means:
// Set_Column_Changed sets both marks, Clear_Column_Changed clears both, Set_Sheet_Modified keeps
// them.
void Drop_Modified_List(Column* column)
{
    if (column->list_present && !column->modified_rows)
        Show_Internal_Error("Internal Spreadsheet Error: Modified List should not be NULL.");
    platform::MemFree(column->modified_rows);
    column->modified_rows = nullptr;
    column->modified_capacity = 0;
    column->modified_count = 0;
    column->list_present = 0;
}

// A change on a page in the background rebuilds the title of the Book's current page; without a
// live Book or a live current page the sheet's own title is rebuilt.
void Rebuild_Current_Page_Title(Sheet* sheet)
{
    Book* book = sheet->book;
    if (Is_Live_Book(book) && book->current_page >= 0 && book->current_page < book->page_count &&
        Is_Live_Sheet(book->pages[book->current_page]))
        Update_Sheet_Title(book->pages[book->current_page]);
    else
        Update_Sheet_Title(sheet);
}

void Note_Update_Due(Sheet* sheet)
{
    if (sheet->auto_update && !sheet->dde_receiving)
        sheet->update_due = 1;
}

bool Any_Other_Page_Modified(const Sheet* sheet)
{
    const Book* book = sheet->book;
    if (!Is_Live_Book(book))
        return false;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        const Sheet* page = book->pages[i];
        if (page != sheet && Is_Live_Sheet(page) && page->modified)
            return true;
    }
    return false;
}

bool Book_Has_Unsaved_Page(const Book* book)
{
    for (int32_t i = 0; i < book->page_count; ++i)
        if (Is_Live_Sheet(book->pages[i]) && !book->pages[i]->saved)
            return true;
    return false;
}

void Fall_Back_To_Whole_Change(Column* column)
{
    platform::MemFree(column->modified_rows);
    column->modified_rows = nullptr;
    column->modified_capacity = 0;
    column->modified_count = 0;
    column->list_present = 0;
    column->whole_changed = 1;
    Set_Sheet_Modified(column->sheet, 1);
}

// Makes room for one more row; false when memory failed.
bool Reserve_Modified_Row(Column* column)
{
    if (!column->modified_rows)
    {
        column->modified_rows =
            static_cast<int32_t*>(Sheet_Alloc(sizeof(int32_t) * (LIST_GROWTH + 2), column));
        if (!column->modified_rows)
            return false;
        column->modified_capacity = LIST_GROWTH;
        column->modified_count = 0;
        column->list_present = 1;
        // Marking the sheet once per list is enough, because clearing its modified mark also drops
        // the list, and the next listed row starts a new one here.
        Set_Sheet_Modified(column->sheet, 1);
        return true;
    }
    if (column->modified_count < column->modified_capacity)
        return true;
    // The list grows by 32: the 33rd entry finds 32 of 32 used and raises the capacity to 64. When
    // that fails, the old block still belongs to the column and the caller frees it.
    const int32_t capacity = column->modified_capacity + LIST_GROWTH;
    auto* grown =
        static_cast<int32_t*>(platform::MemRealloc(column->modified_rows, sizeof(int32_t) * (capacity + 2)));
    if (!grown)
        return false;
    column->modified_rows = grown;
    column->modified_capacity = capacity;
    return true;
}

// std::unique drops only neighbouring duplicates, so the sort has to come first. The capacity
// stays, which leaves the freed entries for later rows.
void Sort_Modified_List(Column* column)
{
    int32_t* begin = column->modified_rows;
    int32_t* end = begin + column->modified_count;
    std::sort(begin, end);
    column->modified_count = static_cast<int32_t>(std::unique(begin, end) - begin);
}

} // namespace

void Set_Sheet_Modified(Sheet* sheet, int value)
{
    if (!Is_Live_Sheet(sheet))
        return;
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    if (value)
    {
        sheet->modified = 1;
        if (book)
            book->modified = 1;
        if (sheet->restriction_active)
            sheet->restriction_changed = 1;
    }
    else
    {
        sheet->modified = 0;
        sheet->restriction_changed = 0;
        if (book)
            book->modified = Any_Other_Page_Modified(sheet) ? 1 : 0;
        for (Column* column = sheet->first_column; column; column = column->next)
            Drop_Modified_List(column);
    }
    Get_Spreadsheet_Shell().Enable_Save_Item(sheet, book ? book->modified != 0 : sheet->modified != 0);
}

int Check_Unsaved(Sheet* sheet, int* answer)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in Check_Unsaved.");
        return 0;
    }
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    const bool whole_book = book && book->page_count > 1;
    // An unsaved Book, or an unsaved page in a Book of several, makes this sheet count as unsaved
    // too, so that closing from a saved page still brings the question. The mark stays cleared
    // even when no question follows.
    if (book && (whole_book || !book->saved) && (!book->saved || Book_Has_Unsaved_Page(book)))
        sheet->saved = 0;

    // This return and the next leave *answer untouched, so a caller that reads it must set it
    // beforehand.
    if (sheet->saved && !sheet->edit_in_progress)
        return 0;
    if (!Get_Spreadsheet_Options()->prompt_for_save && !sheet->file_ask_save)
        return 0;

    // The fixed words, the newline and the question mark take 33 characters, so 40 holds them and
    // the NUL besides a full title or path.
    char question[SHEET_TITLE_SIZE + PATH_SIZE + 40];
    if (whole_book)
    {
        char file_name[PATH_SIZE];
        Get_Book_File_Name(book, file_name, sizeof file_name);
        std::snprintf(question, sizeof question, "Do you want to save changes to:\n%s?", file_name);
    }
    else
    {
        std::snprintf(question, sizeof question, "Do you want to save changes to:\n%s?", sheet->title_text);
    }
    // The old value is put back instead of 0, so a question asked inside another dialog does not
    // end that dialog's mark.
    const int16_t was_in_dialog = sheet->in_dialog;
    sheet->in_dialog = 1;
    const int reply = Ask_Sheet_Question(question, QUESTION_YES_NO_CANCEL, 1);
    sheet->in_dialog = was_in_dialog;

    if (reply == ANSWER_YES)
    {
        if (answer)
            *answer = ANSWER_YES;
        // Yes saves first; the page may close only when that left it saved.
        if (Is_Live_Sheet(sheet) && !sheet->saved)
            Get_Spreadsheet_Shell().Save_Before_Close(sheet);
        return Is_Live_Sheet(sheet) && sheet->saved ? 0 : 1;
    }
    if (reply == ANSWER_NO)
    {
        if (answer)
            *answer = ANSWER_NO;
        return 0;
    }
    if (answer)
        *answer = ANSWER_CANCEL;
    return 1;
}

void Set_Sheet_Saved(Sheet* sheet, int value, int force)
{
    if (!Is_Live_Sheet(sheet))
        return;
    if (sheet->view_only && value == 0)
        return;
    if (value == sheet->saved && !force)
        return;
    Book* book = Is_Live_Book(sheet->book) ? sheet->book : nullptr;
    if (book && value == 0)
        book->saved = 0;
    // Saving one page says nothing about the others, so only a Book with fewer than two pages
    // becomes saved with its sheet.
    if (book && value == 1 && book->page_count < 2)
        book->saved = 1;
    sheet->saved = static_cast<int16_t>(value);
    Rebuild_Current_Page_Title(sheet);
}

void Set_Column_Changed(Column* column, int unsave)
{
    if (!column)
        return;
    Drop_Modified_List(column);
    column->whole_changed = 1;
    column->changed = 1;
    Sheet* sheet = column->sheet;
    if (!sheet)
        return;
    Set_Sheet_Modified(sheet, 1);
    sheet->sent = 0;
    if (sheet->restriction_active)
        sheet->restriction_changed = 1;
    // Only the step from saved to unsaved touches the Book and the title, so marking many columns
    // in a row rebuilds the title once.
    if (unsave && Is_Live_Sheet(sheet) && !sheet->view_only && sheet->saved)
    {
        if (Is_Live_Book(sheet->book))
            sheet->book->saved = 0;
        sheet->saved = 0;
        Rebuild_Current_Page_Title(sheet);
    }
    Note_Update_Due(sheet);
    if (unsave)
        sheet->update_in_progress = 0;
}

void Clear_Column_Changed(Column* column)
{
    if (!column)
        return;
    Drop_Modified_List(column);
    column->whole_changed = 0;
    column->changed = 0;
}

void Set_Sheet_Changed(Sheet* sheet, int all, int keep_saved)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column)
        return;
    int32_t counted = 0;
    for (Column* column = sheet->first_column->next; column && counted < sheet->column_count;
         column = column->next, ++counted)
        if (column->changed || all)
            Set_Column_Changed(column, keep_saved ? 0 : 1);
    if (all && Is_Live_Book(sheet->book))
        sheet->book->modified = 1;
    sheet->restriction_changed = sheet->restriction_active;
    if (!keep_saved)
        sheet->update_in_progress = 0;
}

void Mark_Row_Modified(Column* column, int32_t row)
{
    if (!column || row >= column->value_count || !column->sheet)
        return;
    Sheet* sheet = column->sheet;
    Note_Update_Due(sheet);
    if (Is_Text_Column_Type(column->column_type))
    {
        Set_Column_Changed(column, 1);
        return;
    }
    if (!column->whole_changed)
    {
        if (!Reserve_Modified_Row(column))
        {
            Fall_Back_To_Whole_Change(column);
        }
        else
        {
            // The row is appended unsorted and without a look for duplicates; these go only when
            // the list reaches half the column. With 90 values the 45th entry triggers the sort:
            // 30 or more distinct rows mark the whole column, while 45 edits of the same 10 rows
            // shrink the list to 10 and listing goes on.
            column->modified_rows[column->modified_count++] = row;
            if (column->modified_count >= column->value_count / 2)
            {
                Sort_Modified_List(column);
                if (column->modified_count >= column->value_count / 3)
                {
                    Set_Column_Changed(column, 1);
                    return;
                }
            }
        }
    }
    Set_Sheet_Saved(sheet, 0, 0);
}

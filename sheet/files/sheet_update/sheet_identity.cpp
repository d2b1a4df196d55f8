/*
 * Lets a newly read sheet step into the place of an open one. Copy_Sheet_Identity copies names,
 * focus, description and widths from the old sheet, swaps the two in their Book, and then deletes
 * the old sheet. Whatever is needed from the old sheet has to be taken before that deletion. Two
 * smaller jobs, clearing the selection and deleting a column of the old sheet, depend on their own
 * flags and can happen without a replacement.
 */
#include "sheet/files/sheet_update/sheet_identity.h"

#include "sheet/model/books/book_pages.h"
#include "sheet/model/columns/column_deletion.h"
#include "sheet/model/columns/column_formats.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_source.h"
#include "sheet/model/registry/sheet_title.h"
#include "sheet/model/rows/sheet_grid.h"
#include "sheet/model/selection/sheet_selection.h"

#include <cstring>
#include <vector>

namespace
{

void Copy_Description(Sheet* sheet, const Sheet* old)
{
    // The new sheet's own description goes even when the old sheet has none to give.
    Clear_Sheet_Description(sheet);
    if (!old->description_lines || old->description_length <= 0)
        return;
    // The block holds NUL-ended lines; one text with newlines between them appends them all.
    const char* at = old->description_lines;
    const char* end = old->description_lines + old->description_length;
    for (int32_t line = 0; line < old->description_line_count && at < end; ++line)
    {
        // The length is bounded by the end of the block, so a last line without its NUL is still
        // read correctly. Example: a block of 6 bytes with the lines "ab" and "cd" gives n = 2 at
        // offset 0, then n = 2 at offset 3, and ends at offset 6.
        const std::size_t n = strnlen(at, static_cast<std::size_t>(end - at));
        std::vector<char> text(at, at + n);
        text.push_back('\n');
        text.push_back('\0');
        Append_Sheet_Description(sheet, text.data());
        at += n + 1;
    }
}

// Each column of the new sheet takes the width and justification of the old sheet's column at
// the same place; a unit column that only one side has is stepped over.
void Copy_Column_Widths(Sheet* sheet, const Sheet* old)
{
    // Both walks start at the second column, so the first keeps its width.
    Column* column = sheet->first_column ? sheet->first_column->next : nullptr;
    const Column* old_column = old->first_column ? old->first_column->next : nullptr;
    while (column && old_column)
    {
        const bool unit = column->column_type < 0;
        const bool old_unit = old_column->column_type < 0;
        // Only the side with the unit column advances, which brings the data columns level again.
        // With unit, a, b in the new sheet and a, b in the old, the unit column is passed and a
        // then meets a.
        if (unit != old_unit)
        {
            if (unit)
                column = column->next;
            else
                old_column = old_column->next;
            continue;
        }
        column->width = old_column->width;
        column->justification = old_column->justification;
        Refresh_Column_Justification(column);
        column = column->next;
        old_column = old_column->next;
    }
}

// The new sheet moves into the old one's slot of their Book; the old one takes the new one's.
void Take_Page_Index(Sheet* sheet, Sheet* old)
{
    Book* book = old->book;
    if (!Is_Live_Book(book) || sheet->book != book || book->page_count < 2 || !book->pages)
        return;
    const int32_t old_index = old->page_index;
    const int32_t new_index = sheet->page_index;
    // The swap is made only if both indexes are in range, both slots really hold these sheets and
    // the old sheet is the page shown. Otherwise both pages stay where they are.
    if (old_index < 0 || old_index >= book->page_count || new_index < 0 || new_index >= book->page_count ||
        book->pages[old_index] != old || book->pages[new_index] != sheet || book->current_page != old_index)
        return;
    // Slots and indexes change together, so that pages[page_index] is still the sheet itself for
    // both. The old sheet is then deleted from the slot the new one had.
    book->pages[old_index] = sheet;
    book->pages[new_index] = old;
    sheet->page_index = old_index;
    old->page_index = new_index;
}

} // namespace

void Copy_Sheet_Identity(Sheet* sheet, Sheet* old_sheet, int16_t clear_selection, int16_t also_clear,
                         int16_t replace, int16_t drop_structure_column)
{
    if (!Is_Live_Sheet(sheet))
        return;
    // Either argument asks for the clearing, but the user's option and an existing selection are
    // needed as well.
    if ((clear_selection || also_clear) && Get_Spreadsheet_Options()->clear_selection &&
        sheet->selection_mode)
        Clear_Selection(sheet);
    if (Is_Live_Sheet(old_sheet) && old_sheet != sheet)
    {
        // The column is looked up in the old sheet by the new sheet's structure name; an empty
        // name skips the search.
        if (drop_structure_column && sheet->structure_name[0])
            if (Column* column = Find_Column_By_Name(old_sheet, sheet->structure_name))
                Delete_Column(column, 1, 1, 0);
        if (replace)
        {
            std::memcpy(sheet->file_name, old_sheet->file_name, sizeof sheet->file_name);
            std::memcpy(sheet->folder, old_sheet->folder, sizeof sheet->folder);
            sheet->loaded_number = old_sheet->loaded_number;
            sheet->save_format = old_sheet->save_format;
            sheet->focus_column = old_sheet->focus_column;
            sheet->focus_row = old_sheet->focus_row;
            Copy_Description(sheet, old_sheet);
            sheet->window_rect = old_sheet->window_rect;
            if (Has_Column_Structures(sheet) && Has_Column_Structures(old_sheet))
                Copy_Column_Widths(sheet, old_sheet);
            // The new sheet is made current before the old one is deleted and again afterwards, so
            // it ends as the current sheet whatever the deletion selects.
            Set_Current_Sheet(sheet);
            Take_Page_Index(sheet, old_sheet);
            std::memcpy(sheet->page_name, old_sheet->page_name, sizeof sheet->page_name);
            sheet->from_server = 0;
            Delete_Sheet(old_sheet, 0);
            // page_index is read again and checked against the count after the deletion, because
            // removing a page can change both.
            if (Is_Live_Book(sheet->book) && sheet->book->pages && sheet->page_index >= 0 &&
                sheet->page_index < sheet->book->page_count)
                sheet->book->current_page = sheet->page_index;
            Set_Current_Sheet(sheet);
        }
    }
    // Runs last, after any names have been copied, and also when there is no old sheet.
    Update_Sheet_Title(sheet);
}

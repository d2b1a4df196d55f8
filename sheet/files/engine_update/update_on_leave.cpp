/*
 * Sends changed data to the engine when the user leaves a sheet. Update_Sheet_On_Leave refreshes
 * the modified mark, then sends the book as one table, all changed pages, or just the sheet.
 * Sending_Scope holds the busy and engine-update marks during a send, and a pending cell edit is
 * stored before pages are sent.
 */
#include "sheet/files/engine_update/update_on_leave.h"

#include "sheet/files/engine_update/book_load_update.h"
#include "sheet/files/engine_update/book_update.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/files/engine_update/update_size_checks.h"
#include "sheet/model/cells/cell_entry.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

namespace
{

// Send_Changed_Pages walks the book once per type, so pages stored as table, vector, scalars go
// out as scalars, vector, table.
constexpr int32_t SEND_ORDER[] = {SHEET_SCALARS,          SHEET_VECTOR,          SHEET_MATRIX,
                                  SHEET_SYMMETRIC_MATRIX, SHEET_DIAGONAL_MATRIX, SHEET_TABLE};

// The sheet's busy mark and the engine-update mark for the length of a send.
class Sending_Scope
{
public:
    explicit Sending_Scope(Sheet* sheet)
        : m_sheet(sheet), m_busy(sheet->busy), m_mark(Get_Engine_Update_Mark())
    {
        sheet->busy = 1;
        Set_Engine_Update_Mark(1);
    }
    // The old values return, so a scope inside another does not end the outer one's marks. The
    // sheet may have died during the send, hence the check.
    ~Sending_Scope()
    {
        Set_Engine_Update_Mark(m_mark);
        if (Is_Live_Sheet(m_sheet))
            m_sheet->busy = m_busy;
    }
    Sending_Scope(const Sending_Scope&) = delete;
    Sending_Scope& operator=(const Sending_Scope&) = delete;

private:
    Sheet* m_sheet;
    int16_t m_busy;
    int16_t m_mark;
};

void Store_Pending_Edit(Sheet* sheet)
{
    if (sheet->edit_in_progress)
        Commit_Cell_Edit(sheet);
}

void Send_Sheet(Sheet* sheet)
{
    if (sheet->modified || sheet->changed_at_focus)
    {
        Update_Sheet_To_Server(sheet, TO_SERVER, 0);
        if (Is_Live_Sheet(sheet))
            sheet->changed_at_focus = 0;
    }
    // A successful update leaves this mark set, and the next one would then answer 1 without
    // sending.
    if (Is_Live_Sheet(sheet))
        sheet->update_in_progress = 0;
}

// A Book whose pages are the slices of one table.
bool Is_One_Tabbed_Table(const Book* book)
{
    return book->single_structure && !book->separate_tables;
}

} // namespace

void Send_Changed_Pages(Sheet* sheet, int16_t /*force*/)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    Book* book = sheet->book;
    Sending_Scope sending(sheet);
    Store_Pending_Edit(sheet);
    for (int32_t type : SEND_ORDER)
    {
        for (int32_t i = 0; i < book->page_count; ++i)
        {
            Sheet* page = book->pages[i];
            // The sheet being left is skipped here because Send_Sheet handles it after the other
            // pages of its type, also looking at changed_at_focus.
            if (page == sheet || !Is_Live_Sheet(page) || page->sheet_type != type || !page->modified)
                continue;
            const int16_t busy = page->busy;
            page->busy = 1;
            Update_Sheet_To_Server(page, TO_SERVER, 0);
            if (Is_Live_Sheet(page))
            {
                page->busy = busy;
                page->update_in_progress = 0;
            }
        }
        if (Is_Live_Sheet(sheet) && sheet->sheet_type == type)
            Send_Sheet(sheet);
    }
    if (Is_Live_Book(book))
        Clear_Book_Modified(book);
}

void Update_Sheet_On_Leave(Sheet* sheet, int16_t whole_book, int16_t force)
{
    if (!Is_Live_Sheet(sheet) || !Is_Live_Book(sheet->book))
        return;
    Book* book = sheet->book;
    // Without force the mark is not refreshed while the sheet is busy or an update or load is
    // running.
    if (force || (!sheet->busy && !sheet->update_in_progress && !book->loading && !book->update_in_progress))
        Check_Sheet_Needs_Update(sheet);

    if (Is_One_Tabbed_Table(book))
    {
        if (!force && (sheet->busy || book->loading || !book->modified))
            return;
        Sending_Scope sending(sheet);
        Update_Book_To_Server(book, TO_SERVER);
        return;
    }

    if (!force && (sheet->busy || sheet->update_in_progress || book->loading))
        return;
    // Force sends the whole book whatever whole_book and the option say.
    if (force || (whole_book && Get_Spreadsheet_Options()->update_all_pages))
    {
        if (Use_SPLOAD_For_Update(sheet, whole_book))
        {
            Sending_Scope sending(sheet);
            Store_Pending_Edit(sheet);
            Update_Book_To_Engine(book, force);
            return;
        }
        // No scope is opened here, as Send_Changed_Pages makes its own and stores the edit itself.
        Send_Changed_Pages(sheet, force);
        return;
    }
    Sending_Scope sending(sheet);
    Store_Pending_Edit(sheet);
    Send_Sheet(sheet);
}

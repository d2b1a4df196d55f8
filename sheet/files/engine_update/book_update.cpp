/*
 * Sends a book that is one structure to the engine or into a command file. Update_Book_To_Server
 * checks the book, picks the target and leaves the text to Write_Pages, which writes one table for
 * the whole book or one table sheet per page. The result ends up in the updated marks of the book
 * and of separately written pages.
 */
#include "sheet/files/engine_update/book_update.h"

#include "sheet/files/engine_text/command_buffer.h"
#include "sheet/files/engine_text/table_writers.h"
#include "sheet/files/engine_update/command_file.h"
#include "sheet/files/engine_update/engine_update_marks.h"
#include "sheet/files/engine_update/sheet_update.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstring>

namespace
{

bool Write_Pages(Book* book, Command_Target target)
{
    if (!book->separate_tables)
        return Write_Tabbed_Table(book, target) != 0;
    bool ok = true;
    for (int32_t i = 0; i < book->page_count && ok; ++i)
    {
        Sheet* page = book->pages[i];
        if (!Is_Live_Sheet(page))
            continue;
        // With three pages the flag goes 1, 1, 0. It is cleared again after the loop because a
        // failed page ends the loop early with the flag still set.
        Set_Omit_Return_Flag(i + 1 < book->page_count ? 1 : 0);
        ok = Write_Table_Sheet(page, target, 0) != 0;
        page->updated = ok ? 1 : 0;
    }
    Set_Omit_Return_Flag(0);
    return ok;
}

} // namespace

int16_t Update_Book_To_Server(Book* book, const char* destination)
{
    if (!Is_Live_Book(book) || !book->single_structure || !book->tab_factor || book->page_count < 1 ||
        !Is_Live_Sheet(book->pages[0]) || !book->pages[0]->first_column || book->no_redraw)
        return 0;
    const bool engine = !destination || !*destination || std::strcmp(destination, TO_SERVER) == 0;
    if (engine)
    {
        // Under the engine-update mark an unmodified book counts as sent already; without the mark
        // it is written again.
        if (Get_Engine_Update_Mark() && !book->modified)
            return 1;
        book->update_in_progress = 1;
        const bool ok = Write_Pages(book, COMMAND_TARGET_ENGINE);
        book->updated = ok ? 1 : 0;
        return ok ? 1 : 0;
    }
    Command_File_Output file(destination);
    if (!file.Open())
        return 0;
    book->update_in_progress = 1;
    const bool ok = Write_Pages(book, file.Target());
    book->updated = ok ? 1 : 0;
    // Finish gets the writing result so that a failure discards the scratch text, and its own
    // answer also covers closing and replacing the file.
    return file.Finish(ok) ? 1 : 0;
}

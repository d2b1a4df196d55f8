/*
 * Puts pages into new Books by saving them to a temporary book file and reading it back.
 * Split_Book checks its arguments, runs Move_Pages once for the whole list or once per page, and
 * deletes the source pages only after every round has succeeded. The current Sheet and the target
 * Book are global state that a read changes, so Move_Pages puts them back when no new Sheet
 * appears.
 */
#include "sheet/files/book/book_split.h"

#include "platform/server_temp_names.h"
#include "platform/temp_files.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Saves the pages to a new temporary book file and reads it back as a new Book. 1 when done.
int Move_Pages(Book* book, std::vector<Sheet*> pages, bool unsave)
{
    std::string path;
    if (!platform::CreateTempFile(platform::MakeTempPrefix('Q', "D"), ".QWB", path).Succeeded())
        return 0;
    // Save_Book is given no page count, so a null closes the list. The vector is a copy, and the
    // caller's list keeps its length.
    pages.push_back(nullptr);
    int16_t saved = 0;
    {
        Internal_Save_Scope quiet;
        saved = Save_Book(book, path, 0, pages.data(), 0, 0);
    }
    int16_t read = 0;
    if (saved)
    {
        // Remembered before the read, because a new Sheet is recognised by the current Sheet
        // having changed.
        Sheet* current = Get_Current_Sheet();
        Book* target = Get_Target_Book();
        Set_Target_Book(nullptr);
        read = Read_Book(path.c_str(), READ_MODE_SPLITTING, 0);
        Sheet* made = read ? Get_Current_Sheet() : nullptr;
        if (!made || made == current)
        {
            // The earlier Sheet is made current again only if it is still live after the read.
            Set_Current_Sheet(Is_Live_Sheet(current) ? current : nullptr);
            Set_Target_Book(target);
        }
        if (made && unsave)
            for (int32_t i = 0; i < made->book->page_count; ++i)
                Set_Sheet_Saved(made->book->pages[i], 0, 1);
    }
    std::remove(path.c_str());
    errno = 0;
    return saved && read ? 1 : 0;
}

} // namespace

int16_t Split_Book(Book* book, int32_t count, Sheet** sheets, int16_t delete_source, int16_t separately)
{
    if (!Is_Live_Book(book) || !sheets || count <= 0)
        return 0;
    std::vector<Sheet*> pages;
    for (int32_t i = 0; i < count; ++i)
    {
        // Every Sheet is checked before the first move, so one dead entry means nothing is saved
        // or deleted.
        if (!Is_Live_Sheet(sheets[i]))
            return 0;
        pages.push_back(sheets[i]);
    }
    int result = 1;
    if (separately)
    {
        for (Sheet* page : pages)
            if (!(result = Move_Pages(book, {page}, false)))
                break;
    }
    else
    {
        result = Move_Pages(book, pages, true);
    }
    if (result && delete_source)
    {
        for (Sheet* page : pages)
            Delete_Sheet(page, 0);
    }
    return static_cast<int16_t>(result);
}

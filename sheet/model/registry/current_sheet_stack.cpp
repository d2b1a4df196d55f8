/*
 * Keeps a small stack of current Book and Sheet pairs in file-level state that push, pop and
 * discard share. A push clears both, so the caller ends it with one pop, to go back to the saved
 * pair, or one discard, to keep the new one. Pop passes the saved addresses through the two list
 * checks before it makes them current again.
 */
#include "sheet/model/registry/current_sheet_stack.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"

#include <algorithm>

namespace
{

constexpr int STACK_SIZE = 8;

struct Saved_Pair
{
    Book* book;
    Sheet* sheet;
};

Saved_Pair g_saved[STACK_SIZE];
int g_count = 0;

} // namespace

bool Is_Listed_Book(const Book* book)
{
    if (!book)
        return false;
    for (int n = 1; Book* open = Get_Open_Book(n); ++n)
        if (open == book)
            return true;
    return false;
}

bool Is_Listed_Sheet(const Sheet* sheet)
{
    if (!sheet)
        return false;
    for (int n = 1; Sheet* open = Get_Open_Sheet(n); ++n)
        if (open == sheet)
            return true;
    // A page of an open Book counts as listed even when the open-sheet list does not hold it.
    for (int n = 1; Book* book = Get_Open_Book(n); ++n)
        for (int32_t page = 0; page < book->page_count; ++page)
            if (book->pages[page] == sheet)
                return true;
    return false;
}

void Push_Current_Sheet()
{
    if (g_count == STACK_SIZE)
    {
        // Shifts the seven newer pairs down one slot: the oldest, in slot 0, is overwritten and
        // slot 7 is free for the new pair.
        std::move(g_saved + 1, g_saved + STACK_SIZE, g_saved);
        --g_count;
    }
    g_saved[g_count++] = {Get_Current_Book(), Get_Current_Sheet()};
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
}

void Pop_Current_Sheet()
{
    const Saved_Pair pair = g_count > 0 ? g_saved[--g_count] : Saved_Pair{nullptr, nullptr};
    if (g_count < STACK_SIZE)
        g_saved[g_count] = {nullptr, nullptr};
    // The pair may have closed while it was saved; a dead record is never made current.
    Set_Current_Book(pair.book && Is_Listed_Book(pair.book) ? pair.book : nullptr);
    Set_Current_Sheet(pair.sheet && Is_Listed_Sheet(pair.sheet) ? pair.sheet : nullptr);
}

void Discard_Saved_Current_Sheet()
{
    if (g_count > 0)
        g_saved[--g_count] = {nullptr, nullptr};
}

int Saved_Current_Sheet_Count()
{
    return g_count;
}

#include "sheet/model/registry/sheet_registry.h"

#include "platform/hierarchical_memory.h"
#include "sheet/model/columns/column_buffer.h"
#include "sheet/model/marks/saved_calculations.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/model/undo/undo_ring.h"

namespace
{

constexpr uint32_t FIRST_ID = 100001;

struct Open_Sheet_Node
{
    Open_Sheet_Node* next;
    Sheet* sheet;
};

Open_Sheet_Node* g_open_sheets = nullptr;
Sheet* g_current_sheet = nullptr;
int g_windowless_build = 0;
int g_page_numbers[4] = {1, 1, 1, 1};
uint32_t g_next_sheet_id = FIRST_ID;
uint32_t g_next_book_id = FIRST_ID;
int32_t g_new_book_number = 0;

Open_Sheet_Node** Find_Node_Link(const Sheet* sheet)
{
    for (Open_Sheet_Node** link = &g_open_sheets; *link; link = &(*link)->next)
        if ((*link)->sheet == sheet)
            return link;
    return nullptr;
}

// The node is a child of the sheet: taking it out of the list is all, its memory goes with the
// sheet.
bool Remove_From_Open_List(const Sheet* sheet)
{
    Open_Sheet_Node** link = Find_Node_Link(sheet);
    if (!link)
        return false;
    Open_Sheet_Node* node = *link;
    *link = node->next;
    platform::MemFree(node);
    return true;
}

// Every other open sheet forgets the undo entries that name this sheet's columns.
void Forget_Columns_In_Other_Rings(const Sheet* sheet)
{
    for (Open_Sheet_Node* node = g_open_sheets; node; node = node->next)
        if (node->sheet != sheet)
            Forget_Undo_Columns(node->sheet, sheet);
}

void Release_Interface(Sheet* sheet, int keep_grid)
{
    if (!sheet->released)
    {
        sheet->released = 1;
        sheet->marker = 0;
    }
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    for (Toolkit_Window& window : sheet->aux_windows)
    {
        if (window && shell.Is_Valid_Window(window))
            shell.Destroy_Window(window);
        window = nullptr;
    }
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        column->sheet = nullptr;
        column->marker = 0;
    }
    shell.Release_Sheet_Window_Objects(sheet, keep_grid != 0);
    if (!keep_grid)
        sheet->grid_list = nullptr;
    Forget_Columns_In_Other_Rings(sheet);
}

// A freed sheet must not stay behind in its Book's page array. Returns whether that left a
// Book without pages that nothing else would close.
bool Forget_Book_Page(Sheet* sheet)
{
    Book* book = sheet->book;
    if (!Is_Live_Book(book) || !book->pages)
        return false;
    bool pages_left = false;
    for (int32_t i = 0; i < book->page_count; ++i)
    {
        if (book->pages[i] == sheet)
            book->pages[i] = nullptr;
        else if (book->pages[i])
            pages_left = true;
    }
    return !pages_left && !book->window && !book->closing;
}

void Reset_Counters()
{
    g_current_sheet = nullptr;
    for (int& number : g_page_numbers)
        number = 1;
    g_new_book_number = 0;
    Reset_Sheet_Ids();
    g_next_book_id = FIRST_ID;
}

} // namespace

int Allocate_Sheet(Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in Allocate_Sheet.");
        return 0;
    }
    if (Find_Node_Link(sheet))
        return 1;
    auto* node = static_cast<Open_Sheet_Node*>(Sheet_Alloc(sizeof(Open_Sheet_Node), sheet));
    if (!node)
        return 0;
    node->sheet = sheet;
    Open_Sheet_Node** tail = &g_open_sheets;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    return 1;
}

void Deallocate_Sheet(Sheet* sheet, int close_book, int keep_grid)
{
    if (!Is_Live_Sheet(sheet))
    {
        Show_Internal_Error("Internal Spreadsheet Error: NULL sheet pointer in Deallocate_Sheet.");
        return;
    }
    // A window destroyed while the sheet closes may ask to close it again.
    if (sheet->closing)
    {
        Show_Internal_Error(
            "Internal Spreadsheet Error: Attempting to close a sheet twice in Deallocate_Sheet.");
        return;
    }
    if (close_book && Is_Live_Book(sheet->book) && !sheet->book->closing)
    {
        Close_Book(sheet->book, keep_grid);
        return;
    }

    sheet->closing = 1;
    // A column the column buffer holds outlives its sheet.
    Detach_Buffered_Columns(sheet);
    // A saved calculation must not outlive its sheet: a later sheet at the same address would take it.
    Free_Saved_Calculations(sheet);
    const bool was_windowless = Is_Windowless_Build() != 0;

    if (sheet->interface_active)
    {
        Release_Interface(sheet, keep_grid);
        if (!g_open_sheets || !Remove_From_Open_List(sheet))
            return; // stays allocated, marked closed
    }
    else
    {
        Get_Spreadsheet_Shell().Release_Sheet_Window_Objects(sheet, keep_grid != 0);
        sheet->grid_list = nullptr;
        sheet->released = 1;
        for (Column* column = sheet->first_column; column; column = column->next)
        {
            column->sheet = nullptr;
            column->marker = 0;
        }
        Forget_Columns_In_Other_Rings(sheet);
        Remove_From_Open_List(sheet);
    }

    // A sheet that got a window while sheets were built without windows loses it. The build
    // flag itself stays as its owner set it: closing a scratch sheet in the middle of a
    // windowless read must not make the next sheets of that read open windows.
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    if (was_windowless && sheet->window && shell.Is_Valid_Window(sheet->window))
        shell.Destroy_Window(sheet->window);

    Book* book = sheet->book;
    const bool close_empty_book = Forget_Book_Page(sheet);
    sheet->book = nullptr;
    sheet->marker = 0;
    const bool was_current = g_current_sheet == sheet;
    platform::MemFree(sheet);
    if (close_empty_book)
        Close_Book(book, 0);

    if (!g_open_sheets)
        Reset_Counters();
    else if (was_current)
        g_current_sheet = g_open_sheets->sheet;
}

int Is_Valid_Sheet(const Sheet* sheet)
{
    if (!Is_Live_Sheet(sheet) || sheet->closing || !Find_Node_Link(sheet))
        return 0;
    if (!sheet->window || !sheet->grid_interface || !Get_Spreadsheet_Shell().Is_Valid_Window(sheet->window))
        return 0;
    return sheet->interface_active;
}

int Is_Open_Sheet(const Sheet* sheet)
{
    return sheet && Find_Node_Link(sheet) ? 1 : 0;
}

Sheet* Get_Open_Sheet(int n)
{
    if (n < 1)
        return nullptr;
    Open_Sheet_Node* node = g_open_sheets;
    for (int i = 1; node && i < n; ++i)
        node = node->next;
    return node ? node->sheet : nullptr;
}

int Next_Page_Number(int kind)
{
    if (kind < PAGE_LOADED_DATA || kind > PAGE_DDE_LINK)
        return 1;
    return g_page_numbers[kind - 1]++;
}

Sheet* Get_Current_Sheet()
{
    return g_current_sheet;
}

void Set_Current_Sheet(Sheet* sheet)
{
    g_current_sheet = sheet;
}

Sheet* Get_Active_Sheet()
{
    Sheet* sheet = Get_Spreadsheet_Shell().Get_Active_Sheet_Window();
    return Is_Valid_Sheet(sheet) ? sheet : nullptr;
}

int Is_Windowless_Build()
{
    return g_windowless_build;
}

void Set_Windowless_Build(int on)
{
    g_windowless_build = on ? 1 : 0;
}

uint32_t Next_Sheet_Id()
{
    return g_next_sheet_id++;
}

void Reset_Sheet_Ids()
{
    g_next_sheet_id = FIRST_ID;
}

uint32_t Next_Book_Id()
{
    return g_next_book_id++;
}

int32_t Next_New_Book_Number()
{
    return ++g_new_book_number;
}

void Reset_Book_Ids()
{
    g_next_book_id = FIRST_ID;
}

/*
 * Settles the state of a sheet once its data has been read. A sheet from the server gets a number,
 * a file name and, if its page name was automatic, a new page name; then the change marks left by
 * the read are cleared for any sheet.
 */
#include "sheet/files/sheet_update/sheet_loaded.h"

#include "sheet/files/sheet_update/update_state.h"
#include "sheet/model/books/book_pages.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/sheet_saved_state.h"
#include "sheet/model/registry/sheet_source.h"

#include <cstdio>
#include <cstring>

// The mark is an 'A' behind the NUL that ends the name. For "Loaded3" the NUL is at index 7 and
// the mark at index 8; a name too long to leave room for it counts as not automatic.
int Is_Automatic_Page_Name(const Sheet* sheet)
{
    const std::size_t n = strnlen(sheet->page_name, PAGE_NAME_SIZE);
    return n + 1 < static_cast<std::size_t>(PAGE_NAME_SIZE) && sheet->page_name[n + 1] == 'A' ? 1 : 0;
}

void Mark_Sheet_Loaded(Sheet* sheet, int16_t activated)
{
    if (!Is_Live_Sheet(sheet) || !sheet->first_column || sheet->column_count <= 0)
        return;
    if (sheet->from_server)
    {
        // A number already given is kept, so loading again does not use up another.
        if (sheet->loaded_number == 0)
            sheet->loaded_number = Next_Page_Number(PAGE_LOADED_DATA);
        if (!(activated && sheet->interface_active))
        {
            Set_Sheet_Modified(sheet, 0);
            sheet->engine_has_data = 1;
            std::snprintf(sheet->file_name, sizeof sheet->file_name, "%s", "Loaded Data");
            sheet->file_type = Get_Spreadsheet_Options()->default_file_type;
            sheet->read_file_type = sheet->file_type;
            if (Is_Automatic_Page_Name(sheet) && std::strncmp(sheet->page_name, "Sheet", 5) == 0)
            {
                // Clearing the whole buffer removes the old mark, which could otherwise remain
                // behind a name of another length.
                std::memset(sheet->page_name, 0, sizeof sheet->page_name);
                const int n =
                    std::snprintf(sheet->page_name, 32, "Loaded%li", static_cast<long>(sheet->loaded_number));
                if (n >= 0 && n + 1 < PAGE_NAME_SIZE)
                    sheet->page_name[n + 1] = 'A'; // still a name the book made
                if (Is_Live_Book(sheet->book) && sheet->book->page_count > 1)
                    Update_Sheet_Tab(sheet);
            }
            Set_Sheet_Folder(sheet, 1);
            Set_Sheet_Saved(sheet, Take_Next_Load_Unsaved() ? 0 : 1, 1);
            // A Book of this one page is known by the page's name.
            if (sheet->grid_list && Is_Live_Book(sheet->book) && sheet->book->page_count == 1)
                Get_Sheet_File_Name(sheet, sheet->book->title,
                                    static_cast<int>(sizeof sheet->book->title) - 1);
        }
    }
    else
    {
        Set_Sheet_Saved(sheet, 0, 0);
    }
    // Starts from unmodified; the loop raises the mark again for a column from position 1 on with
    // modified cells, or with whole_changed but not `changed`.
    Set_Sheet_Modified(sheet, 0);
    sheet->engine_updated = 1;
    for (Column* column = sheet->first_column; column; column = column->next)
    {
        if (column->changed)
            column->whole_changed = 0;
        if (column->position >= 1 && (column->whole_changed || column->modified_count > 0))
            Set_Sheet_Modified(sheet, 1);
        column->changed = 0;
        // Ends the update for this column: Find_Column_To_Update no longer refuses it because of
        // this mark.
        column->loaded_in_update = 0;
    }
}

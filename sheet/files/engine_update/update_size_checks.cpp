/*
 * Measures sheets in units of 128 shown cells and compares the total with a limit from the
 * spreadsheet options. Both checks first settle the cases that need no measuring, then add up
 * Update_Size over the sheets that Pages_Counted picks. A total equal to the limit does not exceed
 * it.
 */
#include "sheet/files/engine_update/update_size_checks.h"

#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"

#include <vector>

namespace
{

bool Hides_Subset_Rows(const Sheet* sheet)
{
    return sheet->subset_on_update && sheet->restriction_active && sheet->restricted_count > 0;
}

int64_t Update_Size(const Sheet* sheet)
{
    int64_t rows = sheet->row_count;
    if (Hides_Subset_Rows(sheet))
        rows -= sheet->restricted_count;
    // Without this floor a negative count would lower the total of the other pages.
    if (rows < 0)
        rows = 0;
    // Each page rounds down by itself: 1000 rows by 10 columns give 10000 / 128 = 78, and fewer
    // than 128 cells give 0.
    return rows * static_cast<int64_t>(sheet->column_count) / 128;
}

std::vector<Sheet*> Pages_Counted(Sheet* sheet, bool whole_book)
{
    std::vector<Sheet*> pages;
    Book* book = sheet->book;
    if (whole_book && Is_Live_Book(book) && book->pages)
    {
        for (int32_t i = 0; i < book->page_count; ++i)
            if (Is_Live_Sheet(book->pages[i]))
                pages.push_back(book->pages[i]);
    }
    // Without a live Book or a live page in it, the sheet itself is still measured.
    if (pages.empty())
        pages.push_back(sheet);
    return pages;
}

} // namespace

int16_t Exceeds_Auto_Update_Size(Sheet* sheet, int16_t whole_book)
{
    if (!Is_Live_Sheet(sheet))
        return 1;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const int64_t limit = options->max_auto_update_size;
    if (limit <= 0)
        return 0;
    int64_t size = 0;
    for (Sheet* page : Pages_Counted(sheet, whole_book && options->update_all_pages))
        size += Update_Size(page);
    return size > limit ? 1 : 0;
}

int16_t Use_SPLOAD_For_Update(Sheet* sheet, int16_t whole_book)
{
    if (!Is_Live_Sheet(sheet))
        return 0;
    if (sheet->view_only)
        return 1;
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    if (!options->use_spload || Hides_Subset_Rows(sheet))
        return 0;
    const int64_t limit = options->spload_server_limit;
    if (limit <= 0)
        return 1;
    int64_t size = 0;
    // Here whole_book alone brings in the other pages; "Update all pages to Server" is not asked.
    for (Sheet* page : Pages_Counted(sheet, whole_book != 0))
    {
        if (Hides_Subset_Rows(page))
            return 0;
        size += Update_Size(page);
    }
    return size > limit ? 1 : 0;
}

// A book opened "View Only" keeps its values in the file and reads them when a cell is shown or a
// page is loaded (Load_Column_Data), so every offset its columns recorded is read again later.
// Whatever the bytes, showing cells and loading pages must neither crash nor read outside the
// file, and closing the Book must give back every byte of spreadsheet memory.

#include "fuzz/memory_file.h"
#include "fuzz/open_sheet_updates.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_view_only.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fuzz_Shell shell;
    static Memory_File file("fuzz-book-view-only");
    static bool ready = false;
    if (!ready)
    {
        Set_Spreadsheet_Shell(&shell);
        Install_Book_Cell_Reader();
        Spreadsheet_Root();
        ready = true;
    }
    Set_Windowless_Build(1);
    const std::string& path = file.Fill(data, size);
    const std::size_t before = platform::MemBytesInUse();
    Set_Target_Book(nullptr);
    Set_Current_Sheet(nullptr);
    if (Read_Book(path.c_str(), "View Only", 0))
    {
        std::vector<Sheet*> pages;
        for (int n = 1; Book* book = Get_Open_Book(n); ++n)
            for (int32_t p = 0; p < book->page_count; ++p)
                pages.push_back(book->pages[p]);
        for (Sheet* sheet : pages)
        {
            // The cells shown first: the first rows and the last one of every column.
            std::string text;
            for (Column* column = sheet->first_column; column; column = column->next)
                for (int32_t row : {0, 1, sheet->row_count - 1})
                    Get_Unloaded_Cell_Text(column, row, &text);
            Load_Column_Data(sheet, 0, 0);
        }
    }
    Close_Fuzz_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

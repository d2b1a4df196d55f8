// A page added to an existing xlsx workbook: the package comes from the file the user picked, and
// the adder changes its parts by finding marker texts in them. Whatever the bytes (the zip
// directory, content types, workbook, relationships, shared strings, styles, app properties),
// adding must neither crash nor leave spreadsheet memory behind. The zip library reads from a
// file, so each input is written to a file of a private folder in memory first; the adder
// replaces it when it succeeds.

#include "fuzz/memory_folder.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/xlsx/xlsx_sheet_adder.h"
#include "sheet/model/records/cell_node.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/rows/row_insertion.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

class Quiet_Shell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_CANCEL; }
};

// The page every input gets added: a variate and a factor of two rows.
Sheet* Make_Page()
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        std::abort();
    Column* yield = Create_Column_With_Values(sheet, COLUMN_VARIATE, "Yield", 2);
    Column* block = Create_Column_With_Values(sheet, COLUMN_FACTOR, "Block", 2);
    if (!yield || !block)
        std::abort();
    yield->value_first->value.number = 2.5;
    yield->value_first->next->value.number = 3.5;
    block->value_first->value.number = 1;
    block->value_first->next->value.number = 2;
    sheet->row_count = 0;
    if (Insert_Row_Records(sheet, 0, 2) != 1)
        std::abort();
    return sheet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
    static const Memory_Folder folder("mirelta-fuzz-xlsx-adder");
    static const std::string path = folder.Path() + "/fuzz.xlsx";
    static Sheet* page = nullptr;
    if (!page)
    {
        Spreadsheet_Root();
        Reset_Spreadsheet_Options();
        Apply_Spreadsheet_Options();
        Set_Spreadsheet_Shell(&shell);
        Set_Windowless_Build(1);
        page = Make_Page();
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    const std::size_t before = platform::MemBytesInUse();
    Add_Sheets_To_Xlsx(page->book, path.c_str(), 1, 0, nullptr);
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

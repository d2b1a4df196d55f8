// MapQTL quantitative data files come from users and from other programs (R/qtl writes them).
// Whatever the bytes, the reader must neither crash nor allocate rows the bytes cannot hold, a
// sheet it makes must hold as many rows as it says and close again without leaving spreadsheet
// memory behind.

#include "platform/hierarchical_memory.h"
#include "sheet/formats/quantitative/mapqtl_quantitative.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>

namespace
{

class Quiet_Shell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_CANCEL; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
    static bool ready = false;
    if (!ready)
    {
        Spreadsheet_Root();
        Reset_Spreadsheet_Options();
        Apply_Spreadsheet_Options();
        Set_Spreadsheet_Shell(&shell);
        Set_Windowless_Build(1);
        ready = true;
    }
    const std::size_t before = platform::MemBytesInUse();
    Memory_Byte_Source source(data, size);
    if (ReadMapQtlQuantitativeSource(nullptr, "fuzz.qua", source))
    {
        Sheet* sheet = Get_Current_Sheet();
        if (!sheet || sheet->sheet_type != SHEET_VECTOR || sheet->row_count < 1 ||
            static_cast<std::size_t>(sheet->row_count) > size)
            std::abort();
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column; column = column->next)
            if (column->value_count != sheet->row_count)
                std::abort();
    }
    while (Sheet* sheet = Get_Open_Sheet(1))
        Deallocate_Sheet(sheet, 1, 0);
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

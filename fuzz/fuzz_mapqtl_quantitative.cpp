// MapQTL quantitative data files come from users and from other programs (R/qtl writes them).
// Whatever the bytes, the reader must neither crash nor allocate rows the bytes cannot hold, a
// sheet it makes must hold as many rows as it says and close again without leaving spreadsheet
// memory behind.

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/quantitative/mapqtl_quantitative.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/byte_source.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_CANCEL);
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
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
        for (Column* column = sheet->first_column ? sheet->first_column->next : nullptr; column;
             column = column->next)
            if (column->value_count != sheet->row_count)
                std::abort();
    }
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

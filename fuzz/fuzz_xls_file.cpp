// Excel 2-97 workbooks come from users and from every other spreadsheet program. Whatever the
// bytes, the reader must neither crash nor read past a record, size a grid beyond what the
// file's generation allows, leave the comment table of a read installed, or leave spreadsheet
// memory behind once the sheet it made is closed. Every worksheet the globals list is read, not
// only the first one that a whole read takes.

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/xls_globals.h"
#include "sheet/formats/excel/xls_reader.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/excel/xls_worksheet.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void Close_Everything()
{
    while (Sheet* sheet = Get_Current_Sheet())
    {
        Deallocate_Sheet(sheet, 1, 0);
        if (Get_Current_Sheet() == sheet)
            Set_Current_Sheet(nullptr);
    }
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
}

void Read_Every_Worksheet(const std::uint8_t* data, std::size_t size)
{
    Xls_Storage storage;
    if (Open_Xls_Storage_Bytes(storage, "fuzz.xls", data, size, 1) != 0)
        return;
    Xls_Record_Reader reader(storage);
    Xls_Workbook workbook;
    if (storage.bare_stream)
        Bare_Stream_Worksheet("fuzz.xls", storage.excel2, workbook);
    else if (Read_Xls_Globals(reader, workbook) != XLS_GLOBALS_READ)
        return;
    if (workbook.shared_pointers.size() != workbook.shared_offsets.size())
        std::abort();
    const int32_t row_limit = storage.excel97 ? 65536 : 16384;
    for (const Worksheet_Entry& sheet : workbook.worksheets)
    {
        if (sheet.stream_position < 0 ||
            Seek_Xls_Stream(storage, static_cast<uint64_t>(sheet.stream_position)))
            continue;
        Xls_Sheet_Cells cells;
        Read_Xls_Worksheet(reader, workbook, cells);
        if (cells.store && (cells.store->row_count > row_limit || cells.store->column_count > 256))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_YES);
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    Read_Every_Worksheet(data, size);
    const std::size_t before = platform::MemBytesInUse();
    Read_Xls_Memory(nullptr, "fuzz.xls", data, size);
    int32_t comments = 0;
    if (Get_Excel_Comments(&comments) != nullptr || comments != 0)
        std::abort(); // the read's comment table outlived it
    Close_Everything();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

// Single-sheet files come from users and from the engine. A file that reads must write to bytes
// that read again to a sheet of the same type, rows and columns; a read of any bytes must end
// without a fault of memory or a read past its end.

#include "fuzz/open_sheet_updates.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_sink.h"
#include "sheet/files/internal_save.h"
#include "sheet/files/sheet_file/save_sheet.h"
#include "sheet/files/sheet_file/sheet_file_format.h"
#include "sheet/files/sheet_file/sheet_file_reader.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/byte_source.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::vector<int64_t> Shape(const Sheet* sheet)
{
    std::vector<int64_t> shape{sheet->sheet_type, sheet->row_count};
    // A text column is long when the file's maximum length said so, and the writer writes the
    // longest text it holds: the two text kinds are one here.
    for (const Column* column = sheet->first_column->next; column; column = column->next)
    {
        const int64_t type = column->column_type == COLUMN_LONG_TEXT ? COLUMN_TEXT : column->column_type;
        shape.push_back(type * 1000003LL + column->value_count);
    }
    return shape;
}

// The rows the header names, in the file's byte order; 0 when the bytes hold no header. A read
// that fails after its header has made its rows all the same.
int64_t Claimed_Rows(const std::uint8_t* data, std::size_t size)
{
    const auto word = [&](std::size_t at, bool swapped) -> int32_t
    {
        if (size < at + 4)
            return 0;
        const std::uint32_t bytes =
            swapped ? (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                          (std::uint32_t{data[at + 2]} << 8) | data[at + 3]
                    : std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
                          (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 3]} << 24);
        return static_cast<int32_t>(bytes);
    };
    const int32_t first = word(0, false);
    if (first >= 1 && first <= 6)
        return word(8, false);
    bool swapped = false;
    return Sheet_File_Version_Of(first, &swapped) >= 1 ? word(12, swapped) : 0;
}

Sheet* Read(const void* data, std::size_t size)
{
    Memory_Byte_Source source(data, size);
    Set_Target_Book(nullptr);
    Set_Current_Sheet(nullptr);
    if (!Read_Sheet_File_Bytes(source, nullptr, "fuzz.qsh", 0))
        return nullptr;
    return Get_Current_Sheet();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fuzz_Shell shell;
    Set_Spreadsheet_Shell(&shell);
    Spreadsheet_Root();
    // Everything a read makes hangs on the spreadsheet's memory tree: after the clean-up the tree
    // must be as it was, or every input would leave memory behind.
    const std::size_t before = platform::MemBytesInUse();
    Set_Windowless_Build(1);
    Sheet* sheet = Read(data, size);
    const int64_t rows = sheet ? sheet->row_count : Claimed_Rows(data, size);
    if (sheet && sheet->column_count > 0)
    {
        const std::vector<int64_t> shape = Shape(sheet);
        Memory_Book_Sink sink;
        {
            Internal_Save_Scope quiet;
            if (Write_Sheet_File(sink, sheet, 3, Plan_Sheet_File(sheet, false, false)) != 0)
                std::abort();
        }
        Close_Fuzz_Books();
        // A vector sheet of short columns may claim more rows than the reader accepts of a file
        // that small (64 a byte): its copy is refused by that rule, not by a fault.
        const std::uint64_t bytes = sink.Bytes().size();
        const bool too_many_rows = static_cast<std::uint64_t>(shape[1]) > 64 * bytes;
        Sheet* again = too_many_rows ? nullptr : Read(sink.Bytes().data(), sink.Bytes().size());
        if (!too_many_rows && (!again || Shape(again) != shape))
            std::abort();
    }
    Close_Fuzz_Books();
    // A sheet too long to be updated, or the rows a failed read made, would only be loaded again
    // in windows, along paths that shorter sheets take as well.
    if (rows <= FUZZ_UPDATE_ROW_LIMIT)
        Fuzz_Open_Sheet_Updates(
            shell, [&] { return Read(data, size); },
            [&](Sheet* target, int16_t update)
            {
                Memory_Byte_Source source(data, size);
                Read_Sheet_File_Bytes(source, target, "fuzz.qsh", update, 1);
            });
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

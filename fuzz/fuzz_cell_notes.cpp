// The note section of a sheet file comes from files users open. A section that reads must
// write back to bytes that read again to the same notes.

#include "sheet/model/notes/cell_note_files.h"
#include "sheet/model/notes/cell_notes.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/storage/byte_source.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

std::string Write_Page(const Sheet& sheet)
{
    Memory_Byte_Sink sink;
    if (!Write_Cell_Notes(&sheet, sink))
        std::abort();
    return sink.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int window_token = 0;
    static Book book{};
    static Sheet sheet{};
    book.marker = BOOK_MARKER;
    book.window = &window_token;
    sheet.marker = SHEET_MARKER;
    sheet.book = &book;
    sheet.page_index = 0;

    for (const bool swapped : {true, false})
    {
        Memory_Byte_Source source(data, size);
        const int read = Read_Cell_Notes(book.window, 0, source, 0, swapped);
        if (read && !swapped)
        {
            const std::string first = Write_Page(sheet);
            Free_Cell_Note_List();
            Memory_Byte_Source again(first.data(), first.size());
            if (!Read_Cell_Notes(book.window, 0, again, 0, false) || again.Remaining() != 0)
                std::abort();
            if (Write_Page(sheet) != first)
                std::abort();
        }
        Free_Cell_Note_List();
    }
    return 0;
}

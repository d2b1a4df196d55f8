// Book files come from users and from the engine. A file that reads must save to bytes that
// read again to a Book of the same pages, columns and rows; one that does not read must leave
// no Book behind.

#include "fuzz/open_sheet_updates.h"
#include "platform/hierarchical_memory.h"
#include "sheet/files/book/book_reader.h"
#include "sheet/files/book/book_sink.h"
#include "sheet/files/book/book_writer.h"
#include "sheet/files/internal_save.h"
#include "sheet/model/records/book_record.h"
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

// Pages, and per page its type, rows and column types.
std::vector<int64_t> Shape(const Book* book)
{
    std::vector<int64_t> shape{book->page_count};
    for (int32_t p = 0; p < book->page_count; ++p)
    {
        const Sheet* sheet = book->pages[p];
        shape.push_back(sheet->sheet_type);
        shape.push_back(sheet->row_count);
        for (const Column* column = sheet->first_column->next; column; column = column->next)
            shape.push_back(column->column_type * 1000003LL + column->value_count);
    }
    return shape;
}

Book* Read(const void* data, std::size_t size)
{
    Memory_Byte_Source source(data, size);
    Set_Target_Book(nullptr);
    if (!Read_Book_Bytes(source, "fuzz.qwb", nullptr))
    {
        if (Get_Open_Book(1))
            std::abort(); // a failed read left a Book
        return nullptr;
    }
    Sheet* current = Get_Current_Sheet();
    return current ? current->book : nullptr;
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
    Book* book = Read(data, size);
    if (book && book->page_count > 0)
    {
        const std::vector<int64_t> shape = Shape(book);
        std::vector<Sheet*> pages(book->pages, book->pages + book->page_count);
        int64_t columns = 0;
        for (const Sheet* page : pages)
            columns += page->column_count;
        Memory_Book_Sink sink;
        if (columns > 0)
        {
            // Quietly, as the spreadsheet saves its own files: nothing is dropped or asked.
            Internal_Save_Scope quiet;
            if (Write_Book_File(sink, pages, book, book, false) != 0)
                std::abort();
            Close_Fuzz_Books();
            Book* again = Read(sink.Bytes().data(), sink.Bytes().size());
            if (!again || Shape(again) != shape)
                std::abort();
        }
    }
    Close_Fuzz_Books();
    Fuzz_Open_Sheet_Updates(
        shell,
        [&]() -> Sheet*
        {
            Book* read = Read(data, size);
            return read && read->page_count > 0 ? read->pages[0] : nullptr;
        },
        [&](Sheet* target, int16_t update)
        {
            Memory_Byte_Source table_bytes(data, size);
            const int16_t matches = Match_Book_Table_Bytes(target, table_bytes, "fuzz.qwb");
            Memory_Byte_Source source(data, size);
            Set_Update_Sheet(target);
            Read_Book_Bytes(source, "fuzz.qwb", nullptr, update, matches);
        });
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

// What DDE links take from outside: XlTable blocks that a spreadsheet program sends, and DDE
// link files. The first byte chooses: even, the rest is an XlTable block applied to a sheet of
// every column kind (a names row when the byte is 2 mod 4); odd, the rest is a link file read for
// its link. Neither may crash, read past the bytes or leave spreadsheet memory behind.

#include "fuzz/memory_file.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/dde/dde_link.h"
#include "sheet/formats/dde/dde_link_file.h"
#include "sheet/formats/dde/xltable.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

class Quiet_Shell : public Spreadsheet_Shell
{
public:
    void ShowMessage(const char*, int, Native_Window) override {}
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_NO; }
};

void Close_Everything()
{
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
}

void Apply_Block(std::string_view block, int16_t names)
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        std::abort();
    const int32_t types[] = {COLUMN_VARIATE, COLUMN_TEXT, COLUMN_FACTOR, COLUMN_LONG_TEXT};
    char name[2] = "A";
    for (int32_t type : types)
    {
        if (!Create_Column_With_Values(sheet, type, name, 3))
            std::abort();
        ++name[0];
    }
    sheet->row_count = 3;
    Apply_XlTable(sheet, nullptr, names, block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
    static Memory_File file("fuzz-dde-link");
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
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t before = platform::MemBytesInUse();
    if (data[0] % 2 == 0)
        Apply_Block(rest, data[0] % 4 == 2 ? 1 : 0);
    else
    {
        const std::string& path = file.Fill(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
        DDE_Link* link = nullptr;
        Read_DDE_Link_Lines(path.c_str(), 1, &link);
        delete link;
    }
    Close_Everything();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

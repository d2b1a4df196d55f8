// R data files come from users and from other programs. Whatever the bytes, the reader must
// neither crash nor allocate what the bytes cannot hold, and every sheet it makes must close
// again without leaving spreadsheet memory behind.

#include "platform/hierarchical_memory.h"
#include "sheet/formats/r_data/r_data_reader.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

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
    for (const int ascii : {0, 1})
    {
        Read_R_Data_Bytes(nullptr, "fuzz.RData", data, size, ascii);
        while (Sheet* sheet = Get_Open_Sheet(1))
            Deallocate_Sheet(sheet, 1, 0);
        while (Book* book = Get_Open_Book(1))
            Close_Book(book, 0);
        Set_Target_Book(nullptr);
        Set_Current_Book(nullptr);
        Set_Current_Sheet(nullptr);
    }
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

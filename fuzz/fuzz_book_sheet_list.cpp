// The data-selection dialogs list the pages and columns of any file a user points them at.
// A list that reads holds only what the file's bytes could carry; one that does not read
// leaves nothing allocated.

#include "platform/hierarchical_memory.h"
#include "sheet/files/book_sheet_list.h"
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
    int AskQuestion(const char*, int, int, Native_Window) override { return ANSWER_NO; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
    Set_Spreadsheet_Shell(&shell);
    Spreadsheet_Root(); // made once, on first use
    for (const int16_t details : {int16_t{0}, int16_t{1}})
    {
        const std::size_t before = platform::MemBytesInUse();
        Memory_Byte_Source source(data, size);
        Book_Sheet_List* list = nullptr;
        const int32_t listed = Read_Book_Sheet_List_Bytes(source, "fuzz.qwb", &list, details);
        if (!listed)
        {
            if (list || platform::MemBytesInUse() != before)
                std::abort();
            continue;
        }
        int64_t entries = 0;
        for (int32_t p = 0; p < list->page_count; ++p)
        {
            if (list->pages[p].column_count < 0)
                std::abort();
            entries += list->pages[p].column_count;
        }
        // Every listed page and column took bytes of its own in the file.
        if (entries > static_cast<int64_t>(size) || list->page_count > static_cast<int64_t>(size))
            std::abort();
        platform::MemFree(list);
    }
    return 0;
}

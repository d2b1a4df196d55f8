// R data files come from users and from other programs. Whatever the bytes, the reader must
// neither crash nor allocate what the bytes cannot hold, and every sheet it makes must close
// again without leaving spreadsheet memory behind.

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/r_data/r_data_reader.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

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
    for (const int ascii : {0, 1})
    {
        Read_R_Data_Bytes(nullptr, "fuzz.RData", data, size, ascii);
        Close_Open_Sheets_And_Books();
    }
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

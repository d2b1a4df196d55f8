// CSV and tab-separated files come from users and from every other program. Whatever the bytes,
// the reader must neither crash nor keep what it made after a failed read, and every sheet it
// makes must close again without leaving spreadsheet memory behind. The reader takes a path, so
// each input goes through one file that lives in memory.

#include "fuzz/memory_file.h"
#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/csv/csv_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_NO);
    static Memory_File file("fuzz-csv");
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    const std::string& path = file.Fill(data, size);
    const std::size_t before = platform::MemBytesInUse();
    if (!Open_CSV_File(nullptr, path.c_str()) && Get_Open_Sheet(1))
        std::abort(); // a failed read left a sheet behind
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

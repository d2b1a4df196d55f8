// CSV and tab-separated files come from users and from every other program. Whatever the bytes,
// the reader must neither crash nor keep what it made after a failed read, and every sheet it
// makes must close again without leaving spreadsheet memory behind. The bytes go to the reader
// as they are, with the open dispatcher's options (Open_CSV_File).

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/csv/csv_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_NO);
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    const std::size_t before = platform::MemBytesInUse();
    CSV_Import_Options options{};
    options.Size_Columns = 1;
    if (!Read_CSV_Memory(nullptr, "fuzz.csv", reinterpret_cast<const char*>(data), size, &options) &&
        Get_Open_Sheet(1))
        std::abort(); // a failed read left a sheet behind
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

// CSV and tab-separated files come from users and from every other program. Whatever the bytes,
// the reader must neither crash nor keep what it made after a failed read, and every sheet it
// makes must close again without leaving spreadsheet memory behind. The reader takes a path, so
// each input goes through one file of the private temporary folder.

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "platform/temp_files.h"
#include "sheet/formats/csv/csv_reader.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_NO);
    // One scratch file for the whole run, removed when the process ends.
    static struct Scratch
    {
        std::string path;
        ~Scratch()
        {
            if (!path.empty())
                std::filesystem::remove(path);
        }
    } scratch;
    std::string& path = scratch.path;
    if (path.empty())
    {
        Start_Quiet_Spreadsheet(shell);
        if (!platform::CreateTempFile("fuzz-csv-", ".csv", path).Succeeded())
            std::abort();
    }
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file)
            std::abort();
    }
    const std::size_t before = platform::MemBytesInUse();
    if (!Open_CSV_File(nullptr, path.c_str()) && Get_Open_Sheet(1))
        std::abort(); // a failed read left a sheet behind
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

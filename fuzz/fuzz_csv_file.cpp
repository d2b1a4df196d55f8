// CSV and tab-separated files come from users and from every other program. Whatever the bytes,
// the reader must neither crash nor keep what it made after a failed read, and every sheet it
// makes must close again without leaving spreadsheet memory behind. The reader takes a path, so
// each input goes through one file of the private temporary folder.

#include "platform/hierarchical_memory.h"
#include "platform/temp_files.h"
#include "sheet/formats/csv/csv_reader.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/registry/spreadsheet_shell.h"
#include "sheet/model/storage/spreadsheet_memory.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    while (Sheet* sheet = Get_Open_Sheet(1))
        Deallocate_Sheet(sheet, 1, 0);
    while (Book* book = Get_Open_Book(1))
        Close_Book(book, 0);
    Set_Target_Book(nullptr);
    Set_Current_Book(nullptr);
    Set_Current_Sheet(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell;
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
        Spreadsheet_Root();
        Reset_Spreadsheet_Options();
        Apply_Spreadsheet_Options();
        Set_Spreadsheet_Shell(&shell);
        Set_Windowless_Build(1);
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
    Close_Everything();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

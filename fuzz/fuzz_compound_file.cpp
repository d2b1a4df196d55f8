// Compound documents come from users and from other programs. Whatever the bytes, opening one
// and reading its chosen stream to the end must neither crash, loop on a damaged chain, read
// past the file nor allocate more than the file can describe.

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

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
    Set_Spreadsheet_Shell(&shell);
    for (const char* name : {"fuzz.xls", "fuzz.JNB"})
    {
        Xls_Storage storage;
        if (Open_Xls_Storage_Bytes(storage, name, data, size, 1) == 0)
        {
            // The tables never outgrow what the file holds.
            if (storage.fat.size() > size / 4 + 1 || storage.stream_sectors.size() > storage.fat.size())
                std::abort();
            // Records as the BIFF loop reads them, texts through CONTINUE records.
            std::vector<unsigned char> text(2 * 300);
            int error = 0;
            for (int records = 0; error == 0 && records < 100000; ++records)
            {
                unsigned char head[4];
                if (Read_Xls_Bytes(storage, head, 4, &error) != 0)
                    break;
                long length = head[2] | (head[3] << 8);
                long consumed = 0;
                storage.string_continue = head[0] & 1;
                const int width = (head[1] & 1) + 1;
                if (Read_Continued_Chars(storage, text.data(), 300, width, &consumed, &length, &error,
                                         nullptr) != 0)
                    break;
                if (length > consumed && Read_Xls_Bytes(storage, nullptr, length - consumed, &error) != 0)
                    break;
            }
            Seek_Xls_Stream(storage, size / 3);
            unsigned char byte;
            Read_Xls_Bytes(storage, &byte, 1, &error);
        }
        Close_Xls_Storage(storage);
    }
    Xls_Storage probe;
    Open_Xls_Storage_Bytes(probe, "probe.xls", data, size, 0);
    const std::vector<uint32_t> heads = List_Chain_Heads(probe);
    if (!heads.empty() && probe.fat_count > 0)
        Find_Bof_In_Chain(probe, heads.back(), BOF_EXCEL97, 8);
    Close_Xls_Storage(probe);
    Set_Spreadsheet_Shell(nullptr);
    return 0;
}

// The binary clipboard of a spreadsheet program is outside input like any file. Whatever the
// bytes, walking them as "Biff5" data and converting them (and their stream) to text must
// neither crash, read past the data, nor allocate more than a clipboard range can describe.

#include "sheet/formats/excel/excel_clipboard.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdint>
#include <cstdlib>
#include <string>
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
    std::vector<unsigned char> stream;
    int version = 0;
    std::string text;
    if (Find_Clipboard_Book_Stream(data, size, &stream, &version))
    {
        if (stream.size() > size)
            std::abort();
        Excel_Clipboard_To_Text(stream.data(), stream.size(), version, 1, nullptr, &text);
    }
    for (const int bare : {EXCEL_CLIPBOARD_VERSION3, EXCEL_CLIPBOARD_VERSION5, EXCEL_CLIPBOARD_VERSION8})
        Excel_Clipboard_To_Text(data, size, bare, 1, nullptr, &text);
    Set_Spreadsheet_Shell(nullptr);
    return 0;
}

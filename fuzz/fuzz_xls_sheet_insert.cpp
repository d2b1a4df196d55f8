// A worksheet added to an existing workbook: the workbook's stream comes from the file the user
// picked. Whatever its records say (offsets, lengths, names, drawing group), inserting the new
// sheet's entry, with or without notes for its drawing, must neither crash nor read or write
// outside the stream, and a success may grow the stream only by the entry and the drawing
// group's growth (padding after the last worksheet may go). The first byte chooses BIFF8 (odd)
// or BIFF5; the rest is the stream.

#include "sheet/formats/excel/xls_output.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    if (size < 1)
        return 0;
    const bool excel97 = (data[0] & 1) != 0;
    const std::vector<unsigned char> stream(data + 1, data + size);
    for (const char* wanted : {"Data", "Sheet1",
                               "\xC5\x81\xC3\xB3"
                               "d\xC5\xBA"})
        for (const int32_t notes : {0, 3})
        {
            char name[XLS_WORKSHEET_NAME_SIZE] = {};
            std::strcpy(name, wanted);
            std::vector<unsigned char> out;
            Biff8_Drawing drawing;
            if (Insert_Worksheet_Entry(stream, excel97, name, &out, "fuzz.xls", notes, &drawing) != 1)
                continue;
            // The entry (with its TABID id), and a new drawing group (its record head, container,
            // counts with one cluster, default properties and colours) or one more group entry.
            const std::size_t most = 12 + 2 * 31 + 2 + (notes > 0 ? 4 + 8 + 32 + 26 + 24 : 0);
            if (out.size() > stream.size() + most || name[0] == '\0')
                std::abort();
            if ((notes == 0 || !excel97) && drawing.id != 0)
                std::abort();
            if (drawing.id != 0 && (drawing.id < 1 || drawing.cluster < 1))
                std::abort();
        }
    return 0;
}

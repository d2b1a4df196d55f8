// Xlsx packages come from users and from other programs. Whatever the bytes (the zip directory,
// the XML of every part, the counts and references inside it), the reader must neither crash
// nor allocate what the package cannot hold, and every sheet it makes must close again without
// leaving spreadsheet memory behind. The zip library reads from a path, so each input goes
// through one file that lives in memory. Mutated zip files rarely inflate, so the same bytes
// also go, as XML, through every part's handlers in the order the reader uses them.

#include "fuzz/memory_file.h"
#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/xlsx/xlsx_package_reading.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_read_state.h"
#include "sheet/formats/xlsx/xlsx_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_CANCEL);
    static Memory_File file("fuzz-xlsx");
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    const std::string& path = file.Fill(data, size);
    const std::size_t before = platform::MemBytesInUse();
    Open_Xlsx_File(nullptr, path.c_str());
    Close_Open_Sheets_And_Books();

    const char* xml = reinterpret_cast<const char*>(data);
    {
        Xlsx_Read_State state;
        state.text_limit = 10000;
        Parse_Xml_Buffer(state, xml, size, Workbook_Start, Workbook_End, Workbook_Text);
        Parse_Xml_Buffer(state, xml, size, Workbook_Rels_Start, Workbook_Rels_End, nullptr);
        Parse_Xml_Buffer(state, xml, size, Shared_Strings_Start, Shared_Strings_End, Shared_Strings_Text);
        state.error = false;
        Parse_Xml_Buffer(state, xml, size, Styles_Start, Styles_End, nullptr);
        state.error = false;
        state.colour_mode = true; // as the sheet adder reads a styles part
        Parse_Xml_Buffer(state, xml, size, Styles_Start, Styles_End, nullptr);
        state.colour_mode = false;
        state.error = false;
        Parse_Xml_Buffer(state, xml, size, Worksheet_Start, Worksheet_End, Worksheet_Text);
        state.Clear_Worksheet();
        Scan_Worksheet_Xml(state, xml, size);
        state.Clear_Worksheet();
        Parse_Xml_Buffer(state, xml, size, Sheet_Rels_Start, Sheet_Rels_End, nullptr);
        Parse_Xml_Buffer(state, xml, size, Comments_Start, Comments_End, Comments_Text);
    }
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

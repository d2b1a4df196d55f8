// Clipboard text comes from any program. Pasted into a sheet, from its current cell, as the names
// line or one line only, with or without import settings and as a new sheet's text, whatever the
// text holds the paste must neither crash nor leave spreadsheet memory behind once the sheet is
// closed. The first byte chooses the way of the paste and where it starts; the rest is the text.

#include "fuzz/quiet_spreadsheet.h"
#include "platform/hierarchical_memory.h"
#include "sheet/formats/csv/paste_text.h"
#include "sheet/formats/csv/text_import.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/rows/row_index.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A vector sheet of four rows and three variates, as a user would paste into.
Sheet* Small_Sheet()
{
    Set_Target_Book(nullptr);
    Sheet* sheet = Create_Spreadsheet_Window();
    if (!sheet)
        return nullptr;
    sheet->sheet_type = SHEET_VECTOR;
    sheet->row_count = 4;
    sheet->missing_value = DEFAULT_MISSING_VALUE;
    if (!Create_Row_Index(sheet))
        return sheet;
    for (const char* name : {"V1", "V2", "V3"})
        Create_Column_With_Values(sheet, COLUMN_VARIATE, name, 4);
    return sheet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet_Shell shell(ANSWER_YES);
    static bool ready = false;
    if (!ready)
    {
        Start_Quiet_Spreadsheet(shell);
        ready = true;
    }
    if (size < 1)
        return 0;
    const std::uint8_t way = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t before = platform::MemBytesInUse();
    Sheet* sheet = Small_Sheet();
    if (sheet)
    {
        sheet->focus_column = 1 + (way >> 4) % 4;
        sheet->focus_row = (way >> 6) % 5;
        Text_Import_Settings settings = {};
        settings.Delimited = (way & 8) ? 1 : 0;
        settings.Quote_Asked = (way & 16) ? 1 : 0;
        std::strcpy(settings.Separators, (way & 32) ? ",;" : "\t");
        Paste_Text_To_Cells(sheet, way & 1, (way >> 1) & 1, (way & 4) ? &settings : nullptr, (way >> 7) & 1,
                            text.c_str());
    }
    Close_Open_Sheets_And_Books();
    if (platform::MemBytesInUse() != before)
        std::abort();
    return 0;
}

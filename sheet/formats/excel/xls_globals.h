#pragma once

// The workbook globals of an Excel 5/95 or 97 workbook stream: its worksheets, the named
// ranges on them, the shared strings (Excel 97), the date system and the code page. The pass
// reads from the start of the stream to the globals' EOF.

#include "sheet/formats/excel/excel_import_selection.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Xls_Record_Reader;

struct Xls_Workbook
{
    std::vector<Worksheet_Entry> worksheets;
    std::vector<Named_Range_Entry> named_ranges;
    int32_t sheet_count = 0; // every BOUNDSHEET, charts and macro sheets included
    int32_t date_1904 = 0;
    // The shared strings, cleaned by the fill rules of the cell store, one after another with
    // their NULs, and where each starts; `shared_pointers` is filled at the end of the pass.
    std::string shared_block;
    std::vector<std::size_t> shared_offsets;
    std::vector<const char*> shared_pointers;
    // EXTERNSHEET: per entry its SUPBOOK and its first sheet; SUPBOOK: 1 for this workbook.
    std::vector<int32_t> extern_supbook;
    std::vector<int32_t> extern_first_sheet;
    std::vector<int16_t> supbook_internal;
    // FORMAT: each custom number format, its index and code, and the style category of the
    // code once a cell format asked for it; XF: whether each cell format shows a date or time,
    // so that its number cells become dates.
    struct Custom_Format
    {
        uint16_t index = 0;
        std::string code;
        bool judged = false;
        int category = 0;
    };
    std::vector<Custom_Format> custom_formats;
    std::vector<uint8_t> xf_dates;

    bool Xf_Shows_Date(uint16_t xf) const { return xf < xf_dates.size() && xf_dates[xf] != 0; }
};

// Results of the pass.
enum Xls_Globals_Result : int
{
    XLS_GLOBALS_READ = 0,
    XLS_GLOBALS_REFUSED = 1, // a message ended the read: the read gives 1, no sheet
    XLS_GLOBALS_FAILED = 2,  // the read gives 0 (no worksheet, an Excel 97 record in an old file)
};

// Reads the globals from the stream's start into `workbook`, showing the reader's messages.
Xls_Globals_Result Read_Xls_Globals(Xls_Record_Reader& reader, Xls_Workbook& workbook);

// The list of a bare Excel 2-4 stream: one worksheet named after the file.
void Bare_Stream_Worksheet(const char* path, int excel2, Xls_Workbook& workbook);

// A shared string cleaned in place as the cell store's fill rules clean texts, except that its
// line breaks too become blanks: cut at a NUL and to "Maximum Text Length" (not inside a
// character), control characters made blanks, trimmed with "IgnoreBlanks" (Clean_Excel_Text).
// The length kept; the text ends in a NUL there (the buffer holds length + 1 bytes).
std::size_t Clean_Cell_Text(char* text, std::size_t length);

/*
 * Reads the workbook-wide records at the front of an XLS stream into an Xls_Workbook: worksheets,
 * named ranges, date formats, the date system and the shared strings. Read_Xls_Globals takes one
 * record after another and hands each known kind to a small reader that appends to the workbook's
 * lists. Those lists refer to each other by position, so the readers depend on record order: a
 * name needs the sheets and references read before it, a cell format the number formats. The
 * shared strings are gathered with their continuation records first, then converted into one
 * block, and pointers into it are made last.
 */
#include "sheet/formats/excel/xls_globals.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/formats/xlsx/xlsx_read_parts.h"
#include "sheet/formats/xlsx/xlsx_style_categories.h"
#include "sheet/model/names/structure_names.h"
#include "sheet/model/records/sheet_types.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

constexpr uint16_t BOF_BIFF5_8 = 0x809;
constexpr uint16_t EOF_RECORD = 0x0A;
constexpr uint16_t PASSWORD = 0x13;
constexpr uint16_t FILEPASS = 0x2F;
constexpr uint16_t EXTERNSHEET = 0x17;
constexpr uint16_t NAME_RECORD = 0x18;
constexpr uint16_t NAME_BIFF3_4 = 0x218;
constexpr uint16_t DATEMODE = 0x22;
constexpr uint16_t CODEPAGE = 0x42;
constexpr uint16_t BOUNDSHEET = 0x85;
constexpr uint16_t SST = 0xFC;
constexpr uint16_t SUPBOOK = 0x1AE;
constexpr uint16_t FORMAT = 0x41E;
constexpr uint16_t XF = 0xE0;
// Leaves room for the terminator in the 64-byte name fields.
constexpr std::size_t NAME_LIMIT = 60;
// SUPBOOK records past this count get no entry, and Read_Name drops names that refer to them.
constexpr std::size_t SUPBOOK_LIMIT = 257;

void Error(const char* text)
{
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

void Copy_Name(char (&field)[64], std::string name)
{
    // The cut must come before the copy, which has no length check of its own. The zeroed field
    // supplies the terminator that std::string::copy does not write.
    Cut_Utf8(name, NAME_LIMIT);
    std::memset(field, 0, sizeof field);
    name.copy(field, name.size());
}

// The SST record with its CONTINUE records as one run of bytes, and where each CONTINUE part
// starts: a string's characters that run on into the next part start there with a new option
// byte.
class Sst_Reader
{
public:
    std::vector<unsigned char> data;
    std::vector<std::size_t> parts; // starts of the CONTINUE parts, ascending

    // The reading place moves only on success. Bytes, Skip and the number readers treat the data
    // as one run; only Characters takes notice of where the parts start.
    bool Bytes(std::size_t count, const unsigned char** out)
    {
        if (m_at + count > data.size())
            return false;
        *out = data.data() + m_at;
        m_at += count;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (m_at + count > data.size())
            return false;
        m_at += count;
        return true;
    }
    uint32_t U16(bool* good)
    {
        // The flag is sticky: once it is false nothing more is read and the result is 0, so a
        // caller can read several values and test once.
        const unsigned char* p = nullptr;
        *good = *good && Bytes(2, &p);
        return *good ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : 0;
    }
    uint32_t U32(bool* good)
    {
        const unsigned char* p = nullptr;
        *good = *good && Bytes(4, &p);
        // The top byte is widened before the shift, since shifting a value of 0x80 or more by 24
        // would overflow an int.
        return *good ? static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                             (static_cast<uint32_t>(p[3]) << 24))
                     : 0;
    }
    // `count` characters starting in the width of `wide`, continuing across parts; the first
    // `keep` of them are appended to `out`, the others passed over.
    bool Characters(std::size_t count, bool wide, std::size_t keep, std::string* out)
    {
        while (count > 0)
        {
            // With 10 two-byte characters to read and 12 bytes left in the part, 6 are taken here.
            // The new part's option byte then gives the width of the other 4, which may be one
            // byte each.
            const std::size_t boundary = Next_Boundary();
            const std::size_t width = wide ? 2 : 1;
            const std::size_t here = std::min(count, (boundary - m_at) / width);
            const std::size_t kept = std::min(here, keep);
            const unsigned char* bytes = data.data() + m_at;
            if (wide)
                Append_Xls_16bit_Text(*out, bytes, kept);
            else
                Append_Xls_8bit_Text(*out, bytes, kept, 1200);
            // Once keep reaches 0 the remaining characters are still stepped over, so that the
            // reading place ends up behind the string.
            keep -= kept;
            m_at += here * width;
            count -= here;
            if (count == 0)
                break;
            if (boundary >= data.size())
                return false; // the text runs past the last part
            // Jumping to the boundary also passes a single byte left over when the part ends
            // inside a two-byte character.
            m_at = boundary;
            wide = (data[m_at] & 0x01) != 0;
            ++m_at;
        }
        return true;
    }
    bool At_End() const { return m_at >= data.size(); }

private:
    // The start of the first part at or after the reading place: characters that start exactly
    // there start with the part's option byte.
    std::size_t Next_Boundary()
    {
        // The index only moves forward, which works because the parts ascend and the reading place
        // never goes back. The comparison is strict so that a part starting exactly here is still
        // found and its option byte read.
        while (m_part < parts.size() && parts[m_part] < m_at)
            ++m_part;
        return m_part < parts.size() ? parts[m_part] : data.size();
    }
    std::size_t m_at = 8; // after the total and unique counts
    std::size_t m_part = 0;
};

void Read_Shared_Strings(Sst_Reader& sst, Xls_Workbook& workbook)
{
    // A record too short for its two counts gives a unique count of 0 and so no strings.
    bool good = sst.data.size() >= 8;
    const uint32_t unique =
        good ? static_cast<uint32_t>(sst.data[4] | (sst.data[5] << 8) | (sst.data[6] << 16) |
                                     (static_cast<uint32_t>(sst.data[7]) << 24))
             : 0;
    // Each string takes at least 3 bytes, which bounds what a count can ask for.
    workbook.shared_offsets.reserve(std::min<std::size_t>(unique, sst.data.size() / 3));
    std::string& block = workbook.shared_block;
    block.reserve(sst.data.size());
    // A character gives at least one byte, and the cleaning cuts a string to the text limit in
    // bytes: characters past one more than the limit (the second half of a surrogate pair at
    // the limit) cannot reach the block and are not converted.
    const int limit = std::max(Get_Spreadsheet_Options()->maximum_text_length, TEXT_CELL_LENGTH);
    const std::size_t keep = static_cast<std::size_t>(limit) + 1;
    // The count in the file is not relied on alone: the loop also ends with the data or at the
    // first failed read.
    for (uint32_t i = 0; good && i < unique && !sst.At_End(); ++i)
    {
        const uint32_t count = sst.U16(&good);
        const unsigned char* option = nullptr;
        good = good && sst.Bytes(1, &option);
        if (!good)
            break;
        // These sizes stand between the option byte and the characters, the run count before the
        // extended length, and must be read in that order. The data they measure comes after the
        // characters.
        const uint32_t runs = (*option & 0x08) ? sst.U16(&good) : 0;
        const uint32_t extended = (*option & 0x04) ? sst.U32(&good) : 0;
        // Each string is converted straight into the block and cleaned where it lies there.
        const std::size_t start = block.size();
        good = good && sst.Characters(count, (*option & 0x01) != 0, keep, &block);
        // The formatting runs and the extended data of a string that reaches past the record
        // end nothing more.
        if (good)
            sst.Skip(static_cast<std::size_t>(runs) * 4);
        if (good)
            sst.Skip(extended);
        // A string is entered even when its characters broke off or it is empty, because cells
        // name strings by their position in this list. The texts ab and c give the block ab, zero,
        // c, zero and the offsets 0 and 3.
        workbook.shared_offsets.push_back(start);
        // Cleaning can only be followed by a cut to the length it returns; the terminator then
        // separates this string from the next.
        block.resize(start + Clean_Cell_Text(block.data() + start, block.size() - start));
        block += '\0';
    }
}

// A NAME record that names a cell area of one of the workbook's own worksheets.
void Read_Name(const Xls_Record_Reader& record, bool excel97, Xls_Workbook& workbook)
{
    if (record.length < 14)
        return;
    const uint16_t options = record.U16(0);
    // Names with any of the lower 13 option bits set, such as hidden and built-in ones, are passed
    // over.
    if (options & 0x1FFF)
        return;
    const std::size_t name_length = record.U8(3);
    const std::size_t formula_length = record.U16(4);
    std::size_t at = 14;
    std::string name;
    // An Excel 97 name carries its own option byte, so its size in bytes is not known from its
    // character count; the text reader moves `at` to the formula behind it.
    if (excel97)
        name = Xls_Unicode_Text(record, at, name_length, &at);
    else
    {
        // Takes no more than the bytes left in the record; the inner min keeps the subtraction
        // from wrapping below zero.
        const std::size_t taken =
            std::min(name_length, record.length - std::min<std::size_t>(at, record.length));
        name = Xls_8bit_Text(record.Body() + at, taken, record.code_page);
        at += taken;
    }
    // Only a formula that starts with a reference to an area on a sheet is accepted. The length is
    // tested first, so the token is read only when the formula lies inside the record.
    if (at + formula_length > record.length || formula_length < 1 || record.U8(at) != 0x3B)
        return;
    Named_Range_Entry entry{};
    if (excel97)
    {
        // The token, a 2-byte index, two 2-byte rows and two 2-byte columns make 11 bytes.
        if (formula_length < 11)
            return;
        // The index picks an EXTERNSHEET entry, which gives the sheet and the SUPBOOK. One size
        // test covers both lists because Read_Externsheet fills them in pairs. The SUPBOOK must be
        // an internal one, or the sheet number would mean a sheet of another workbook.
        const int32_t index = record.U16(at + 1);
        if (index >= static_cast<int32_t>(workbook.extern_supbook.size()))
            return;
        const int32_t sheet = workbook.extern_first_sheet[static_cast<std::size_t>(index)];
        const int32_t supbook = workbook.extern_supbook[static_cast<std::size_t>(index)];
        if (sheet < 0 || sheet >= workbook.sheet_count || supbook < 0 ||
            supbook >= static_cast<int32_t>(workbook.supbook_internal.size()) ||
            !workbook.supbook_internal[static_cast<std::size_t>(supbook)])
            return;
        entry.sheet_ordinal = sheet;
        entry.first_row = record.U16(at + 3);
        entry.last_row = record.U16(at + 5);
        // Only the low byte of each 2-byte column field is taken; the high byte holds the
        // relative-reference flags.
        entry.first_column = record.U8(at + 7);
        entry.last_column = record.U8(at + 9);
    }
    else
    {
        if (formula_length < 20 || record.I16(at + 1) >= 0)
            return;
        // An entry holds a single sheet, so an area running over several, such as sheets 1 to 3,
        // is dropped, as is a negative sheet number.
        const int16_t first_sheet = record.I16(at + 11);
        const int16_t last_sheet = record.I16(at + 13);
        if (first_sheet != last_sheet || first_sheet < 0)
            return;
        entry.sheet_ordinal = first_sheet;
        // The low 14 bits hold the row and the top two are relative-reference flags: 0xC005 gives
        // row 5.
        entry.first_row = record.U16(at + 15) & 0x3FFF;
        entry.last_row = record.U16(at + 17) & 0x3FFF;
        entry.first_column = record.U8(at + 19);
        entry.last_column = record.U8(at + 20);
    }
    Copy_Name(entry.name, name);
    workbook.named_ranges.push_back(entry);
}

void Read_Boundsheet(const Xls_Record_Reader& record, bool excel97, Xls_Workbook& workbook)
{
    // The ordinal is taken before any test, so sheets that are passed over still count. A
    // worksheet, a chart and a worksheet give entries with the ordinals 0 and 2, which keeps the
    // sheet numbers in names right.
    const int32_t ordinal = workbook.sheet_count++;
    // The high byte of this field is the sheet type, 0 for a worksheet; a chart's 0x0200 is 512
    // and is passed over. The low byte holds the hidden state, so hidden worksheets stay in the
    // list.
    if (record.length < 7 || record.U16(4) > 255)
        return;
    Worksheet_Entry entry{};
    entry.stream_position = record.I32(0);
    entry.ordinal = ordinal;
    const std::size_t length = record.U8(6);
    std::string name;
    if (excel97)
        name = Xls_Unicode_Text(record, 7, length, nullptr);
    else
        name = Xls_8bit_Text(record.Body() + 7, std::min<std::size_t>(length, record.length - 7),
                             record.code_page);
    Copy_Name(entry.name, name);
    workbook.worksheets.push_back(entry);
}

void Read_Externsheet(const Xls_Record_Reader& record, Xls_Workbook& workbook)
{
    const int count = record.I16(0);
    for (int i = 0; i < count; ++i)
    {
        // An entry has 6 bytes: the SUPBOOK index, the first sheet and the last sheet, which is
        // not read. The first sheet is signed so that Read_Name can refuse negative values.
        const std::size_t at = 2 + static_cast<std::size_t>(i) * 6;
        if (at + 6 > record.length)
            break; // the rest of the list lies in CONTINUE records that no name needs here
        workbook.extern_supbook.push_back(record.U16(at));
        workbook.extern_first_sheet.push_back(record.I16(at + 2));
    }
}

// A custom number format: its index and its code.
void Read_Format(const Xls_Record_Reader& reader, bool excel97, Xls_Workbook& workbook)
{
    if (reader.length < 3)
        return;
    std::string code;
    if (excel97)
    {
        if (reader.length < 5)
            return;
        // The two layouts differ: here a 2-byte character count with the text at byte 4, in older
        // files a 1-byte count with the text at byte 3.
        code = Xls_Unicode_Text(reader, 4, reader.U16(2), nullptr);
    }
    else
        code = Xls_8bit_Text(reader.Body() + 3, std::min<std::size_t>(reader.U8(2), reader.length - 3),
                             reader.code_page);
    // New formats start unjudged; Read_Xf works out the category when it first needs it.
    if (workbook.custom_formats.size() < 0xFFFF)
        workbook.custom_formats.push_back({reader.U16(0), std::move(code), false, 0});
}

// A cell format: whether its number format shows a date or a time.
void Read_Xf(const Xls_Record_Reader& reader, Xls_Workbook& workbook)
{
    if (reader.length < 4 || workbook.xf_dates.size() >= 0xFFFF)
        return;
    // Only custom formats read before this record are found, so FORMAT records have to precede the
    // cell formats that use them.
    const uint16_t format = reader.U16(2);
    // The built-in meaning of the number is the starting value; a custom format with the same
    // index replaces it. The search runs backwards so that the latest of several wins.
    int category = Number_Format_Id_Category(format);
    // The last format given that index so far; its code is judged once, and only when a cell
    // format uses it.
    for (auto custom = workbook.custom_formats.rbegin(); custom != workbook.custom_formats.rend(); ++custom)
        if (custom->index == format)
        {
            if (!custom->judged)
                custom->category = Format_Code_Category(custom->code.c_str());
            custom->judged = true;
            category = custom->category;
            break;
        }
    // Entries are added in record order, since a cell names its format by position. The test takes
    // the categories from STYLE_DATE to STYLE_DATE_TIME as one unbroken run.
    workbook.xf_dates.push_back(category >= STYLE_DATE && category <= STYLE_DATE_TIME ? 1 : 0);
}

} // namespace

std::size_t Clean_Cell_Text(char* text, std::size_t length)
{
    // The text ends at its first zero byte, as it would for a reader of C strings.
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const Spreadsheet_Options* options = Get_Spreadsheet_Options();
    const auto limit = static_cast<std::size_t>(std::max(options->maximum_text_length, TEXT_CELL_LENGTH));
    if (length > limit)
    {
        // Not inside a character.
        length = limit;
        // Steps back over UTF-8 continuation bytes. With a limit of 100 and a character in bytes
        // 98 to 100, the length falls to 98 and the whole character goes. Reading text[length]
        // stays inside the text because the text is longer than the limit.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    return Clean_Excel_Text(text, length, options->ignore_blanks != 0);
}

void Bare_Stream_Worksheet(const char* path, int excel2, Xls_Workbook& workbook)
{
    std::string name = path ? path : "";
    const std::size_t slash = name.find_last_of("/\\");
    // The folder goes first, so that a dot in a folder name is not taken for the extension:
    // /data/v1.2/budget.xls becomes budget.
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    name += excel2 ? " (Excel 2)" : " (Excel 3/4)";
    Worksheet_Entry entry{};
    Copy_Name(entry.name, name);
    // The stream holds no list of sheets; its single worksheet starts at the very beginning.
    entry.stream_position = 0;
    entry.ordinal = 0;
    workbook.worksheets.push_back(entry);
    workbook.sheet_count = 1;
}

// Handles one record per pass, except that the shared strings take their continuation records
// along and may leave the record behind them waiting. Messages are shown here; the caller gets
// only the result. The workbook can be partly filled when the result is not XLS_GLOBALS_READ.
Xls_Globals_Result Read_Xls_Globals(Xls_Record_Reader& reader, Xls_Workbook& workbook)
{
    Xls_Storage& storage = reader.storage;
    const bool excel97 = storage.excel97 != 0;
    bool first = true;
    bool pending = false; // the record read last still waits (after an SST's CONTINUE parts)
    bool old_file_record = false;
    for (;;)
    {
        // A waiting record is already in the reader; calling Next would lose it.
        if (!pending)
        {
            const Xls_Record_Status status = reader.Next();
            if (status == XLS_RECORD_TOO_LONG)
                return XLS_GLOBALS_REFUSED;
            if (status == XLS_RECORD_END)
            {
                // A stream that stops without an EOF record is accepted with what was read, unless
                // a record of the wrong file format came just before.
                if (old_file_record)
                {
                    Error("End of Excel file found too soon.");
                    return XLS_GLOBALS_FAILED;
                }
                break;
            }
        }
        pending = false;
        if (first)
        {
            first = false;
            if (reader.code != BOF_BIFF5_8)
            {
                Error("File is not in XLS format - BOF code not found.");
                return XLS_GLOBALS_REFUSED;
            }
            continue;
        }
        // Set by an Excel 97 record in an older file. Whatever record follows, even EOF, ends the
        // reading as failed.
        if (old_file_record)
        {
            Error("End of Excel file found too soon.");
            return XLS_GLOBALS_FAILED;
        }
        const uint16_t code = reader.code;
        if (code == EOF_RECORD)
            break;
        switch (code)
        {
        case FILEPASS:
            // An encrypted workbook: its records cannot be read without the key.
            Error("The Excel File is Password protected.");
            return XLS_GLOBALS_REFUSED;
        case PASSWORD:
        {
            if (reader.length != 2 && reader.length != 4)
            {
                Error("The Excel File is Password protected.");
                return XLS_GLOBALS_REFUSED;
            }
            // A stored value of 0 means no password, so no question is asked. Any answer but yes
            // refuses the file.
            const uint32_t value = reader.length == 2 ? reader.U16(0) : reader.U32(0);
            // The password of the workbook's protection, which encrypts nothing.
            if (value != 0 &&
                Ask_Sheet_Question("Excel File is Password protected.\nDo you want to attempt to read "
                                   "it anyway?",
                                   QUESTION_YES_NO, 1) != ANSWER_YES)
                return XLS_GLOBALS_REFUSED;
            break;
        }
        case EXTERNSHEET:
            // Older files carry the sheet numbers in the name's formula itself, so Read_Name needs
            // no list there.
            if (excel97)
                Read_Externsheet(reader, workbook);
            break;
        case NAME_RECORD:
        case NAME_BIFF3_4:
            Read_Name(reader, excel97, workbook);
            break;
        case FORMAT:
            Read_Format(reader, excel97, workbook);
            break;
        case XF:
            Read_Xf(reader, workbook);
            break;
        case DATEMODE:
            if (reader.length >= 2)
                workbook.date_1904 = reader.U16(0) != 0 ? 1 : 0;
            break;
        case CODEPAGE:
            // Applies to the 8-bit texts read after this record; those read before it used the
            // earlier code page.
            if (reader.length >= 2)
                reader.code_page = reader.U16(0);
            break;
        case BOUNDSHEET:
            Read_Boundsheet(reader, excel97, workbook);
            break;
        case SST:
        case SUPBOOK:
            if (!excel97)
            {
                Error("Excel 97 record found in old file format.");
                old_file_record = true;
                break;
            }
            if (code == SUPBOOK)
            {
                // External books get an entry too, with a 0, because EXTERNSHEET refers to SUPBOOK
                // records by position.
                if (workbook.supbook_internal.size() < SUPBOOK_LIMIT)
                {
                    const uint8_t kind = reader.U8(2);
                    workbook.supbook_internal.push_back(
                        static_cast<int16_t>(kind == 0 || kind == 2 || (kind == 1 && reader.length == 4)));
                }
                break;
            }
            {
                // A string can run over into the next record, so all parts are gathered before any
                // string is read. The bytes are copied because the following Next calls replace
                // the current record.
                Sst_Reader sst;
                sst.data.assign(reader.Body(), reader.Body() + reader.length);
                for (;;)
                {
                    const Xls_Record_Status status = reader.Next();
                    if (status == XLS_RECORD_TOO_LONG)
                        return XLS_GLOBALS_REFUSED;
                    if (status != XLS_RECORD_READ)
                        break;
                    if (reader.code != BIFF_CONTINUE)
                    {
                        // The first record that is no continuation belongs to the outer loop,
                        // which handles it without reading another.
                        pending = true;
                        break;
                    }
                    if (reader.length == 0)
                    {
                        // The strings end here; the ones read so far are kept.
                        Error("Invalid continuation record in Excel file.");
                        break;
                    }
                    // The size is noted before the new bytes are added, so it is where they start:
                    // a record of 100 bytes and two continuations of 50 give 100 and 150.
                    sst.parts.push_back(sst.data.size());
                    sst.data.insert(sst.data.end(), reader.Body(), reader.Body() + reader.length);
                }
                Read_Shared_Strings(sst, workbook);
                // No record is waiting when the stream ended or a continuation was empty. The pass
                // ends here, and any later records are left unread.
                if (!pending)
                    goto end_of_pass;
            }
            break;
        default:
            // Other unknown records below this bound are skipped; a code above it refuses the
            // whole file.
            if (code > 0x7FFE)
            {
                char message[64];
                std::snprintf(message, sizeof message, "Unknown code (%X) in XLS file!", code);
                Error(message);
                return XLS_GLOBALS_REFUSED;
            }
            break;
        }
    }
end_of_pass:
    // Pointers are made only now because the block may move while it grows. From here on the block
    // must not be changed, and a copy of the workbook would still point into the original's block.
    workbook.shared_pointers.clear();
    workbook.shared_pointers.reserve(workbook.shared_offsets.size());
    for (std::size_t offset : workbook.shared_offsets)
        workbook.shared_pointers.push_back(workbook.shared_block.data() + offset);
    // The list can be empty although sheet_count is not, for instance when the book holds only
    // charts.
    if (workbook.worksheets.empty())
    {
        Error("No valid worksheets in the Excel Book.");
        return XLS_GLOBALS_FAILED;
    }
    return XLS_GLOBALS_READ;
}

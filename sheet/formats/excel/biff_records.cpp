/*
 * Builds the BIFF records of a workbook or a bare worksheet stream and appends them to an
 * Xls_Storage. Three predicates on the storage's flags pick the layout of a record: Excel 2, the
 * other bare streams, Excel 97, or the older compound form when none of them holds. A record is
 * collected in memory by the Record class, and its length is filled in just before it is appended.
 * RK-encodable numbers of a compound workbook are not written at once: they gather in the storage
 * as a run, which Write_Mulrk_Record has to flush. The globals writers save where the BOUNDSHEET
 * offsets lie, so that the sheets' positions can be patched in afterwards.
 */
#include "sheet/formats/excel/biff_records.h"

#include "core/text_conversion.h"
#include "sheet/formats/compound/compound_writer.h"
#include "sheet/formats/excel/biff8_notes.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The excel2 flag counts only in a bare stream; in a compound file it is ignored.
bool Excel2(const Xls_Storage& s)
{
    return s.bare_stream && s.excel2;
}
bool Bare(const Xls_Storage& s)
{
    return s.bare_stream != 0;
}
// A bare stream wins over the excel97 flag. When neither this nor Bare holds, the output is the
// compound form whose BOF says 0x0500, with 8-bit Windows-1252 text.
bool Excel97(const Xls_Storage& s)
{
    return !s.bare_stream && s.excel97;
}

// One record being built.
class Record
{
public:
    // The record starts with its code, low byte first, and two zero bytes that keep the place of
    // the length until Emit knows it.
    explicit Record(uint16_t code)
        : m_bytes{static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8), 0, 0}
    {
    }
    Record& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // Low byte first; U8 keeps only the low 8 bits, so nothing needs masking here: U16(0x0409)
    // adds 09, then 04.
    Record& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Record& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // The eight bytes go out in the host's own order, which is the file's order on a little-endian
    // machine.
    Record& F64(double v)
    {
        unsigned char raw[8];
        std::memcpy(raw, &v, 8);
        return Raw(raw, 8);
    }
    Record& Raw(const void* p, std::size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }
    Record& Zeros(std::size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // Counts the 4-byte head too, so it is the room the record takes in the stream.
    std::size_t Size() const { return m_bytes.size(); }
    // The length leaves out the 4-byte head and has 16 bits; nothing is split into CONTINUE
    // records here, so callers keep their data short. Append_Xls_Bytes reports success as 0, which
    // is turned into the 1 that the writers chain with &&.
    int Emit(Xls_Storage& storage)
    {
        const std::size_t length = m_bytes.size() - 4;
        m_bytes[2] = static_cast<unsigned char>(length);
        m_bytes[3] = static_cast<unsigned char>(length >> 8);
        return Append_Xls_Bytes(storage, m_bytes.data(), static_cast<long>(m_bytes.size())) == 0 ? 1 : 0;
    }

private:
    std::vector<unsigned char> m_bytes;
};

int Simple(Xls_Storage& storage, uint16_t code, int value)
{
    return Record(code).U16(static_cast<uint32_t>(value)).Emit(storage);
}

int Empty(Xls_Storage& storage, uint16_t code)
{
    return Record(code).Emit(storage);
}

// A text in the form the output needs: its characters and whether they are 16-bit.
struct Biff_Text
{
    std::vector<unsigned char> bytes;
    // Counts UTF-16 units, not bytes: a wide text has twice as many bytes as characters. The
    // length fields of BOUNDSHEET and LABEL records take this count.
    std::size_t characters = 0;
    bool wide = false;
};

// The Windows-1252 byte of a code point, or 0 when the code page has none.
unsigned char Windows1252_Byte(char16_t c)
{
    // The characters of the bytes 0x80 to 0x9F, where the code page differs from Unicode; 0 marks
    // a byte without a character. The euro sign, 0x20AC, is entry 0 and so gives 0x80.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // Only values from 0x80 up get here, so the table's 0 entries cannot match by accident.
    for (int i = 0; i < 32; ++i)
        if (high[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    // The character U+0000 also gives 0, so callers have to tell it apart from a character without
    // a byte.
    return 0;
}

// At most `limit` characters of the UTF-8 `text`; *cut tells whether some were left out.
Biff_Text Make_Text(const Xls_Storage& storage, const char* text, std::size_t limit, bool* cut = nullptr)
{
    // A null text is taken as an empty one.
    std::u16string wide = Utf8ToWide(text ? text : "");
    // Both the test and the cut count UTF-16 units, so a character beyond U+FFFF uses up two of
    // the limit.
    if (cut)
        *cut = wide.size() > limit;
    if (wide.size() > limit)
        wide.resize(limit);
    Biff_Text out;
    out.characters = wide.size();
    if (Excel97(storage))
    {
        // One character above 0xFF makes the whole text 16-bit, as the record has a single flag
        // for it. "Aé" stays at 2 bytes, while "A€" becomes 41 00 AC 20.
        for (const char16_t c : wide)
            out.wide = out.wide || c > 0xFF;
        for (const char16_t c : wide)
        {
            out.bytes.push_back(static_cast<unsigned char>(c));
            if (out.wide)
                out.bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        return out;
    }
    for (const char16_t c : wide)
    {
        // One byte per UTF-16 unit, with '_' for what the code page lacks, so that bytes and
        // characters have the same count. Write_Note_Record relies on this when it cuts a text by
        // bytes.
        const unsigned char b = Windows1252_Byte(c);
        out.bytes.push_back(b || c == 0 ? b : '_');
    }
    return out;
}

// Excel 2 keeps a label's length in one byte, and 255 is the largest count that fits.
constexpr int MAX_LABEL = 255;

} // namespace

// Tells whether Make_Text would keep the text without putting '_' for a character. Excel 97 output
// stores Unicode, so there any text fits, as does a null one.
bool Text_Fits_Code_Page(const Xls_Storage& storage, const char* text)
{
    if (Excel97(storage) || !text)
        return true;
    // Plain ASCII is settled by this scan alone; the first byte of 0x80 or more has the whole text
    // decoded and checked once.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80)
        {
            for (const char16_t c : Utf8ToWide(text))
                if (c != 0 && Windows1252_Byte(c) == 0)
                    return false;
            return true;
        }
    return true;
}

// `workbook` matters only in a compound file, where 0x0005 opens the globals and 0x0010 a
// worksheet. A bare stream has no globals, so its BOF is a worksheet's either way.
int Write_Bof_Record(Xls_Storage& storage, int workbook)
{
    if (Excel2(storage))
        return Record(0x0009).U16(0x0007).U16(0x0010).Emit(storage);
    if (Bare(storage))
        return Record(0x0409).U16(0).U16(0x0010).U16(0).Emit(storage);
    const uint32_t kind = workbook ? 0x0005 : 0x0010;
    if (Excel97(storage))
        return Record(0x0809)
            .U16(0x0600)
            .U16(kind)
            .U16(0x15F2)
            .U16(0x07CC)
            .U32(0x000000C1)
            .U32(6)
            .Emit(storage);
    return Record(0x0809).U16(0x0500).U16(kind).U16(0x0D64).U16(0x07CA).Emit(storage);
}

int Write_Interface_Records(Xls_Storage& storage, int active_sheet)
{
    const bool e97 = Excel97(storage);
    int ok = e97 ? Simple(storage, 0x00E1, 1200) : Empty(storage, 0x00E1);
    ok = ok && Simple(storage, 0x00C1, 0);
    if (!e97)
        ok = ok && Empty(storage, 0x00BF) && Empty(storage, 0x00C0);
    ok = ok && Empty(storage, 0x00E2);
    if (e97)
    {
        // The user name is padded with spaces to a fixed size: 2 + 1 + 7 + 102 = 112 bytes of data
        // here, and 1 + 7 + 24 = 32 in the older form below.
        Record access(0x005C);
        access.U16(7).U8(0).Raw("QuarNel", 7);
        for (int i = 0; i < 102; ++i)
            access.U8(' ');
        ok = ok && access.Emit(storage);
    }
    else
    {
        Record access(0x005C);
        access.U8(7).Raw("QuarNel", 7);
        for (int i = 0; i < 24; ++i)
            access.U8(' ');
        ok = ok && access.Emit(storage);
    }
    // The code page has to agree with what Make_Text produces: 1200 is UTF-16, 1252 the
    // Windows-1252 bytes.
    ok = ok && Simple(storage, 0x0042, e97 ? 1200 : 1252);
    if (e97)
        ok = ok && Simple(storage, 0x0161, 0) && Simple(storage, 0x013D, 1);
    ok = ok && Simple(storage, 0x009C, 14);
    ok = ok && Simple(storage, 0x0019, 0) && Simple(storage, 0x0012, 0) && Simple(storage, 0x0013, 0);
    if (e97)
        ok = ok && Simple(storage, 0x01AF, 0) && Simple(storage, 0x01BC, 0);
    // The window record names the sheet shown on opening; a negative number falls back to the
    // first sheet.
    ok = ok && Record(0x003D)
                   .U16(0x0180)
                   .U16(0x0024)
                   .U16(0x2874)
                   .U16(0x1710)
                   .U16(0x0038)
                   .U16(active_sheet > 0 ? static_cast<uint32_t>(active_sheet) : 0)
                   .U16(0)
                   .U16(1)
                   .U16(0x0258)
                   .Emit(storage);
    ok = ok && Simple(storage, 0x0040, 0) && Simple(storage, 0x008D, 0) && Simple(storage, 0x0022, 0) &&
         Simple(storage, 0x000E, 1);
    if (e97)
        ok = ok && Simple(storage, 0x01B7, 0);
    return ok && Simple(storage, 0x00DA, 0);
}

int Write_Font_Record(Xls_Storage& storage, int font)
{
    // The two tables go together: fonts 0 to 4 are plain, bold, italic, bold italic and plain. Bit
    // 0 of the options is bold, matched by weight 700, and bit 1 is italic.
    static const uint16_t options[5] = {0, 1, 2, 3, 0};
    static const uint16_t weights[5] = {400, 700, 400, 700, 400};
    if (font < 0 || font > 4)
        font = 0;
    Record r(0x0031);
    // The height is in twentieths of a point, so 200 is 10 points; the last byte is the length of
    // the name "Arial".
    r.U16(200).U16(options[font]).U16(0x7FFF).U16(weights[font]).U16(0).U8(0).U8(0).U8(0).U8(0).U8(5);
    if (Excel97(storage))
    {
        // The flag 1 announces 16-bit characters, so a zero byte follows each letter.
        r.U8(1);
        for (const char c : std::string("Arial"))
            r.U8(static_cast<unsigned char>(c)).U8(0);
    }
    else
        r.Raw("Arial", 5);
    return r.Emit(storage);
}

// Numbers 0 to 7 write the currency and separator formats under their fixed indexes and ignore
// `format_index`. Higher numbers stand for decimals + 8 and write a plain decimal format under
// `format_index`.
int Write_Format_Record(Xls_Storage& storage, int number, int format_index)
{
    static const struct
    {
        int index;
        const char* text;
    } fixed[8] = {
        {5, R"x("$"#,##0;\-"$"#,##0)x"},
        {6, R"x("$"#,##0;[Red]\-"$"#,##0)x"},
        {7, R"x("$"#,##0.00;\-"$"#,##0.00)x"},
        {8, R"x("$"#,##0.00;[Red]\-"$"#,##0.00)x"},
        {42, R"x(_-"$"* #,##0_-;\-"$"* #,##0_-;_-"$"* "-"_-;_-@_-)x"},
        {41, R"x(_-* #,##0_-;\-* #,##0_-;_-* "-"_-;_-@_-)x"},
        {44, R"x(_-"$"* #,##0.00_-;\-"$"* #,##0.00_-;_-"$"* "-"??_-;_-@_-)x"},
        {43, R"x(_-* #,##0.00_-;\-* #,##0.00_-;_-* "-"??_-;_-@_-)x"},
    };
    // 0 and 2 decimals use the built-in formats 1 and 2, which need no record; this counts as
    // success.
    if (number == 8 || number == 10)
        return 1;
    int index = format_index;
    std::string text;
    if (number >= 0 && number < 8)
    {
        index = fixed[number].index;
        text = fixed[number].text;
    }
    else
    {
        // The text to keep is "0." and the decimals, so its length is number - 8 + 2. Three
        // decimals come as number 11, giving 5 characters, "0.000"; the clamp keeps between one
        // and twenty decimals.
        int k = number - 6;
        k = k < 3 ? 3 : (k > 22 ? 22 : k);
        text = std::string("0.000000000000000000000").substr(0, static_cast<std::size_t>(k));
    }
    Record r(0x041E);
    r.U16(static_cast<uint32_t>(index));
    if (Excel97(storage))
        r.U16(static_cast<uint32_t>(text.size())).U8(0);
    else
        r.U8(static_cast<uint32_t>(text.size()));
    r.Raw(text.data(), text.size());
    return r.Emit(storage);
}

// XF records are known by their order in the file, so `xf` must be the position at which this one
// is written: 0 to 14 and 16 to 20 are style XFs, 15 and 21 to 24 cell XFs, and from 25 on come
// the data columns, the only ones that use `format_index`.
int Write_Xf_Record(Xls_Storage& storage, int xf, int format_index)
{
    uint32_t font = 0;
    uint32_t format = 0;
    // 0xFFF5 marks a style XF, which has no parent; the 0x0001 set below marks a locked cell XF
    // whose parent is XF 0.
    uint32_t type = 0xFFF5;
    uint32_t align = 0xF420;
    static const uint32_t style_formats[5] = {43, 41, 44, 42, 9};
    static const uint32_t cell_formats[4] = {11, 14, 15, 21};
    if (xf == 0)
        align = 0x0020;
    else if (xf <= 2)
        font = 1;
    else if (xf <= 4)
        font = 2;
    else if (xf <= 14)
        ;
    else if (xf == 15)
    {
        type = 0x0001;
        align = 0x0020;
    }
    else if (xf <= 20)
    {
        // BIFF leaves out font index 4, so 5 names the fifth font record written.
        font = 5;
        format = style_formats[xf - 16];
        align = 0xF820;
    }
    else
    {
        type = 0x0001;
        align = 0x0420;
        format = xf <= 24 ? cell_formats[xf - 21] : static_cast<uint32_t>(format_index);
    }
    Record r(0x00E0);
    r.U16(font).U16(format).U16(type);
    // Excel 97 has the alignment and the used-attribute flags in separate bytes: 0xF420 is written
    // as 20 00 00 F4. The record holds 20 bytes of data, against 16 in the older form.
    if (Excel97(storage))
        r.U8(align & 0xFF).U8(0).U8(0).U8(align >> 8).Zeros(8).U16(0x20C0);
    else
        r.U16(align).U16(0x20C0).Zeros(6);
    return r.Emit(storage);
}

int Write_Style_Record(Xls_Storage& storage, int style)
{
    // Both tables are read by the same index and have to match the XFs: entry 0 ties XF 16, with
    // number format 43, to built-in style 3 (Comma), and entry 5 ties XF 20, with format 9, to
    // style 5 (Percent).
    static const uint32_t xfs[6] = {16, 17, 18, 19, 0, 20};
    static const uint32_t ids[6] = {3, 6, 4, 7, 0, 5};
    if (style < 0 || style > 5)
        return 0;
    // The top bit marks a built-in style, which is named by its id rather than by a text.
    return Record(0x0293).U16(xfs[style] | 0x8000).U8(ids[style]).U8(0xFF).Emit(storage);
}

std::string Excel_Worksheet_Name(const char* name)
{
    // The cut is made on UTF-16 and not on the UTF-8 bytes, so it cannot leave half of a byte
    // sequence.
    std::u16string wide = Utf8ToWide(name ? name : "");
    if (wide.size() > static_cast<std::size_t>(MAX_EXCEL_SHEET_NAME))
        wide.resize(MAX_EXCEL_SHEET_NAME);
    std::string text = WideToUtf8(wide);
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so four per character hold the cut name and
    // its end; Make_Excel_Sheet_Name then works on the buffer in place.
    char buffer[4 * MAX_EXCEL_SHEET_NAME + 16];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    Make_Excel_Sheet_Name(buffer);
    return buffer;
}

int Write_Boundsheet_Record(Xls_Storage& storage, const char* name)
{
    const Biff_Text text = Make_Text(storage, Excel_Worksheet_Name(name).c_str(), MAX_EXCEL_SHEET_NAME);
    Record r(BIFF_BOUNDSHEET);
    const std::size_t size = 4 + 4 + 2 + 1 + (Excel97(storage) ? 1 : 0) + text.bytes.size();
    // Predicts where a single sheet's BOF will be: after this record, the 8-byte 0x008C record of
    // Excel 97 and the 4-byte EOF. For "Sheet1" at position 1000 in the older form the record
    // takes 17 bytes, giving 1021. Write_Globals replaces the guess with the real position or with
    // zeros.
    const uint32_t bof = storage.position + static_cast<uint32_t>(size) + (Excel97(storage) ? 8 : 0) + 4;
    r.U32(bof).U16(0).U8(static_cast<uint32_t>(text.characters));
    if (Excel97(storage))
        r.U8(text.wide ? 1 : 0);
    r.Raw(text.bytes.data(), text.bytes.size());
    // The offset field follows the 4-byte head. Its place must be noted before Emit, which moves
    // the position on.
    storage.boundsheet_offsets.push_back(storage.position + 4);
    return r.Emit(storage);
}

namespace
{

// The workbook globals of the sheets named: BOUNDSHEETs that point at the sheet right after
// the globals (`direct`, a single sheet) or whose offsets the XLS writer fills in later.
int Write_Globals(Xls_Storage& storage, const std::vector<const char*>& names, int active, bool direct,
                  const int* decimals, int count)
{
    // The order matters: XFs name fonts and formats by index, and styles name XFs, so what is
    // referred to is written first.
    int ok = Write_Bof_Record(storage, 1) && Write_Interface_Records(storage, active);
    for (int font = 0; ok && font < 5; ++font)
        ok = Write_Font_Record(storage, font);
    for (int number = 0; ok && number < 8; ++number)
        ok = Write_Format_Record(storage, number, 0);
    // The format index of each column, with 0 left for those that use a built-in format. Own
    // formats start at 164: decimals of 0, 3, 2, 1 give 0, 164, 0, 165, and the columns' XFs then
    // use the formats 1, 164, 2, 165.
    std::vector<int> custom(static_cast<std::size_t>(count > 0 ? count : 0), 0);
    int next_index = 164;
    for (int i = 0; ok && i < count; ++i)
        if (decimals[i] != 0 && decimals[i] != 2)
        {
            custom[static_cast<std::size_t>(i)] = next_index;
            ok = Write_Format_Record(storage, decimals[i] + 8, next_index++);
        }
    // Exactly 25 shared XFs come first, which is what makes column i's XF number 25 + i in the
    // next loop.
    for (int xf = 0; ok && xf < 25; ++xf)
        ok = Write_Xf_Record(storage, xf, 0);
    for (int i = 0; ok && i < count; ++i)
    {
        const int format =
            decimals[i] == 0 ? 1 : (decimals[i] == 2 ? 2 : custom[static_cast<std::size_t>(i)]);
        ok = Write_Xf_Record(storage, 25 + i, format);
    }
    for (int style = 0; ok && style < 6; ++style)
        ok = Write_Style_Record(storage, style);
    if (ok && Excel97(storage))
        ok = Simple(storage, 0x0160, 0);
    for (std::size_t i = 0; ok && i < names.size(); ++i)
    {
        ok = Write_Boundsheet_Record(storage, names[i]);
        // With several sheets the positions are not known yet, so the predicted offset is cleared
        // until it is filled in.
        if (ok && !direct)
            std::memset(storage.stream_buffer.data() + storage.boundsheet_offsets.back(), 0, 4);
    }
    if (ok && Excel97(storage))
        ok = Record(0x008C).U16(1).U16(61).Emit(storage) &&
             Write_Drawing_Group_Records(storage, storage.drawing_note_counts);
    ok = ok && Empty(storage, BIFF_EOF);
    // A single sheet's BOF follows the globals at once.
    if (ok && direct)
    {
        // The position now stands just after the EOF, where the sheet's BOF will go. This corrects
        // the prediction, which did not count a drawing group.
        unsigned char* field = storage.stream_buffer.data() + storage.boundsheet_offsets.back();
        for (int b = 0; b < 4; ++b)
            field[b] = static_cast<unsigned char>(storage.position >> (8 * b));
    }
    return ok;
}

} // namespace

int Write_Sheet_Globals(Xls_Storage& storage, const char* name, const int* decimals, int count)
{
    return Write_Globals(storage, {name}, 0, true, decimals, count);
}

int Write_Book_Globals(Xls_Storage& storage, const Book* book, const int* decimals, int count)
{
    return Write_Selected_Globals(storage, book, decimals, count, nullptr);
}

// `chosen`, when given, is indexed by page number and needs an entry for each page of the book;
// null takes them all. Empty page slots are skipped, and a missing book or page list gives 0.
int Write_Selected_Globals(Xls_Storage& storage, const Book* book, const int* decimals, int count,
                           const int16_t* chosen)
{
    if (book == nullptr || book->pages == nullptr)
        return 0;
    std::vector<const char*> names;
    for (int32_t i = 0; i < book->page_count; ++i)
        if (book->pages[i] && (chosen == nullptr || chosen[i]))
            names.push_back(book->pages[i]->page_name);
    return Write_Globals(storage, names, book->current_page, false, decimals, count);
}

int Write_Page_Setup_Records(Xls_Storage& storage)
{
    const bool e97 = Excel97(storage);
    int ok = Simple(storage, 0x000D, 1) && Simple(storage, 0x000C, 100) && Simple(storage, 0x000F, 1) &&
             Simple(storage, 0x0011, 0) && Record(0x0010).F64(0.001).Emit(storage) &&
             Simple(storage, 0x005F, 1) && Simple(storage, 0x002A, 0) && Simple(storage, 0x002B, 1) &&
             Simple(storage, 0x0082, 0) && Record(0x0080).Zeros(8).Emit(storage) &&
             Record(0x0225).U16(0).U16(264).Emit(storage);
    // No COUNTRY record here: it belongs to the workbook globals, and a reader such as xlrd
    // refuses a worksheet that holds one.
    ok = ok && Simple(storage, 0x0081, 0x04C1);
    // In header and footer texts &A stands for the sheet's name and &P for the page number. The
    // older form has a one-byte length, Excel 97 a 16-bit one and a flag byte.
    Record header(0x0014);
    Record footer(0x0015);
    if (e97)
    {
        header.U16(2).U8(0).Raw("&A", 2);
        footer.U16(7).U8(0).Raw("Page &P", 7);
    }
    else
    {
        header.U8(2).Raw("&A", 2);
        footer.U8(7).Raw("Page &P", 7);
    }
    static const unsigned char setup[34] = {
        0x00, 0x00, 0x40, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x60, 0xEC, 0x12, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0xFF, 0xFF};
    return ok && header.Emit(storage) && footer.Emit(storage) && Simple(storage, 0x0083, 0) &&
           Simple(storage, 0x0084, 0) && Record(0x00A1).Raw(setup, sizeof setup).Emit(storage) &&
           Simple(storage, 0x0055, 8);
}

// `rows` and `columns` are one past the last used ones. Excel 97 needs 32 bits for the row, as its
// 65536 rows do not fit in 16.
int Write_Dimensions_Record(Xls_Storage& storage, int32_t rows, int32_t columns)
{
    Record r(0x0200);
    if (Excel97(storage))
        r.U32(0).U32(static_cast<uint32_t>(rows));
    else
        r.U16(0).U16(static_cast<uint32_t>(rows));
    r.U16(0).U16(static_cast<uint32_t>(columns));
    if (!Excel2(storage))
        r.U16(0);
    return r.Emit(storage);
}

int Write_Colinfo_Record(Xls_Storage& storage, int32_t column, int32_t width, int32_t xf)
{
    if (Excel2(storage))
        return 1;
    Record r(0x007D);
    // The record covers a range of columns, here just the one. Widths are in 1/256 of a character,
    // with one character added as margin: a width of 9 is stored as 2560.
    r.U16(static_cast<uint32_t>(column))
        .U16(static_cast<uint32_t>(column))
        .U16(static_cast<uint32_t>((width + 1) * 256));
    r.U16(static_cast<uint32_t>(xf)).U16(0).Zeros(Excel97(storage) ? 2 : 1);
    return r.Emit(storage);
}

int Write_Row_Record(Xls_Storage& storage, int32_t row, int32_t columns)
{
    if (Excel2(storage))
        return 1;
    // Heights are in twentieths of a point, so 0x0108 is 13.2 points. For the rows after the
    // first, the top bit says that the height is the default one; the first row has it as a set
    // height, with the matching option bit.
    return Record(0x0208)
        .U16(static_cast<uint32_t>(row))
        .U16(0)
        .U16(static_cast<uint32_t>(columns))
        .U16(row == 0 ? 0x0108 : 0x8108)
        .Zeros(4)
        .U16(row == 0 ? 0x0140 : 0)
        .U16(0)
        .Emit(storage);
}

int Write_Blank_Record(Xls_Storage& storage, int32_t row, int32_t column)
{
    // Excel 2 cell records have codes of their own; Excel 3 and 4 share the later forms'.
    Record r(Excel2(storage) ? 0x0001 : BIFF_BLANK);
    r.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(column));
    // Excel 2 has three attribute bytes where the later forms have a 16-bit XF index.
    if (Excel2(storage))
        r.Zeros(3);
    else
        r.U16(0);
    return r.Emit(storage);
}

int Write_Label_Record(Xls_Storage& storage, int32_t row, int32_t column, const char* text)
{
    if (text == nullptr || *text == 0)
        return Write_Blank_Record(storage, row, column);
    bool cut = false;
    const Biff_Text t = Make_Text(storage, text, MAX_LABEL, &cut);
    // Each cut label is counted, but only the one that finds the count at 0 shows the message, so
    // a long table does not repeat it.
    if (cut && storage.labels_cut++ == 0)
        Show_Sheet_Message("Excel labels are limited to 255 characters: longer texts were cut.",
                           MESSAGE_WARNING);
    Record r(Excel2(storage) ? 0x0004 : BIFF_LABEL);
    r.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(column));
    if (Excel2(storage))
        r.Zeros(3).U8(static_cast<uint32_t>(t.characters));
    else
    {
        r.U16(std::strchr(text, '\n') ? 21 : 0).U16(static_cast<uint32_t>(t.characters));
        if (Excel97(storage))
            r.U8(t.wide ? 1 : 0);
    }
    r.Raw(t.bytes.data(), t.bytes.size());
    return r.Emit(storage);
}

// An RK value packs a number into 32 bits: the upper 30 hold the top of a double or an integer,
// bit 1 marks an integer and bit 0 a value stored times 100. `*rk` is set only when the number
// comes back exactly; otherwise it is left alone and false is returned.
bool Rk_Encoding(double value, uint32_t* rk)
{
    auto ieee = [](double x, uint32_t* out)
    {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // The low 34 bits of the double must be zero, as RK drops them: 1.0 fits and becomes
        // 0x3FF00000.
        if ((bits & 0xFFFFFFFFu) != 0 || ((bits >> 32) & 3) != 0)
            return false;
        *out = static_cast<uint32_t>(bits >> 32);
        return true;
    };
    auto integer = [](double x, uint32_t* out)
    {
        // Checked before the cast, which is undefined for a double outside the integer's range.
        if (!(x > -2147483648.0 && x <= 2147483647.0))
            return false;
        const int64_t n = static_cast<int64_t>(x);
        // Passes only whole numbers from 0 to 0x1FFFFFFF; a fraction or a negative number does not
        // compare equal. 1000001 has too many significant bits for the form above and is stored
        // here as 4 * 1000001 + 2 = 4000006.
        if (static_cast<double>(n & 0x1FFFFFFF) != x)
            return false;
        *out = static_cast<uint32_t>(4 * n + 2);
        return true;
    };
    if (!std::isfinite(value))
        return false;
    if (ieee(value, rk) || integer(value, rk))
        return true;
    // The hundredths forms, only when they give the value back exactly.
    const double hundred = value * 100;
    // 0.1 has no short double, but 0.1 * 100 is 10, or 0x40240000, which is stored as 0x40240001.
    // Decoding it again guards against a rounding error in the product.
    uint32_t candidate = 0;
    if ((ieee(hundred, &candidate) || integer(hundred, &candidate)) &&
        Decode_RK_Value(candidate | 1) == value)
    {
        *rk = candidate | 1;
        return true;
    }
    return false;
}

// Writes the pending run and empties it. `row` must be the row the run was gathered for; the run
// itself is not asked. Calling this with nothing pending is an error.
int Write_Mulrk_Record(Xls_Storage& storage, int32_t row)
{
    if (storage.pending_rk.empty())
    {
        Show_Sheet_Message("Internal Spreadsheet Error: Write XLS MulRK record called with invalid info.",
                           MESSAGE_ERROR);
        return 0;
    }
    int ok;
    if (storage.pending_rk.size() == 1)
        ok = Record(BIFF_RK)
                 .U16(static_cast<uint32_t>(row))
                 .U16(static_cast<uint32_t>(storage.pending_rk_last_column))
                 .U16(storage.pending_rk[0].first)
                 .U32(storage.pending_rk[0].second)
                 .Emit(storage);
    else
    {
        // First column, one XF and RK pair per cell, last column. The cells have no column numbers
        // of their own, so the run must be without gaps: columns 2 to 4 take 2 + 2 + 3 * 6 + 2 =
        // 24 bytes.
        Record r(BIFF_MULRK);
        r.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(storage.pending_rk_first_column));
        for (const auto& entry : storage.pending_rk)
            r.U16(entry.first).U32(entry.second);
        r.U16(static_cast<uint32_t>(storage.pending_rk_last_column));
        ok = r.Emit(storage);
    }
    // The run is dropped even when writing failed, so its cells cannot turn up in a later row.
    storage.pending_rk.clear();
    return ok;
}

// For a compound file, 1 may mean that the number is only pending. After the last number, and
// before any record that has to come after it, the caller must flush the run with
// Write_Mulrk_Record; the label and blank writers do not do so.
int Write_Number_Cell(Xls_Storage& storage, int32_t row, int32_t column, int32_t xf, double value)
{
    if (Bare(storage))
    {
        Record r(Excel2(storage) ? 0x0003 : BIFF_NUMBER);
        r.U16(static_cast<uint32_t>(row)).U16(static_cast<uint32_t>(column));
        if (Excel2(storage))
            r.Zeros(3);
        else
            r.U16(static_cast<uint32_t>(xf));
        return r.F64(value).Emit(storage);
    }
    // A run holds consecutive columns of one row: another row or a gap writes it first.
    if (!storage.pending_rk.empty() &&
        (row != storage.pending_rk_row || column != storage.pending_rk_last_column + 1) &&
        !Write_Mulrk_Record(storage, storage.pending_rk_row))
        return 0;
    uint32_t rk = 0;
    if (Rk_Encoding(value, &rk))
    {
        // Numbers in columns 0, 1 and 3 make two runs: column 3 does not follow 1, so 0 and 1 were
        // written above and a new run starts here.
        if (storage.pending_rk.empty())
        {
            storage.pending_rk_first_column = column;
            storage.pending_rk_row = row;
        }
        storage.pending_rk_last_column = column;
        storage.pending_rk.emplace_back(static_cast<uint16_t>(xf), rk);
        return 1;
    }
    // A number that RK cannot hold ends the run, which goes first to keep the cells in column
    // order. A run still pending here belongs to this same row.
    if (!storage.pending_rk.empty() && !Write_Mulrk_Record(storage, row))
        return 0;
    return Record(BIFF_NUMBER)
        .U16(static_cast<uint32_t>(row))
        .U16(static_cast<uint32_t>(column))
        .U16(static_cast<uint32_t>(xf))
        .F64(value)
        .Emit(storage);
}

int Write_Note_Record(Xls_Storage& storage, int32_t row, int32_t column, const char* text)
{
    // Excel 97 keeps its notes in drawing objects (biff8_notes.h); Excel 2 to 95 share this record.
    if (Excel97(storage))
        return 1;
    // An empty note is refused with 0, unlike an empty label, which becomes a blank cell.
    if (text == nullptr || *text == 0)
        return 0;
    // A note holds at most 2048 characters; the rest follows in NOTE records of row 0xFFFF.
    const Biff_Text t = Make_Text(storage, text, 0xFFFF);
    constexpr std::size_t PART = 2048;
    std::size_t at = 0;
    int ok = 1;
    do
    {
        // The first record gives the length of the whole text, later ones only their own: 5000
        // characters go out as parts of 2048, 2048 and 904, with the lengths 5000, 2048 and 904.
        // The total has 16 bits, hence the limit of 0xFFFF above.
        const std::size_t n = std::min(PART, t.bytes.size() - at);
        Record r(BIFF_NOTE);
        if (at == 0)
            r.U16(static_cast<uint32_t>(row))
                .U16(static_cast<uint32_t>(column))
                .U16(static_cast<uint32_t>(t.bytes.size()));
        else
            r.U16(0xFFFF).U16(0).U16(static_cast<uint32_t>(n));
        r.Raw(t.bytes.data() + at, n);
        ok = r.Emit(storage);
        at += n;
    } while (ok && at < t.bytes.size());
    return ok;
}

// Written last, when the positions it lists are known, over bytes the caller reserved at
// `index_position`. With its head it takes 20 + 4 * count bytes for Excel 97 and 16 + 4 * count
// otherwise, and the reserve should match that.
int Write_Index_Record(Xls_Storage& storage, uint32_t index_position, const uint32_t* dbcells, int count,
                       uint32_t defcolwidth_position, int32_t rows)
{
    if (Excel2(storage))
        return 1;
    const bool e97 = Excel97(storage);
    Record r(BIFF_INDEX);
    r.U32(0);
    if (e97)
        r.U32(0).U32(static_cast<uint32_t>(rows));
    else
        r.U16(0).U16(static_cast<uint32_t>(rows));
    r.U32(defcolwidth_position);
    for (int i = 0; i < count; ++i)
        r.U32(dbcells[i]);
    // Into the place reserved for it, which must hold it whole.
    if (static_cast<uint64_t>(index_position) + r.Size() > storage.position)
        return 0;
    // Emit writes at the storage's position, so that is moved back for this one record and
    // restored even if the write fails; otherwise the next record would overwrite the sheet.
    const uint32_t end = storage.position;
    storage.position = index_position;
    const int ok = r.Emit(storage);
    storage.position = end;
    return ok;
}

int Write_Window_Records(Xls_Storage& storage, int fixed_columns, int not_active)
{
    Record window(0x023E);
    // The two values differ in the bits 0x0600, which mark the sheet as selected and shown. Both
    // have the frozen-panes bits set, so the pane record below counts rows and columns.
    window.U16(not_active ? 0x01BE : 0x07BE).U16(0).U16(0);
    if (Excel97(storage))
        window.U16(0x40).Zeros(10);
    else
        window.Zeros(4);
    int ok = window.Emit(storage);
    const uint32_t r = 1;
    // The first row is always frozen. A count above 1 freezes one column as well, which makes four
    // panes instead of two and the bottom right one (0) active rather than the bottom left (2).
    const bool more = fixed_columns > 1;
    ok = ok &&
         Record(0x0041).U16(more ? 1 : 0).U16(r).U16(r).U16(more ? 1 : 0).U16(more ? 0 : 2).Emit(storage);
    auto selection = [&](uint32_t pane, uint32_t row, uint32_t column, uint32_t first_row, uint32_t last_row,
                         uint32_t first_column, uint32_t last_column)
    {
        return Record(0x001D)
            .U8(pane)
            .U16(row)
            .U16(column)
            .U16(0)
            .U16(1)
            .U16(first_row)
            .U16(last_row)
            .U8(first_column)
            .U8(last_column)
            .Emit(storage);
    };
    // Panes 0 and 1, on the right, exist only when a column is frozen; 3 (top left) and 2 (bottom
    // left) are written in either case.
    if (more)
        ok = ok && selection(0, r, 1, r, r, 1, 1) && selection(1, 0, 1, 1, 1, 1, 1);
    const uint32_t a = not_active ? 1 : 0;
    ok = ok && selection(3, a, 0, a, a, 0, 0);
    return ok && selection(2, r, 0, r, r, 0, 0);
}

int Write_Gcw_Record(Xls_Storage& storage, int columns)
{
    // The bit field always covers the 256 columns of a worksheet: 32 bytes after their count,
    // the only form readers accept (a shorter record makes them refuse the sheet).
    const int words = 16;
    Record r(0x00AB);
    r.U16(static_cast<uint32_t>(2 * words));
    for (int i = 0; i < words; ++i)
    {
        // Bit c % 16 of word c / 16 stands for column c and is set when the column has the
        // standard width. The first `columns` bits are cleared: for 20 columns the words are 0,
        // 0xFFF0 and then 0xFFFF to the end.
        uint32_t word;
        if (columns >= 16 * (i + 1))
            word = 0;
        else if (columns <= 16 * i)
            word = 0xFFFF;
        else
            word = (0xFFFFu << (columns % 16)) & 0xFFFF;
        r.U16(word);
    }
    return r.Emit(storage);
}

/*
 * Converts the binary cell data of a spreadsheet clipboard into tab-separated text.
 * Read_Excel_Clipboard fetches the bytes through the shell, has Find_Clipboard_Book_Stream unpack
 * the compound form, and passes bare records to Excel_Clipboard_To_Text. There a
 * Clipboard_Converter works in two phases: Run feeds the records one by one to handlers that fill
 * a cell store, then Write_Text settles a date kind for each column and prints the grid. Record
 * order matters: formats and the date system must be known before the cells that use them, and the
 * DIMENSIONS record must create the store before a cell can be placed.
 */
#include "sheet/formats/excel/excel_clipboard.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_cell_store.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/formats/excel/xls_records.h"
#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"
#include "sheet/model/records/column_record.h"
#include "sheet/model/records/sheet_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

const char EXCEL_CLIPBOARD_BIFF5[] = "Biff5";
const char EXCEL_CLIPBOARD_BIFF3[] = "Biff3";

namespace
{

// Both limits are compared with ends that lie one past the last row or column, so a range ending
// exactly at 16380 or 254 still converts.
constexpr int32_t MAX_CLIPBOARD_ROWS = 16380;  // last row + 1
constexpr int32_t MAX_CLIPBOARD_COLUMNS = 254; // last column + 1
constexpr double DATE_1904_OFFSET = 1462;

uint16_t Get16(const unsigned char* p)
{
    // Records are little-endian: the bytes 34 12 give 0x1234. The caller must already know that
    // two bytes are there.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted as a
    // plain int would overflow the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

double Get_Double(const unsigned char* p)
{
    // The copy avoids an unaligned read, since record bodies start at arbitrary offsets. Unlike
    // Get16 and Get32 it takes the bytes in the host's own order.
    double value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Whether a user format's text shows dates or times.
bool Is_Date_Format_Text(const std::string& text)
{
    // The search is case-sensitive and looks for a letter next to a separator, so "m/d/yy" matches
    // through "/d" and "h:mm" through "h:", while "0.00" matches nothing.
    static const char* const marks[] = {"/d", "d/", "d\\", "\\d", "d-", "-d", "-y", "h:", "m:", "s:"};
    for (const char* mark : marks)
        if (text.find(mark) != std::string::npos)
            return true;
    return false;
}

// Date kinds of the columns while the text is written.
enum Column_Date_Kind : int
{
    // The order of the values matters: Text_Date_Format treats everything from KIND_TIME_ONLY up
    // as times. Column_Kind yields only NONE, DATE or TIME; the other two arise in Write_Text when
    // it looks at the values of a DATE column.
    KIND_NONE = 0,
    KIND_DATE = 1,
    KIND_DATE_TIME = 2,
    KIND_TIME_ONLY = 3,
    KIND_TIME = 4,
};

// Serves one record stream: the store, formats and shown messages build up during Run and are not
// reset, so each conversion needs a new object. The target is only borrowed and must outlive the
// conversion.
class Clipboard_Converter
{
public:
    Clipboard_Converter(int version, int16_t title_rows, const Sheet* target)
        : m_version(version), m_title_rows(title_rows), m_target(target)
    {
        // Numbers at or below this threshold count as missing and leave their cell empty.
        m_threshold = target ? target->missing_value : DEFAULT_MISSING_VALUE;
        if (version >= 4)
        {
            // One flag per number format index, nonzero for a date or time format. From version 4
            // on, the built-in date formats 14 to 22 and 45 to 47 are set here because a stream
            // need not describe them; earlier versions start with no flags and rely on their
            // FORMAT records.
            m_date_formats.assign(200, 0);
            for (int i = 14; i <= 22; ++i)
                m_date_formats[i] = 1;
            for (int i = 45; i <= 47; ++i)
                m_date_formats[i] = 1;
            m_next_format = 49;
        }
        else
            m_date_formats.assign(200, 0);
        m_xf_formats.reserve(200);
    }

    int16_t Run(const unsigned char* records, std::size_t size, std::string* text);

private:
    // What a record does to the loop.
    enum Step
    {
        GO_ON,
        END_RECORDS, // the cells read so far are written
        NO_TEXT,     // stop without text
    };

    void Message(const char* text, int kind)
    {
        // Shows each distinct text once per conversion, so a thousand out-of-range cells raise a
        // single message.
        if (m_shown.insert(text).second)
            Show_Sheet_Message(text, kind);
    }
    Step Error(const char* text)
    {
        Message(text, MESSAGE_ERROR);
        // An error ends the reading but not the conversion: cells stored before the bad record are
        // still written by Run.
        return END_RECORDS;
    }

    Step Record(uint16_t code, const unsigned char* body, uint32_t length);
    Step Dimensions(const unsigned char* body, uint32_t length);
    void Format(const unsigned char* body, uint32_t length);
    void Xf(uint16_t format);
    Step Locate(uint16_t row, uint16_t column, int64_t* index);
    Step Number(const unsigned char* body, uint16_t xf, double value);
    Step Number_At(uint16_t row, uint16_t column, uint16_t xf, double value);
    Step Text(uint16_t row, uint16_t column, const unsigned char* bytes, std::size_t count, bool wide);
    Step Label(const unsigned char* body, uint32_t length, bool rich);
    bool Is_Date_Xf(uint16_t xf) const;

    void Write_Text(std::string* text);
    int Column_Kind(int32_t column);
    int Text_Date_Format(int32_t column, int kind);

    int m_version;
    int16_t m_title_rows;
    const Sheet* m_target;
    double m_threshold;
    // Indexed by format number. Is_Date_Xf reaches it through m_xf_formats, which is indexed by
    // the XF number a cell carries.
    std::vector<uint8_t> m_date_formats;
    int m_next_format = 0;
    std::vector<uint16_t> m_xf_formats;
    bool m_date_1904 = false;
    // Null until the DIMENSIONS record arrives. Record also uses it to tell whether a BOF or EOF
    // belongs to the workbook's globals or ends the worksheet.
    std::unique_ptr<Excel_Cell_Store> m_store;
    int32_t m_last_row = 0; // of the DIMENSIONS rectangle, inclusive
    int32_t m_last_column = 0;
    // Number of grid places Locate accepts: the rectangle's cells plus eight spare ones.
    int64_t m_capacity = 0;
    // Set by a FORMULA record and cleared by the STRING record that delivers its text; the row and
    // column below say where that text goes.
    bool m_have_formula = false;
    uint16_t m_formula_row = 0;
    uint16_t m_formula_column = 0;
    std::set<std::string> m_shown;
};

// Returns 0 with the text written, or 1 when there is none. Reading may stop early for a damaged
// record and still succeed, as long as at least one cell was stored.
int16_t Clipboard_Converter::Run(const unsigned char* records, std::size_t size, std::string* text)
{
    std::size_t at = 0;
    bool first = true;
    // Each record is a four-byte header, code then length, followed by its body. Fewer than four
    // remaining bytes end the loop.
    while (at + 4 <= size)
    {
        uint16_t code = Get16(records + at);
        const uint32_t length = Get16(records + at + 2);
        // Clears the version bits 0x200 and 0x400, so 0x203 becomes 0x003 and shares its case in
        // Record. The bits from 0x1000 up go too, which means the range check below cannot trigger
        // for version 3.
        if (m_version == EXCEL_CLIPBOARD_VERSION3)
            code &= 0x9FF;
        if (first)
        {
            first = false;
            if (code != 0x009 && code != 0x209 && code != 0x409 && code != 0x809)
            {
                Message("Clipboard is not in standard Excel format - BOF code not found.", MESSAGE_ERROR);
                return 1;
            }
        }
        if (code > 4095)
        {
            Message("Clipboard is not in standard Excel format - Bad record code found.", MESSAGE_WARNING);
            break;
        }
        // A record cut short by the end of the data ends the records.
        if (length > size - at - 4)
            break;
        // The whole body is known to lie within the data at this point, so the handlers need to
        // check their reads only against length.
        const Step step = Record(code, records + at + 4, length);
        if (step == NO_TEXT)
            return 1;
        if (step == END_RECORDS)
            break;
        at += 4 + length;
    }
    // Reached with first still set when the data is shorter than one record header.
    if (first)
    {
        Message("Clipboard is not in standard Excel format - BOF code not found.", MESSAGE_ERROR);
        return 1;
    }
    // Without a store, or with min_row above max_row, there is nothing to write. Write_Text relies
    // on this test, as it sizes its arrays from max minus min plus one.
    if (!m_store || m_store->min_row > m_store->max_row)
        return 1;
    try
    {
        Write_Text(text);
    }
    catch (const std::bad_alloc&)
    {
        Message("Couldn't allocate memory for Excel Clipboard storage.", MESSAGE_ERROR);
        return 1;
    }
    return 0;
}

// Sends a record to its handler after checking that the body is long enough for the fields read.
// Several codes share a case because BIFF versions number the same record differently. Unknown
// codes are passed over.
Clipboard_Converter::Step Clipboard_Converter::Record(uint16_t code, const unsigned char* body,
                                                      uint32_t length)
{
    switch (code)
    {
    case 0x009:
    case 0x209:
    case 0x409:
    case 0x809:
        // The BOF of the worksheet follows the workbook's globals; one after the cells ends them.
        return m_store ? END_RECORDS : GO_ON;
    case 0x00A:
        // The globals end with an EOF before the worksheet's records begin.
        return m_store ? END_RECORDS : GO_ON;
    case 0x000:
    case 0x200:
        return Dimensions(body, length);
    case 0x01E:
    case 0x41E:
        Format(body, length);
        return GO_ON;
    case 0x022:
        // Must come before Write_Text but has no effect while cells are read: they are stored with
        // their raw day counts and shifted only on output.
        if (length >= 2)
            m_date_1904 = Get16(body) != 0;
        return GO_ON;
    case 0x043:
    case 0x243:
        // These older XF records hold the format index in a single byte; the later 0x0E0 form
        // holds it in two bytes at offset 2.
        if (length >= 2)
            Xf(body[1]);
        return GO_ON;
    case 0x0E0:
        if (length >= 4)
            Xf(Get16(body + 2));
        return GO_ON;
    case 0x002:
        // A short integer record ends the reading without a message, unlike the other number
        // records.
        if (length < 8)
            return END_RECORDS;
        return Number(body, Get16(body + 4), static_cast<double>(Get16(body + 6)));
    case 0x003:
    case 0x203:
        if (length < 14)
            return Error("Error in Excel Clipboard - Invalid Number record.");
        return Number(body, Get16(body + 4), Get_Double(body + 6));
    case 0x07E:
    case 0x27E:
        if (length < 10)
            return Error("Error in Excel Clipboard - Invalid RK Number record.");
        return Number(body, Get16(body + 4), Decode_RK_Value(Get32(body + 6)));
    case 0x0BD:
    {
        if (length < 12)
            return Error("Error in Excel Clipboard - Invalid Multiple RK Number record.");
        const uint16_t row = Get16(body);
        const uint16_t column = Get16(body + 2);
        // The entries end two bytes before the body: the last column's number.
        const uint32_t entries = (length - 6) / 6;
        for (uint32_t i = 0; i < entries; ++i)
        {
            const unsigned char* entry = body + 4 + 6 * i;
            const Step step = Number_At(row, static_cast<uint16_t>(column + i), Get16(entry),
                                        Decode_RK_Value(Get32(entry + 2)));
            if (step != GO_ON)
                return step;
        }
        return GO_ON;
    }
    case 0x005:
    case 0x205:
        if (length < 8)
            return Error("Error in Excel Clipboard - Invalid Boolean record.");
        // A nonzero byte 7 marks an error value such as #N/A, which leaves the cell empty.
        // Booleans become 1 or 0.
        if (body[7] != 0)
            return GO_ON;
        return Number(body, Get16(body + 4), body[6] ? 1.0 : 0.0);
    case 0x006:
    case 0x206:
    case 0x406:
    {
        if (length < 14)
            return Error("Error in Excel Clipboard - Invalid Formula record.");
        // Checked here because a formula without a finite result returns before Locate could
        // notice the missing store.
        if (!m_store)
            return Error("Missing Dimension record in Excel Clipboard.");
        // The position is kept before the value is examined: a text result is stored as a bit
        // pattern that is not a finite number, and the text itself follows in a STRING record.
        m_have_formula = true;
        m_formula_row = Get16(body);
        m_formula_column = Get16(body + 2);
        const double value = Get_Double(body + 6);
        if (!std::isfinite(value))
            return GO_ON;
        return Number(body, Get16(body + 4), value);
    }
    case 0x207:
    {
        if (length < 2)
            return Error("Error in Excel Clipboard - Invalid String record.");
        // A string with no formula waiting for it has no cell address and is ignored. Clearing the
        // flag keeps a second string from being placed in the same cell.
        if (!m_have_formula)
            return GO_ON;
        m_have_formula = false;
        std::size_t count = Get16(body);
        if (m_version == EXCEL_CLIPBOARD_VERSION8)
        {
            if (length < 3)
                return GO_ON;
            const bool wide = (body[2] & 1) != 0;
            // The count is in characters, so it is limited by the bytes left divided by the
            // character width: a wide string in a 13-byte body holds at most (13 - 3) / 2 = 5.
            count = std::min<std::size_t>(count, (length - 3) / (wide ? 2 : 1));
            return Text(m_formula_row, m_formula_column, body + 3, count, wide);
        }
        count = std::min<std::size_t>(count, length - 2);
        return Text(m_formula_row, m_formula_column, body + 2, count, false);
    }
    case 0x004:
    case 0x204:
        return Label(body, length, false);
    case 0x0D6:
        return Label(body, length, true);
    default:
        return GO_ON;
    }
}

// Creates the store from the used range. The ends are exclusive: rows 2 to 5 mean three rows, with
// m_last_row 4. GO_ON is returned only once the store exists.
Clipboard_Converter::Step Clipboard_Converter::Dimensions(const unsigned char* body, uint32_t length)
{
    // A second range ends the reading, and the cells gathered under the first are kept.
    if (m_store)
    {
        Message("Clipboard is not in standard Excel format - Duplicate Dimension record found.",
                MESSAGE_WARNING);
        return END_RECORDS;
    }
    // Wide enough for unsigned 32-bit row numbers, which would turn negative in int32_t and slip
    // past the size check.
    int64_t first_row;
    int64_t row_end;
    int64_t first_column;
    int64_t column_end;
    // Excel 97 counts rows in 32 bits.
    if (m_version == EXCEL_CLIPBOARD_VERSION8 && length >= 12)
    {
        first_row = Get32(body);
        row_end = Get32(body + 4);
        first_column = Get16(body + 8);
        column_end = Get16(body + 10);
    }
    else if (length >= 8)
    {
        first_row = Get16(body);
        row_end = Get16(body + 2);
        first_column = Get16(body + 4);
        column_end = Get16(body + 6);
    }
    else
        return Error("Error in Excel Clipboard - Invalid Dimension record.");
    if (row_end <= first_row || column_end <= first_column)
    {
        Message("The selected worksheet is blank.", MESSAGE_ERROR);
        return NO_TEXT;
    }
    if (row_end > MAX_CLIPBOARD_ROWS || column_end > MAX_CLIPBOARD_COLUMNS)
    {
        Message("The Binary Excel clipboard is too large for translation at full precision\nSome data may be "
                "rounded "
                "and formatting may be lost",
                MESSAGE_WARNING);
        return NO_TEXT;
    }
    // The narrowing loses nothing, because both ends have just been held to the clipboard limits
    // and lie above their starts.
    const int32_t rows = static_cast<int32_t>(row_end - first_row);
    const int32_t columns = static_cast<int32_t>(column_end - first_column);
    try
    {
        m_store = std::make_unique<Excel_Cell_Store>(rows, columns, static_cast<int32_t>(first_row),
                                                     static_cast<int32_t>(first_column));
    }
    catch (const std::bad_alloc&)
    {
        Message("Couldn't allocate memory for Excel Clipboard storage.", MESSAGE_ERROR);
        return NO_TEXT;
    }
    m_last_row = static_cast<int32_t>(row_end - 1);
    m_last_column = static_cast<int32_t>(column_end - 1);
    m_capacity = static_cast<int64_t>(rows) * columns + 8;
    return GO_ON;
}

// Records whether a number format shows dates. From version 4 on the record names its own index;
// before that the formats are numbered from 0 in order of arrival.
void Clipboard_Converter::Format(const unsigned char* body, uint32_t length)
{
    std::size_t at = 0;
    int index = m_next_format;
    if (m_version >= 4)
    {
        if (length < 2)
            return;
        const int given = Get16(body);
        index = given;
        m_next_format = std::max(m_next_format, given);
        at = 2;
    }
    if (at >= length)
        return;
    // The text's length byte is limited to the bytes that follow it, so a wrong length yields a
    // shorter text.
    const std::size_t count = std::min<std::size_t>(body[at], length - at - 1);
    const std::string text(reinterpret_cast<const char*>(body + at + 1), count);
    if (m_version < 4)
        ++m_next_format;
    if (index < 0 || index > 0xFFFF)
        return;
    // Grows in steps of a hundred with room to spare, new flags being 0: index 257 gives (2 + 1) *
    // 100 + 100 = 400 entries.
    if (static_cast<std::size_t>(index) >= m_date_formats.size())
        m_date_formats.resize((static_cast<std::size_t>(index) / 100 + 1) * 100 + 100, 0);
    // Replaces a preset flag as well, so a stream that redefines a built-in format is judged by
    // its own text.
    m_date_formats[static_cast<std::size_t>(index)] = Is_Date_Format_Text(text) ? 1 : 0;
}

void Clipboard_Converter::Xf(uint16_t format)
{
    // An XF's number is its position in this vector, so every XF record must be added, even one
    // with a plain number format; leaving one out would shift all later cells to the wrong format.
    if (m_xf_formats.size() < 0xFFFF)
        m_xf_formats.push_back(format);
}

bool Clipboard_Converter::Is_Date_Xf(uint16_t xf) const
{
    // A negative title row count turns date recognition by cell format off. An XF number with no
    // record counts as not a date.
    if (m_title_rows < 0 || xf >= m_xf_formats.size())
        return false;
    const uint16_t format = m_xf_formats[xf];
    return format < m_date_formats.size() && m_date_formats[format] != 0;
}

// Finds a cell's place in the grid. GO_ON with an index of 0 or more means store it; GO_ON with -1
// means skip this cell and read on; any other step stops the reading.
Clipboard_Converter::Step Clipboard_Converter::Locate(uint16_t row, uint16_t column, int64_t* index)
{
    if (!m_store)
        return Error("Missing Dimension record in Excel Clipboard.");
    // Row-major position, computed in 64 bits and possibly negative. With first row 2, first
    // column 1 and four columns, row 3 column 2 gives 1 * 4 + 1 = 5.
    const int64_t at = static_cast<int64_t>(row - m_store->first_row) * m_store->column_count +
                       (static_cast<int64_t>(column) - m_store->first_column);
    if (at < 0 || at >= m_capacity)
    {
        char message[80];
        std::snprintf(message, sizeof message, "Storage overflow %li (max %lu)", static_cast<long>(at),
                      static_cast<unsigned long>(m_capacity));
        return Error(message);
    }
    // A cell past the rectangle's columns (or in its spare cells) would take another cell's
    // place in the grid: it is left out.
    if (row < m_store->first_row || row > m_last_row || column < m_store->first_column ||
        column > m_last_column)
    {
        // With that same rectangle, row 2 column 5 would compute index 4, which is the place of
        // row 3 column 1.
        Message("Excel cell data - row or column out of bounds.", MESSAGE_WARNING);
        *index = -1;
        return GO_ON;
    }
    // A cell given twice abandons the whole conversion. A place whose earlier number was dropped
    // as missing is still empty and does not count. The message numbers rows and columns from 1.
    if (m_store->Kind(at) != EXCEL_CELL_EMPTY)
    {
        char message[80];
        std::snprintf(message, sizeof message, "Duplicate Cell Storage at row %li column %li",
                      static_cast<long>(row) + 1, static_cast<long>(column) + 1);
        Message(message, MESSAGE_ERROR);
        return NO_TEXT;
    }
    *index = at;
    return GO_ON;
}

Clipboard_Converter::Step Clipboard_Converter::Number(const unsigned char* body, uint16_t xf, double value)
{
    return Number_At(Get16(body), Get16(body + 2), xf, value);
}

Clipboard_Converter::Step Clipboard_Converter::Number_At(uint16_t row, uint16_t column, uint16_t xf,
                                                         double value)
{
    int64_t index = -1;
    const Step step = Locate(row, column, &index);
    if (step != GO_ON || index < 0)
        return step;
    // Runs after Locate, so missing numbers still pass the bounds and duplicate checks. The finite
    // test is needed separately because a NaN compares false with the threshold.
    if (!std::isfinite(value) || value <= m_threshold)
        return GO_ON;
    m_store->Put_Number(row, column, value, Is_Date_Xf(xf));
    return GO_ON;
}

Clipboard_Converter::Step Clipboard_Converter::Text(uint16_t row, uint16_t column, const unsigned char* bytes,
                                                    std::size_t count, bool wide)
{
    int64_t index = -1;
    const Step step = Locate(row, column, &index);
    if (step != GO_ON || index < 0)
        return step;
    // count is in characters: the caller must have made sure that twice as many bytes are present
    // when wide is set.
    const std::string text = wide ? Xls_16bit_Text(bytes, count) : Xls_8bit_Text(bytes, count, 1252);
    m_store->Put_Text(row, column, text.data(), text.size());
    return GO_ON;
}

// Reads row, column and character count from offsets 0, 2 and 6, and leaves out the XF at offset
// 4, as text is not flagged as a date. Bodies too short for the fixed fields are skipped.
Clipboard_Converter::Step Clipboard_Converter::Label(const unsigned char* body, uint32_t length, bool rich)
{
    if (length < 8)
        return GO_ON;
    const uint16_t row = Get16(body);
    const uint16_t column = Get16(body + 2);
    std::size_t count = Get16(body + 6);
    if (m_version == EXCEL_CLIPBOARD_VERSION8)
    {
        // Excel 97 strings: an option byte, then 8- or 16-bit characters.
        if (length < 9)
            return GO_ON;
        const bool wide = (body[8] & 1) != 0;
        count = std::min<std::size_t>(count, (length - 9) / (wide ? 2 : 1));
        return Text(row, column, body + 9, count, wide);
    }
    // A plain label should fill its record exactly, so on a mismatch the record's length wins. A
    // rich label may have formatting runs after the text, so its count is kept and only limited to
    // the body.
    if (!rich && count != length - 8)
    {
        Message("Invalid label length stored in Excel file.", MESSAGE_ERROR);
        count = length - 8;
    }
    count = std::min<std::size_t>(count, length - 8);
    return Text(row, column, body + 8, count, false);
}

// Decides between none, date and time in a fixed order: a marker in the column's first text wins,
// then the target's column, and the cells themselves count only when there is no target.
int Clipboard_Converter::Column_Kind(int32_t column)
{
    const Excel_Cell_Store& store = *m_store;
    const int64_t head = store.Index(store.min_row, column);
    if (store.Kind(head) == EXCEL_CELL_TEXT)
    {
        const char* name = store.Text(head);
        if (std::strstr(name, ":D") || std::strstr(name, ":d"))
            return KIND_DATE;
        if (std::strstr(name, ":T") || std::strstr(name, ":t"))
            return KIND_TIME;
    }
    // A negative title row count means no title rows here, so the data begins at the first row.
    const int32_t start = store.min_row + std::max<int16_t>(m_title_rows, 0);
    if (m_target)
    {
        // The target's column at the same place, counted from its first data column.
        int32_t place = column - store.min_column;
        for (Column* c = m_target->first_column; c; c = c->next)
        {
            // Columns with a position below 1 are passed over without being counted. For cell
            // column 5 in data starting at column 3, place is 2 and the third counted column is
            // used.
            if (c->position < 1)
                continue;
            if (place-- == 0)
            {
                if (c->format == FORMAT_DATE)
                    return c->date_format < 36 ? KIND_DATE : KIND_TIME;
                break;
            }
        }
        // With a target the cells' own formats are not consulted, even when the target has no
        // column at that place.
        return KIND_NONE;
    }
    for (int32_t row = start; row <= store.max_row; ++row)
    {
        // The first number or date found settles the column; texts and empty cells are passed
        // over.
        const uint8_t kind = store.Kind(store.Index(row, column));
        if (kind == EXCEL_CELL_DATE)
            return KIND_DATE;
        if (kind == EXCEL_CELL_NUMBER)
            return KIND_NONE;
    }
    return KIND_NONE;
}

// The date format that reads the most texts of a date or time column.
int Clipboard_Converter::Text_Date_Format(int32_t column, int kind)
{
    const Excel_Cell_Store& store = *m_store;
    const int32_t start = store.min_row + std::max<int16_t>(m_title_rows, 0);
    const bool times = kind >= KIND_TIME_ONLY;
    // Times are tried in formats 36 to 38 and dates in 1 to 34. The result is 0 when no format
    // reads any text, which Write_Text takes as "leave the texts alone".
    const int first = times ? 36 : 1;
    const int last = times ? 38 : 34;
    int best = 0;
    long best_count = 0;
    for (int format = first; format <= last; ++format)
    {
        if (format == 29 || format == 31 || format == 32)
            continue;
        long count = 0;
        for (int32_t row = start; row <= store.max_row; ++row)
        {
            const int64_t index = store.Index(row, column);
            if (store.Kind(index) != EXCEL_CELL_TEXT)
                continue;
            double value = 0;
            if (Read_Date(store.Text(index), &value, 0, format, DATE_MISSING_VALUE, 1) &&
                value != DATE_MISSING_VALUE)
                ++count;
        }
        // On a tie the earlier format stays, except that 33 and 34 displace it: if formats 1 and
        // 33 both read four texts, 33 is chosen.
        if (count > best_count || (count == best_count && count > 0 && format >= 33 && format <= 35))
        {
            best = format;
            best_count = count;
        }
    }
    return best;
}

// Settles every column's kind before printing anything, because the first row already carries the
// marker that depends on the values below it.
void Clipboard_Converter::Write_Text(std::string* text)
{
    const Excel_Cell_Store& store = *m_store;
    const int32_t columns = store.max_column - store.min_column + 1;
    std::vector<int> kinds(static_cast<std::size_t>(columns), KIND_NONE);
    // -1 means not worked out yet, 0 that no format fits, and a positive value is the format to
    // read with.
    std::vector<int> text_formats(static_cast<std::size_t>(columns), -1);
    const int32_t start = store.min_row + std::max<int16_t>(m_title_rows, 0);
    for (int32_t c = 0; c < columns; ++c)
    {
        const int32_t column = store.min_column + c;
        int kind = Column_Kind(column);
        if (kind == KIND_DATE)
            for (int32_t row = start; row <= store.max_row; ++row)
            {
                const int64_t index = store.Index(row, column);
                const uint8_t cell = store.Kind(index);
                if (cell != EXCEL_CELL_NUMBER && cell != EXCEL_CELL_DATE)
                    continue;
                const double value = store.Number(index);
                // The two tests run in this order so one value can pass through both: 0.5 turns
                // DATE into DATE_TIME and then into TIME_ONLY, while 41000.25 stops at DATE_TIME.
                // TIME_ONLY is final, so a later full date does not change it back.
                if (kind == KIND_DATE && value != std::floor(value))
                    kind = KIND_DATE_TIME;
                if (kind == KIND_DATE_TIME && value < 1)
                    kind = KIND_TIME_ONLY;
            }
        kinds[static_cast<std::size_t>(c)] = kind;
    }

    const int32_t rows = store.max_row - store.min_row + 1;
    text->clear();
    text->reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 12 + 100);
    std::string field;
    for (int32_t row = store.min_row; row <= store.max_row; ++row)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            // The tab is written before the empty-cell test, so an empty cell still takes up its
            // field and later columns stay aligned.
            if (c > 0)
                text->push_back('\t');
            const int32_t column = store.min_column + c;
            const int kind = kinds[static_cast<std::size_t>(c)];
            const int64_t index = store.Index(row, column);
            const uint8_t cell = store.Kind(index);
            if (cell == EXCEL_CELL_EMPTY)
                continue;
            const bool date_column = kind != KIND_NONE;
            if (cell == EXCEL_CELL_NUMBER || cell == EXCEL_CELL_DATE)
            {
                double value = store.Number(index);
                if (!date_column)
                {
                    char number[40];
                    std::snprintf(number, sizeof number, "%.15g", value);
                    text->append(number);
                    continue;
                }
                // A time of day (below 1) is the same in both date systems; only days move.
                int format = 10;
                // In a time column a value of 1 or more has a day part, which format 36 would not
                // show, so it is written as date and time.
                if (kind == KIND_TIME_ONLY || kind == KIND_TIME)
                    format = value < 1 ? 36 : 33;
                else if (kind == KIND_DATE_TIME)
                    format = 33;
                // Day count 39082 of a 1904 workbook becomes 40544, the 1900-system count for 1
                // January 2011.
                if (m_date_1904 && value >= 1)
                    value += DATE_1904_OFFSET;
                Write_Date(&field, value, 0, format);
                text->append(field);
                continue;
            }
            const char* cell_text = store.Text(index);
            // Text in the top row serves as the column's name, whatever the title row count, and
            // gains the marker unless it already contains it: "Start" over dates becomes
            // "Start:D". With a target it is not marked.
            if (row == store.min_row && !m_target && date_column)
            {
                const bool time = kind == KIND_TIME_ONLY || kind == KIND_TIME;
                const char* marker = time ? ":T" : ":D";
                text->append(cell_text);
                if (!std::strstr(cell_text, marker))
                    text->append(marker);
                continue;
            }
            if (date_column && row >= start)
            {
                int& format = text_formats[static_cast<std::size_t>(c)];
                // Worked out at the first text that needs it and then kept, since the search reads
                // the whole column once per candidate format.
                if (format < 0)
                    format = Text_Date_Format(column, kind);
                double value = DATE_MISSING_VALUE;
                if (format > 0 && Read_Date(cell_text, &value, 0, format, DATE_MISSING_VALUE, 1) &&
                    value != DATE_MISSING_VALUE)
                {
                    int written = 10;
                    if (kind == KIND_TIME_ONLY || kind == KIND_TIME)
                        written = value < 1 ? 36 : 33;
                    else if (kind == KIND_DATE_TIME)
                        written = 33;
                    // No 1904 shift is applied here: the value was read from a written date, not
                    // from the workbook's day count.
                    Write_Date(&field, value, 0, written);
                    text->append(field);
                    continue;
                }
            }
            // Texts outside date columns, and those the chosen format cannot read, are copied
            // unchanged.
            text->append(cell_text);
        }
        text->push_back('\n');
    }
}

// Times are written with their seconds while the clipboard is converted.
class Seconds_In_Times
{
public:
    // Two separate settings suppress seconds, so both are saved and switched off together. The
    // destructor puts them back on every way out of the scope, exceptions included.
    Seconds_In_Times()
        : m_option(Get_Spreadsheet_Options()->no_seconds_in_times),
          m_setting(Get_Date_Settings()->no_seconds_in_times)
    {
        Get_Spreadsheet_Options()->no_seconds_in_times = 0;
        Get_Date_Settings()->no_seconds_in_times = false;
    }
    ~Seconds_In_Times()
    {
        Get_Spreadsheet_Options()->no_seconds_in_times = m_option;
        Get_Date_Settings()->no_seconds_in_times = m_setting;
    }
    // A copy would restore the settings a second time, possibly after someone else had changed
    // them.
    Seconds_In_Times(const Seconds_In_Times&) = delete;
    Seconds_In_Times& operator=(const Seconds_In_Times&) = delete;

private:
    int16_t m_option;
    bool m_setting;
};

} // namespace

// Opens the compound storage, checks the stream's stated length, then copies the stream out. On
// failure the stream is left empty and the version untouched.
bool Find_Clipboard_Book_Stream(const unsigned char* data, std::size_t size,
                                std::vector<unsigned char>* stream, int* version)
{
    stream->clear();
    Xls_Storage storage;
    if (Open_Clipboard_Storage(storage, data, size) != 0)
        return false;
    // The stream cannot be longer than the data that holds it.
    const uint64_t length = storage.small_stream ? storage.stream_length : storage.stream_size;
    // Checked before the resize, so a corrupt length cannot cause a huge allocation.
    if (length > size)
    {
        Show_Sheet_Message("Excel data stream truncated.", MESSAGE_ERROR);
        return false;
    }
    stream->resize(static_cast<std::size_t>(length));
    int error = 0;
    if (Read_Xls_Bytes(storage, stream->data(), static_cast<long>(length), &error) != 0 || error)
    {
        stream->clear();
        return false;
    }
    *version = storage.excel97 ? EXCEL_CLIPBOARD_VERSION8 : EXCEL_CLIPBOARD_VERSION5;
    return true;
}

int16_t Excel_Clipboard_To_Text(const unsigned char* records, std::size_t size, int version,
                                int16_t title_rows, const Sheet* target, std::string* text)
{
    text->clear();
    // A target without the expected marker is treated as no target, so the default missing value
    // and the cells' own formats apply.
    if (target && target->marker != SHEET_MARKER)
        target = nullptr;
    // Must be in place before Run and live until it returns, because the dates are written inside
    // it.
    const Seconds_In_Times seconds;
    Clipboard_Converter converter(version, title_rows, target);
    const int16_t result = converter.Run(records, size, text);
    // Write_Text may have filled part of the text before running out of memory; callers must not
    // see that part.
    if (result != 0)
        text->clear();
    return result;
}

// Returns 1 for success, the reverse of Excel_Clipboard_To_Text, whose 0 is turned into 1 by the
// comparisons below. Once the clipboard is open, control runs down to Close_Clipboard whatever the
// conversion gave.
int16_t Read_Excel_Clipboard(int16_t title_rows, const Sheet* target, std::string* text)
{
    text->clear();
    Spreadsheet_Shell& shell = Get_Spreadsheet_Shell();
    if (!shell.Open_Clipboard())
    {
        Show_Sheet_Message("Copy Error: Cannot open clipboard for read.", MESSAGE_ERROR);
        return 0;
    }
    int16_t converted = 0;
    bool tried = false;
    std::vector<unsigned char> data;
    if (shell.Has_Clipboard_Format(EXCEL_CLIPBOARD_BIFF5) &&
        shell.Get_Clipboard_Data(EXCEL_CLIPBOARD_BIFF5, &data))
    {
        std::vector<unsigned char> stream;
        int version = EXCEL_CLIPBOARD_VERSION5;
        if (Find_Clipboard_Book_Stream(data.data(), data.size(), &stream, &version))
        {
            // Set as soon as a workbook stream is found, even if its conversion then fails. The
            // Biff3 data is therefore used only when the Biff5 data is absent or cannot be
            // unpacked, and not after a range was refused as too large.
            tried = true;
            converted =
                Excel_Clipboard_To_Text(stream.data(), stream.size(), version, title_rows, target, text) == 0;
        }
    }
    if (!tried && shell.Has_Clipboard_Format(EXCEL_CLIPBOARD_BIFF3) &&
        shell.Get_Clipboard_Data(EXCEL_CLIPBOARD_BIFF3, &data))
        converted = Excel_Clipboard_To_Text(data.data(), data.size(), EXCEL_CLIPBOARD_VERSION3, title_rows,
                                            target, text) == 0;
    // A failed close discards text that was converted successfully.
    if (!shell.Close_Clipboard())
    {
        Show_Sheet_Message("Copy Error: Could not close clipboard.", MESSAGE_ERROR);
        text->clear();
        return 0;
    }
    if (!converted)
        text->clear();
    return converted;
}

#include "sheet/formats/excel/xls_records.h"

#include "sheet/formats/compound/compound_reader.h"
#include "sheet/formats/excel/excel_utilities.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iconv.h>

namespace
{

// Windows-1252 0x80-0x9F; the five unassigned bytes stay the C1 controls of their value.
const char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes the UTF-8 form of `c` (at most 4 bytes) at `to`; the end of what was written.
char* Put_Utf8(char* to, uint32_t c)
{
    if (c < 0x80)
        *to++ = static_cast<char>(c);
    else if (c < 0x800)
    {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

// The iconv name of a Windows code page the reader does not convert itself; null when there
// is none (the text is then read as Windows-1252).
const char* Iconv_Name(int code_page, char* buffer, std::size_t size)
{
    switch (code_page)
    {
    case 10000:
    case 32768:
        return "MACINTOSH";
    case 367:
        return "ASCII";
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        std::snprintf(buffer, size, "CP%d", code_page);
        return buffer;
    default:
        return nullptr;
    }
}

// A shared string or a label may run to thousands of characters.
bool Is_Ascii(const unsigned char* bytes, std::size_t count)
{
    return (Or_Of_Bytes(bytes, count) & 0x80) == 0;
}

void Append_Windows_1252_Text(std::string& out, const unsigned char* bytes, std::size_t count)
{
    // Each byte gives at most three bytes of UTF-8.
    const std::size_t start = out.size();
    out.resize(start + count * 3);
    char* to = out.data() + start;
    for (std::size_t i = 0; i < count; ++i)
    {
        const unsigned char c = bytes[i];
        to = Put_Utf8(to, c >= 0x80 && c < 0xA0 ? WINDOWS_1252_HIGH[c - 0x80] : c);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

bool Iconv_Text(const char* from, const unsigned char* bytes, std::size_t count, std::string* out)
{
    iconv_t conversion = iconv_open("UTF-8", from);
    if (conversion == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result(count * 4 + 4, '\0');
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    std::size_t in_left = count;
    char* to = result.data();
    std::size_t to_left = result.size();
    bool good = true;
    while (in_left > 0)
    {
        if (iconv(conversion, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1))
            continue;
        if (to_left < 4)
        {
            good = false;
            break;
        }
        // A byte the code page does not define becomes '_'.
        *to++ = '_';
        --to_left;
        ++in;
        --in_left;
    }
    iconv_close(conversion);
    if (!good)
        return false;
    result.resize(result.size() - to_left);
    *out = std::move(result);
    return true;
}

} // namespace

// The body buffer grows to the longest record read: most records are a few bytes, and a
// workbook of small cells would otherwise clear the largest body for every reader it makes.
Xls_Record_Reader::Xls_Record_Reader(Xls_Storage& storage_) : storage(storage_), m_body(64)
{
    m_data = m_body.data();
}

uint64_t Xls_Record_Reader::Stream_Left() const
{
    const uint64_t size =
        storage.bare_stream && !storage.small_stream ? storage.input_size : storage.stream_length;
    return storage.stream_offset < size ? size - storage.stream_offset : 0;
}

Xls_Record_Status Xls_Record_Reader::Next()
{
    length = 0;
    if (Stream_Left() < 4)
        return XLS_RECORD_END;
    // A record is taken where it lies in the file; only one that crosses into a sector that
    // does not follow its own is copied.
    unsigned char head_copy[4];
    const unsigned char* head = Read_Xls_Bytes_In_Place(storage, 4);
    int error = 0;
    if (!head)
    {
        if (Read_Xls_Bytes(storage, head_copy, 4, &error))
            return XLS_RECORD_END;
        head = head_copy;
    }
    code = static_cast<uint16_t>(head[0] | (head[1] << 8));
    if (storage.bare_stream)
        code &= 0x9FF;
    const uint32_t size = static_cast<uint32_t>(head[2] | (head[3] << 8));
    const uint32_t limit = storage.excel97 ? BIFF8_RECORD_LIMIT : BIFF_RECORD_LIMIT;
    if (size > limit)
    {
        char message[80];
        std::snprintf(message, sizeof message, "File is not in XLS format - RECLEN (%u) too large.", size);
        Show_Sheet_Message(message, MESSAGE_ERROR);
        return XLS_RECORD_TOO_LONG;
    }
    m_data = size > 0 ? Read_Xls_Bytes_In_Place(storage, size) : m_body.data();
    if (!m_data)
    {
        if (m_body.size() < size)
            m_body.resize(size);
        m_data = m_body.data();
        if (Read_Xls_Bytes(storage, m_body.data(), static_cast<long>(size), &error))
            return XLS_RECORD_END;
    }
    length = size;
    return XLS_RECORD_READ;
}

uint16_t Xls_Record_Reader::U16(std::size_t at) const
{
    if (at + 2 > length)
        return 0;
    return static_cast<uint16_t>(m_data[at] | (m_data[at + 1] << 8));
}

uint32_t Xls_Record_Reader::U32(std::size_t at) const
{
    if (at + 4 > length)
        return 0;
    return static_cast<uint32_t>(m_data[at]) | (static_cast<uint32_t>(m_data[at + 1]) << 8) |
           (static_cast<uint32_t>(m_data[at + 2]) << 16) | (static_cast<uint32_t>(m_data[at + 3]) << 24);
}

double Xls_Record_Reader::F64(std::size_t at) const
{
    double value = 0;
    if (at + 8 <= length)
        std::memcpy(&value, m_data + at, 8);
    return value;
}

void Append_Xls_8bit_Text(std::string& out, const unsigned char* bytes, std::size_t count, int code_page)
{
    // Every code page keeps ASCII as it stands, and most texts are ASCII.
    if (Is_Ascii(bytes, count))
    {
        out.append(reinterpret_cast<const char*>(bytes), count);
        return;
    }
    if (code_page == 1200 || code_page == 28591)
    {
        // Latin-1: a byte from 0x80 on is its own code point, two bytes of UTF-8.
        const std::size_t start = out.size();
        out.resize(start + count * 2);
        char* to = out.data() + start;
        for (std::size_t i = 0; i < count; ++i)
        {
            const unsigned char c = bytes[i];
            if (c < 0x80)
                *to++ = static_cast<char>(c);
            else
            {
                *to++ = static_cast<char>(0xC0 | (c >> 6));
                *to++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        out.resize(static_cast<std::size_t>(to - out.data()));
        return;
    }
    char name[16];
    if (const char* from = Iconv_Name(code_page, name, sizeof name))
    {
        std::string converted;
        if (Iconv_Text(from, bytes, count, &converted))
        {
            out += converted;
            return;
        }
    }
    Append_Windows_1252_Text(out, bytes, count);
}

void Append_Xls_16bit_Text(std::string& out, const unsigned char* bytes, std::size_t count)
{
    // A character gives at most three bytes of UTF-8, a surrogate pair four.
    const std::size_t start = out.size();
    out.resize(start + count * 3);
    char* to = out.data() + start;
    for (std::size_t i = 0; i < count; ++i)
    {
        uint32_t c = static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count)
        {
            const uint32_t low = static_cast<uint32_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
            if (low >= 0xDC00 && low < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
            else
                c = 0xFFFD;
        }
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        to = Put_Utf8(to, c);
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

std::string Xls_8bit_Text(const unsigned char* bytes, std::size_t count, int code_page)
{
    std::string out;
    Append_Xls_8bit_Text(out, bytes, count, code_page);
    return out;
}

std::string Xls_16bit_Text(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    Append_Xls_16bit_Text(out, bytes, count);
    return out;
}

std::string Xls_Unicode_Text(const Xls_Record_Reader& record, std::size_t at, std::size_t count,
                             std::size_t* end)
{
    if (at >= record.length)
    {
        if (end)
            *end = record.length;
        return std::string();
    }
    const bool wide = (record.U8(at) & 0x01) != 0;
    const std::size_t start = at + 1;
    const std::size_t width = wide ? 2 : 1;
    const std::size_t available = (record.length - start) / width;
    const std::size_t taken = std::min(count, available);
    if (end)
        *end = start + taken * width;
    const unsigned char* bytes = record.Body() + start;
    return wide ? Xls_16bit_Text(bytes, taken) : Xls_8bit_Text(bytes, taken, 1200);
}

void Cut_Utf8(std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
}

#pragma once

// Reading the BIFF records of an Excel 2-97 workbook stream one at a time, and the texts in
// them. A record is a 16-bit code and a 16-bit length followed by its body; the body is taken
// whole, and everything taken from it is checked against the bytes it holds.
// Texts become UTF-8: 16-bit BIFF8 characters as they stand, 8-bit characters by the file's
// code page (Latin-1 for the compressed strings of BIFF8).

#include "sheet/formats/compound/xls_storage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest record body the reader takes: Excel 97 writes at most 8224 bytes, the older
// forms at most 20480.
constexpr uint32_t BIFF8_RECORD_LIMIT = 8224;
constexpr uint32_t BIFF_RECORD_LIMIT = 20480;

enum Xls_Record_Status : int
{
    XLS_RECORD_READ = 0,
    XLS_RECORD_END = 1,      // the stream has no further record (or not all of its body)
    XLS_RECORD_TOO_LONG = 2, // "File is not in XLS format - RECLEN (%u) too large." was shown
};

class Xls_Record_Reader
{
public:
    explicit Xls_Record_Reader(Xls_Storage& storage);
    Xls_Record_Reader(const Xls_Record_Reader&) = delete;
    Xls_Record_Reader& operator=(const Xls_Record_Reader&) = delete;

    // Reads the next record. In a bare Excel 2-4 stream the code is masked with 0x9FF.
    Xls_Record_Status Next();
    // The code and body of the record read last.
    uint16_t code = 0;
    uint32_t length = 0;
    // Valid until the next record is read.
    const unsigned char* Body() const { return m_data; }

    // Little-endian fields of the body; 0 past its end.
    uint8_t U8(std::size_t at) const { return at < length ? m_data[at] : 0; }
    uint16_t U16(std::size_t at) const;
    int16_t I16(std::size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(std::size_t at) const;
    int32_t I32(std::size_t at) const { return static_cast<int32_t>(U32(at)); }
    double F64(std::size_t at) const;

    // The bytes left in the stream from the next record on.
    uint64_t Stream_Left() const;

    Xls_Storage& storage;
    int code_page = 1252; // from the CODEPAGE record; 8-bit texts outside BIFF8 strings

private:
    // The body where it lies in the file's bytes, or copied into m_body when the stream's
    // sectors part inside it.
    const unsigned char* m_data = nullptr;
    std::vector<unsigned char> m_body;
};

// `count` 8-bit characters by the code page (1252 and unknown pages as Windows-1252, 1200 and
// the compressed BIFF8 form as Latin-1, other pages through iconv), appended to `out`.
void Append_Xls_8bit_Text(std::string& out, const unsigned char* bytes, std::size_t count, int code_page);
// `count` 16-bit little-endian characters (UTF-16) as UTF-8, appended to `out`.
void Append_Xls_16bit_Text(std::string& out, const unsigned char* bytes, std::size_t count);
// The same as texts of their own.
std::string Xls_8bit_Text(const unsigned char* bytes, std::size_t count, int code_page);
std::string Xls_16bit_Text(const unsigned char* bytes, std::size_t count);

// A BIFF8 string of `count` characters whose option byte (bit 0: 16-bit characters) stands at
// `at` in the record body; the characters follow it, cut to the bytes there are. `end`
// receives the offset after the characters taken.
std::string Xls_Unicode_Text(const Xls_Record_Reader& record, std::size_t at, std::size_t count,
                             std::size_t* end);

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
void Cut_Utf8(std::string& text, std::size_t limit);

#pragma once

// The items of R's serialization format version 2 that R data files are made of, in their two
// forms: binary, with every number in XDR (big-endian) order after the header "RDX2\nX\n", and
// ASCII, one item a line after "RDA2\nA\n". The writer and the reader of R data files share them.
//
// An item opens with a flags word: bits 0-7 the type, 0x100 the object bit, 0x200 the attribute
// bit, 0x400 the tag bit, bits 12 and up the "levels" field (for strings the encoding marks).
// A reference word (low byte 255) names an entry of the file's symbol table: symbols are
// numbered from 1 in the order they are first written in full.

#include "sheet/files/scratch_writeback.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Header of the two forms (7 bytes each).
constexpr std::string_view R_BINARY_HEADER{"RDX2\nX\n", 7};
constexpr std::string_view R_ASCII_HEADER{"RDA2\nA\n", 7};

// Words after the header: the format version, the writer's version (1.6.0) and the oldest
// version of R that reads the file (1.4.0; R itself writes 2.3.0).
constexpr int32_t R_FORMAT_VERSION = 2;
constexpr int32_t R_WRITER_VERSION = 0x10600;
constexpr int32_t R_OLDEST_READER = 0x10400;
constexpr int32_t R_OLDEST_READER_NEWER = 0x20300;

// Flags words.
enum R_Flags : int32_t
{
    R_SYMBOL = 0x001,         // SYMSXP, followed by its print name
    R_TAGGED_PAIR = 0x402,    // LISTSXP node with a tag
    R_SYMBOL_NAME = 0x1409,   // CHARSXP of a symbol's print name
    R_STRING = 0x409,         // CHARSXP element of a character vector
    R_UTF8_STRING = 0x8409,   // the same, its bytes marked UTF-8
    R_PLAIN_INTEGER = 0x0D,   // INTSXP without attributes (compact row names)
    R_NUMERIC = 0x40E,        // REALSXP
    R_NUMERIC_OBJECT = 0x70E, // REALSXP with object and attribute bits (dates, time series)
    R_INTEGER_OBJECT = 0x70D, // INTSXP with object and attribute bits (factors)
    R_CHARACTER = 0x410,      // STRSXP
    R_LIST_OBJECT = 0x713,    // VECSXP with object and attribute bits (a data frame)
    R_END_OF_LIST = 0xFE,     // NILVALUE_SXP
};

// The parts of a flags word.
constexpr int32_t R_TYPE_BITS = 0xFF;
constexpr int32_t R_OBJECT_BIT = 0x100;
constexpr int32_t R_ATTRIBUTE_BIT = 0x200;
constexpr int32_t R_TAG_BIT = 0x400;
constexpr int32_t R_LATIN1_MARK = 0x4000;
constexpr int32_t R_UTF8_MARK = 0x8000;
constexpr int32_t R_REFERENCE_TYPE = 0xFF;

// The reference word of symbol table entry `index`.
constexpr int32_t R_Reference_Word(int32_t index)
{
    return static_cast<int32_t>(static_cast<uint32_t>(index) << 8) | R_REFERENCE_TYPE;
}

// The integer NA and the bytes of the double NA (a quiet NaN with the low word 1954).
constexpr int32_t R_NA_INTEGER = INT32_MIN;
constexpr uint64_t R_NA_DOUBLE_BITS = 0x7FF80000000007A2ull;

// The default missing value of the spreadsheet, given for R's NA, NaN and -Inf; and the largest
// number kept (a larger one, +Inf, is cut to it).
constexpr double R_MISSING = -1e307;
constexpr double R_LARGEST_NUMBER = 9.99999e307;
constexpr double R_NEGATIVE_INFINITY = -9.99999e307;

// Where the writer puts its items: an open file, written through a buffer of a fixed size (a
// file of a million rows is over 100 MB, which is never held in memory), or a block of memory.
class R_Item_Sink
{
public:
    explicit R_Item_Sink(bool ascii) : m_ascii(ascii) {}
    // Written from the file's current offset; the file is not closed by the sink.
    R_Item_Sink(bool ascii, std::FILE* file) : m_ascii(ascii), m_file(file), m_writeback(file)
    {
        Grow(BUFFER_SIZE);
    }
    R_Item_Sink(const R_Item_Sink&) = delete;
    R_Item_Sink& operator=(const R_Item_Sink&) = delete;

    bool Is_Ascii() const { return m_ascii; }
    void Append(const char* data, std::size_t size)
    {
        if (size > 0)
            std::memcpy(Extend(size), data, size);
    }
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    // Room for `size` more bytes at the end, to be filled in place; the sink holds them from
    // then on. The room is not cleared first.
    char* Extend(std::size_t size)
    {
        if (m_file && m_size + size > BUFFER_SIZE)
            Drain();
        if (m_size + size > m_capacity)
            Grow(m_size + size);
        char* room = m_data.get() + m_size;
        m_size += size;
        return room;
    }
    // The most bytes one Extend of a file's sink is asked for: the writers' runs of items.
    static constexpr std::size_t EXTEND_LIMIT = std::size_t(1) << 16;
    // Writes what the buffer holds to the file and waits for its writeback; false when any
    // write failed. Called before the file is closed.
    bool Flush()
    {
        Drain();
        if (!m_writeback.Finish())
            m_failed = true;
        return !m_failed;
    }
    // A write to the file failed at some point: the file is incomplete.
    bool Failed() const { return m_failed; }
    // The bytes of a sink in memory.
    std::string_view Bytes() const { return std::string_view(m_data.get(), m_size); }
    // A sink in memory made empty again, its buffer kept.
    void Clear() { m_size = 0; }

private:
    // Small enough for the buffer and the file's pages it is copied to to stay in the
    // processor's cache: a megabyte made writing 100,000 rows take half as long again.
    static constexpr std::size_t BUFFER_SIZE = std::size_t(1) << 18;
    void Drain();
    // Room for at least `least` bytes, the bytes held kept.
    void Grow(std::size_t least);

    bool m_ascii;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    // The bytes held, in a buffer that is not cleared when it is made or grows.
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    // A large file goes to the disk while the rest is made, so that the flush before the file
    // replaces its target has little left to wait for.
    Scratch_Writeback m_writeback{nullptr};
};

// One item each; 0 on success, 1 when a write to the sink's file has failed, as the writer's
// steps count them.
// Write_R_Double writes NA for a value Is_Missing_Value calls missing for `missing_value`.
// Write_R_String writes a text's byte length and its bytes; in ASCII every blank is written
// "\040", a backslash "\\" and a control character as its octal escape, so that R reads back
// the same bytes, while the length line gives the length of the unescaped text.
// Write_R_Integers and Write_R_Doubles write `count` items, the elements of a vector.
int Write_R_Integer(int32_t value, R_Item_Sink& sink);
int Write_R_Integers(const int32_t* values, std::size_t count, R_Item_Sink& sink);
int Write_R_Double(double value, double missing_value, R_Item_Sink& sink);
int Write_R_Doubles(const double* values, std::size_t count, double missing_value, R_Item_Sink& sink);
int Write_R_String(std::string_view text, R_Item_Sink& sink);

// Where the reader takes its items from: the bytes of a whole file in memory, or an open file
// read through a window of its own (never mapped: a file cut short by another program while it
// is read then ends the read like a file cut short before, where a mapping would crash the
// process), with the position that the reader goes back to. Every count read is checked
// against Remaining() before it is used.
class R_Item_Source
{
public:
    R_Item_Source(const unsigned char* data, std::size_t size, bool ascii)
        : m_data(data), m_size(size), m_ascii(ascii)
    {
    }
    // The first `size` bytes of the open file `fd` (not closed by the source).
    R_Item_Source(int fd, std::size_t size, bool ascii) : m_size(size), m_ascii(ascii), m_fd(fd) {}
    bool Is_Ascii() const { return m_ascii; }
    void Set_Ascii(bool ascii) { m_ascii = ascii; }
    // The open file the bytes come from, or -1 for bytes in memory.
    int File() const { return m_fd; }
    std::size_t Position() const { return m_offset; }
    void Seek(std::size_t position) { m_offset = position < m_size ? position : m_size; }
    std::size_t Remaining() const { return m_size - m_offset; }
    // Exactly `size` bytes; false when fewer are left.
    bool Read_Bytes(void* buffer, std::size_t size);
    bool Skip_Bytes(std::size_t size);
    // The next `size` bytes in place (valid until the next call on the source), passed over;
    // null (and the source at its end) when fewer are left.
    const unsigned char* Take(std::size_t size)
    {
        const unsigned char* at = Peek(m_offset, size);
        if (!at)
        {
            m_offset = m_size;
            return nullptr;
        }
        m_offset += size;
        return at;
    }
    // The next line without its line end (at most `limit` bytes kept, the rest skipped); false at
    // the end of the bytes.
    bool Read_Line(std::string* line, std::size_t limit);
    // Skips white space (ASCII form: items are separated by line ends).
    void Skip_Space();
    // Passes over `count` ASCII items (lines); false when they run out.
    bool Skip_Lines(std::size_t count);

private:
    // The `size` bytes from `position`, or null when the bytes end before them (a file that has
    // become shorter ends the bytes where it now ends).
    const unsigned char* Peek(std::size_t position, std::size_t size)
    {
        if (size > m_size || position > m_size - size)
            return nullptr;
        if (m_fd < 0)
            return m_data + position;
        if (position >= m_window_start && position + size <= m_window_start + m_window_size)
            return m_window.get() + (position - m_window_start);
        return Fill_Window(position, size);
    }
    const unsigned char* Fill_Window(std::size_t position, std::size_t size);
    // The offset of the next line end at or after `position`, m_size when there is none.
    std::size_t Line_End(std::size_t position);

    const unsigned char* m_data = nullptr;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_ascii;
    int m_fd = -1;
    std::unique_ptr<unsigned char[]> m_window;
    std::size_t m_window_capacity = 0;
    std::size_t m_window_start = 0;
    std::size_t m_window_size = 0;
};

// Each 0, or 1 when the bytes run out or an item is malformed.
// Read_R_Integer: binary 4 bytes; ASCII a line, "N..." giving the NA integer.
// Read_R_Double: binary 8 bytes, any NaN (NA included) giving R_MISSING; ASCII a line: "-I..."
// gives R_NEGATIVE_INFINITY, "N..." R_MISSING, anything else its number (+Inf included).
// Read_R_String: the length word, then at most `size` bytes of the text into `text` (the rest
// is skipped); a negative length (R's NA string) gives the empty text. ASCII texts have their
// escapes undone: octal escapes give their byte, a backslash before a quote or an apostrophe is
// dropped, two give one, \n gives a line break, \t and \f a blank, \b, \r and \v go, before
// any other character the backslash alone goes; control characters other than a line break are
// dropped. `flags` (optional) is the
// string's flags word when it is known, for its encoding mark: Latin-1 text is made UTF-8.
int Read_R_Integer(int32_t* result, R_Item_Source& source);
int Read_R_Double(double* result, R_Item_Source& source);
int Read_R_String(std::string* text, std::size_t size, R_Item_Source& source, int32_t flags = 0);

// The bytes of an ASCII text line with its escapes undone, as Read_R_String undoes them.
std::string Unescape_R_Text(std::string_view line);

// n default column names: the "DefColPrefix" option followed by 1 .. n.
void Default_R_Column_Names(std::string* names, int32_t n);

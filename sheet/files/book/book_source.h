#pragma once

// Where the book file reader takes its bytes: a Byte_Source with the position of the next byte
// in the file and the file's byte order, and the typed fields of book_format.h read from it.
// Every read fails, rather than reading past the end, when fewer bytes are left than it needs.

#include "sheet/model/storage/byte_source.h"

#include <cstdint>
#include <type_traits>

class Book_Source
{
public:
    // `start` is the file offset of the source's next byte.
    Book_Source(Byte_Source& bytes, std::uint64_t start, bool swapped_order)
        : m_source(bytes), m_position(start), swapped(swapped_order)
    {
    }

    bool Bytes(void* buffer, std::size_t size);
    bool Skip(std::uint64_t size);
    bool Byte(int* value); // unsigned
    bool Signed_Byte(int* value);
    bool Int16(int16_t* value);
    bool Int32(int32_t* value);
    bool Double(double* value);
    // `count` doubles into `values`.
    bool Doubles(double* values, std::size_t count);

    std::uint64_t Position() const { return m_position; }
    std::uint64_t Remaining() const { return m_source.Remaining(); }
    // Whether the bytes left can hold `count` entries of `each` bytes: every count read from a
    // file is checked with it before anything is allocated for it. A negative count never fits.
    template <typename Count> bool Holds(Count count, std::uint64_t each) const
    {
        if constexpr (std::is_signed_v<Count>)
        {
            if (count < 0)
                return false;
        }
        return static_cast<std::uint64_t>(count) <= Remaining() / each;
    }
    Byte_Source& Source() { return m_source; }

private:
    Byte_Source& m_source;
    std::uint64_t m_position;

public:
    bool swapped;
};

// Reads a short text: the length byte n, min(n, limit) characters into `buffer` (which holds
// limit + 1 bytes) ended by a NUL, the rest skipped. With no buffer the n characters are
// skipped. Returns n; -1 when the bytes are not there.
int32_t Read_Short_Text(char* buffer, Book_Source& source, int limit);

// The 12-byte header: the magic, the byte-order mark (setting the source's byte order) and the
// book count. 0 when it is not a book file's header (or is cut short), 1 otherwise.
int Read_Book_Header(Book_Source& source, int16_t* books);

// Copies `from` into `to` of `size` bytes, cut to fit and always ended by a NUL.
void Copy_Field_Text(char* to, std::size_t size, const char* from);

/*
 * Reads the fields of a book file one after another and keeps the file position in step with the
 * bytes taken. Integers are read from the underlying source directly and advance the position
 * themselves, while the other fields go through Bytes. Read_Book_Header has to run before the
 * other typed reads, because it finds the byte order they depend on.
 */
#include "sheet/files/book/book_source.h"

#include "sheet/files/book/book_format.h"
#include "sheet/files/byte_order.h"

#include <algorithm>
#include <cstring>

bool Book_Source::Bytes(void* buffer, std::size_t size)
{
    if (size > m_source.Remaining() || !m_source.Read(buffer, size))
        return false;
    // The position moves only after a complete read, so a failed one leaves it unchanged.
    m_position += size;
    return true;
}

bool Book_Source::Skip(std::uint64_t size)
{
    if (size > m_source.Remaining())
        return false;
    unsigned char scratch[4096];
    while (size > 0)
    {
        // Skipped bytes are read in pieces and dropped: 10000 bytes go as 4096, 4096 and 1808.
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof scratch));
        if (!Bytes(scratch, step))
            return false;
        size -= step;
    }
    return true;
}

bool Book_Source::Byte(int* value)
{
    unsigned char byte = 0;
    if (!Bytes(&byte, 1))
        return false;
    *value = byte;
    return true;
}

bool Book_Source::Signed_Byte(int* value)
{
    signed char byte = 0;
    if (!Bytes(&byte, 1))
        return false;
    *value = byte;
    return true;
}

bool Book_Source::Int16(int16_t* value)
{
    if (!Read_Int16(m_source, swapped, value))
        return false;
    m_position += 2;
    return true;
}

bool Book_Source::Int32(int32_t* value)
{
    if (!Read_Int32(m_source, swapped, value))
        return false;
    m_position += 4;
    return true;
}

bool Book_Source::Double(double* value)
{
    return Doubles(value, 1);
}

bool Book_Source::Doubles(double* values, std::size_t count)
{
    // Dividing what is left by 8 keeps a huge count from overflowing count * 8.
    if (count > m_source.Remaining() / 8 || !Bytes(values, count * 8))
        return false;
    // The file is little-endian unless swapped; this machine is little-endian too.
    if (swapped)
        for (std::size_t i = 0; i < count; ++i)
            Swap_Double(&values[i]);
    return true;
}

int32_t Read_Short_Text(char* buffer, Book_Source& source, int limit)
{
    int n = 0;
    if (!source.Byte(&n))
        return -1;
    // A length of 40 with a limit of 31 keeps 31 characters, skips 9 and still returns 40, so the
    // result can exceed what the buffer holds. A negative limit keeps nothing.
    const int kept = buffer ? std::min(n, std::max(limit, 0)) : 0;
    if (buffer)
    {
        if (!source.Bytes(buffer, static_cast<std::size_t>(kept)))
            return -1;
        buffer[kept] = '\0';
    }
    if (!source.Skip(static_cast<std::uint64_t>(n - kept)))
        return -1;
    return n;
}

int Read_Book_Header(Book_Source& source, int16_t* books)
{
    unsigned char magic[sizeof BOOK_MAGIC];
    if (!source.Bytes(magic, sizeof magic) || std::memcmp(magic, BOOK_MAGIC, sizeof magic) != 0)
        return 0;
    // The mark must be read unswapped, whatever order the source was opened with, for the
    // comparison to tell the two orders apart.
    source.swapped = false;
    int16_t mark = 0;
    if (!source.Int16(&mark))
        return 0;
    if (mark != BOOK_BYTE_ORDER_MARK)
    {
        Swap_Int16(&mark);
        if (mark != BOOK_BYTE_ORDER_MARK)
            return 0;
        source.swapped = true;
    }
    return source.Int16(books) ? 1 : 0;
}

void Copy_Field_Text(char* to, std::size_t size, const char* from)
{
    if (!to || size == 0)
        return;
    const std::size_t n = from ? std::min(std::strlen(from), size - 1) : 0;
    if (n > 0)
        std::memcpy(to, from, n);
    // A null text gives an empty string. "quarterly" copied into 8 bytes becomes "quarter" and its
    // NUL.
    to[n] = '\0';
}

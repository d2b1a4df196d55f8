/*
 * Moves bytes between callers and a memory block or an open file, and builds 16- and 32-bit
 * numbers on top of that. Both sources compare a request with what is left before they copy, so a
 * request that is too large consumes nothing. The number functions assemble values by shifting
 * single bytes, which makes the result independent of the machine's own byte order.
 */
#include "sheet/model/storage/byte_source.h"

#include <cstring>

bool Memory_Byte_Source::Read(void* buffer, std::size_t size)
{
    // Compared by subtraction because m_offset + size could wrap. The offset never passes m_size:
    // with 10 bytes and offset 8, a request for 3 fails and the offset stays 8.
    if (size > m_size - m_offset)
        return false;
    if (size > 0)
        std::memcpy(buffer, m_data + m_offset, size);
    m_offset += size;
    return true;
}

bool Memory_Byte_Sink::Write(const void* data, std::size_t size)
{
    m_bytes.append(static_cast<const char*>(data), size);
    return true;
}

// Measures the rest of the file once, by seeking to its end and back to the starting offset. If
// the file is null or cannot be measured, m_remaining stays 0 and reads of one byte or more fail.
File_Byte_Source::File_Byte_Source(std::FILE* file) : m_file(file)
{
    if (!file)
        return;
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (end > here)
        m_remaining = static_cast<std::uint64_t>(end - here);
}

bool File_Byte_Source::Read(void* buffer, std::size_t size)
{
    if (!m_file || size > m_remaining)
        return false;
    if (size > 0 && std::fread(buffer, 1, size, m_file) != size)
    {
        // After a short read the file offset no longer matches the count, so the source is treated
        // as used up.
        m_remaining = 0;
        return false;
    }
    m_remaining -= size;
    return true;
}

std::uint64_t File_Byte_Source::Remaining() const
{
    return m_remaining;
}

bool File_Byte_Sink::Write(const void* data, std::size_t size)
{
    // Success means that stdio took the bytes; they may still wait in its buffer.
    return m_file && (size == 0 || std::fwrite(data, 1, size, m_file) == size);
}

bool Read_Int32(Byte_Source& source, bool swapped, int32_t* value)
{
    unsigned char bytes[4];
    if (!source.Read(bytes, sizeof bytes))
        return false;
    // Bytes 01 02 00 00 give 513, or 16908288 when swapped. On failure above, *value is left
    // untouched.
    const uint32_t word =
        swapped ? (uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3])
                : (uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0]);
    *value = static_cast<int32_t>(word);
    return true;
}

bool Read_Int16(Byte_Source& source, bool swapped, int16_t* value)
{
    unsigned char bytes[2];
    if (!source.Read(bytes, sizeof bytes))
        return false;
    const auto word =
        static_cast<uint16_t>(swapped ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]));
    *value = static_cast<int16_t>(word);
    return true;
}

bool Write_Int32(Byte_Sink& sink, int32_t value)
{
    const auto word = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16),
                                    static_cast<unsigned char>(word >> 24)};
    return sink.Write(bytes, sizeof bytes);
}

bool Write_Int16(Byte_Sink& sink, int16_t value)
{
    const auto word = static_cast<uint16_t>(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
    return sink.Write(bytes, sizeof bytes);
}

/*
 * Holds the byte stores behind a book file being written, one in memory and one on an open file.
 * The file sink collects small writes in a buffer that goes out when the next write would overflow
 * it, and hands larger blocks straight to the file. Its position is the bytes handed over plus the
 * bytes still buffered. Flush must come last, since until then the tail of the book is only in the
 * buffer.
 */
#include "sheet/files/book/book_sink.h"

#include <cstring>

namespace
{

constexpr std::size_t BUFFER_SIZE = 1 << 16;

} // namespace

bool Memory_Book_Sink::Write(const void* data, std::size_t size)
{
    m_bytes.append(static_cast<const char*>(data), size);
    return true;
}

bool Memory_Book_Sink::Rewrite(std::uint64_t offset, const void* data, std::size_t size)
{
    // Subtracting instead of adding offset and size keeps a huge size from wrapping past the
    // check. With 10 bytes stored, offset 8 and size 3 fail because only 2 bytes are left.
    if (offset > m_bytes.size() || size > m_bytes.size() - offset)
        return false;
    std::memcpy(m_bytes.data() + offset, data, size);
    return true;
}

File_Book_Sink::File_Book_Sink(std::FILE* file, bool to_disk)
    : m_file(file), m_writeback(to_disk ? file : nullptr)
{
    m_buffer.reserve(BUFFER_SIZE);
}

bool File_Book_Sink::Drain()
{
    if (m_buffer.empty())
        return true;
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
    {
        m_failed = true;
        return false;
    }
    m_flushed += m_buffer.size();
    if (!m_writeback.Sent(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

bool File_Book_Sink::Write(const void* data, std::size_t size)
{
    if (m_failed || !m_file)
        return false;
    // Draining first keeps the bytes in order, also for a large block that bypasses the buffer
    // below.
    if (m_buffer.size() + size > BUFFER_SIZE && !Drain())
        return false;
    if (size >= BUFFER_SIZE)
    {
        if (std::fwrite(data, 1, size, m_file) != size)
        {
            m_failed = true;
            return false;
        }
        m_flushed += size;
        if (!m_writeback.Sent(size))
            m_failed = true;
        return !m_failed;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

bool File_Book_Sink::Rewrite(std::uint64_t offset, const void* data, std::size_t size)
{
    if (m_failed || !m_file || offset > Position() || size > Position() - offset)
        return false;
    // Bytes still in the buffer are patched there; the others in the file, after which the
    // file's offset goes back to its end for the writes that follow.
    if (offset >= m_flushed)
    {
        // With 65536 bytes flushed, offset 65540 is index 4 of the buffer.
        std::memcpy(m_buffer.data() + (offset - m_flushed), data, size);
        return true;
    }
    // Draining first also covers a range that starts in the file and ends in the buffer.
    if (!Drain() || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, m_file) != size || std::fseek(m_file, 0, SEEK_END) != 0)
    {
        m_failed = true;
        return false;
    }
    return true;
}

bool File_Book_Sink::Flush()
{
    if (m_failed || !m_file)
        return false;
    if (!Drain() || std::fflush(m_file) != 0 || !m_writeback.Finish())
    {
        m_failed = true;
        return false;
    }
    return true;
}

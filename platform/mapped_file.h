#pragma once

// A file's bytes mapped into memory for a reader, safe against another program that shortens the
// file while it is read. A mapped page past the file's new end would otherwise end this program
// with SIGBUS on its first touch; here such a page reads as zeros and Truncated() says it
// happened, so that the reader can refuse what it read.
//
// The bytes come straight from the system's file cache: no buffer of the file's size is
// allocated, cleared and copied into, and no fresh memory is taken for them.

#include <cstddef>

namespace platform
{

class MappedFile
{
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Close(); }

    // Maps the first `size` bytes of the open file `fd` (the caller keeps and closes it). The byte
    // after them reads as zero, and `spare` more bytes after that may be written (with the
    // mapping's other bytes, which stay private: the file never changes). False, with nothing
    // mapped, for a size of 0 or when the system refuses the mapping.
    bool Map(int fd, std::size_t size, std::size_t spare = 0);

    // Gives back the pages that lie wholly inside [begin, end) and wholly inside the file (not
    // the page the file ends in, which may hold the bytes written after it): the reader has
    // passed them. They leave this process's resident memory and stay in the system's file
    // cache; a later read of them maps them again from there (as zeros with Truncated() when the
    // file was shortened meanwhile). Bytes outside the mapping are ignored.
    void Release(const char* begin, const char* end);

    // Unmaps; Truncated() keeps its answer until the next Map.
    void Close();

    char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

    // Whether a page of the mapping lay past the file's end when it was first touched: the file
    // was shortened after Map, and the bytes from there on read as zeros.
    bool Truncated() const;

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_reserved = 0;
    int m_guard = -1;         // this mapping's entry in the guarded ranges
    bool m_truncated = false; // the answer of the last mapping, once closed
};

} // namespace platform

#pragma once

// Where the book writer puts its bytes: a Byte_Sink that knows its position and can rewrite
// bytes it has already written, for the offsets and the length that a book file only knows
// once it is complete.

#include "sheet/files/scratch_writeback.h"
#include "sheet/model/storage/byte_source.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Book_Sink : public Byte_Sink
{
public:
    // The number of bytes written so far, the offset of the next byte.
    virtual std::uint64_t Position() const = 0;
    // Replaces `size` bytes at `offset`, which must lie within what was written; the position
    // stays at the end. False when the bytes cannot be rewritten.
    virtual bool Rewrite(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

class Memory_Book_Sink : public Book_Sink
{
public:
    bool Write(const void* data, std::size_t size) override;
    std::uint64_t Position() const override { return m_bytes.size(); }
    bool Rewrite(std::uint64_t offset, const void* data, std::size_t size) override;
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// An open file written from its start through a buffer of its own (the writer's many small
// fields would otherwise each cost a library call). Flush() must succeed before the file is
// closed; any failed write, rewrite or flush is remembered, so a caller may check once at the end.
// A file that is to be kept as it is written (not compressed into another one) is flushed to
// the disk while it is written (`to_disk`, scratch_writeback.h), Flush() waiting for that too.
class File_Book_Sink : public Book_Sink
{
public:
    explicit File_Book_Sink(std::FILE* file, bool to_disk = false);
    bool Write(const void* data, std::size_t size) override;
    std::uint64_t Position() const override { return m_flushed + m_buffer.size(); }
    bool Rewrite(std::uint64_t offset, const void* data, std::size_t size) override;
    bool Flush();
    bool Failed() const { return m_failed; }

private:
    bool Drain();

    std::FILE* m_file;
    std::vector<unsigned char> m_buffer;
    std::uint64_t m_flushed = 0; // bytes already handed to the file
    bool m_failed = false;
    Scratch_Writeback m_writeback;
};

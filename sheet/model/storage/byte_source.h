#pragma once

// Where the readers of the spreadsheet's own files take their bytes from and where the writers
// put them: an open file or a block of memory. A source says how many bytes are left, so that a
// reader checks every count and length it reads against them before it allocates.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class Byte_Source
{
public:
    virtual ~Byte_Source() = default;
    // Reads exactly `size` bytes; false (and nothing promised about the buffer) when fewer are left.
    virtual bool Read(void* buffer, std::size_t size) = 0;
    virtual std::uint64_t Remaining() const = 0;
};

class Byte_Sink
{
public:
    virtual ~Byte_Sink() = default;
    virtual bool Write(const void* data, std::size_t size) = 0;
};

class Memory_Byte_Source : public Byte_Source
{
public:
    Memory_Byte_Source(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(size)
    {
    }
    bool Read(void* buffer, std::size_t size) override;
    std::uint64_t Remaining() const override { return m_size - m_offset; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

class Memory_Byte_Sink : public Byte_Sink
{
public:
    bool Write(const void* data, std::size_t size) override;
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// An open file, read or written from its current offset; not closed by these.
class File_Byte_Source : public Byte_Source
{
public:
    explicit File_Byte_Source(std::FILE* file);
    bool Read(void* buffer, std::size_t size) override;
    std::uint64_t Remaining() const override;

private:
    std::FILE* m_file;
    std::uint64_t m_remaining = 0;
};

class File_Byte_Sink : public Byte_Sink
{
public:
    explicit File_Byte_Sink(std::FILE* file) : m_file(file) {}
    bool Write(const void* data, std::size_t size) override;

private:
    std::FILE* m_file;
};

// Little-endian numbers; with `swapped` the file holds them in the other byte order.
bool Read_Int32(Byte_Source& source, bool swapped, int32_t* value);
bool Read_Int16(Byte_Source& source, bool swapped, int16_t* value);
bool Write_Int32(Byte_Sink& sink, int32_t value);
bool Write_Int16(Byte_Sink& sink, int16_t value);

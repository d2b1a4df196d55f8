#pragma once

// For fuzz targets of readers that take a path: one file that lives in memory (memfd) for the
// whole run, refilled with each input, so that no input goes through the disk.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class Memory_File
{
public:
    explicit Memory_File(const char* name) : m_fd(::memfd_create(name, MFD_CLOEXEC))
    {
        if (m_fd < 0)
            std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~Memory_File() { ::close(m_fd); }
    Memory_File(const Memory_File&) = delete;
    Memory_File& operator=(const Memory_File&) = delete;

    // Makes the file hold exactly these bytes; its path for the reader.
    const std::string& Fill(const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate(m_fd, 0) != 0)
            std::abort();
        std::size_t done = 0;
        while (done < size)
        {
            const ssize_t written = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            if (written <= 0)
                std::abort();
            done += static_cast<std::size_t>(written);
        }
        return m_path;
    }

    // The file itself, for readers that take an open file.
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
    std::string m_path;
};

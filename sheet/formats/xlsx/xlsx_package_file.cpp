#include "sheet/formats/xlsx/xlsx_package_file.h"

#include "platform/descriptor_reads.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Large enough for the whole of most packages; the zip library reads parts in pieces of 16 KB.
constexpr std::size_t BLOCK_SIZE = 64 * 1024;

struct Package_File
{
    int fd = -1;
    std::uint64_t size = 0; // at the open; a package is not written while it is read
    std::uint64_t position = 0;
    std::uint64_t block_start = 0;
    std::size_t block_length = 0;
    bool failed = false;
    unsigned char block[BLOCK_SIZE];
};

// Where a block that must hold `position` starts: there, unless that leaves part of the block
// past the end of the file (the directory and its end record, the whole of a small package), or
// the reads go backwards (the search for the end record) and the block just before the one held
// serves the next reads too.
std::uint64_t Block_Start_For(const Package_File& file, std::uint64_t position)
{
    std::uint64_t start = position;
    if (file.block_length > 0 && position < file.block_start && file.block_start - position < BLOCK_SIZE)
        start = file.block_start >= BLOCK_SIZE ? file.block_start - BLOCK_SIZE : 0;
    if (file.size >= BLOCK_SIZE && start > file.size - BLOCK_SIZE)
        start = file.size - BLOCK_SIZE;
    if (file.size < BLOCK_SIZE)
        start = 0;
    return start;
}

voidpf ZCALLBACK Open_File(voidpf, const void* filename, int mode)
{
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    auto* file = ::fstat(fd, &status) == 0 ? new (std::nothrow) Package_File : nullptr;
    if (!file)
    {
        ::close(fd);
        return nullptr;
    }
    file->fd = fd;
    file->size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return file;
}

uLong ZCALLBACK Read_File(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<Package_File*>(stream);
    auto* into = static_cast<unsigned char*>(buffer);
    uLong done = 0;
    // Past the end there is nothing to read: a damaged directory that points there costs no call
    // of the system.
    while (done < size && file->position < file->size)
    {
        const std::uint64_t position = file->position;
        if (position >= file->block_start && position - file->block_start < file->block_length)
        {
            const std::size_t offset = static_cast<std::size_t>(position - file->block_start);
            const std::size_t count = std::min<std::size_t>(file->block_length - offset, size - done);
            std::memcpy(into + done, file->block + offset, count);
            done += count;
            file->position += count;
            continue;
        }
        const std::uint64_t start = Block_Start_For(*file, position);
        const ssize_t got = platform::ReadAllAt(file->fd, file->block, BLOCK_SIZE, start);
        file->block_start = start;
        file->block_length = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got < 0)
            file->failed = true;
        // Nothing at the position: the end of the file.
        if (got < 0 || position - start >= file->block_length)
            break;
    }
    return done;
}

uLong ZCALLBACK Write_File(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK Tell_File(voidpf, voidpf stream)
{
    return static_cast<Package_File*>(stream)->position;
}

long ZCALLBACK Seek_File(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<Package_File*>(stream);
    std::uint64_t base = 0;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->size;
        break;
    default:
        return -1;
    }
    // Positions past the end are allowed, as in a C stream; reads there find nothing.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - base)
        return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK Close_File(voidpf, voidpf stream)
{
    auto* file = static_cast<Package_File*>(stream);
    const int closed = ::close(file->fd);
    delete file;
    return closed;
}

int ZCALLBACK File_Error(voidpf, voidpf stream)
{
    return static_cast<Package_File*>(stream)->failed ? 1 : 0;
}

} // namespace

void* Open_Xlsx_Package(const char* path)
{
    if (!path)
        return nullptr;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = Open_File;
    functions.zread_file = Read_File;
    functions.zwrite_file = Write_File;
    functions.ztell64_file = Tell_File;
    functions.zseek64_file = Seek_File;
    functions.zclose_file = Close_File;
    functions.zerror_file = File_Error;
    functions.opaque = nullptr;
    return unzOpen2_64(path, &functions);
}

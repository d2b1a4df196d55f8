#include "sheet/files/saved_files.h"

#include "sheet/files/book/book_sink.h"
#include "sheet/files/compressed_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string Folder_Of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Name_Of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Sync_Path(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::string Make_Save_Scratch_File(const std::string& target)
{
    if (target.empty() || target.back() == '/')
    {
        errno = EINVAL;
        return std::string();
    }
    // The name part is cut so that the scratch name stays within a file name's 255 bytes.
    std::string pattern = Folder_Of(target) + "/." + Name_Of(target).substr(0, 100) + ".XXXXXX.tmp";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return std::string();
    ::close(fd);
    return pattern;
}

int Save_Target_Writable(const std::string& target)
{
    struct stat info;
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT ? 1 : 0;
    if (!S_ISREG(info.st_mode))
        return 0;
    return (info.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0 ? 1 : 0;
}

int Commit_Scratch_File(const std::string& scratch, const std::string& target)
{
    struct stat info;
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0)
    {
        mode = info.st_mode & 07777;
    }
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::chmod(scratch.c_str(), mode) != 0 || !Sync_Path(scratch, O_RDONLY) ||
        std::rename(scratch.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    // The rename is done; a failed folder sync only leaves its durability to the file system.
    Sync_Path(Folder_Of(target), O_RDONLY | O_DIRECTORY);
    return 1;
}

void Start_Scratch_Writeback(std::FILE* file)
{
    if (!file || std::fflush(file) != 0)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    // A length of 0 reaches to the end of the file.
    (void)::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

int Commit_Compressed_Scratch_File(const std::string& scratch, const std::string& target)
{
    const std::string packed = Make_Save_Scratch_File(target);
    const bool compressed = !packed.empty() && Compress_File(scratch.c_str(), packed.c_str());
    std::remove(scratch.c_str());
    if (!compressed)
    {
        if (!packed.empty())
            std::remove(packed.c_str());
        return 0;
    }
    return Commit_Scratch_File(packed, target);
}

int Save_Through_Scratch_File(const std::string& target, bool compress,
                              const std::function<bool(Book_Sink&)>& write)
{
    const std::string scratch = Make_Save_Scratch_File(target);
    if (scratch.empty())
        return 0;
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (!file)
    {
        std::remove(scratch.c_str());
        return 0;
    }
    File_Book_Sink sink(file);
    bool written = write(sink) && sink.Flush();
    if (std::fclose(file) != 0)
        written = false;
    if (!written)
    {
        std::remove(scratch.c_str());
        return 0;
    }
    return compress ? Commit_Compressed_Scratch_File(scratch, target) : Commit_Scratch_File(scratch, target);
}

#include "sheet/files/saved_files.h"

#include "platform/temp_files.h"
#include "sheet/files/book/book_sink.h"
#include "sheet/files/compressed_files.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

bool Sync_Path(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Replacing a file gives its blocks back to the file system, which took the rename 5 ms for a
// file of 12 MB and 50 ms for one of 120 MB. Held open across the rename, the old file is freed
// when this descriptor closes instead, on a thread of its own after the save. -1 when there is
// no such file or it is too small to be worth it.
int Hold_Replaced_File(const std::string& path)
{
    constexpr off_t WORTH_HOLDING = off_t{1} << 20;
    const int saved_errno = errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    errno = saved_errno; // a new target has no old file: no error of the save
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < WORTH_HOLDING)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Release_Replaced_File(int fd)
{
    if (fd < 0)
        return;
    try
    {
        std::thread([fd] { ::close(fd); }).detach();
    }
    catch (const std::system_error&)
    {
        ::close(fd);
    }
}

} // namespace

std::string Make_Save_Scratch_File(const std::string& target)
{
    platform::FileResult result;
    std::string scratch;
    const int fd = platform::OpenScratchFile(platform::ResolveSaveTarget(target), scratch, result);
    if (fd < 0)
    {
        errno = result.errorNumber;
        return std::string();
    }
    ::close(fd);
    return scratch;
}

int Save_Target_Writable(const std::string& target)
{
    return platform::SaveTargetWritable(target);
}

void Show_Target_Not_Writable(const std::string& target)
{
    std::string reason;
    platform::SaveTargetWritable(target, &reason);
    // The file may have become writable since it was refused; the refusal still stands.
    if (reason.empty())
        reason = "the file could not be written";
    Show_Sheet_Message(("Document not saved.\nFile is read-only.\n" + target + ": " + reason + ".").c_str(),
                       MESSAGE_ERROR);
}

void Show_Document_Not_Saved(const std::string& target, int error)
{
    std::string text = "Document not saved.\n" + target;
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    Show_Sheet_Message((text + ".").c_str(), MESSAGE_ERROR);
}

int Commit_Scratch_File(const std::string& scratch, const std::string& target)
{
    // Through a symbolic link the file the link leads to is replaced; the link stays.
    const std::string replaced = platform::ResolveSaveTarget(target);
    const int mode_error = platform::CarryOverOwnerAndMode(scratch, replaced);
    if (mode_error != 0)
        errno = mode_error;
    // The bytes are on the disk before the name leads to them: a crash leaves the old file or
    // the new one, whole.
    if (mode_error != 0 || !Sync_Path(scratch, O_RDONLY))
    {
        const int error = errno;
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    const int replaced_file = Hold_Replaced_File(replaced);
    if (std::rename(scratch.c_str(), replaced.c_str()) != 0)
    {
        const int error = errno;
        std::remove(scratch.c_str());
        if (replaced_file >= 0)
            ::close(replaced_file);
        errno = error;
        return 0;
    }
    // The rename is done; a failed folder sync only leaves its durability to the file system.
    Sync_Path(Folder_Of(replaced), O_RDONLY | O_DIRECTORY);
    Release_Replaced_File(replaced_file);
    return 1;
}

int Commit_Compressed_Scratch_File(const std::string& scratch, const std::string& target)
{
    const std::string packed = Make_Save_Scratch_File(target);
    const bool compressed = !packed.empty() && Compress_File(scratch.c_str(), packed.c_str());
    const int error = errno;
    std::remove(scratch.c_str());
    if (!compressed)
    {
        if (!packed.empty())
            std::remove(packed.c_str());
        errno = error;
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
        const int error = errno;
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    // A compressed save's scratch file is read once more and removed: only the packed one is
    // flushed to the disk.
    File_Book_Sink sink(file, !compress);
    errno = 0;
    bool written = write(sink) && sink.Flush();
    int error = errno;
    if (std::fclose(file) != 0)
    {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (!written)
    {
        std::remove(scratch.c_str());
        errno = error;
        return 0;
    }
    return compress ? Commit_Compressed_Scratch_File(scratch, target) : Commit_Scratch_File(scratch, target);
}

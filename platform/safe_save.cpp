#include "platform/safe_save.h"

#include "platform/descriptor_writes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{

// How many symbolic links a save follows before it takes the chain for a loop.
constexpr int kMaxLinkHops = 40;
constexpr int kRenameTries = 100;
constexpr auto kRenameWait = std::chrono::milliseconds(100);

FileResult Failure(int errorNumber, const std::string& what, const std::string& path)
{
    FileResult result;
    result.errorNumber = errorNumber;
    result.errorText = what + " " + path + ": " + std::strerror(errorNumber);
    return result;
}

void Show(const SaveErrorBox& box, const std::string& text)
{
    if (box)
        box(text);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Gives a finished scratch file what the file it will replace has: its owner and group where
// this user may set them (silently kept otherwise), then its permission bits. A new target's
// scratch file gets 0666 less the umask. Returns 0 or the errno of the failed chmod.
int CarryOverOwnerAndMode(const std::string& scratchPath, const std::string& target)
{
    struct stat old;
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    {
        struct stat scratch;
        if (::stat(scratchPath.c_str(), &scratch) == 0 &&
            (scratch.st_uid != old.st_uid || scratch.st_gid != old.st_gid))
        {
            // Only the superuser may give a file away; any user may give it a group of their own.
            if (::chown(scratchPath.c_str(), old.st_uid, old.st_gid) != 0)
                (void)::chown(scratchPath.c_str(), static_cast<uid_t>(-1), old.st_gid);
        }
        mode = old.st_mode & 07777;
    }
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // After the chown, which clears the set-id bits.
    return ::chmod(scratchPath.c_str(), mode) == 0 ? 0 : errno;
}

// Replacing a file gives its blocks back to the file system, which took the rename 5 ms for a
// file of 12 MB and 50 ms for one of 120 MB. Held open across the rename, the old file is freed
// when this descriptor closes instead, on a thread of its own after the save. -1 when there is
// no such file or it is too small to be worth it.
int HoldReplacedFile(const std::string& path)
{
    constexpr off_t kWorthHolding = off_t{1} << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kWorthHolding)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReleaseReplacedFile(int fd)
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

// A rename refused because the target is busy may succeed a moment later; the other reasons
// (a folder in the way, no permission) do not go away by waiting.
bool RenameWithRetries(const std::string& scratch, const std::string& replaced)
{
    for (int attempt = 1; attempt <= kRenameTries; ++attempt)
    {
        if (::rename(scratch.c_str(), replaced.c_str()) == 0)
            return true;
        if (errno != EBUSY || attempt == kRenameTries)
            return false;
        std::this_thread::sleep_for(kRenameWait);
    }
    return false;
}

enum class CommitStep
{
    Done,
    Mode,   // the owner, group or mode could not be given
    Flush,  // the bytes could not be flushed to the disk
    Rename, // the complete file could not be renamed over the target
};

// The end of every save: the complete scratch file gets the replaced file's owner, group and
// mode, is flushed to the disk (so that a crash leaves the old file or the new one, whole) and
// renamed over `replaced` (a path ResolveSaveTarget gave). The scratch file stays on failure;
// errno says why.
CommitStep CommitScratchFile(const std::string& scratch, const std::string& replaced)
{
    if (const int error = CarryOverOwnerAndMode(scratch, replaced); error != 0)
    {
        errno = error;
        return CommitStep::Mode;
    }
    if (!SyncPath(scratch, O_RDONLY))
        return CommitStep::Flush;
    const int heldFile = HoldReplacedFile(replaced);
    if (!RenameWithRetries(scratch, replaced))
    {
        const int error = errno;
        if (heldFile >= 0)
            ::close(heldFile);
        errno = error;
        return CommitStep::Rename;
    }
    // The rename is done; a failed folder flush only leaves its durability to the file system.
    SyncPath(FolderOf(replaced), O_RDONLY | O_DIRECTORY);
    ReleaseReplacedFile(heldFile);
    errno = 0;
    return CommitStep::Done;
}

int ErrnoOfRefusal(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    return ::access(path.c_str(), W_OK) != 0 ? errno : EACCES;
}

} // namespace

std::string ResolveSaveTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> buffer(256);
        ssize_t length = 0;
        // readlink does not say whether it cut the text, so grow until it fits.
        while ((length = ::readlink(current.c_str(), buffer.data(), buffer.size())) >= 0 &&
               static_cast<size_t>(length) >= buffer.size())
            buffer.resize(buffer.size() * 2);
        if (length <= 0)
            return path;
        const std::string link(buffer.data(), static_cast<size_t>(length));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    return path;
}

int SaveTargetWritable(const std::string& path, std::string* reason)
{
    const int saved = errno;
    std::string why;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            why = std::strerror(errno);
    }
    else if (S_ISDIR(info.st_mode))
        why = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        why = "it is not a regular file";
    else if ((info.st_mode & 0222) == 0)
        why = "the file has no write permission";
    else if (::access(path.c_str(), W_OK) != 0)
        why = errno == EROFS    ? "the file system is mounted read-only"
              : errno == EACCES ? "this user may not write the file"
                                : std::strerror(errno);
    errno = saved;
    if (reason)
        *reason = why;
    return why.empty() ? 1 : 0;
}

int CheckFileWritable(const std::string& path, const SaveErrorBox& box)
{
    int result = 1;
    std::string reason;
    struct stat info;
    if (path.empty())
        result = 1;
    else if (!SaveTargetWritable(path, &reason))
    {
        Show(box, "Document not saved.\nFile is read-only.\n" + path + ": " + reason + ".");
        result = 0;
    }
    else if (::stat(path.c_str(), &info) == 0)
    {
        // Non-blocking, so that the check can never wait for the file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const bool exclusive = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!exclusive)
        {
            Show(box, "File not saved.\nFile is currently open within another application.");
            result = 0;
        }
    }
    errno = 0;
    return result;
}

int MakeSaveTempName(std::string& temporary, const std::string& target)
{
    FileResult result;
    const int fd = OpenScratchFile(ResolveSaveTarget(target), temporary, result);
    if (fd < 0)
    {
        errno = result.errorNumber;
        return 0;
    }
    ::close(fd);
    errno = 0;
    return 1;
}

int ReportFileError(int errnoValue, const SaveErrorBox& box)
{
    const char* text = nullptr;
    switch (errnoValue)
    {
    case 2:
        text = "No such file or directory.";
        break;
    case 17:
        text = "File already exists.";
        break;
    case 18:
        text = "Cross-linked file on device.";
        break;
    case 24:
        text = "Too many open files.";
        break;
    case 28:
        text = "The disk is full.";
        break;
    default:
        return 1;
    }
    Show(box, text);
    return 0;
}

int FinishSafeSave(const std::string& temporary, const std::string& target, bool succeeded,
                   bool reportNotSaved, const SaveErrorBox& box)
{
    if (temporary.empty() || target.empty())
        return 0;
    return CommitTempSave(temporary, target, succeeded, reportNotSaved, box);
}

int CommitTempSave(const std::string& temporary, const std::string& target, bool succeeded,
                   bool reportNotSaved, const SaveErrorBox& box)
{
    CommitStep step = CommitStep::Flush;
    if (succeeded)
    {
        step = CommitScratchFile(temporary, ResolveSaveTarget(target));
        if (step == CommitStep::Done)
            return 1;
    }
    const int error = errno;
    if (step == CommitStep::Rename && box)
    {
        box("Cannot rename temporary file " + temporary.substr(0, 100) + " to " + target.substr(0, 100) +
            "\nDocument is saved in the temporary file only.");
    }
    else
    {
        std::remove(temporary.c_str());
        if (reportNotSaved)
            Show(box, "Document not saved.\n" + target +
                          (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ".");
    }
    // A quiet save's caller says why in its own words.
    errno = box ? 0 : error;
    return 0;
}

FileResult SaveFileReplacing(const std::string& targetPath, std::string_view bytes)
{
    if (targetPath.empty() || targetPath.back() == '/')
        return Failure(EINVAL, "Invalid file name", targetPath);
    const std::string target = ResolveSaveTarget(targetPath);
    std::string reason;
    if (!SaveTargetWritable(target, &reason))
    {
        FileResult refused;
        refused.errorNumber = ErrnoOfRefusal(target);
        refused.errorText = "Cannot replace the file " + targetPath + ": " + reason;
        return refused;
    }

    FileResult result;
    std::string scratchPath;
    const int fd = OpenScratchFile(target, scratchPath, result);
    if (fd < 0)
    {
        if (target != targetPath)
            result.errorText =
                Failure(result.errorNumber, "Cannot create a file beside", targetPath).errorText;
        return result;
    }

    // Failures name the file the user chose, not the scratch file, which is gone by then.
    const auto fail = [&](int error, const char* what)
    {
        ::unlink(scratchPath.c_str());
        return Failure(error, what, targetPath);
    };
    if (!WriteAll(fd, bytes))
    {
        const int error = errno;
        ::close(fd);
        return fail(error, "Cannot write the file");
    }
    if (::close(fd) != 0)
        return fail(errno, "Cannot write the file");
    switch (CommitScratchFile(scratchPath, target))
    {
    case CommitStep::Done:
        return FileResult();
    case CommitStep::Mode:
        return fail(errno, "Cannot set the permissions of");
    case CommitStep::Flush:
        return fail(errno, "Cannot write the file");
    case CommitStep::Rename:
        break;
    }
    return fail(errno, "Cannot replace the file");
}

} // namespace platform

/*
 * Saves a document through a temporary file that is renamed over the target once it is complete.
 * CheckFileWritable comes first, MakeSaveTempName creates the temporary file, the caller writes
 * it, and FinishSafeSave passes it to CommitTempSave, which renames or removes it. errno links the
 * steps: the first two clear it, so a value found after writing stems from the write, and
 * CommitTempSave uses it for its message.
 */
#include "app/safe_save.h"

#include "app/message_boxes.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "platform/temp_files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kRenameTries = 100;
constexpr auto kRenameWait = std::chrono::milliseconds(100);

bool FlushToDisk(const std::string& path)
{
    // A read-only descriptor is enough, as fsync flushes the file's data whichever descriptor
    // wrote them.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

// A saved document keeps the permissions of the file it replaces; a new one gets the usual
// permissions of new files.
void CarryOverPermissions(const std::string& temporary, const std::string& target)
{
    struct stat info;
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0)
    {
        mode = info.st_mode & 07777;
    }
    else
    {
        // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a
        // new document gets 0666 & ~022 = 0644, where mkstemps alone would leave it at 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(temporary.c_str(), mode);
}

// A rename refused because the target is busy may succeed a moment later; the other reasons
// (a folder in the way, another file system, no permission) do not go away by waiting.
bool RenameWithRetries(const std::string& temporary, const std::string& target)
{
    for (int attempt = 1; attempt <= kRenameTries; ++attempt)
    {
        if (std::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        // The last try returns without sleeping, so a target that stays busy costs 99 waits, about
        // 9.9 seconds.
        if (errno != EBUSY || attempt == kRenameTries)
            return false;
        std::this_thread::sleep_for(kRenameWait);
    }
    return false;
}

} // namespace

int CheckFileWritable(const std::string& path)
{
    int result = 1;
    const std::string native = ToForwardSlashes(path);
    struct stat info;
    if (!native.empty() && ::stat(native.c_str(), &info) == 0)
    {
        // The permission bits are tested apart from access, which grants root write access even to
        // a file with no write bit.
        if ((info.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0)
        {
            std::string reason;
            platform::SaveTargetWritable(native, &reason);
            ShowMessage("Document not saved.\nFile is read-only.\n" + path + ": " +
                            (reason.empty() ? std::string("the file has no write permission") : reason) + ".",
                        kMessageError);
            result = 0;
        }
        else
        {
            // Non-blocking, so that a named pipe in the way cannot hang the check.
            const int fd = ::open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. A failed open
            // counts as not exclusive too, and closing the descriptor drops the lock again.
            const bool exclusive = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!exclusive)
            {
                ShowMessage("File not saved.\nFile is currently open within another application.",
                            kMessageError);
                result = 0;
            }
        }
    }
    errno = 0;
    return result;
}

int MakeSaveTempName(std::string& temporary, const std::string& target)
{
    temporary.clear();
    const std::string native = ToForwardSlashes(target);
    const std::string name = GetFileName(native);
    // Only the last dot counts: run.tar.gz gives ".gz", and mkstemps is told to keep those 3
    // characters after the X's it replaces. A name without a dot gives a suffix length of 0.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string pattern = GetFolderPart(native) + "Q5XXXXXX" + extension;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    errno = 0;
    if (fd < 0)
        return 0;
    ::close(fd);
    temporary = pattern;
    return 1;
}

// The result suits reportNotSaved: 0 after a text was shown keeps CommitTempSave from adding a
// second box, 1 lets it report the failure itself.
int ReportFileError(int errnoValue)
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
    ShowMessage(text, kMessageError);
    return 0;
}

void FinishSafeSave(const std::string& temporary, const std::string& target, bool succeeded,
                    bool reportNotSaved)
{
    // An empty temporary name means that the caller wrote the target directly, so there is nothing
    // to rename or remove.
    if (temporary.empty() || target.empty())
        return;
    CommitTempSave(temporary, target, succeeded, reportNotSaved);
}

void CommitTempSave(const std::string& temporary, const std::string& target, bool succeeded,
                    bool reportNotSaved)
{
    const std::string nativeTemporary = ToForwardSlashes(temporary);
    const std::string nativeTarget = ToForwardSlashes(target);
    if (succeeded)
    {
        // Done before the rename, so the target never appears under its name with the temporary
        // file's permissions.
        CarryOverPermissions(nativeTemporary, nativeTarget);
        // The rename replaces the target in one step, so it is never missing or half written.
        if (!FlushToDisk(nativeTemporary) || !RenameWithRetries(nativeTemporary, nativeTarget))
        {
            ShowMessage(FormatString("Cannot rename temporary file %.100s to %.100s\nDocument is saved in "
                                     "the temporary file only.",
                                     temporary.c_str(), target.c_str()),
                        kMessageError);
        }
    }
    else
    {
        // Taken before remove, which can overwrite it.
        const int error = errno;
        std::remove(nativeTemporary.c_str());
        if (reportNotSaved)
            ShowMessage("Document not saved.\n" + target +
                            (error != 0 ? std::string(": ") + std::strerror(error) : "") + ".",
                        kMessageError);
    }
    errno = 0;
}

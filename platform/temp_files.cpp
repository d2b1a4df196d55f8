#include "platform/temp_files.h"

#include "platform/special_folders.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Enough attempts to step over any leftovers of earlier runs that happened to reuse our pid.
constexpr int kCreateAttempts = 100;
// Keeps a scratch name within the 255-byte limit of a file name, whatever the target's name.
constexpr size_t kScratchStemBytes = 100;

std::atomic<std::uint64_t> g_nameCounter{0};

FileResult Failure(int errorNumber, const std::string& what, const std::string& path)
{
    FileResult result;
    result.errorNumber = errorNumber;
    result.errorText = what + " " + path + ": " + std::strerror(errorNumber);
    return result;
}

std::uint32_t RandomPart()
{
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value))
        return value;
    // No entropy yet (early boot): the clock still separates runs, the counter separates names.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

std::string UniqueName(std::string_view prefix, std::string_view extension)
{
    char unique[64];
    std::snprintf(unique, sizeof unique, "%ld-%llu-%08x", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(++g_nameCounter), static_cast<unsigned>(RandomPart()));
    std::string name(prefix);
    name += unique;
    name += extension;
    return name;
}

bool IsNamePart(std::string_view text)
{
    return text.find('/') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

// Opens a new file in `folder` that did not exist before, trying fresh names on a clash.
int OpenUniqueFile(const std::string& folder, std::string_view prefix, std::string_view extension,
                   mode_t mode, std::string& path, FileResult& result)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        const std::string candidate = folder + "/" + UniqueName(prefix, extension);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
        {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
        {
            result = Failure(errno, "Cannot create the file", candidate);
            return -1;
        }
    }
    result = Failure(EEXIST, "Cannot find a free file name in", folder);
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rename is already done when this runs, so a failure here loses nothing that is visible;
// it only leaves the new directory entry's durability to the file system's own schedule.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileResult CreateTempFile(std::string_view prefix, std::string_view extension, std::string& path)
{
    path.clear();
    if (!IsNamePart(prefix) || !IsNamePart(extension))
        return Failure(EINVAL, "Invalid temporary file name part in",
                       std::string(prefix) + "*" + std::string(extension));
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return Failure(EACCES, "Cannot have a private temporary folder under", SystemTempFolder());
    FileResult result;
    const int fd = OpenUniqueFile(folder, prefix, extension, 0600, path, result);
    if (fd < 0)
        return result;
    if (::close(fd) != 0)
    {
        result = Failure(errno, "Cannot close the file", path);
        ::unlink(path.c_str());
        path.clear();
    }
    return result;
}

FileResult SaveFileReplacing(const std::string& targetPath, std::string_view bytes)
{
    if (targetPath.empty() || targetPath.back() == '/')
        return Failure(EINVAL, "Invalid file name", targetPath);
    const std::string folder = FolderOf(targetPath);
    const std::string stem = "." + FileNameOf(targetPath).substr(0, kScratchStemBytes) + ".";

    FileResult result;
    std::string scratchPath;
    const int fd = OpenUniqueFile(folder, stem, ".tmp", 0666, scratchPath, result);
    if (fd < 0)
        return result;

    const auto fail = [&](const char* what)
    {
        const int error = errno;
        ::unlink(scratchPath.c_str());
        return Failure(error, what, scratchPath);
    };

    struct stat target;
    if (::stat(targetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::fchmod(fd, target.st_mode & 07777) != 0)
    {
        FileResult failed = fail("Cannot set the permissions of");
        ::close(fd);
        return failed;
    }
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
    {
        FileResult failed = fail("Cannot write the file");
        ::close(fd);
        return failed;
    }
    if (::close(fd) != 0)
        return fail("Cannot write the file");
    if (::rename(scratchPath.c_str(), targetPath.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(scratchPath.c_str());
        return Failure(error, "Cannot replace the file", targetPath);
    }
    SyncFolder(folder);
    return FileResult();
}

} // namespace platform

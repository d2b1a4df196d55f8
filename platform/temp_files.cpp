#include "platform/temp_files.h"

#include "platform/special_folders.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{

// Enough attempts to step over any leftovers of earlier runs that happened to reuse our pid.
constexpr int kCreateAttempts = 100;
// Keeps a scratch name within the 255-byte limit of a file name, whatever the target's name.
constexpr size_t kScratchStemBytes = 100;
// The random part of a name: eight lower-case hexadecimal digits.
constexpr size_t kRandomDigits = 8;
// A process start time is known to about a second (the boot time is whole seconds): a process
// that started this much later than a file was last written cannot have written it.
constexpr double kStartTimeSlack = 2.0;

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

// "<pid>-<counter>-<random>": the part of every name made here that says who made it.
std::string OwnerToken()
{
    char token[64];
    std::snprintf(token, sizeof token, "%ld-%llu-%08x", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(++g_nameCounter), static_cast<unsigned>(RandomPart()));
    return token;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLowerHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

// Reads an owner token at the start of `text`; its length, or 0 when there is none.
size_t ReadOwnerToken(std::string_view text, pid_t& pid)
{
    size_t at = 0;
    long long value = 0;
    while (at < text.size() && IsDigit(text[at]) && at < 10)
        value = value * 10 + (text[at++] - '0');
    if (at == 0 || at >= text.size() || text[at] != '-')
        return 0;
    const size_t counterStart = ++at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    if (at == counterStart || at >= text.size() || text[at] != '-')
        return 0;
    ++at;
    for (size_t k = 0; k < kRandomDigits; ++k, ++at)
        if (at >= text.size() || !IsLowerHexDigit(text[at]))
            return 0;
    pid = static_cast<pid_t>(value);
    return at;
}

bool IsNamePart(std::string_view text)
{
    return text.find('/') == std::string_view::npos && text.find('\0') == std::string_view::npos;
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

std::string ScratchStem(const std::string& target)
{
    return "." + FileNameOf(target).substr(0, kScratchStemBytes) + ".";
}

// The boot time in seconds since the epoch, from /proc/stat; -1 when it cannot be read.
double BootTime()
{
    static const double bootTime = []
    {
        std::ifstream in("/proc/stat");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("btime ", 0) == 0)
                return std::strtod(line.c_str() + 6, nullptr);
        return -1.0;
    }();
    return bootTime;
}

// When process `pid` started, in seconds since the epoch; -1 when it cannot be read.
double ProcessStartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks and parentheses: fields follow the last ')'.
    const size_t close = stat.rfind(')');
    const double boot = BootTime();
    if (close == std::string::npos || boot < 0)
        return -1.0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The fields after the name start at the third; the start time is the 22nd.
    for (int number = 3; number <= 22; ++number)
        if (!(fields >> field))
            return -1.0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return -1.0;
    return boot + std::strtod(field.c_str(), nullptr) / static_cast<double>(ticksPerSecond);
}

// Whether the process that made a file last written at `writtenAt` is gone: no process has its
// id any more, or the process that has it now started after the file was written.
bool MakerHasEnded(pid_t pid, double writtenAt)
{
    // This process's own files may be in use; a wall clock set forward would make it look
    // younger than they are.
    if (pid <= 0 || pid == ::getpid())
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const double started = ProcessStartTime(pid);
    return started >= 0 && started > writtenAt + kStartTimeSlack;
}

double ModificationTime(const struct stat& info)
{
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
}

// Removes `name` in `folder` when it is a file of this user whose maker (pid) has ended.
bool RemoveIfStale(const std::string& folder, const std::string& name, pid_t pid)
{
    const std::string path = folder + "/" + name;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if (!MakerHasEnded(pid, ModificationTime(info)))
        return false;
    return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Opens a new file "<prefix><owner token><extension>" in `folder` that did not exist before,
// trying fresh names on a clash. `subject` is the path failures are reported for.
int OpenUniqueFile(const std::string& folder, std::string_view prefix, std::string_view extension,
                   const std::string& subject, std::string& path, FileResult& result)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt)
    {
        std::string candidate = folder + "/";
        candidate += prefix;
        candidate += OwnerToken();
        candidate += extension;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
        {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
        {
            result = Failure(errno, "Cannot create a file beside", subject);
            return -1;
        }
    }
    result = Failure(EEXIST, "Cannot find a free file name beside", subject);
    return -1;
}

// Removes the scratch files of `target` (named as OpenScratchFile names them) whose process has
// ended. Returns how many were removed.
int SweepStaleScratchFiles(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string stem = ScratchStem(target);
    constexpr std::string_view kEnd = ".tmp";
    int removed = 0;
    for (const std::string& name : NamesIn(folder))
    {
        if (name.size() <= stem.size() + kEnd.size() || name.compare(0, stem.size(), stem) != 0 ||
            name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
            continue;
        const std::string_view middle =
            std::string_view(name).substr(stem.size(), name.size() - stem.size() - kEnd.size());
        pid_t pid = 0;
        if (ReadOwnerToken(middle, pid) != middle.size())
            continue;
        removed += RemoveIfStale(folder, name, pid) ? 1 : 0;
    }
    return removed;
}

} // namespace

FileResult CreateTempFile(std::string_view prefix, std::string_view extension, std::string& path)
{
    path.clear();
    if (!IsNamePart(prefix) || !IsNamePart(extension) || (!prefix.empty() && IsDigit(prefix.back())))
        return Failure(EINVAL, "Invalid temporary file name part in",
                       std::string(prefix) + "*" + std::string(extension));
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return Failure(EACCES, "Cannot have a private temporary folder under", SystemTempFolder());
    FileResult result;
    const int fd = OpenUniqueFile(folder, prefix, extension, folder, path, result);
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

int SweepStaleTempFiles()
{
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return 0;
    int removed = 0;
    for (const std::string& name : NamesIn(folder))
    {
        // The prefix ends in no digit, so the owner token starts where a run of digits starts.
        for (size_t at = 0; at < name.size(); ++at)
        {
            if (!IsDigit(name[at]) || (at > 0 && IsDigit(name[at - 1])))
                continue;
            pid_t pid = 0;
            if (ReadOwnerToken(std::string_view(name).substr(at), pid) == 0)
                continue;
            removed += RemoveIfStale(folder, name, pid) ? 1 : 0;
            break;
        }
    }
    return removed;
}

int OpenScratchFile(const std::string& target, std::string& scratchPath, FileResult& result)
{
    scratchPath.clear();
    if (target.empty() || target.back() == '/')
    {
        result = Failure(EINVAL, "Invalid file name", target);
        return -1;
    }
    SweepStaleScratchFiles(target);
    return OpenUniqueFile(FolderOf(target), ScratchStem(target), ".tmp", target, scratchPath, result);
}

} // namespace platform

/*
 * Works out folder paths from environment variables and /proc, and creates folders closed to other
 * users. The path functions report failure as an empty string. Nothing is cached, so a changed
 * environment shows at the next call. The private temporary and runtime folders both go through
 * PrivateFolderProblem, which creates the folder and then checks it; the refusal functions run
 * that same step again to get the reason, so they can create a folder too.
 */
#include "platform/special_folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The file this code was loaded from, as /proc/self/maps names it; empty when no mapping holds
// it. The platform library is linked into the program itself, so that is the program's file.
std::string FileOfOwnCode()
{
    const auto own = reinterpret_cast<std::uintptr_t>(&FileOfOwnCode);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // start-end perms offset device inode path
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string perms, offset, device, inode;
        if (!(fields >> std::hex >> start >> dash >> end >> perms >> offset >> device >> inode) ||
            own < start || own >= end)
            continue;
        // The path is the rest of the line from the first '/', not one more field, because it may
        // hold blanks; the fields before it hold no slash.
        const std::size_t path = line.find('/');
        return path == std::string::npos ? std::string() : line.substr(path);
    }
    return std::string();
}

} // namespace

std::string ExecutablePath()
{
    // Started through the dynamic loader (`ld.so mirelta`, as launcher scripts and relocatable
    // bundles do), /proc/self/exe names the loader: the file the program's code came from is the
    // program.
    const std::string own = FileOfOwnCode();
    if (!own.empty())
        return own;
    // readlink does not say whether it cut the path, so grow until it fits.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // A full buffer may mean a cut path: 256 bytes in a buffer of 256 lead to another try with
        // 512. readlink adds no NUL, so the length is passed along.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // For "/mirelta" the slash is at 0, and cutting there would leave an empty string, which means
    // failure to callers.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string UserConfigFolder()
{
    const std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
    if (!configHome.empty() && configHome.front() == '/')
        return WithoutTrailingSlashes(configHome);
    const std::string home = EnvironmentValue("HOME");
    if (home.empty())
        return std::string();
    return WithoutTrailingSlashes(home) + "/.config";
}

std::string ApplicationDataFolder()
{
    const std::string config = UserConfigFolder();
    // Without this test an unknown configuration folder would turn into "/Mirelta/1.7" at the
    // root.
    return config.empty() ? std::string() : config + "/Mirelta/1.7";
}

std::string SystemTempFolder()
{
    const std::string tmpdir = EnvironmentValue("TMPDIR");
    if (!tmpdir.empty() && tmpdir.front() == '/')
        return WithoutTrailingSlashes(tmpdir);
    return "/tmp";
}

std::string PrivateFolderProblem(const std::string& path)
{
    if (path.empty())
        return "No folder is named";
    // Creating first and accepting EEXIST lets two processes that start together both go on to the
    // checks. Only the last folder of the path is made, so its parent must exist.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("It cannot be created: ") + std::strerror(errno);
    struct stat info;
    // lstat describes a link itself; stat would follow it, and the link check below could never
    // match.
    if (::lstat(path.c_str(), &info) != 0)
        return std::string("It cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return "It is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "It is not a folder";
    if (info.st_uid != ::geteuid())
        return "It belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // Masks the group and other bits: 0750 leaves 0050 and is refused, 0700 leaves nothing. The
    // mode of an existing folder is not changed.
    if ((info.st_mode & 0077) != 0)
        return "Other users may use it";
    return std::string();
}

bool EnsurePrivateFolder(const std::string& path)
{
    return PrivateFolderProblem(path).empty();
}

std::string PrivateTempFolderPath()
{
    return SystemTempFolder() + "/mirelta-" + std::to_string(::geteuid());
}

std::string PrivateTempFolder()
{
    const std::string folder = PrivateTempFolderPath();
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

namespace
{

// The runtime folders tried in order: under $XDG_RUNTIME_DIR when it names a folder, then the
// fallback under /tmp.
std::vector<std::string> RuntimeFolderCandidates()
{
    std::vector<std::string> candidates;
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    struct stat info;
    // stat follows links, so the variable may name a link to a folder; the "mirelta" folder inside
    // still gets the strict check.
    if (!runtime.empty() && runtime.front() == '/' && ::stat(runtime.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode))
        candidates.push_back(WithoutTrailingSlashes(runtime) + "/mirelta");
    // Uses /tmp whatever TMPDIR says, so processes of one user with different TMPDIR values name
    // the same fallback.
    candidates.push_back("/tmp/mirelta-runtime-" + std::to_string(::geteuid()));
    return candidates;
}

} // namespace

std::string RuntimeFolder()
{
    for (const std::string& folder : RuntimeFolderCandidates())
        if (EnsurePrivateFolder(folder))
            return folder;
    return std::string();
}

FolderRefusal RuntimeFolderRefusal()
{
    FolderRefusal refusal;
    for (const std::string& folder : RuntimeFolderCandidates())
    {
        refusal.folder = folder;
        refusal.reason = PrivateFolderProblem(folder);
        // One usable folder discards the reasons gathered from the candidates before it.
        if (refusal.reason.empty())
            return FolderRefusal();
    }
    return refusal;
}

FolderRefusal PrivateTempFolderRefusal()
{
    FolderRefusal refusal;
    refusal.folder = PrivateTempFolderPath();
    refusal.reason = PrivateFolderProblem(refusal.folder);
    if (refusal.reason.empty())
        refusal.folder.clear();
    return refusal;
}

} // namespace platform

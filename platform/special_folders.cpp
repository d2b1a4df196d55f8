#include "platform/special_folders.h"

#include <cerrno>
#include <cstdlib>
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

} // namespace

std::string ExecutablePath()
{
    // readlink does not say whether it cut the path, so grow until it fits.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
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
    return config.empty() ? std::string() : config + "/Mirelta/1.7";
}

std::string SystemTempFolder()
{
    const std::string tmpdir = EnvironmentValue("TMPDIR");
    if (!tmpdir.empty() && tmpdir.front() == '/')
        return WithoutTrailingSlashes(tmpdir);
    return "/tmp";
}

bool EnsurePrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

std::string PrivateTempFolder()
{
    const std::string folder = SystemTempFolder() + "/mirelta-" + std::to_string(::geteuid());
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeFolder()
{
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/')
    {
        const std::string folder = WithoutTrailingSlashes(runtime) + "/mirelta";
        struct stat info;
        if (::stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && EnsurePrivateFolder(folder))
            return folder;
    }
    const std::string fallback = "/tmp/mirelta-runtime-" + std::to_string(::geteuid());
    return EnsurePrivateFolder(fallback) ? fallback : std::string();
}

} // namespace platform

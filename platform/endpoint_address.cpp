/*
 * Derives the path of an endpoint's socket file from its class and title alone, so a server and
 * its clients reach the same path without a registry. Names of one class share a prefix, which
 * lets EndpointPathsOfClass find them by listing the runtime folder.
 */
#include "platform/endpoint_address.h"

#include "platform/special_folders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <sys/un.h>

namespace platform
{
namespace
{

constexpr size_t kReadableLength = 12;
constexpr std::string_view kSuffix = ".sock";

uint64_t Fnv1a64(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Gives a readable start plus a hash of the whole original text: "DDE Server" becomes
// "DDE-Server-" and 16 hex digits. The hash tells apart names that agree after cutting to 12
// characters or replacing others with '-'.
std::string NamePart(std::string_view text)
{
    std::string part;
    for (const char c : text.substr(0, kReadableLength))
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        part += plain ? c : '-';
    }
    // 16 hex digits and the closing null.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(text)));
    return part + "-" + hash;
}

} // namespace

std::string EndpointClassPrefix(std::string_view className)
{
    // NamePart never produces a '+', so the mark shows exactly where the class ends and the title
    // begins.
    return NamePart(className) + "+";
}

std::string EndpointFileName(std::string_view className, std::string_view title)
{
    return EndpointClassPrefix(className) + NamePart(title) + std::string(kSuffix);
}

bool FitsSocketAddress(std::string_view path)
{
    // Strictly less, to leave room for the closing null: on Linux, where sun_path has 108 bytes,
    // 107 characters fit.
    return !path.empty() && path.size() < sizeof(sockaddr_un::sun_path);
}

std::string EndpointPath(std::string_view className, std::string_view title)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return std::string();
    const std::string path = folder + "/" + EndpointFileName(className, title);
    // An empty result means no usable path, either for want of a folder or because the path is too
    // long.
    return FitsSocketAddress(path) ? path : std::string();
}

std::vector<std::string> EndpointPathsOfClass(std::string_view className)
{
    std::vector<std::string> paths;
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return paths;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return paths;
    const std::string prefix = EndpointClassPrefix(className);
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(kSuffix))
            continue;
        const std::string path = folder + "/" + std::string(name);
        if (FitsSocketAddress(path))
            paths.push_back(path);
    }
    ::closedir(directory);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace platform

/*
 * Builds temporary file paths from a prefix, a number and an extension, and creates files under
 * such names. MakeTempPrefix asks the installed version source for the two numbers in a prefix, so
 * the source has to be set first or both are 0. MakeTempFileName looks up a number it is given,
 * while CreateUniqueTempFile draws numbers from a process-wide counter until a name is free.
 */
#include "platform/server_temp_names.h"

#include "platform/special_folders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

constexpr std::uint32_t kCounterValues = 0x10000;

std::uint32_t g_tempCounter = 0;
ServerVersionSource g_versionSource = nullptr;

// The temporary folder with a trailing '/'; empty when there is none.
std::string TempFolder()
{
    std::string folder = PrivateTempFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string TempFilePath(std::string_view prefix, std::uint32_t number, std::string_view extension)
{
    // At most eight hexadecimal digits, the dot and the ending null: 10 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%x.", static_cast<unsigned>(number));
    return TempFolder() + std::string(prefix) + name + std::string(extension);
}

} // namespace

void SetServerVersionSource(ServerVersionSource source)
{
    g_versionSource = source;
}

std::string MakeTempPrefix(char letter, std::string_view suffix)
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    if (g_versionSource != nullptr)
        g_versionSource(&major, &minor);
    char versions[64];
    std::snprintf(versions, sizeof versions, "%c%ld%ld", letter, static_cast<long>(major),
                  static_cast<long>(minor));
    return versions + std::string(suffix);
}

bool MakeTempFileName(std::uint32_t number, std::string& path, std::string_view prefix)
{
    path = TempFilePath(prefix, number, "TMP");
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<UniqueTempFile> CreateUniqueTempFile(std::string_view prefix, std::string_view extension)
{
    // Without a folder the path would be relative and the file would land in the current
    // directory.
    if (TempFolder().empty())
        return std::nullopt;
    for (std::uint32_t tries = 0; tries < kCounterValues; ++tries)
    {
        g_tempCounter = (g_tempCounter + 1) % kCounterValues;
        UniqueTempFile file;
        file.number = g_tempCounter;
        file.path = TempFilePath(prefix, file.number, extension);
        // O_EXCL tests and creates in one step, so two processes that reach the same number cannot
        // both get the file.
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd >= 0)
            return file;
        // Another number only helps against a taken name; a missing permission would refuse the
        // next one too.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform

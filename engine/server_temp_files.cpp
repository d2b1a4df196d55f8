#include "engine/server_temp_files.h"

#include "core/format_string.h"
#include "core/path_helpers.h"
#include "engine/engine_shell.h"
#include "engine/engine_windows.h"
#include "platform/descriptor_writes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr std::uint32_t kCounterValues = 0x10000;

std::uint32_t g_tempCounter = 0;

std::string TempFilePath(std::string_view prefix, std::uint32_t number, std::string_view extension)
{
    return AddTrailingSeparator(GetTempFolder()) +
           FormatString("%s%x.%s", std::string(prefix).c_str(), number, std::string(extension).c_str());
}

} // namespace

std::string MakeTempPrefix(char letter, std::string_view suffix)
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    GetEngineServerVersion(&major, &minor);
    return FormatString("%c%ld%ld%s", letter, static_cast<long>(major), static_cast<long>(minor),
                        std::string(suffix).c_str());
}

bool MakeTempFileName(std::uint32_t number, std::string& path, std::string_view prefix)
{
    path = TempFilePath(prefix, number, "TMP");
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<UniqueTempFile> CreateUniqueTempFile(std::string_view prefix, std::string_view extension)
{
    if (GetTempFolder().empty())
        return std::nullopt;
    for (std::uint32_t tries = 0; tries < kCounterValues; ++tries)
    {
        g_tempCounter = (g_tempCounter + 1) % kCounterValues;
        UniqueTempFile file;
        file.number = g_tempCounter;
        file.path = TempFilePath(prefix, file.number, extension);
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd >= 0)
            return file;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> WriteServerTempFile(std::string_view text, std::string_view prefix)
{
    const std::optional<UniqueTempFile> file = CreateUniqueTempFile(prefix, "TMP");
    if (!file)
    {
        GetEngineShell().ShowMessage("Cannot open server tempfile.", 2);
        return std::nullopt;
    }
    const bool written = platform::WriteAll(file->fd, text) && ::fsync(file->fd) == 0;
    const bool closed = ::close(file->fd) == 0;
    if (!written || !closed)
    {
        ::unlink(file->path.c_str());
        GetEngineShell().ShowMessage("Cannot write to server tempfile.", 2);
        return std::nullopt;
    }
    return file->number;
}

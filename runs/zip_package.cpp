#include "runs/zip_package.h"

#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <minizip/zip.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Creates a new, empty file beside the target, exclusively, and returns its path; empty when
// none can be made.
std::string CreateScratchBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::string folder = GetFolderPart(target);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string path = folder + "." + GetFileName(target) + "." + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(random()) + ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

// Flushes a written file and, after the rename, its folder to the disk.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    bool ok = true;
    while (true)
    {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, count);
        if (count < sizeof buffer)
        {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool AddEntry(zipFile zip, const std::string& path, bool cutNames)
{
    std::string bytes;
    if (!ReadWholeFile(ToForwardSlashes(path), bytes))
        return false;
    const std::string name = ZipEntryName(path, cutNames);
    zip_fileinfo info{};
    const int zip64 = bytes.size() >= 0xffffffffu ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    bool written = true;
    // minizip takes at most 4 GiB less one byte per call.
    for (std::size_t offset = 0; offset < bytes.size();)
    {
        const std::size_t count = std::min<std::size_t>(bytes.size() - offset, 1u << 30);
        if (zipWriteInFileInZip(zip, bytes.data() + offset, static_cast<unsigned>(count)) != ZIP_OK)
        {
            written = false;
            break;
        }
        offset += count;
    }
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    return written && closed;
}
} // namespace

std::string ZipEntryName(std::string_view path, bool cutNames)
{
    const std::string name = GetFileName(path);
    const std::size_t underscore = name.find('_');
    if (!cutNames || underscore == std::string::npos)
        return name;
    const std::size_t dot = name.rfind('.');
    std::string cut = name.substr(0, underscore);
    if (dot != std::string::npos)
        cut += "." + name.substr(dot + 1);
    return cut;
}

void WriteZipPackage(std::string_view zipPath, const std::vector<std::string>& files, bool cutNames)
{
    const std::string target = ToForwardSlashes(zipPath);
    const std::string scratch = CreateScratchBeside(target);
    if (scratch.empty())
        throw CQXException("Cannot create zip file.");
    zipFile zip = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
    {
        std::remove(scratch.c_str());
        throw CQXException("Cannot create zip file.");
    }

    bool allWritten = true;
    for (const std::string& path : files)
        allWritten = AddEntry(zip, path, cutNames) && allWritten;

    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    const auto fail = [&scratch](const char* text)
    {
        std::remove(scratch.c_str());
        throw CQXException(text);
    };
    if (!closed)
        fail("Cannot close zip file.");
    if (!allWritten)
        fail("Cannot write all files to zip file.");
    if (!SyncPath(scratch, O_RDONLY) || std::rename(scratch.c_str(), target.c_str()) != 0)
        fail("Cannot close zip file.");
    const std::string folder = GetFolderPart(target);
    SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

/*
 * Packs files into a zip archive one after another. Each file is held whole in memory while it is
 * deflated, so the largest file sets the memory needed. The archive grows in a scratch file, and
 * only a closed archive with every entry written is committed to the target path.
 */
#include "runs/zip_package.h"

#include "core/exceptions.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "platform/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <minizip/zip.h>

namespace
{
// Appends to bytes until a read comes up short, then asks ferror whether that was the end or an
// error. A file of exactly 65536 bytes takes a second read, which gives 0.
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

// The file is read before its entry is opened, so an unreadable file adds no entry.
bool AddEntry(zipFile zip, const std::string& path, bool cutNames)
{
    std::string bytes;
    if (!ReadWholeFile(ToForwardSlashes(path), bytes))
        return false;
    const std::string name = ZipEntryName(path, cutNames);
    zip_fileinfo info{};
    // The zip64 form has to be chosen when the entry is opened, before any data is written.
    const int zip64 = bytes.size() >= 0xffffffffu ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    bool written = true;
    // minizip takes at most 4 GiB less one byte per call.
    for (std::size_t offset = 0; offset < bytes.size();)
    {
        // A file of 2.5 GiB goes in as 1, 1 and 0.5 GiB; an empty one makes no call and still gets
        // its entry.
        const std::size_t count = std::min<std::size_t>(bytes.size() - offset, 1u << 30);
        if (zipWriteInFileInZip(zip, bytes.data() + offset, static_cast<unsigned>(count)) != ZIP_OK)
        {
            written = false;
            break;
        }
        offset += count;
    }
    // Closed even after a failed write, so that the next file can open its own entry.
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
    // "Out_1.b.csv" is cut to "Out" and gets the text after its last dot, giving "Out.csv".
    const std::size_t dot = name.rfind('.');
    std::string cut = name.substr(0, underscore);
    if (dot != std::string::npos)
        cut += "." + name.substr(dot + 1);
    return cut;
}

void WriteZipPackage(std::string_view zipPath, const std::vector<std::string>& files, bool cutNames)
{
    const std::string target = ToForwardSlashes(zipPath);
    std::string scratch;
    if (!platform::SaveTargetWritable(target) || !platform::MakeSaveTempName(scratch, target))
        throw CQXException("Cannot create zip file.");
    zipFile zip = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
    {
        std::remove(scratch.c_str());
        throw CQXException("Cannot create zip file.");
    }

    bool allWritten = true;
    // AddEntry stands first in the &&, so the remaining files are still tried after one has
    // failed.
    for (const std::string& path : files)
        allWritten = AddEntry(zip, path, cutNames) && allWritten;

    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    // Used only after zipClose, when minizip no longer holds the scratch file open.
    const auto fail = [&scratch](const char* text)
    {
        std::remove(scratch.c_str());
        throw CQXException(text);
    };
    if (!closed)
        fail("Cannot close zip file.");
    if (!allWritten)
        fail("Cannot write all files to zip file.");
    if (!platform::CommitTempSave(scratch, target, true, false, nullptr))
        throw CQXException("Cannot close zip file.");
}

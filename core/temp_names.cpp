/*
 * Locates the temporary folder, creates uniquely named files in it and deletes them by prefix and
 * extension. DeleteTempFiles builds its paths directly on the trailing separator that
 * GetProgramTempFolder supplies.
 */
#include "core/temp_names.h"

#include "core/format_string.h"
#include "core/path_helpers.h"
#include "platform/server_temp_names.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string GetProgramTempFolder()
{
    const std::string folder = GetTempFolder();
    // An empty folder signals failure and must stay empty rather than gain a separator.
    return folder.empty() ? folder : AddTrailingSeparator(folder);
}

void PublishProgramTempFolder(const std::string& folder)
{
    ::setenv("TMP", RemoveTrailingSeparator(folder).c_str(), 1);
}

long MakeUniqueTempName(std::string& name, const std::string& prefix, const std::string& extension)
{
    const std::optional<platform::UniqueTempFile> file = platform::CreateUniqueTempFile(prefix, extension);
    if (!file)
    {
        name.clear();
        return -1;
    }
    ::close(file->fd);
    // Only the descriptor was closed; the empty file remains and keeps the name reserved.
    name = file->path;
    return static_cast<long>(file->number);
}

void DeleteTempFiles(const std::string& prefix, const std::string& extension)
{
    const int savedErrno = errno;
    const std::string folder = GetProgramTempFolder();
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        // An empty ending matches every name.
        const std::string ending = extension == "*" ? std::string() : "." + extension;
        while (const dirent* entry = ::readdir(directory))
        {
            const std::string name = entry->d_name;
            // The ending is sought behind the prefix, so the two cannot overlap: prefix "a.tmp"
            // with extension "tmp" does not match "a.tmp".
            if (name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name.substr(prefix.size()), ending))
                continue;
            const std::string path = folder + name;
            struct stat info;
            // lstat does not follow symbolic links, so links are skipped like directories.
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::unlink(path.c_str());
        }
        ::closedir(directory);
    }
    errno = savedErrno;
}

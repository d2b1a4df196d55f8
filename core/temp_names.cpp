#include "core/temp_names.h"

#include "core/format_string.h"
#include "core/path_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool CreateExclusively(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string GetProgramTempFolder()
{
    const std::string folder = GetTempFolder();
    return folder.empty() ? folder : AddTrailingSeparator(folder);
}

void PublishProgramTempFolder(const std::string& folder)
{
    ::setenv("TMP", RemoveTrailingSeparator(folder).c_str(), 1);
}

long UniqueTempNamer::Make(std::string& name, const std::string& folder, const std::string& prefix,
                           const std::string& extension)
{
    for (long tries = 0; tries < 0x10000; ++tries)
    {
        ++m_counter; // wraps from 0xFFFF to 0
        const std::string candidate = FormatString("%s%s%x.%s", folder.c_str(), prefix.c_str(),
                                                   static_cast<unsigned>(m_counter), extension.c_str());
        if (CreateExclusively(candidate))
        {
            name = candidate;
            return m_counter;
        }
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return -1;
}

long MakeUniqueTempName(std::string& name, const std::string& prefix, const std::string& extension)
{
    static UniqueTempNamer namer;
    return namer.Make(name, GetProgramTempFolder(), prefix, extension);
}

void DeleteTempFiles(const std::string& prefix, const std::string& extension)
{
    const int savedErrno = errno;
    const std::string folder = GetProgramTempFolder();
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        const std::string ending = extension == "*" ? std::string() : "." + extension;
        while (const dirent* entry = ::readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name.substr(prefix.size()), ending))
                continue;
            const std::string path = folder + name;
            struct stat info;
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ::unlink(path.c_str());
        }
        ::closedir(directory);
    }
    errno = savedErrno;
}

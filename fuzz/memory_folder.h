#pragma once

// For fuzz targets of code that makes, replaces and removes files by name (a copy written beside
// its source, a scratch file renamed over its target): one private folder for the whole run in
// memory (/dev/shm, a tmpfs), removed with what is left in it when the run ends. On the disk each
// input paid for the journal, the flushes of a replaced file and the discard of freed blocks,
// which took several times as long as the code under test; a memfd cannot serve here, as the
// files it stands for have names beside them. Where /dev/shm is missing the folder is made under
// $TMPDIR or /tmp instead, which only costs time.

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class Memory_Folder
{
public:
    explicit Memory_Folder(const char* stem)
    {
        struct stat info;
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string parent = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm"
                                   : tmpdir && tmpdir[0] == '/'                            ? tmpdir
                                                                                           : "/tmp";
        std::string pattern = parent + "/" + stem + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~Memory_Folder()
    {
        // The targets make plain files only, directly in the folder.
        if (DIR* folder = ::opendir(m_path.c_str()))
        {
            while (const dirent* entry = ::readdir(folder))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((m_path + "/" + name).c_str());
            }
            ::closedir(folder);
        }
        ::rmdir(m_path.c_str());
    }
    Memory_Folder(const Memory_Folder&) = delete;
    Memory_Folder& operator=(const Memory_Folder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

#pragma once

// Test support for the file tests of platform/: reading and writing a whole file, the names in a
// folder, a process id that no process has, a file last written at a given time.

#include "tests/platform/forked_child.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace test_support
{

namespace fs = std::filesystem;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::set<std::string> FileNamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The process id of a process that has ended (and was waited for).
inline pid_t EndedProcessId()
{
    const pid_t child = ForkChild([] { return 0; });
    WaitForChild(child);
    return child;
}

inline void MakeFileWrittenAt(const std::string& path, std::time_t when)
{
    WriteFile(path, "left over");
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace test_support

#pragma once

// The marker file checks read files by name: the fuzz targets write their input into a private
// folder, split at the first zero byte into a first and a second file where a check reads two.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace marker_fuzz
{

inline std::string Folder()
{
    static const std::string folder = []
    {
        const std::string made = "/tmp/mirelta-fuzz-markers-" + std::to_string(::getpid());
        std::filesystem::create_directories(made);
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all("/tmp/mirelta-fuzz-markers-" + std::to_string(::getpid()), ignored);
            });
        return made;
    }();
    return folder;
}

inline std::string WriteFile(const std::string& name, std::string_view bytes)
{
    const std::string path = Folder() + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// The input before its first zero byte and after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> Split(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    if (zero == std::string_view::npos)
        return {all, std::string_view()};
    return {all.substr(0, zero), all.substr(zero + 1)};
}

} // namespace marker_fuzz

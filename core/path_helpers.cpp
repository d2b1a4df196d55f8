/*
 * Cuts and joins path texts by searching for separators and dots alone; only the program path and
 * the temporary folder come from the platform layer. Cutting accepts either separator and works on
 * views of the caller's text, and conversion to '/' happens when the result string is made. The
 * larger helpers are built from the smaller ones, so their edge cases follow from those of the
 * folder and extension helpers.
 */
#include "core/path_helpers.h"

#include "core/string_helpers.h"
#include "platform/special_folders.h"

namespace
{

constexpr std::string_view kSeparators = "/\\";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string Native(std::string_view path)
{
    return ReplaceChar(path, '\\', '/');
}

std::string_view WithoutTrailingSeparator(std::string_view path)
{
    return EndsWithSeparator(path) ? path.substr(0, path.size() - 1) : path;
}

// The position of the dot that starts the extension: the last dot of the file name, never one
// in a folder name ("/home/u/my.data/file" has none).
size_t ExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    const size_t lastSeparator = path.find_last_of(kSeparators);
    // In "a.b/c" the dot is at 1 and the separator at 3, so the dot belongs to the folder.
    return lastSeparator != std::string_view::npos && lastSeparator > dot ? std::string_view::npos : dot;
}

} // namespace

std::string AddTrailingSeparator(std::string_view path)
{
    std::string result = Native(path);
    // An empty folder stays empty, so CombinePath("", "x") gives "x" and not a path at the root.
    if (!result.empty() && !EndsWithSeparator(path))
        result.push_back('/');
    return result;
}

std::string RemoveTrailingSeparator(std::string_view path)
{
    return Native(WithoutTrailingSeparator(path));
}

bool EndsWithSeparator(std::string_view path)
{
    return !path.empty() && IsSeparator(path.back());
}

std::string GetFolderPart(std::string_view path)
{
    // For "/" alone nothing is left after trimming, so the result is empty.
    const std::string_view trimmed = WithoutTrailingSeparator(path);
    const size_t lastSeparator = trimmed.find_last_of(kSeparators);
    if (lastSeparator == std::string_view::npos)
        return std::string();
    return Native(trimmed.substr(0, lastSeparator + 1));
}

std::string GetParentFolder(std::string_view path)
{
    const std::string folder = GetFolderPart(path);
    // A non-empty folder part ends with '/', so there is a character to drop; "/a" gives "/" and
    // then an empty parent.
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

std::string GetFileName(std::string_view path)
{
    const size_t lastSeparator = path.find_last_of(kSeparators);
    // No conversion is needed, as the tail holds no separator; "a/b/" gives an empty name.
    return std::string(lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1));
}

std::string GetExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : Native(path.substr(dot + 1));
}

std::string RemoveExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return Native(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string ChangeExtension(std::string_view path, std::string_view extension)
{
    // Only the last extension is replaced: "a.tar.gz" with "zip" gives "a.tar.zip".
    return RemoveExtension(path) + "." + Native(extension);
}

std::string ReplaceFileName(std::string_view path, std::string_view fileName)
{
    return GetFolderPart(path) + Native(fileName);
}

std::string CombinePath(std::string_view folder, std::string_view fileName)
{
    return AddTrailingSeparator(folder) + Native(fileName);
}

std::string GetExecutablePath()
{
    return platform::ExecutablePath();
}

std::string GetExecutableFolder()
{
    return GetFolderPart(GetExecutablePath());
}

std::string GetTempFolder()
{
    return platform::PrivateTempFolder();
}

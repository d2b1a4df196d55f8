#pragma once

// Path texts. '/' is the separator; '\' is accepted as a separator too when a path is read, so
// that paths from files made on the other platform work, and every path these functions
// produce uses '/' only. No helper collapses doubled separators, folds case or resolves "." and
// "..". None of them throws; every result is a new string.

#include <string>
#include <string_view>

// The path with '/' appended, unless it is empty or already ends with a separator.
std::string AddTrailingSeparator(std::string_view path);

// The path without one trailing separator (only one is removed).
std::string RemoveTrailingSeparator(std::string_view path);

// True when the last character is a separator.
bool EndsWithSeparator(std::string_view path);

// Drops one trailing separator, then keeps everything up to and including the last remaining
// separator; empty when there is none. "a/b.txt" gives "a/", and "a/b/" gives "a/" too.
std::string GetFolderPart(std::string_view path);

// GetFolderPart without its final separator: "/a/b/" gives "/a".
std::string GetParentFolder(std::string_view path);

// The text after the last separator, or the whole path when there is none.
std::string GetFileName(std::string_view path);

// The text after the last '.' of the file name, or empty; a dot in a folder name is not one.
std::string GetExtension(std::string_view path);

// The path without the file name's last '.' and what follows it, or the whole path when the
// file name has no dot.
std::string RemoveExtension(std::string_view path);

// RemoveExtension(path) + "." + extension; the extension is given without its dot.
std::string ChangeExtension(std::string_view path, std::string_view extension);

// GetFolderPart(path) + fileName.
std::string ReplaceFileName(std::string_view path, std::string_view fileName);

// AddTrailingSeparator(folder) + fileName.
std::string CombinePath(std::string_view folder, std::string_view fileName);

// The full path of the running program; empty when it cannot be read. Never cut.
std::string GetExecutablePath();

// The program's folder with a trailing '/'; empty when it cannot be read.
std::string GetExecutableFolder();

// The program's private temporary folder without a trailing separator; empty when there is
// none to be had.
std::string GetTempFolder();

// Another name for GetTempFolder, used by the shell and spreadsheet code.
inline std::string GetTempFolderPath()
{
    return GetTempFolder();
}

/*
 * Builds, splits and tests paths on top of the process's current folder, which relative paths
 * depend on. MakeFolderPath first repairs a current folder that has vanished, and SplitFilePath
 * goes through it for a path with a separator. FolderExists moves the current folder for a moment
 * and puts it back, so it affects the whole process while it runs.
 */
#include "app/folder_paths.h"

#include "app/app_state.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"

#include <QDesktopServices>
#include <QUrl>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A deleted current folder would make every relative path fail; move somewhere that exists.
void RepairCurrentFolder()
{
    std::string current;
    if (GetCurrentFolder(current) && IsFolder(current))
        return;
    const AppState* state = GetAppState();
    if (state != nullptr && IsFolder(state->workingFolder) && ::chdir(state->workingFolder.c_str()) == 0)
        return;
    [[maybe_unused]] const int ignored = ::chdir("/");
}

} // namespace

bool MakeFilePath(const std::string& folder, const std::string& name, std::string& path)
{
    if (folder.empty())
    {
        path.clear();
        return false;
    }
    path = AddTrailingSeparator(ToForwardSlashes(folder)) + name;
    return true;
}

bool MakeFolderPath(const std::string& folder, std::string& result)
{
    RepairCurrentFolder();
    // The result is filled in even when the folder doesn't exist; only the return value tells.
    result = AddTrailingSeparator(ToForwardSlashes(folder));
    return IsFolder(result);
}

bool SplitFilePath(const std::string& path, std::string& folder, std::string& name)
{
    const std::string native = ToForwardSlashes(path);
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
    {
        name = native;
        // The folder is input as well as output here: a caller's existing folder stays untouched
        // for a bare name.
        if (!IsFolder(ToForwardSlashes(folder)))
        {
            std::string current;
            GetCurrentFolder(current);
            folder = AddTrailingSeparator(current);
        }
        return true;
    }
    // The separator is kept in the folder part, so "/a.txt" gives "/" and not an empty folder. On
    // failure the folder already holds the missing path, and only the name is emptied.
    if (!MakeFolderPath(native.substr(0, slash + 1), folder))
    {
        name.clear();
        return false;
    }
    name = native.substr(slash + 1);
    return true;
}

bool FolderExists(const std::string& folder)
{
    // Moving there also tests the right to enter the folder, which a look at its type would not.
    const std::string saved = SaveCurrentFolder();
    const bool moved = !folder.empty() && ::chdir(ToForwardSlashes(folder).c_str()) == 0;
    RestoreCurrentFolder(saved);
    return moved;
}

bool GetCurrentFolder(std::string& folder)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            folder = buffer.data();
            return true;
        }
        // ERANGE means only that the buffer is too small, so it doubles (256, 512, 1024) and the
        // call is repeated. Other errors are final.
        if (errno != ERANGE)
        {
            folder.clear();
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string SaveCurrentFolder()
{
    std::string folder;
    GetCurrentFolder(folder);
    return folder;
}

void RestoreCurrentFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    [[maybe_unused]] const int ignored = ::chdir(folder.c_str());
}

size_t TrimCopyText(std::string& out, const std::string& text, size_t maxLength)
{
    size_t start = 0;
    // The unsigned comparison keeps UTF-8 bytes of 0x80 and above, which a signed char would make
    // negative and so count as blanks.
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    out.clear();
    for (size_t i = start; i < text.size() && out.size() < maxLength; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < ' ' ? ' ' : static_cast<char>(c);
    }
    // The limit applies before this blank is dropped: a tab, "ab" and a line feed with a limit of
    // 3 are copied as "ab " and end as "ab", length 2.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.size();
}

bool ShellOpen(const std::string& fileOrUrl)
{
    const QString text = QString::fromStdString(fileOrUrl);
    // Text without "://" is taken as a local path, so characters such as '#' or '%' in a file name
    // are not read as parts of a web address.
    const QUrl url = text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text);
    return QDesktopServices::openUrl(url);
}

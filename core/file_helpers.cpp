#include "core/file_helpers.h"

#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "platform/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string Native(std::string_view path)
{
    return ReplaceChar(path, '\\', '/');
}

// Owns a file descriptor and closes it on every return path.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool ReadAll(int fd, std::string& out)
{
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        out.reserve(static_cast<size_t>(info.st_size));
    std::vector<char> chunk(64 * 1024);
    for (;;)
    {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        out.append(chunk.data(), static_cast<size_t>(count));
    }
}

// Turns every CR LF into LF in place.
void DropCarriageReturnsBeforeLineFeeds(std::string& text)
{
    size_t out = 0;
    for (size_t in = 0; in < text.size(); ++in)
    {
        if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    text.resize(out);
}

std::string WithCarriageReturns(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (const char c : text)
    {
        if (c == '\n')
            result.push_back('\r');
        result.push_back(c);
    }
    return result;
}

} // namespace

bool FileExists(std::string_view path)
{
    // Non-blocking, so that testing a named pipe does not wait for a writer.
    const FileDescriptor file(::open(Native(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return false;
    struct stat info = {};
    return ::fstat(file.get(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    const std::string native = path.empty() ? std::string(".") : Native(path);
    struct stat info = {};
    return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolders(std::string_view path)
{
    // Walk up to the first folder that exists, then create the missing ones top down. Each
    // parent is shorter than its child and the empty path counts as existing, so this ends.
    std::vector<std::string> missing;
    for (std::string folder = Native(path); !DirectoryExists(folder); folder = GetParentFolder(folder))
        missing.push_back(folder);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
    {
        // Another process may create the same folder at the same time.
        if (::mkdir(folder->c_str(), 0777) != 0 && !(errno == EEXIST && DirectoryExists(*folder)))
            return false;
    }
    return true;
}

bool ReadTextFile(std::string& text, std::string_view path)
{
    const FileDescriptor file(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return false;
    std::string content;
    if (!ReadAll(file.get(), content))
        return false;
    DropCarriageReturnsBeforeLineFeeds(content);
    text.swap(content);
    return true;
}

bool WriteTextFile(std::string_view text, std::string_view path)
{
    return platform::SaveFileReplacing(Native(path), WithCarriageReturns(text)).Succeeded();
}

bool RemoveFile(std::string_view path)
{
    return ::unlink(Native(path).c_str()) == 0;
}

void PrintLine(std::string_view message)
{
    std::fwrite(message.data(), 1, message.size(), stdout);
    if (message.empty() || message.back() != '\n')
        std::fputc('\n', stdout);
    std::fflush(stdout);
}

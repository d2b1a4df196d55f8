/*
 * Turns the small text file beside an executable into four 16-bit numbers. ReadExecutableVersion
 * collects the bytes up to a limit and hands them to ParseVersionText, which strips one line end
 * and cuts the text at its dots. A failure comes back as an empty optional with a message. On
 * success `error` is left untouched, so callers must test the optional and not the text.
 */
#include "platform/version_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{

// "65535.65535.65535.65535\r\n" is 25 bytes; a longer file is not a version file.
constexpr size_t kLongestVersionFile = 32;

std::string_view WithoutLineEnd(std::string_view text)
{
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint16_t> ParsePart(std::string_view part)
{
    // Five digits at most keep the value below 100000, so it cannot overflow before the range
    // check. Leading zeros pass: "00042" gives 42.
    if (part.empty() || part.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char digit : part)
    {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<ExecutableVersion> ParseVersionText(std::string_view text, std::string& error)
{
    const std::string_view version = WithoutLineEnd(text);
    std::array<std::uint16_t, 4> parts{};
    size_t start = 0;
    for (size_t index = 0; index < parts.size(); ++index)
    {
        const bool last = index + 1 == parts.size();
        // The last part takes the whole rest, so a fifth number is refused: "1.2.3.4.5" leaves
        // "4.5", whose dot is no digit. With too few dots, as in "1.2.3", find gives npos and the
        // part fails.
        const size_t end = last ? version.size() : version.find('.', start);
        const std::optional<std::uint16_t> part =
            end == std::string_view::npos ? std::nullopt : ParsePart(version.substr(start, end - start));
        if (!part)
        {
            error = "Invalid version '" + std::string(text) + "': expected major.minor.build.revision";
            return std::nullopt;
        }
        parts[index] = *part;
        start = end + 1;
    }
    return ExecutableVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::string VersionFilePath(const std::string& executablePath)
{
    return executablePath + ".version";
}

std::optional<ExecutableVersion> ReadExecutableVersion(const std::string& executablePath, std::string& error)
{
    const std::string path = VersionFilePath(executablePath);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "Cannot open the version file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[kLongestVersionFile + 1];
    for (;;)
    {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            // The message is built before the close, which may change errno.
            error = "Cannot read the version file " + path + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<size_t>(count));
        // Stops as soon as the limit is passed, so a huge file is never read whole. The extra byte
        // of the buffer lets a single read reveal the excess.
        if (text.size() > kLongestVersionFile)
            break;
    }
    ::close(fd);
    if (text.size() > kLongestVersionFile)
    {
        error = "The version file " + path + " is too long";
        return std::nullopt;
    }
    std::string parseError;
    std::optional<ExecutableVersion> version = ParseVersionText(text, parseError);
    if (!version)
        error = parseError + " in " + path;
    return version;
}

} // namespace platform

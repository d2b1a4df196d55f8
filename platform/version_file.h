#pragma once

// The version of an executable, major.minor.build.revision, which the build writes as text into
// "<executable>.version" beside it (the other platform kept it in the executable itself).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

struct ExecutableVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;

    bool operator==(const ExecutableVersion&) const = default;
};

// Parses "major.minor.build.revision": four decimal numbers of 0 to 65535 (digits only, no sign or
// blank) joined by single dots, optionally followed by one line end (LF or CR LF). Anything else
// gives no version and sets `error` to a text that quotes what was wrong.
std::optional<ExecutableVersion> ParseVersionText(std::string_view text, std::string& error);

// The version file of an executable: "<executablePath>.version".
std::string VersionFilePath(const std::string& executablePath);

// Reads and parses the version file of `executablePath`. A missing, unreadable, oversized or
// malformed file gives no version and sets `error` to a text that names the file.
std::optional<ExecutableVersion> ReadExecutableVersion(const std::string& executablePath, std::string& error);

} // namespace platform

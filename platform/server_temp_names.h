#pragma once

// The names of the temporary files that the program and the engine server exchange: scripts go
// to the server and its output comes back through files in the private temporary folder
// (PrivateTempFolder, platform/special_folders.h), which the server shares. A file is named by a
// prefix, a number in lower-case hexadecimal and an extension; the number is what the messages
// announcing a file carry. The prefix carries the engine server's version, so the program's and
// the server's files of one version share it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform
{

// Where MakeTempPrefix learns the engine server's version. The engine installs its reader
// (engine/engine_windows.cpp) when it is part of the program; without one the version is 0.0, as
// for a server without a version file.
using ServerVersionSource = void (*)(std::int32_t* major, std::int32_t* minor);
void SetServerVersionSource(ServerVersionSource source);

// "%c%ld%ld%s" of the letter, the engine server's major and minor version and the suffix:
// MakeTempPrefix('Q', "C") is "Q17C" for a server of version 1.7.
std::string MakeTempPrefix(char letter, std::string_view suffix);

// Sets `path` to the temporary folder, '/', and "%s%x.TMP" of the prefix and the number; returns
// whether that file exists.
bool MakeTempFileName(std::uint32_t number, std::string& path, std::string_view prefix);

// A new file made exclusively (mode 0600, never a link followed) with the name of
// "%s%x.%s" of the prefix, a 16-bit counter and the extension in the temporary folder. The
// counter is one for the whole process: it starts at 0, is advanced before each try and wraps
// from 0xFFFF to 0; names that exist are skipped, at most 65536 tries. The caller owns `fd`.
struct UniqueTempFile
{
    std::uint32_t number = 0;
    std::string path;
    int fd = -1;
};
std::optional<UniqueTempFile> CreateUniqueTempFile(std::string_view prefix, std::string_view extension);

} // namespace platform

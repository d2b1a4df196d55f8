#pragma once

// The temporary files through which scripts go to the engine server and its output comes back.
// They lie in the program's private temporary folder (core/path_helpers.h GetTempFolder), which the
// engine server shares; a file is named by a prefix, a number in lower-case hexadecimal and
// ".TMP", and the number is what the messages announcing a file carry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Writes the text unchanged into a new file of CreateUniqueTempFile (extension "TMP"), flushed to
// the disk, and returns its number. When the file cannot be made the error box "Cannot open
// server tempfile." is shown, when it cannot be written "Cannot write to server tempfile." (and
// the partial file is removed); both give no number.
std::optional<std::uint32_t> WriteServerTempFile(std::string_view text, std::string_view prefix);

#pragma once

// The script files through which the program hands engine-language text to the engine server.
// Their names are those of platform/server_temp_names.h.

#include <cstdint>
#include <optional>
#include <string_view>

// Writes the text unchanged into a new file of platform::CreateUniqueTempFile (extension "TMP"),
// flushed to the disk, and returns its number. When the file cannot be made the error box "Cannot
// open server tempfile." is shown, when it cannot be written "Cannot write to server tempfile."
// (and the partial file is removed); both give no number.
std::optional<std::uint32_t> WriteServerTempFile(std::string_view text, std::string_view prefix);

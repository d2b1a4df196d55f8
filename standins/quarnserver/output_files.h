#pragma once

// The files the stand-in engine server writes: its output, as numbered files in the private
// temporary folder that it announces to the program, and the graphs that scripts save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnserver
{

struct OutputFile
{
    std::uint32_t number = 0;
    std::string path;
};

// Whether the engine server's setting "RTFOutput" (key "Options" of the server settings) is 1.
bool IsRtfOutputSet();

// Plain text as an RTF document in a fixed-pitch font: "\", "{" and "}" escaped, each line a
// paragraph, characters outside ASCII as Unicode escapes.
std::string PlainTextToRtf(std::string_view text);

// Writes the text into a new file "<prefix><number in hex>.TMP" of the private temporary folder,
// made exclusively with a 16-bit counter that skips names in use.
std::optional<OutputFile> WriteOutputFile(std::string_view prefix, std::string_view text);

// A small valid PNG image at the path (replaced when it exists), with a text chunk "Title" that
// names the graph; false when it cannot be written.
bool WriteGraphFile(const std::string& path, std::string_view graphName);

} // namespace quarnserver

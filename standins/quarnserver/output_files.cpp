/*
 * Turns the server's pending output into numbered temporary files and a saved graph into a PNG.
 * Output text passes through PlainTextToRtf when IsRtfOutputSet says so, then WriteOutputFile
 * stores it; the number it returns is posted to the program and the path is kept by the caller,
 * which must delete the file. The counter behind the numbers is the one piece of state shared
 * between calls and has no lock. Graphs take a separate path: a fixed image is cut after its
 * header and a text chunk with its own CRC goes in between.
 */
#include "standins/quarnserver/output_files.h"

#include "platform/descriptor_writes.h"
#include "platform/settings_store.h"
#include "platform/special_folders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quarnserver
{
namespace
{

// The server settings of the program this stand-in serves; the program keeps "RTFOutput" there.
constexpr std::string_view kServerOptionsKey = "Software\\Halcyr\\Mirelta\\v1.0\\Server\\Options";

// A 1 x 1 grey-scale image.
constexpr unsigned char kSmallPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
    0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0x0f, 0x00, 0x01, 0x01, 0x01, 0x00,
    0xb1, 0x38, 0xf6, 0x14, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Number of the last name tried. It is raised before use, so the first file gets 1, and 0 comes up
// only after 0xFFFF.
std::uint32_t g_outputCounter = 0;

// The code point of the UTF-8 sequence at `i`, which moves past it; a byte that starts no sequence
// stands for itself.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // A sequence cut off by the end of the text falls back to a single byte, so `i + k` below
    // stays in range.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > text.size())
        return static_cast<unsigned char>(text[i++]);
    // Keeps the payload bits of the lead byte: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    std::uint32_t point = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // On a broken sequence `i` moves one byte only, so the byte that broke it is decoded
        // afresh.
        if ((next & 0xC0) != 0x80)
            return static_cast<unsigned char>(text[i++]);
        point = (point << 6) | (next & 0x3F);
    }
    i += length;
    return point;
}

void AppendUnicodeEscape(std::string& rtf, std::uint32_t unit)
{
    // RTF writes a UTF-16 unit as a signed 16-bit number, followed by a replacement character.
    rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
}

} // namespace

bool IsRtfOutputSet()
{
    const platform::SettingsStore store(platform::SettingsStore::UserStorePath());
    const std::optional<platform::SettingValue> value = store.ReadValue(kServerOptionsKey, "RTFOutput");
    // A missing value or one of another type counts as off.
    return value && value->type == platform::SettingValue::Type::Integer && value->integer == 1;
}

std::string PlainTextToRtf(std::string_view text)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\n";
    for (std::size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '\n')
        {
            rtf += "\\par\n";
            ++i;
            continue;
        }
        if (c == '\\' || c == '{' || c == '}')
        {
            rtf += '\\';
            rtf += c;
            ++i;
            continue;
        }
        const std::uint32_t point = NextCodePoint(text, i);
        if (point < 0x80)
            rtf += static_cast<char>(point);
        else if (point < 0x10000)
            AppendUnicodeEscape(rtf, point);
        else
        {
            AppendUnicodeEscape(rtf, 0xD800 + ((point - 0x10000) >> 10));
            AppendUnicodeEscape(rtf, 0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    rtf += "}\n";
    return rtf;
}

std::optional<OutputFile> WriteOutputFile(std::string_view prefix, std::string_view text)
{
    const std::string folder = platform::PrivateTempFolder();
    if (folder.empty())
        return std::nullopt;
    // One full round of the 16-bit counter; if each name is taken, the call gives up instead of
    // looping for ever.
    for (std::uint32_t tries = 0; tries < 0x10000; ++tries)
    {
        g_outputCounter = (g_outputCounter + 1) & 0xFFFF;
        char name[64];
        std::snprintf(name, sizeof name, "%x.TMP", g_outputCounter);
        OutputFile file{g_outputCounter, folder + "/" + std::string(prefix) + name};
        // O_EXCL makes the name check and the creation one step, so an existing file is never
        // overwritten. Only EEXIST moves on to the next number.
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        const bool written = platform::WriteAll(fd, text);
        // The close comes first in the condition so that the descriptor is released after a failed
        // write too.
        if (::close(fd) != 0 || !written)
        {
            ::unlink(file.path.c_str());
            return std::nullopt;
        }
        return file;
    }
    return std::nullopt;
}

// The CRC of a PNG chunk, over its type and data.
std::uint32_t ChunkCrc(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes)
    {
        crc ^= static_cast<unsigned char>(c);
        // The subtraction yields all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

bool WriteGraphFile(const std::string& path, std::string_view graphName)
{
    // The image with a text chunk "Title" naming the graph, after its header chunk.
    const std::string_view image(reinterpret_cast<const char*>(kSmallPng), sizeof kSmallPng);
    // The 8-byte signature plus the IHDR chunk: length 4, type 4, data 13, CRC 4. IHDR must stay
    // the first chunk.
    constexpr std::size_t kAfterHeader = 8 + 25;
    std::string chunk = "tEXtTitle";
    chunk += '\0';
    chunk += std::string(graphName);
    std::string bytes(image.substr(0, kAfterHeader));
    // The length field leaves out the 4-byte type: for a graph "plot" the chunk string has 14
    // bytes and the field says 10.
    AppendBigEndian(bytes, static_cast<std::uint32_t>(chunk.size() - 4));
    bytes += chunk;
    AppendBigEndian(bytes, ChunkCrc(chunk));
    bytes += image.substr(kAfterHeader);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

} // namespace quarnserver

#include "core/xml_file.h"

#include "core/file_helpers.h"
#include "core/text_conversion.h"

#include <cctype>
#include <cstdint>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    // The whole content of a regular file of at most maxBytes; false for anything else, on a read
    // error, and (with tooLarge set) for a larger file, of which nothing is read.
    bool ReadAll(std::string& bytes, std::size_t maxBytes, bool& tooLarge) const
    {
        struct stat info = {};
        if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        {
            tooLarge = true;
            return false;
        }
        bytes.clear();
        bytes.reserve(static_cast<size_t>(info.st_size));
        char buffer[65536];
        for (;;)
        {
            const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
            if (count == 0)
                return true;
            if (count < 0)
                return false;
            // A file that grows while it is read is still held to the limit.
            if (bytes.size() + static_cast<size_t>(count) > maxBytes)
            {
                tooLarge = true;
                return false;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
    }

private:
    int m_descriptor;
};

// The encoding named by the XML declaration at the start of the bytes, in lower case; empty when
// there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return std::string();
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return std::string();
    size_t position = declaration.find_first_of("'\"", key);
    if (position == std::string_view::npos)
        return std::string();
    const char quote = declaration[position];
    const size_t end = declaration.find(quote, position + 1);
    if (end == std::string_view::npos)
        return std::string();
    std::string encoding(declaration.substr(position + 1, end - position - 1));
    for (char& c : encoding)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return encoding;
}

// Whether the bytes start with the byte-order mark of UTF-8, UTF-16 or UTF-32, or are UTF-16 or
// UTF-32 without one (a zero byte in the first four): pugixml converts those itself.
bool HasUnicodeForm(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
        bytes.substr(0, 2) == "\xFE\xFF")
        return true;
    return bytes.substr(0, 4).find('\0') != std::string_view::npos;
}

// The file's text in the form pugixml reads as UTF-8, or leaves to its own conversion. Files
// written on the other platform hold their names in the ANSI code page and declare no encoding;
// a text that is not UTF-8 and declares no encoding pugixml converts (ISO-8859-1, UTF-16, ...)
// is read as Windows-1252, as AnsiToUtf8 reads it. A file that declares UTF-8 is left as it is:
// its invalid bytes are refused where a value is read (GetXmlAttribute).
void ConvertEightBitText(std::string& bytes)
{
    if (HasUnicodeForm(bytes))
        return;
    const std::string encoding = DeclaredEncoding(bytes);
    const bool pugixmlConverts = encoding == "iso-8859-1" || encoding == "latin1" ||
                                 encoding.rfind("utf-", 0) == 0 || encoding == "utf8";
    if (!pugixmlConverts && !IsValidUtf8(bytes))
        bytes = AnsiToUtf8(bytes);
}

} // namespace

bool LoadXmlFile(pugi::xml_document& document, std::string_view path, std::size_t maxBytes, bool* tooLarge)
{
    document.reset();
    bool large = false;
    std::string bytes;
    const bool read = !path.empty() && ReadOnlyFile(ToForwardSlashes(path)).ReadAll(bytes, maxBytes, large);
    if (tooLarge)
        *tooLarge = large;
    if (!read)
        return false;
    ConvertEightBitText(bytes);
    if (document.load_buffer(bytes.data(), bytes.size()))
        return true;
    document.reset();
    return false;
}

std::string XmlDocumentText(const pugi::xml_document& document)
{
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

bool SaveXmlFile(const pugi::xml_document& document, std::string_view path)
{
    return !path.empty() && WriteTextFile(XmlDocumentText(document), path);
}

#include "core/xml_file.h"

#include "core/file_helpers.h"
#include "core/text_conversion.h"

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

    // The whole content of a regular file; false for anything else or on a read error.
    bool ReadAll(std::string& bytes) const
    {
        struct stat info = {};
        if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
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
            bytes.append(buffer, static_cast<size_t>(count));
        }
    }

private:
    int m_descriptor;
};

} // namespace

bool LoadXmlFile(pugi::xml_document& document, std::string_view path)
{
    document.reset();
    std::string bytes;
    if (path.empty() || !ReadOnlyFile(ToForwardSlashes(path)).ReadAll(bytes))
        return false;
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

/*
 * Holds the details of one session and derives from them the extra query text of a request and the
 * paths of result files. AddQueryParameter stores each pair both joined as raw text and as
 * separate parts, and the encoded query is built from the parts. Result paths depend on the output
 * directory, which may be set directly or, if the record permits, taken from a file's path.
 */
#include "core/tvx_information.h"

#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/text_conversion.h"
#include "core/url_coding.h"

CTVXInformation::CTVXInformation(std::string_view webApiUrl, std::string_view outputDirectory,
                                 std::string_view excludedTraits, std::int32_t projectId,
                                 std::int32_t outputSerial, bool mayDefaultOutputDirectory)
    : m_webApiUrl(webApiUrl), m_outputDirectory(outputDirectory), m_excludedTraits(excludedTraits),
      m_projectId(projectId), m_outputSerial(outputSerial),
      m_mayDefaultOutputDirectory(mayDefaultOutputDirectory)
{
}

void CTVXInformation::AddQueryParameter(std::string_view name, std::string_view value)
{
    // Checked before anything is stored, so a refused pair leaves both forms unchanged and in
    // step.
    if (name.empty() || value.empty())
        throw CQXException("Invalid ");
    m_queryParameters += '&';
    m_queryParameters += name;
    m_queryParameters += '=';
    m_queryParameters += value;
    m_queryPairs.emplace_back(name, value);
}

std::string CTVXInformation::GetEncodedQueryParameters() const
{
    std::string query;
    // Encoding the parts separately keeps their own "&" and "=" apart from the separators: "q"
    // with "a&b" gives "&q=a%26b".
    for (const auto& [name, value] : m_queryPairs)
        query += "&" + EncodeUrlComponent(name) + "=" + EncodeUrlComponent(value);
    return query;
}

void CTVXInformation::DefaultOutputDirectory(std::string_view path)
{
    if (!m_outputDirectory.empty() || !m_mayDefaultOutputDirectory)
        return;
    m_outputDirectory = GetFolderPart(path);
    m_outputDirectoryDefaulted = true;
}

std::string CTVXInformation::GetResultFilePath(std::int32_t kind, std::int32_t environment) const
{
    if (m_outputDirectory.empty())
        return std::string();

    std::string folder = m_outputDirectory;
    // The folder is not empty here, so back() is valid. A defaulted folder already ends in a
    // separator; one that was set may not.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '/';

    const char* word = kind == eSummary ? "Summary" : kind == eOutlier ? "Outlier" : "Output";
    // Printed as unsigned hexadecimal: 255 gives "ff" and -1 gives "ffffffff".
    const auto serial = static_cast<unsigned int>(m_outputSerial);
    // Kind 1, environment 3, project 12 and serial 255 give "TVXSummary_E3_12_ff.csv".
    const std::string name =
        environment != 0 ? FormatString("TVX%s_E%ld_%ld_%x.csv", word, static_cast<long>(environment),
                                        static_cast<long>(m_projectId), serial)
                         : FormatString("TVX%s_%ld_%x.csv", word, static_cast<long>(m_projectId), serial);
    return ToForwardSlashes(folder + name);
}

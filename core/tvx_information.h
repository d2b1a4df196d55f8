#pragma once

// The record of a session started by the breeding database TVX: where its web service is,
// where result files go and how they are named. A project holds one by value; a record whose
// output directory is not empty marks a project that came from a session file. Packing and
// announcing the result files are in runs/tvx_handover.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTVXInformation
{
public:
    // Kinds of result file, the word in their names.
    enum EResultKind : std::int32_t
    {
        eOutput = 0,
        eSummary = 1,
        eOutlier = 2,
    };

    // The extra query and response texts start empty and the output directory is not
    // defaulted.
    CTVXInformation(std::string_view webApiUrl, std::string_view outputDirectory,
                    std::string_view excludedTraits, std::int32_t projectId, std::int32_t outputSerial,
                    bool mayDefaultOutputDirectory);

    void SetWebApiUrl(std::string_view url) { m_webApiUrl = url; }
    const std::string& GetWebApiUrl() const { return m_webApiUrl; }
    void SetOutputDirectory(std::string_view folder) { m_outputDirectory = folder; }
    const std::string& GetOutputDirectory() const { return m_outputDirectory; }
    // The comma-separated traits left out of the analysis.
    void SetExcludedTraits(std::string_view traits) { m_excludedTraits = traits; }
    const std::string& GetExcludedTraits() const { return m_excludedTraits; }
    void SetProjectId(std::int32_t id) { m_projectId = id; }
    std::int32_t GetProjectId() const { return m_projectId; }
    void SetOutputSerial(std::int32_t serial) { m_outputSerial = serial; }
    std::int32_t GetOutputSerial() const { return m_outputSerial; }
    // The pairs "&name=value" added so far, in order, unencoded.
    const std::string& GetQueryParameters() const { return m_queryParameters; }
    // The same pairs one by one, name and value, unencoded.
    const std::vector<std::pair<std::string, std::string>>& GetQueryPairs() const { return m_queryPairs; }
    // The same pairs as a request sends them: "&" + EncodeUrlComponent(name) + "=" +
    // EncodeUrlComponent(value) for each, in order. The raw text above cannot be split back
    // into its pairs once a name or value holds "&" or "=", so the pairs are kept apart too.
    std::string GetEncodedQueryParameters() const;
    // The status or error text of the last announcement of result files made on this record.
    const std::string& GetResponseText() const { return m_responseText; }
    void SetResponseText(std::string_view text) { m_responseText = text; }
    bool MayDefaultOutputDirectory() const { return m_mayDefaultOutputDirectory; }

    // Appends "&" + name + "=" + value to the extra query text; throws CQXException "Invalid "
    // when the name or the value is empty.
    void AddQueryParameter(std::string_view name, std::string_view value);

    // When the output directory is empty and the record may default it, the output directory
    // becomes the folder of the path (with its trailing separator) and the record notes that
    // it was defaulted; otherwise nothing changes.
    void DefaultOutputDirectory(std::string_view path);
    bool IsOutputDirectoryDefaulted() const { return m_outputDirectoryDefaulted; }

    // The path of a TVX result file in the output directory, in forward slashes:
    // "TVX<word>_<project id>_<serial in hex>.csv", or with an environment number other than 0
    // "TVX<word>_E<environment>_<project id>_<serial in hex>.csv". Any kind other than 1 or 2
    // gives the word "Output". Empty when the output directory is empty.
    std::string GetResultFilePath(std::int32_t kind, std::int32_t environment) const;

private:
    std::string m_webApiUrl;
    std::string m_outputDirectory;
    std::string m_excludedTraits;
    std::int32_t m_projectId;
    std::int32_t m_outputSerial;
    std::string m_queryParameters;
    std::vector<std::pair<std::string, std::string>> m_queryPairs;
    std::string m_responseText;
    bool m_outputDirectoryDefaulted = false;
    bool m_mayDefaultOutputDirectory;
};

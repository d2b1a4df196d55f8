/*
 * Hands the result files of a single-environment run to TVX, as a zip package or by a web request.
 * The request carries the paths of the files, not their contents, and UploadResultFiles turns its
 * result into a status and a message for the user. Packaging deletes the files it packed, so a
 * request made afterwards would name files that are gone.
 */
#include "runs/tvx_handover.h"

#include "core/exceptions.h"
#include "core/file_helpers.h"
#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/url_coding.h"
#include "platform/http_client.h"
#include "platform/http_exchange.h"
#include "runs/zip_package.h"

#include <vector>

TVXResultFiles GetSingleEnvironmentResultFiles(const CTVXInformation& record)
{
    TVXResultFiles files{record.GetResultFilePath(CTVXInformation::eOutput, 0),
                         record.GetResultFilePath(CTVXInformation::eSummary, 0),
                         record.GetResultFilePath(CTVXInformation::eOutlier, 0)};
    // Only the outlier file is tested for existence; an empty name makes the later steps leave it
    // out.
    if (!FileExists(files.outlierFile))
        files.outlierFile.clear();
    return files;
}

void CreateUploadPackage(const CTVXInformation& record, std::string_view mainFile,
                         std::string_view summaryFile, std::string_view outlierFile,
                         std::string_view packageSuffix)
{
    if (mainFile.empty())
        throw CQXException("Invalid file names");

    const std::string uploadFolder = CombinePath(GetFolderPart(mainFile), "upload");
    if (!CreateFolderTree(uploadFolder) || !DirectoryExists(uploadFolder))
        throw CQXException("Cannot create folder");

    // Built from the pairs, so that a value holding "&" stays on its line.
    std::string information;
    // The line break goes before each pair but the first, so a=1 and b=x&y give two lines with
    // none left at the end.
    for (const auto& [name, value] : record.GetQueryPairs())
    {
        if (!information.empty())
            information += '\n';
        information += name + "=" + value;
    }
    if (information.empty())
        throw CQXException("Unable to form TVX information");

    // A file that cannot be written must not let an older one from an earlier package go out.
    const std::string informationFile = CombinePath(uploadFolder, "TVXInformation.txt");
    if (!WriteTextFile(information, informationFile))
        throw CQXException("Cannot write all files to zip file.");

    // The main file comes first and the information file last, so the list holds two to four
    // files.
    std::vector<std::string> files{std::string(mainFile)};
    if (!summaryFile.empty())
        files.emplace_back(summaryFile);
    if (!outlierFile.empty())
        files.emplace_back(outlierFile);
    files.push_back(informationFile);

    WriteZipPackage(CombinePath(uploadFolder, "TVX_" + std::string(packageSuffix) + ".zip"), files, true);

    // This must follow the packing, which reads these files. It deletes the run's own result files
    // too, not just the information file.
    for (const std::string& file : files)
        RemoveFile(file);
}

std::int32_t SendResultFiles(CTVXInformation& record, std::string_view mainFile, std::string_view summaryFile,
                             std::string_view outlierFile, std::int32_t timeoutMs,
                             const std::atomic<bool>* cancel)
{
    if (mainFile.empty())
        throw CQXException("Invalid file names");

    // An address that does not split leaves the parts empty, and the exchange then fails in its
    // connect step.
    std::string scheme, host, path;
    std::uint16_t port = 0;
    platform::CrackUrl(record.GetWebApiUrl(), &scheme, &host, &port, nullptr, nullptr, &path, nullptr);
    // The port is written out even when it is the scheme's usual one; an address that did not
    // split gives "://:0".
    const std::string baseAddress = scheme + "://" + host + ":" + std::to_string(port);

    std::string query = "mainOutputFilePath=" + EncodeUrlComponent(mainFile);
    if (!summaryFile.empty())
        query += "&SummaryOutputFilePath=" + EncodeUrlComponent(summaryFile);
    if (!outlierFile.empty())
        query += "&OutlierFilePath=" + EncodeUrlComponent(outlierFile);
    // No separator is added here, so the encoded parameters must bring their own leading "&".
    query += record.GetEncodedQueryParameters();

    std::string responseText;
    const std::int32_t code = platform::HttpExchange(baseAddress, path, query, &responseText, nullptr, "GET",
                                                     "", timeoutMs, cancel);
    // Stored whatever the status, because the failure message quotes the response text.
    record.SetResponseText(responseText);
    return code;
}

std::string FormatUploadFailure(std::int32_t status, std::string_view responseText)
{
    constexpr std::size_t kMaxLength = 399;
    std::string message =
        FormatString("Upload of results to TVX failed.\nError code: %ld\n", static_cast<long>(status));
    message += responseText;
    if (message.size() > kMaxLength)
    {
        // message[end] is the first byte cut off. If a two-byte character starts at 398, byte 399
        // is its continuation, so end drops to 398 and the whole character goes.
        std::size_t end = kMaxLength;
        // Back off over continuation bytes to the start of the character that does not fit.
        while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
            --end;
        message.resize(end);
    }
    return message;
}

// The record is taken by value, so the response text is set on this copy and the caller's record
// stays unchanged.
TVXUploadOutcome UploadResultFiles(CTVXInformation record, const TVXResultFiles& files,
                                   std::int32_t timeoutMs)
{
    TVXUploadOutcome outcome;
    try
    {
        outcome.status =
            SendResultFiles(record, files.mainFile, files.summaryFile, files.outlierFile, timeoutMs);
    }
    catch (const CHLCException& error)
    {
        outcome.message = error.what();
        return outcome;
    }
    // Only 200 counts as success; another 2xx status such as 204 gives the failure text with its
    // code.
    outcome.succeeded = outcome.status == 200;
    outcome.message = outcome.succeeded ? std::string("Upload of results to TVX successful.")
                                        : FormatUploadFailure(outcome.status, record.GetResponseText());
    return outcome;
}

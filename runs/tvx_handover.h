#pragma once

// Handing results back to TVX: packing the result files into the upload package, announcing them
// to the TVX web service with an HTTP GET, and what the upload command shows afterwards. These
// are the operations of the session record (core/tvx_information.h) that need the zip writer and
// the HTTP client, so they live here as free functions over the record.

#include "core/tvx_information.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The time-out of an upload: the command waits this long at most.
inline constexpr std::int32_t kTVXUploadTimeoutMs = 300000;

// The result files of a run that go to TVX; summary and outlier may be empty.
struct TVXResultFiles
{
    std::string mainFile;
    std::string summaryFile;
    std::string outlierFile;
};

// The files of a single-environment run: the output, summary and outlier files of the record
// (GetResultFilePath of kinds 0, 1 and 2, environment 0), the outlier file empty when there is
// no such file.
TVXResultFiles GetSingleEnvironmentResultFiles(const CTVXInformation& record);

// Builds the upload package in the folder "upload" beside the main file (created with any
// missing parents): "TVXInformation.txt" with the record's extra query pairs, "name=value", one a
// line, unencoded, lines separated by CR LF without a line end after the last; then
// "TVX_<packageSuffix>.zip" with the main, summary (when given), outlier (when given) and
// information files, deflated, under their cut names (TVXOutput.csv, ...). After a complete
// package the packed files are deleted; after a failure no archive is left and every file stays.
// Throws CQXException: "Invalid file names" for an empty main file name, "Cannot create folder",
// "Unable to form TVX information" when the record has no extra query pairs, "Cannot write all
// files to zip file." when the information file or a result file cannot be written or packed,
// and the other texts of WriteZipPackage.
void CreateUploadPackage(const CTVXInformation& record, std::string_view mainFile,
                         std::string_view summaryFile, std::string_view outlierFile,
                         std::string_view packageSuffix);

// Announces the result files to the record's web service: a GET of the address's path (its own
// query is not sent) with the query "mainOutputFilePath=<main>", then
// "&SummaryOutputFilePath=<summary>" and "&OutlierFilePath=<outlier>" when given, then the
// record's extra pairs, every path, name and value encoded by EncodeUrlComponent. Waits up to
// timeoutMs. Returns the HTTP status, or the failing step's code of the HTTP layer
// (platform/http_client.h); the record's response text becomes the reason phrase or the
// failure's text. Throws CQXException "Invalid file names" for an empty main file name; HTTP
// failures are not exceptions. cancel, when given, ends the wait early once another thread sets
// it (the code is then that of an aborted transfer, 12042).
std::int32_t SendResultFiles(CTVXInformation& record, std::string_view mainFile, std::string_view summaryFile,
                             std::string_view outlierFile, std::int32_t timeoutMs,
                             const std::atomic<bool>* cancel = nullptr);

// The upload command's failure text: "Upload of results to TVX failed.\nError code: <status>\n"
// and the response text, cut to at most 399 bytes without splitting a UTF-8 character.
std::string FormatUploadFailure(std::int32_t status, std::string_view responseText);

// What the upload command shows: an information box with the message when succeeded, else an
// error box.
struct TVXUploadOutcome
{
    bool succeeded = false;
    std::int32_t status = 0;
    std::string message;
};

// The upload command's announcement, on a copy of the project's record: SendResultFiles with
// the files, then "Upload of results to TVX successful." for status 200 or FormatUploadFailure
// with the status and the response text of that same copy. An exception of the announcement
// becomes a failed outcome with its text.
TVXUploadOutcome UploadResultFiles(CTVXInformation record, const TVXResultFiles& files,
                                   std::int32_t timeoutMs = kTVXUploadTimeoutMs);

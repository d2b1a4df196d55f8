/*
 * Checks how result files are handed over: packed into a zip archive in an upload folder, and
 * announced to a web address by an HTTP GET. The packaging tests write small result files into a
 * scratch folder, call the packing code, and then have unzip, zipinfo and Python read the archive,
 * so that its format is judged by readers other than the code that wrote it. The announcement
 * tests send to a receiver on this machine and compare the request lines it logged. Refusals are
 * told apart by the text of the exception or of the returned outcome. The outside programs must be
 * installed, or the tests that need them fail.
 */
#include "core/exceptions.h"
#include "core/tvx_information.h"
#include "runs/tvx_handover.h"
#include "runs/zip_package.h"
#include "tests/platform/http_receiver.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>

using test_support::HttpReceiver;
using test_support::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// in the comparison that follows. Binary mode keeps "\r\n" as two bytes on every platform.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are
    // there for the next call. The folder must already exist, because a failed open is silent.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to let tests compare them
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

struct ToolRun
{
    // Stays -1 when the program was not started or left no exit code, so a check for 0 fails in
    // those cases too.
    int exitCode = -1;
    std::string output;
};

// Runs an outside program on what the code wrote; a program that cannot be started fails the
// test and says which one is missing.
ToolRun RunTool(const ScratchFolder& scratch, const std::string& program,
                const std::vector<std::string>& arguments)
{
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = arguments;
    // The output goes into the scratch folder itself. A test that lists that folder has to do so
    // before its first tool run, and each run replaces the output of the one before.
    options.outputFile = scratch / "tool-output.txt";
    platform::Process process;
    ToolRun run;
    if (!process.Start(options))
    {
        // ADD_FAILURE marks the test as failed without returning, which a function with a return
        // value needs. The caller then gets the default ToolRun.
        ADD_FAILURE() << "cannot run " << program
                      << " (install it with scripts/setup.sh): " << process.Error();
        return run;
    }
    // Waiting comes first, because the exit code and the complete output file exist only once the
    // program has ended.
    process.Wait();
    run.exitCode = process.ExitCode().value_or(-1);
    run.output = ReadBytes(options.outputFile);
    return run;
}

// Catches CQXException alone. An exception of another type passes through and fails the test, and
// a call that throws nothing yields a fixed text that no expected message equals.
template <typename Function> std::string ThrownText(Function&& function)
{
    try
    {
        function();
    }
    catch (const CQXException& error)
    {
        return error.what();
    }
    return "(nothing thrown)";
}

// Builds the record shared by the tests. The 42 and the 26 return in the result file names as
// "_42_1a", the second one in hexadecimal, and the two pairs become the text
// "WorkbenchProjectId=42\r\nTrial=7" in the package and the tail of the query in the announcement.
CTVXInformation SessionRecord(const std::string& webAddress, const std::string& outputDirectory)
{
    CTVXInformation record(webAddress, outputDirectory, "", 42, 26, true);
    record.AddQueryParameter("WorkbenchProjectId", "42");
    record.AddQueryParameter("Trial", "7");
    return record;
}

class UploadPackageTest : public testing::Test
{
protected:
    UploadPackageTest() : record(SessionRecord("", scratch.path())) {}

    // Writes the result files of the record's run and returns their paths.
    TVXResultFiles WriteResults(bool withOutlier)
    {
        // The outlier name starts out empty, which is how these functions are told that there is
        // no such file.
        TVXResultFiles files{record.GetResultFilePath(CTVXInformation::eOutput, 0),
                             record.GetResultFilePath(CTVXInformation::eSummary, 0), ""};
        WriteBytes(files.mainFile, "Trait,Mean\r\nYield,4.5\r\n");
        WriteBytes(files.summaryFile, std::string(2000, 's'));
        if (withOutlier)
        {
            files.outlierFile = record.GetResultFilePath(CTVXInformation::eOutlier, 0);
            WriteBytes(files.outlierFile, "Unit,Value\r\n17,99\r\n");
        }
        return files;
    }

    // The packing code places its "upload" folder beside the main result file, which for this
    // fixture is the scratch folder.
    std::string Upload(const std::string& name) const { return scratch / ("upload/" + name); }

    // Must stay declared before the record: members are initialised in this order, and the record
    // is built from the scratch folder's path.
    ScratchFolder scratch;
    CTVXInformation record;
};

TEST_F(UploadPackageTest, PackageHoldsTheResultsAndTheInformationDeflatedAndReadableByPeers)
{
    const TVXResultFiles files = WriteResults(false);
    CreateUploadPackage(record, files.mainFile, files.summaryFile, files.outlierFile, "2026-12-16T01-02-03");

    const std::string zip = Upload("TVX_2026-12-16T01-02-03.zip");
    // Both listings have to come before the first RunTool, which leaves tool-output.txt in the
    // scratch folder. The exact match here also shows that the information file was removed from
    // the upload folder once it was packed.
    EXPECT_THAT(FolderEntries(scratch / "upload"), ElementsAre("TVX_2026-12-16T01-02-03.zip"));
    // The packed files are gone.
    EXPECT_THAT(FolderEntries(scratch.path()), ElementsAre("upload"));

    // With -t unzip unpacks each entry in memory and compares its checksum, so this covers the
    // data and not just the directory of the archive.
    const ToolRun test = RunTool(scratch, "unzip", {"-t", zip});
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_THAT(test.output, HasSubstr("No errors detected"));

    const ToolRun info = RunTool(scratch, "zipinfo", {"-v", zip});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_THAT(info.output, HasSubstr("There is no zipfile comment."));
    for (const char* name : {"TVXOutput.csv", "TVXSummary.csv", "TVXInformation.txt"})
        EXPECT_THAT(info.output, HasSubstr(std::string("\n  ") + name + "\n")) << name;
    // Counts how often a text occurs in the report. Each fact below is printed once per entry, so
    // a count of 3 means that it holds for all three entries.
    const auto count = [&info](const std::string& fact)
    {
        std::size_t found = 0;
        for (std::size_t at = info.output.find(fact); at != std::string::npos;
             at = info.output.find(fact, at + 1))
            ++found;
        return found;
    };
    // Each entry deflated, without a date, an extra field or a comment.
    EXPECT_EQ(count("compression method:                             deflated\n"), 3u);
    // DOS dates count their years from 1980, and day 0 is no calendar day, so this is the text for
    // a date that was not filled in.
    EXPECT_EQ(count("file last modified on (DOS date/time):          1980 Jan 0 00:00:00\n"), 3u);
    EXPECT_EQ(count("length of extra field:                          0 bytes\n"), 3u);
    EXPECT_EQ(count("There is no file comment.\n"), 3u);

    // A second, independent reader. testzip() gives None when no entry has a bad checksum, and
    // compression type 8 is deflate. The information text is printed through repr() so that its
    // line ends can be seen.
    const ToolRun python =
        RunTool(scratch, HttpReceiver::kPython,
                {"-c",
                 "import sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.argv[1])\n"
                 "assert z.testzip() is None\n"
                 "for i in z.infolist(): print(i.filename, i.compress_type, len(i.extra), len(i.comment))\n"
                 "sys.stdout.write(repr(z.read('TVXInformation.txt')))\n",
                 zip});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    // The order is part of the check: main file, summary, information. The information text has
    // "\r\n" between the pairs and none after the last one.
    EXPECT_EQ(python.output, "TVXOutput.csv 8 0 0\nTVXSummary.csv 8 0 0\nTVXInformation.txt 8 0 0\n"
                             "b'WorkbenchProjectId=42\\r\\nTrial=7'");

    const ToolRun content = RunTool(scratch, "unzip", {"-p", zip, "TVXOutput.csv"});
    EXPECT_EQ(content.output, "Trait,Mean\r\nYield,4.5\r\n");
}

TEST_F(UploadPackageTest, WithoutASummaryTheOutlierFileFollowsTheMainFile)
{
    const TVXResultFiles files = WriteResults(true);
    // WriteResults also wrote a summary file, but its name is passed empty. That leaves the entry
    // out instead of refusing the package.
    CreateUploadPackage(record, files.mainFile, "", files.outlierFile, "run");
    const ToolRun python = RunTool(scratch, HttpReceiver::kPython,
                                   {"-c",
                                    "import sys, zipfile\n"
                                    "print([i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()])\n",
                                    Upload("TVX_run.zip")});
    EXPECT_EQ(python.output, "['TVXOutput.csv', 'TVXOutlier.csv', 'TVXInformation.txt']\n");
    EXPECT_TRUE(std::filesystem::exists(files.summaryFile)) << "a file not named is not deleted";
}

TEST_F(UploadPackageTest, AMissingSourceLeavesNoArchiveAndKeepsTheSources)
{
    TVXResultFiles files = WriteResults(true);
    // The name is still passed below, so the packing code meets a named file that does not exist.
    std::filesystem::remove(files.summaryFile);
    // An archive of an earlier save stays as it was.
    std::filesystem::create_directory(scratch / "upload");
    // The content is no zip data, which makes any overwriting of the earlier archive visible.
    WriteBytes(Upload("TVX_run.zip"), "earlier");

    EXPECT_EQ(
        ThrownText(
            [&]
            { CreateUploadPackage(record, files.mainFile, files.summaryFile, files.outlierFile, "run"); }),
        "Cannot write all files to zip file.");
    // The information file is written before the packing starts and stays behind when the packing
    // fails. The exact list also shows that no half-made archive is left under another name.
    EXPECT_THAT(FolderEntries(scratch / "upload"), ElementsAre("TVXInformation.txt", "TVX_run.zip"));
    EXPECT_EQ(ReadBytes(Upload("TVX_run.zip")), "earlier");
    EXPECT_EQ(ReadBytes(Upload("TVXInformation.txt")), "WorkbenchProjectId=42\r\nTrial=7");
    EXPECT_TRUE(std::filesystem::exists(files.mainFile));
    EXPECT_TRUE(std::filesystem::exists(files.outlierFile));

    // Without the earlier archive nothing is left either.
    std::filesystem::remove(Upload("TVX_run.zip"));
    // The information file of the failed first call is still in the folder, and the second call
    // ends in the same message, so the leftover does not get in the way.
    EXPECT_EQ(
        ThrownText(
            [&]
            { CreateUploadPackage(record, files.mainFile, files.summaryFile, files.outlierFile, "run"); }),
        "Cannot write all files to zip file.");
    EXPECT_THAT(FolderEntries(scratch / "upload"), ElementsAre("TVXInformation.txt"));
}

TEST_F(UploadPackageTest, RefusedPackages)
{
    const TVXResultFiles files = WriteResults(false);
    // The main file is required: a summary alone is not enough to make a package.
    EXPECT_EQ(ThrownText([&] { CreateUploadPackage(record, "", files.summaryFile, "", "run"); }),
              "Invalid file names");

    // No AddQueryParameter is called on this record, so there are no pairs from which to write the
    // information text.
    const CTVXInformation withoutPairs("", scratch.path(), "", 42, 26, true);
    EXPECT_EQ(ThrownText([&] { CreateUploadPackage(withoutPairs, files.mainFile, "", "", "run"); }),
              "Unable to form TVX information");

    // A file where the upload folder should be.
    std::filesystem::create_directory(scratch / "blocked");
    WriteBytes(scratch / "blocked/upload", "");
    // The main file must lie in "blocked" for this case, since the upload folder is looked for
    // beside the main file and not in the record's output directory.
    WriteBytes(scratch / "blocked/TVXOutput_42_1a.csv", "x");
    EXPECT_EQ(
        ThrownText([&]
                   { CreateUploadPackage(record, scratch / "blocked/TVXOutput_42_1a.csv", "", "", "run"); }),
        "Cannot create folder");

    // After all three refusals the sources are still there. Sources are deleted only after a
    // package has been made.
    EXPECT_TRUE(std::filesystem::exists(files.mainFile));
    EXPECT_TRUE(std::filesystem::exists(files.summaryFile));
}

TEST(ZipPackage, EntryNames)
{
    // With cutting on, the name ends at its first underscore and the extension is put back:
    // "TVXSummary_E3_42_1a.csv" becomes "TVXSummary.csv", and "run_1", having no extension,
    // becomes "run". Both kinds of slash end the folder part, whatever the platform. With cutting
    // off, only the folder is dropped.
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"/out/TVXOutput_1234_1a.csv", true, "TVXOutput.csv"},
        {"C:\\out\\TVXSummary_E3_42_1a.csv", true, "TVXSummary.csv"},
        {"/out/upload/TVXInformation.txt", true, "TVXInformation.txt"},
        {"/out/FJQTLfile.txt", true, "FJQTLfile.txt"},
        {"/out/run_1", true, "run"},
        {"/out/TVXOutput_1234_1a.csv", false, "TVXOutput_1234_1a.csv"},
    };
    for (const auto& [path, cut, name] : cases)
        EXPECT_EQ(ZipEntryName(path, cut), name) << path;
}

TEST(ZipPackage, UncutNamesAndAnArchiveThatCannotBeMade)
{
    ScratchFolder scratch;
    WriteBytes(scratch / "a_1.txt", "");
    WriteBytes(scratch / "b.txt", "bee");
    // With false the entry keeps its name "a_1.txt"; cutting would make it "a.txt". The empty
    // first file must still get an entry, listed as deflated with size 0.
    WriteZipPackage(scratch / "p.zip", {scratch / "a_1.txt", scratch / "b.txt"}, false);
    const ToolRun python =
        RunTool(scratch, HttpReceiver::kPython,
                {"-c",
                 "import sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.argv[1])\n"
                 "print([(i.filename, i.compress_type, i.file_size) for i in z.infolist()])\n",
                 scratch / "p.zip"});
    EXPECT_EQ(python.output, "[('a_1.txt', 8, 0), ('b.txt', 8, 3)]\n");

    // A missing folder is an error here and is not created, unlike the upload folder, which
    // CreateUploadPackage makes itself.
    EXPECT_EQ(ThrownText([&] { WriteZipPackage(scratch / "missing/p.zip", {scratch / "b.txt"}, true); }),
              "Cannot create zip file.");
    EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

TEST(TVXResultFiles, OutlierFileOnlyWhenItExists)
{
    ScratchFolder scratch;
    const CTVXInformation record = SessionRecord("", scratch.path());
    TVXResultFiles files = GetSingleEnvironmentResultFiles(record);
    EXPECT_EQ(files.mainFile, scratch / "TVXOutput_42_1a.csv");
    EXPECT_EQ(files.summaryFile, scratch / "TVXSummary_42_1a.csv");
    // The main and summary names are returned although neither file exists. Only the outlier name
    // depends on the disk.
    EXPECT_EQ(files.outlierFile, "");
    // An empty file is enough, since it is the file's existence that counts and not its content.
    WriteBytes(scratch / "TVXOutlier_42_1a.csv", "");
    files = GetSingleEnvironmentResultFiles(record);
    EXPECT_EQ(files.outlierFile, scratch / "TVXOutlier_42_1a.csv");
}

class AnnouncementTest : public testing::Test
{
protected:
    // The added pair holds an ampersand and a blank, which would break the query if sent as they
    // are. The "/data" files do not exist and need not, since only their names are sent.
    CTVXInformation Record(const std::string& path) const
    {
        CTVXInformation record = SessionRecord(receiver.BaseAddress() + path, "/data");
        record.AddQueryParameter("Note", "a&b c");
        return record;
    }

    HttpReceiver receiver;
};

TEST_F(AnnouncementTest, TheGetCarriesThePathsThenTheExtraPairsEncoded)
{
    // The address brings a query of its own, which is dropped: "own=query" appears in none of the
    // logged lines.
    CTVXInformation record = Record("/tvx/api/results?own=query");
    EXPECT_EQ(SendResultFiles(record, "/data/TVXOutput_12_1.csv", "/data/TVXSummary_12_1.csv",
                              "/data/TVXOutlier_12_1.csv", 5000),
              200);
    // The answer's text is stored in the record passed in, which is why the record is not const
    // here.
    EXPECT_EQ(record.GetResponseText(), "OK");
    // Without a summary file the outlier pair follows the main pair.
    EXPECT_EQ(SendResultFiles(record, "/data/TVXOutput_12_1.csv", "", "/data/TVXOutlier_12_1.csv", 5000),
              200);
    // The blank in the folder name has to arrive as "+", just as it does in the value of a pair.
    EXPECT_EQ(SendResultFiles(record, "/d a/TVXOutput_12_1.csv", "", "", 5000), 200);
    EXPECT_THAT(receiver.LoggedLines(),
                ElementsAre("GET /tvx/api/results?mainOutputFilePath=%2fdata%2fTVXOutput_12_1.csv"
                            "&SummaryOutputFilePath=%2fdata%2fTVXSummary_12_1.csv"
                            "&OutlierFilePath=%2fdata%2fTVXOutlier_12_1.csv"
                            "&WorkbenchProjectId=42&Trial=7&Note=a%26b+c HTTP/1.1",
                            "GET /tvx/api/results?mainOutputFilePath=%2fdata%2fTVXOutput_12_1.csv"
                            "&OutlierFilePath=%2fdata%2fTVXOutlier_12_1.csv"
                            "&WorkbenchProjectId=42&Trial=7&Note=a%26b+c HTTP/1.1",
                            "GET /tvx/api/results?mainOutputFilePath=%2fd+a%2fTVXOutput_12_1.csv"
                            "&WorkbenchProjectId=42&Trial=7&Note=a%26b+c HTTP/1.1"));

    EXPECT_EQ(ThrownText([&] { SendResultFiles(record, "", "/data/s.csv", "", 5000); }),
              "Invalid file names");
    // Still the three requests from above, so the refusal came before anything was sent.
    EXPECT_EQ(receiver.LoggedLines().size(), 3u);
}

TEST_F(AnnouncementTest, WhatTheUploadCommandShows)
{
    const TVXResultFiles files{"/data/TVXOutput_12_1.csv", "", ""};
    struct Case
    {
        std::string path;
        std::int32_t timeoutMs;
        bool succeeded;
        std::int32_t status;
        std::string message;
    };
    // The silent path gets just 500 ms because the test has to sit out the whole timeout. On a
    // failure the message carries the code on its second line and the reason on its third.
    const Case cases[] = {
        {"/tvx", 5000, true, 200, "Upload of results to TVX successful."},
        {"/status/404", 5000, false, 404, "Upload of results to TVX failed.\nError code: 404\nNot Found"},
        {"/silent", 500, false, 12028,
         "Upload of results to TVX failed.\nError code: 12028\nWinHttpReceiveResponse() failed - Timeout was "
         "reached"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const CTVXInformation record = Record(c.path);
        const TVXUploadOutcome outcome = UploadResultFiles(record, files, c.timeoutMs);
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.message);
    }

    const CTVXInformation noAddress = SessionRecord("", "/data");
    const TVXUploadOutcome unsent = UploadResultFiles(noAddress, files, 5000);
    EXPECT_FALSE(unsent.succeeded);
    EXPECT_EQ(unsent.message, "Upload of results to TVX failed.\nError code: 12003\n"
                              "WinHttpConnect() failed - URL using bad/illegal format or missing URL");
    // An empty main name makes SendResultFiles throw. UploadResultFiles returns the same text as
    // the outcome's message instead, without the "Upload of results" heading.
    const TVXUploadOutcome refused = UploadResultFiles(Record("/tvx"), TVXResultFiles{}, 5000);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.message, "Invalid file names");
    // One request for each case of the table, the silent one included. The call without an address
    // and the refused one did not reach the receiver.
    EXPECT_EQ(receiver.LoggedLines().size(), 3u);
}

TEST(UploadFailureText, IsCutAt399BytesOnACharacterBoundary)
{
    EXPECT_EQ(FormatUploadFailure(-1, "HttpSession - session handle is NULL"),
              "Upload of results to TVX failed.\nError code: -1\nHttpSession - session handle is NULL");
    // The head is 49 bytes long and counts towards the limit, so of the 500 letters below 350
    // remain.
    const std::string head = "Upload of results to TVX failed.\nError code: 500\n";
    EXPECT_EQ(FormatUploadFailure(500, std::string(500, 'x')), head + std::string(399 - head.size(), 'x'));
    // A two-byte character that would end at byte 400 is left out whole.
    const std::string text = std::string(399 - head.size() - 1, 'x') + "\xC3\xA9" + "tail";
    // The head and 349 letters fill 398 bytes, and the two-byte character would take bytes 399 and
    // 400. Cutting between them would leave invalid UTF-8, so the result ends at 398 bytes.
    EXPECT_EQ(FormatUploadFailure(500, text), head + std::string(399 - head.size() - 1, 'x'));
}

} // namespace
